#include "cli/SaverOptions.h"

#include <Message.h>

#include <algorithm>

#include "cli/CrashTypeNames.h"
#include "common/Errors.h"
#include "prefs/SettingsPanel.h"
#include "run/RunSettings.h"
#include "run/SaverRun.h"

namespace host {

namespace {

// "did you mean amiga?" for a word that looks like a slip for a name, or is
// part of a label ("windows": win9x or nt); else what --type takes.
std::string
TypeSuggestion(const std::string& text, const std::vector<std::string>& labels)
{
	std::vector<std::string> words;
	std::vector<int32> typeOfWord;
	for (int32 type = 0; type < kCrashTypeChoices; ++type) {
		const CrashTypeName& row = kCrashTypeNames[type];
		words.push_back(row.name);
		typeOfWord.push_back(type);
		if (row.alias != nullptr) {
			words.push_back(row.alias);
			typeOfWord.push_back(type);
		}
		if (size_t(type) < labels.size()) {
			words.push_back(labels[size_t(type)]);
			typeOfWord.push_back(type);
		}
	}
	std::vector<std::string> names;
	const auto add = [&](int32 type) {
		const std::string name = kCrashTypeNames[type].name;
		if (std::find(names.begin(), names.end(), name) == names.end())
			names.push_back(name);
	};
	for (const std::string& close : Closest(text, words))
		add(typeOfWord[size_t(std::find(words.begin(), words.end(), close) - words.begin())]);
	const std::string lowered = Lowered(text);
	for (size_t type = 0; lowered.size() >= 3 && type < labels.size(); ++type) {
		if (Lowered(labels[type]).find(lowered) != std::string::npos)
			add(int32(type));
	}
	if (names.size() > 3)
		names.resize(3);
	if (names.empty())
		return "give 0 to 9, a name such as sco or cycle, or a label (see --help)";
	return DidYouMean(names) + " (see --help)";
}

}  // namespace

std::vector<OptionDefinition>
WithSaverOptions(SaverOptionsFor use, std::vector<OptionDefinition> rows)
{
	std::vector<OptionDefinition> options;
	if (use == SaverOptionsFor::Configuring) {
		options = {
			{"type", OptionValue::Required, "TYPE",
				"the crash screen to store: a number, name or label below"},
			{"interval", OptionValue::Required, "S",
				"the interval to store: seconds between screens in random cycle, 10 to 300, in steps of 10"},
		};
	} else {
		options = {
			{"type", OptionValue::Required, "TYPE",
				"the crash screen: a number, name or label below (default: the stored setting)"},
			{"interval", OptionValue::Required, "S",
				"seconds between screens in random cycle: 10 to 300, in steps of 10 (default: the stored "
				"setting)"},
		};
	}
	options.insert(options.end(), rows.begin(), rows.end());
	options.push_back({"module", OptionValue::Required, "PATH",
		"the module to load (default: the BeOS R5 build beside crashmime)"});
	return options;
}

std::string
CrashTypeHelp(const ParsedOptions& options)
{
	// The labels are the module's; without a module the numbers and names still serve.
	ModuleOption module(options);
	std::vector<std::string> labels;
	if (module.TryLoad()) {
		try {
			labels = module.CrashTypeLabels();
		} catch (const RuntimeError&) {
		}
	}
	size_t width = 0;
	for (const CrashTypeName& row : kCrashTypeNames)
		width = std::max(width, std::string(row.name).size());
	std::string text = "\ncrash types (TYPE is the number, the name or the label; names in any case):\n";
	for (int32 type = 0; type < kCrashTypeChoices; ++type) {
		const CrashTypeName& row = kCrashTypeNames[type];
		std::string line = "  " + std::to_string(type) + "  " + row.name;
		std::string about = size_t(type) < labels.size() ? labels[size_t(type)] : "";
		if (row.note != nullptr)
			about += (about.empty() ? "" : ": ") + std::string(row.note);
		if (row.alias != nullptr)
			about += (about.empty() ? "" : "; ") + std::string("also ") + row.alias;
		if (!about.empty())
			line += std::string(width + 2 - std::string(row.name).size(), ' ') + about;
		text += line + "\n";
	}
	if (labels.empty())
		text += "(the labels are the module's, and it cannot be loaded)\n";
	return text;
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
	if (const std::optional<int32> number = WholeNumber(*text)) {
		if (!IsOfferedType(*number))
			throw UsageError("--type: " + std::to_string(*number) +
							 " is not a crash type: give 0 to 9, a name or a label (see --help)");
		return number;
	}
	if (const std::optional<int32> named = CrashTypeOfName(*text))
		return named;
	if (!module.TryLoad())
		return std::nullopt;
	const std::vector<std::string> labels = module.CrashTypeLabels();
	if (const std::optional<int32> labelled = CrashTypeOfLabel(*text, labels))
		return labelled;
	throw UsageError("--type: '" + *text + "' is not a crash type; " + TypeSuggestion(*text, labels));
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

OptionDefinition
AspectRow()
{
	return {"aspect", OptionValue::Required, "4:3|fill",
		"4:3: the screens keep their shape, with bars in their colour on other screens (default); "
		"fill: stretched to the whole screen"};
}

Aspect
AspectOption(const ParsedOptions& options)
{
	const std::optional<std::string> text = options.Get("aspect");
	if (!text || *text == "4:3")
		return Aspect::FourToThree;
	if (Lowered(*text) == "fill")
		return Aspect::Fill;
	throw UsageError("--aspect: '" + *text + "' is not 4:3 or fill");
}

}  // namespace host
