// crashmime preview: the preferences panel's preview, in a small window of its
// own until it is closed, or its first frame drawn to a PNG with --out.
#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "export/ImageWriters.h"
#include "live/SdlPresenter.h"
#include "live/StopSignals.h"
#include "run/RunSettings.h"
#include "run/SaverRun.h"

namespace host {

namespace {

constexpr Size kDefaultPreviewSize{640, 480};
// The preview area of a preferences panel: the window's size unless --size says otherwise.
constexpr Size kDefaultWindowSize{160, 120};

const CommandDefinition kPreviewCommand{
    "preview",
    "The preview that the preferences panel shows: in a small window, or one frame to --out.",
    {
        {"module", OptionValue::Required, "PATH",
         "the module to run (default: the R5 build beside crashmime)"},
        {"type", OptionValue::Required, "N",
         "crash type: a number or a menu label (default: stored setting)"},
        {"interval", OptionValue::Required, "S",
         "seconds between random-cycle switches (default: stored setting)"},
        {"size", OptionValue::Required, "WxH",
         "size of the preview in pixels (default 160x120 in a window, 640x480 with --out)"},
        {"out", OptionValue::Required, "FILE.png", "write the preview's first frame to a PNG file"},
    }};

int PreviewToFile(const ParsedOptions& options, const std::string& out) {
    const Size size = options.Get("size") ? ParseSize(*options.Get("size"), "--size") : kDefaultPreviewSize;
    if (out.empty()) throw UsageError("--out: empty file name");
    const std::optional<int32> type = TypeOption(options);
    const std::optional<int32> interval = IntervalOption(options);
    BMessage settings = RunSettingsMessage(type, interval);
    const std::unique_ptr<LoadedModule> module = LoadModuleOption(options);

    SaverPtr saver = module->Instantiate(&settings);
    if (saver == nullptr) throw RuntimeError("module " + module->Path() + " made no screen saver");
    std::string error;
    {
        SaverRun run(*saver, size.width, size.height);
        if (run.Start(RunMode::Preview) != B_OK) {
            throw RuntimeError("the module's icon could not be loaded from " + module->Path());
        }
        run.Tick();
        if (!WritePng(out, run.Surface(), error)) throw RuntimeError(error);
        run.Stop();
    }
    saver.reset();
    std::printf("wrote %s\n", out.c_str());
    return kExitSuccess;
}

// Until the window is closed, Escape, SIGTERM or SIGINT.
int PreviewInWindow(const ParsedOptions& options) {
    const Size size = options.Get("size") ? ParseSize(*options.Get("size"), "--size") : kDefaultWindowSize;
    const BMessage settings = RunSettingsMessage(TypeOption(options), IntervalOption(options));
    const std::unique_ptr<LoadedModule> module = LoadModuleOption(options);
    const StopSignals signals;
    SdlRequest request;
    request.windowed = size;
    request.mode = RunMode::Preview;
    return RunInSdlWindows(*module, settings, request, signals);
}

}  // namespace

int RunPreviewCommand(const Args& args) {
    return RunGuarded("preview", [&] {
        const ParsedOptions options = ParseOptions(kPreviewCommand, args);
        if (options.HelpRequested()) {
            std::fputs(HelpText(kPreviewCommand).c_str(), stdout);
            return kExitSuccess;
        }
        if (const auto out = options.Get("out")) return PreviewToFile(options, *out);
        return PreviewInWindow(options);
    });
}

}  // namespace host
