#include "cli/CommandLine.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>

namespace host {

namespace {

const OptionDefinition*
FindOption(const CommandDefinition& definition, const std::string& name)
{
	for (const OptionDefinition& option : definition.options) {
		if (option.name == name)
			return &option;
	}
	return nullptr;
}

std::string
Quoted(const std::string& text)
{
	return "'" + text + "'";
}

// Parses a whole string as a decimal integer of type T; false on anything else.
template <typename T>
bool
ParseWhole(const std::string& text, T& value)
{
	if (text.empty())
		return false;
	const char* begin = text.data();
	const char* end = begin + text.size();
	// from_chars takes no '+'; a leading '+' is allowed as a sign.
	if (*begin == '+') {
		++begin;
		if (begin == end || *begin == '-' || *begin == '+')
			return false;
	}
	const auto [rest, code] = std::from_chars(begin, end, value, 10);
	return code == std::errc() && rest == end;
}

}  // namespace

std::optional<std::string>
ParsedOptions::Get(const std::string& name) const
{
	const auto found = m_values.find(name);
	if (found == m_values.end())
		return std::nullopt;
	return found->second;
}

ParsedOptions
ParseOptions(const CommandDefinition& definition, const std::vector<std::string>& args)
{
	ParsedOptions parsed;
	const std::string tryHelp = " (try 'crashmime " + definition.name + " --help')";
	for (size_t i = 0; i < args.size(); ++i) {
		const std::string& word = args[i];
		if (word == "--help" || word == "-h") {
			parsed.SetHelp();
			return parsed;
		}
		std::string name;
		std::optional<std::string> inlineValue;
		bool singleDash = false;
		if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
			name = word.substr(2);
		} else if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
			name = word.substr(1);
			singleDash = true;
		} else {
			throw UsageError("unexpected argument " + Quoted(word) + tryHelp);
		}
		const size_t equals = name.find('=');
		if (equals != std::string::npos) {
			inlineValue = name.substr(equals + 1);
			name.resize(equals);
		}
		const OptionDefinition* option = FindOption(definition, name);
		if (option == nullptr || (singleDash && option->singleDash == SingleDash::Rejected)) {
			throw UsageError("unknown option " + Quoted(word) + tryHelp);
		}
		const std::string shown = (singleDash ? "-" : "--") + name;
		if (option->value == OptionValue::None) {
			if (inlineValue)
				throw UsageError("option " + shown + " takes no value");
			parsed.Set(name, "");
			continue;
		}
		if (inlineValue) {
			parsed.Set(name, *inlineValue);
		} else if (i + 1 < args.size()) {
			parsed.Set(name, args[++i]);
		} else {
			throw UsageError("option " + shown + " needs a value (" + option->valueName + ")");
		}
	}
	return parsed;
}

std::string
HelpText(const CommandDefinition& definition)
{
	std::string text =
		"usage: crashmime " + definition.name + " [options]\n" + definition.summary + "\n\noptions:\n";
	std::vector<std::string> left;
	size_t width = 0;
	for (const OptionDefinition& option : definition.options) {
		std::string shown = "  --" + option.name;
		if (option.value == OptionValue::Required)
			shown += " " + option.valueName;
		width = std::max(width, shown.size());
		left.push_back(std::move(shown));
	}
	left.push_back("  --help");
	width = std::max(width, left.back().size());
	for (size_t i = 0; i < left.size(); ++i) {
		const std::string& help =
			i < definition.options.size() ? definition.options[i].help : "show this help";
		text += left[i] + std::string(width + 2 - left[i].size(), ' ') + help + "\n";
	}
	return text;
}

int
RunGuarded(const std::string& command, const std::function<int()>& body)
{
	const std::string prefix = "crashmime " + command + ": ";
	try {
		return body();
	} catch (const UsageError& error) {
		std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.what());
		return kExitUsageError;
	} catch (const RuntimeError& error) {
		std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.what());
		return kExitRuntimeError;
	} catch (const std::exception& error) {
		std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.what());
		return kExitRuntimeError;
	}
}

int
RunWithOptions(const CommandDefinition& definition, const std::vector<std::string>& args,
	const std::function<int(const ParsedOptions&)>& body)
{
	return RunGuarded(definition.name, [&] {
		const ParsedOptions options = ParseOptions(definition, args);
		if (options.HelpRequested()) {
			std::fputs(HelpText(definition).c_str(), stdout);
			return kExitSuccess;
		}
		return body(options);
	});
}

Size
ParseSize(const std::string& text, const std::string& option)
{
	const auto fail = [&]() -> Size {
		throw UsageError(option + ": " + Quoted(text) + " is not a size WxH with W and H from 1 to " +
						 std::to_string(kMaxDimension));
	};
	const size_t x = text.find_first_of("xX");
	if (x == std::string::npos)
		return fail();
	int64 width = 0;
	int64 height = 0;
	const std::string w = text.substr(0, x);
	const std::string h = text.substr(x + 1);
	// Digits only: no signs or spaces inside a size.
	const auto digits = [](const std::string& s) {
		return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
	};
	if (!digits(w) || !digits(h) || !ParseWhole(w, width) || !ParseWhole(h, height))
		return fail();
	if (width < 1 || width > kMaxDimension || height < 1 || height > kMaxDimension)
		return fail();
	return Size{int32(width), int32(height)};
}

int32
ParseInt32(const std::string& text, const std::string& option)
{
	int32 value = 0;
	if (!ParseWhole(text, value)) {
		throw UsageError(option + ": " + Quoted(text) + " is not a whole number from " +
						 std::to_string(std::numeric_limits<int32>::min()) + " to " +
						 std::to_string(std::numeric_limits<int32>::max()));
	}
	return value;
}

int64
ParseInt64(const std::string& text, const std::string& option, int64 minimum, int64 maximum)
{
	int64 value = 0;
	if (!ParseWhole(text, value) || value < minimum || value > maximum) {
		throw UsageError(option + ": " + Quoted(text) + " is not a whole number from " +
						 std::to_string(minimum) + " to " + std::to_string(maximum));
	}
	return value;
}

std::optional<int32>
WholeNumber(const std::string& text)
{
	int32 value = 0;
	if (ParseWhole(text, value))
		return value;
	return std::nullopt;
}

int32
CrashTypeOfLabel(const std::string& text, const std::string& option, const std::vector<std::string>& labels)
{
	for (size_t i = 0; i < labels.size(); ++i) {
		if (text == labels[i])
			return int32(i);
	}
	std::string names;
	for (const std::string& label : labels)
		names += (names.empty() ? "" : ", ") + Quoted(label);
	throw UsageError(
		option + ": " + Quoted(text) + " is neither a whole number in the int32 range nor one of " + names);
}

}  // namespace host
