// crashmime config: the preferences window, or with --type/--interval the same
// changes made through the settings panel's own controls without a window.
// Either way the settings are saved from the saver's SaveState.
#include <cstdio>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/SettingsPanel.h"
#include "run/RunSettings.h"
#include "run/SettingsStore.h"

namespace host {

namespace {

constexpr int32 kSecondsPerStep = 10;  // one step of the interval slider
constexpr int32 kMinInterval = 10;
constexpr int32 kMaxInterval = 300;
constexpr int32 kCrashTypes = 10;

const CommandDefinition kConfigCommand{
    "config",
    "Change the stored settings: in the preferences window, or with --type/--interval without one.",
    {
        {"module", OptionValue::Required, "PATH", "the module whose settings panel to use (default: the R5 build)"},
        {"type", OptionValue::Required, "N|LABEL", "crash type 0 to 9, or its menu label, e.g. \"random (cycle)\""},
        {"interval", OptionValue::Required, "S",
         "seconds between random-cycle switches: 10 to 300, a multiple of 10"},
    }};

// The choices the panel's controls offer, and nothing else.
std::optional<int32> CheckedType(const ParsedOptions& options) {
    const std::optional<int32> type = TypeOption(options);
    if (type && (*type < 0 || *type >= kCrashTypes)) {
        throw UsageError("--type: " + std::to_string(*type) + " is not a crash type (0 to 9, or a menu label)");
    }
    return type;
}

std::optional<int32> CheckedInterval(const ParsedOptions& options) {
    const std::optional<int32> interval = IntervalOption(options);
    if (interval && (*interval < kMinInterval || *interval > kMaxInterval || *interval % kSecondsPerStep != 0)) {
        throw UsageError("--interval: " + std::to_string(*interval) +
                         " is not offered by the slider (10 to 300 seconds, a multiple of 10)");
    }
    return interval;
}

void PrintSettings(const BMessage& settings) {
    int32 type = 0;
    if (settings.FindInt32("type", &type) == B_OK) {
        const auto& labels = CrashTypeLabels();
        if (type >= 0 && size_t(type) < labels.size()) {
            std::printf("type %d (%s)\n", int(type), labels[size_t(type)].c_str());
        } else {
            std::printf("type %d\n", int(type));
        }
    }
    int32 interval = 0;
    if (settings.FindInt32("interval", &interval) == B_OK) std::printf("interval %d\n", int(interval));
}

BMessage StoredSettings(const std::string& path) {
    std::vector<std::string> warnings;
    BMessage settings = LoadSettings(path, warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    return settings;
}

void Save(const std::string& path, const BMessage& settings) {
    std::string error;
    if (!SaveSettings(path, settings, error)) throw RuntimeError(error);
}

int ApplyWithoutWindow(const ParsedOptions& options, std::optional<int32> type, std::optional<int32> interval) {
    const std::string path = DefaultSettingsPath();
    const std::unique_ptr<LoadedModule> module = LoadModuleOption(options);
    BMessage stored = StoredSettings(path);
    SaverPtr saver = module->Instantiate(&stored);
    if (saver == nullptr) throw RuntimeError("module " + module->Path() + " made no screen saver");

    BMessage settings;
    {
        SettingsPanel panel(*saver);
        if (type) panel.ChooseType(*type);
        // The slider is set even while it is disabled (a type other than random
        // cycle): the interval is kept for when cycling is chosen later.
        if (interval) panel.SetSliderValue(*interval / kSecondsPerStep);
        panel.WaitForIdle();
        settings = panel.CollectSettings();
    }
    saver.reset();
    Save(path, settings);
    PrintSettings(settings);
    return kExitSuccess;
}

int RunWindow(const ParsedOptions& options) {
    const std::string path = DefaultSettingsPath();
    const std::unique_ptr<LoadedModule> module = LoadModuleOption(options);
    BMessage stored = StoredSettings(path);
    SaverPtr saver = module->Instantiate(&stored);
    if (saver == nullptr) throw RuntimeError("module " + module->Path() + " made no screen saver");

    const BMessage settings = RunPreferencesWindow(*saver);
    saver.reset();
    Save(path, settings);
    PrintSettings(settings);
    return kExitSuccess;
}

}  // namespace

int RunConfigCommand(const Args& args) {
    return RunGuarded("config", [&] {
        const ParsedOptions options = ParseOptions(kConfigCommand, args);
        if (options.HelpRequested()) {
            std::fputs(HelpText(kConfigCommand).c_str(), stdout);
            return kExitSuccess;
        }
        // Checked before anything is loaded, so a rejected value leaves the
        // stored settings as they were.
        const std::optional<int32> type = CheckedType(options);
        const std::optional<int32> interval = CheckedInterval(options);
        if (type || interval) return ApplyWithoutWindow(options, type, interval);
        return RunWindow(options);
    });
}

}  // namespace host
