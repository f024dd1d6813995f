// crashmime config: the preferences window, or with --type/--interval the same
// changes made through the settings panel's own controls without a window.
// Either way the settings are saved from the saver's SaveState.
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SaverOptions.h"
#include "live/LiveParts.h"
#include "prefs/SettingsPanel.h"
#include "run/RunSettings.h"
#include "run/SaverRun.h"
#include "run/SettingsStore.h"

namespace host {

namespace {

const CommandDefinition kConfigCommand{"config",
	"Changes the stored settings: in the preferences window (the settings beside a live preview), or "
	"with --type and/or --interval without a window. Either way it saves them and prints them. With "
	"--show it prints them and changes nothing.",
	WithSaverOptions(SaverOptionsFor::Configuring,
		{
			{"show", OptionValue::None, "",
				"print the stored settings and where they are, and change nothing"},
		}),
	CrashTypeHelp};

// `labels` are the panel's crash type labels, by crash type.
void
PrintSettings(const BMessage& settings, const std::vector<std::string>& labels)
{
	int32 type = 0;
	if (settings.FindInt32("type", &type) == B_OK) {
		if (type >= 0 && size_t(type) < labels.size()) {
			std::printf("type %d (%s)\n", int(type), labels[size_t(type)].c_str());
		} else {
			std::printf("type %d\n", int(type));
		}
	}
	int32 interval = 0;
	if (settings.FindInt32("interval", &interval) == B_OK)
		std::printf("interval %d\n", int(interval));
}

// The changes asked for, made as a click on the menu and a drag of the slider would.
void
Apply(SettingsPanel& panel, std::optional<int32> type, std::optional<int32> interval)
{
	if (type)
		panel.ChooseType(*type);
	// The slider is set even while it is disabled (a type other than random
	// cycle): the interval is kept for when cycling is chosen later.
	if (interval)
		panel.SetSliderValue(*interval / kIntervalStep);
	panel.WaitForIdle();
}

// With a type or an interval, changes them without a window; with neither,
// opens the preferences window. Saves what the saver holds at the end.
int
Configure(ModuleOption& module, std::optional<int32> type, std::optional<int32> interval)
{
	const std::string path = DefaultSettingsPath();
	const LoadedModule& loaded = module.Get();
	BMessage stored = StoredSettings(path);
	SaverPtr saver = MakeSaver(loaded, &stored);

	BMessage settings;
	std::vector<std::string> labels;
	{
		SettingsPanel panel(*saver);
		if (type || interval) {
			Apply(panel, type, interval);
			settings = panel.CollectSettings();
		} else {
			settings = LiveParts::RunPreferencesWindow(panel);
		}
		labels = panel.TypeLabels();
	}
	saver.reset();
	std::string error;
	if (!SaveSettings(path, settings, error))
		throw RuntimeError(error);
	PrintSettings(settings, labels);
	return kExitSuccess;
}

// The stored settings as the module reads them (its defaults for what is not
// stored), and the file they are in; nothing is written.
int
Show(ModuleOption& module)
{
	const std::string path = DefaultSettingsPath();
	const LoadedModule& loaded = module.Get();
	const bool stored = ::access(path.c_str(), F_OK) == 0;
	BMessage message = StoredSettings(path);
	// A run would not be given what the settings do not offer: say so, as it would.
	BMessage live = message;
	const std::string warning = LeaveOutUnoffered(live, path);
	if (!warning.empty())
		std::fprintf(stderr, "%s\n", warning.c_str());

	SaverPtr saver = MakeSaver(loaded, &message);
	BMessage settings;
	saver->SaveState(&settings);
	std::vector<std::string> labels = module.CrashTypeLabels();
	saver.reset();
	PrintSettings(settings, labels);
	std::printf(
		"settings file %s%s\n", path.c_str(), stored ? "" : " (not written yet: these are the defaults)");
	return kExitSuccess;
}

}  // namespace

int
RunConfigCommand(const Args& args)
{
	return RunWithOptions(kConfigCommand, args, [](const ParsedOptions& options) {
		// Checked before anything is stored, so a rejected value leaves the
		// stored settings as they were.
		ModuleOption module(options);
		const std::optional<int32> type = TypeOption(options, module);
		const std::optional<int32> interval = IntervalOption(options);
		if (options.Has("show")) {
			if (type || options.Has("interval"))
				throw UsageError(
					"--show changes nothing: give it alone, or --type and --interval without it");
			return Show(module);
		}
		return Configure(module, type, interval);
	});
}

}  // namespace host
