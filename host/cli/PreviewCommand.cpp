// crashmime preview: the preferences panel's preview, in a small window of its
// own until it is closed, or its first frame drawn to a PNG with --out.
#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SaverOptions.h"
#include "export/ImageWriters.h"
#include "live/LiveParts.h"
#include "live/SdlWindows.h"
#include "live/StopSignals.h"
#include "run/RunSettings.h"
#include "run/SaverRun.h"

namespace host {

namespace {

constexpr Size kDefaultPreviewSize{640, 480};
// The preview area of a preferences panel: the window's size unless --size says otherwise.
constexpr Size kDefaultWindowSize{160, 120};

const CommandDefinition kPreviewCommand{"preview",
	"Shows the preview that the preferences panel shows (the module's icon on blue) in a small window "
	"until it is closed or Escape is pressed, or writes its first frame to a PNG file with --out.",
	WithSaverOptions(SaverOptionsFor::Running,
		{
			{"size", OptionValue::Required, "WxH",
				"size of the preview in pixels (default 160x120 in a window, 640x480 with --out)"},
			AspectRow(),
			{"out", OptionValue::Required, "FILE.png", "write the preview's first frame to a PNG file"},
		}),
	CrashTypeHelp};

int
PreviewToFile(const ParsedOptions& options, const std::string& out)
{
	const Size size = options.Get("size") ? ParseSize(*options.Get("size"), "--size") : kDefaultPreviewSize;
	const Aspect aspect = AspectOption(options);
	if (out.empty())
		throw UsageError("--out: empty file name");
	ModuleOption module(options);
	const std::optional<int32> type = TypeOption(options, module);
	const std::optional<int32> interval = IntervalOption(options);
	BMessage settings = RunSettingsMessage(type, interval);
	const LoadedModule& loaded = module.Get();

	SaverPtr saver = MakeSaver(loaded, &settings);
	std::string error;
	{
		SaverRun run(*saver, size, aspect);
		if (run.Start(RunMode::Preview) != B_OK)
			throw StartError(RunMode::Preview, loaded.Path());
		run.Tick();
		if (!WritePng(out, run.Surface(), error))
			throw RuntimeError(error);
		run.Stop();
	}
	saver.reset();
	std::printf("wrote %s\n", out.c_str());
	return kExitSuccess;
}

// Until the window is closed, Escape, SIGTERM or SIGINT.
int
PreviewInWindow(const ParsedOptions& options)
{
	const Size size = options.Get("size") ? ParseSize(*options.Get("size"), "--size") : kDefaultWindowSize;
	const Aspect aspect = AspectOption(options);
	ModuleOption module(options);
	const std::optional<int32> interval = IntervalOption(options);
	const std::optional<int32> type = TypeOption(options, module);
	const BMessage settings = RunSettingsMessage(type, interval, StoredValues::OnlyOffered);
	const LoadedModule& loaded = module.Get();
	SdlRequest request;
	request.windowed = size;
	request.mode = RunMode::Preview;
	request.aspect = aspect;
	return RunUntilStopped([&](const StopSignals& signals) {
		return LiveParts::RunInSdlWindows(loaded, settings, request, signals);
	});
}

}  // namespace

int
RunPreviewCommand(const Args& args)
{
	return RunWithOptions(kPreviewCommand, args, [](const ParsedOptions& options) {
		if (const auto out = options.Get("out"))
			return PreviewToFile(options, *out);
		return PreviewInWindow(options);
	});
}

}  // namespace host
