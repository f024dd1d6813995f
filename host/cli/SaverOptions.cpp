#include "cli/SaverOptions.h"

#include <Message.h>

#include "common/Errors.h"
#include "prefs/SettingsPanel.h"
#include "run/RunSettings.h"
#include "run/SaverRun.h"

namespace host {

std::vector<OptionDefinition>
WithSaverOptions(SaverOptionsFor use, SingleDash daemonSpelling, std::vector<OptionDefinition> rows)
{
	std::vector<OptionDefinition> options;
	if (use == SaverOptionsFor::Configuring) {
		options = {
			{"module", OptionValue::Required, "PATH",
				"the module whose settings panel to use (default: the R5 build)"},
			{"type", OptionValue::Required, "N|LABEL",
				"crash type 0 to 9, or its menu label, e.g. \"random (cycle)\"", daemonSpelling},
			{"interval", OptionValue::Required, "S",
				"seconds between random-cycle switches: 10 to 300, a multiple of 10", daemonSpelling},
		};
	} else {
		options = {
			{"module", OptionValue::Required, "PATH",
				"the module to run (default: the R5 build beside crashmime)"},
			{"type", OptionValue::Required, "N|LABEL",
				"crash type 0 to 9, or its menu label (default: stored setting)", daemonSpelling},
			{"interval", OptionValue::Required, "S",
				"seconds between random-cycle switches: 10 to 300, a multiple of 10 (default: stored "
				"setting)",
				daemonSpelling},
		};
	}
	options.insert(options.end(), rows.begin(), rows.end());
	return options;
}

ModuleOption::ModuleOption(const ParsedOptions& options)
	: ModuleOption(options.Get("module").value_or(DefaultModulePath()))
{}

ModuleOption::ModuleOption(std::string path) : m_path(std::move(path)) {}

bool
ModuleOption::TryLoad()
{
	if (!m_tried) {
		m_tried = true;
		m_module = LoadedModule::Load(m_path, m_error);
	}
	return m_module != nullptr;
}

const LoadedModule&
ModuleOption::Get()
{
	if (!TryLoad())
		throw RuntimeError(m_error);
	return *m_module;
}

std::vector<std::string>
ModuleOption::CrashTypeLabels()
{
	if (!m_labels) {
		BMessage defaults;
		const SaverPtr saver = MakeSaver(Get(), &defaults);
		// The panel's views are the module's: gone before the saver is.
		m_labels = SettingsPanel(*saver).TypeLabels();
	}
	return *m_labels;
}

std::optional<int32>
TypeOption(const ParsedOptions& options, ModuleOption& module)
{
	const std::optional<std::string> text = options.Get("type");
	if (!text)
		return std::nullopt;
	std::optional<int32> type = WholeNumber(*text);
	if (!type) {
		if (!module.TryLoad())
			return std::nullopt;
		type = CrashTypeOfLabel(*text, "--type", module.CrashTypeLabels());
	}
	if (!IsOfferedType(*type)) {
		throw UsageError(
			"--type: " + std::to_string(*type) + " is not a crash type: give 0 to 9 or a menu label");
	}
	return type;
}

std::optional<int32>
IntervalOption(const ParsedOptions& options)
{
	const std::optional<std::string> text = options.Get("interval");
	if (!text)
		return std::nullopt;
	const std::optional<int32> seconds = WholeNumber(*text);
	if (!seconds || !IsOfferedInterval(*seconds)) {
		throw UsageError("--interval: '" + *text +
						 "' is not one the settings offer: give 10 to 300 seconds, in steps of 10");
	}
	return seconds;
}

}  // namespace host
