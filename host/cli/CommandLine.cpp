#include "cli/CommandLine.h"

#include <algorithm>
#include <cctype>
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

// Edits (insertions, deletions, substitutions and swaps of neighbours) that
// turn `a` into `b`.
size_t
EditDistance(const std::string& a, const std::string& b)
{
	std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
	for (size_t i = 0; i <= a.size(); ++i)
		d[i][0] = i;
	for (size_t j = 0; j <= b.size(); ++j)
		d[0][j] = j;
	for (size_t i = 1; i <= a.size(); ++i) {
		for (size_t j = 1; j <= b.size(); ++j) {
			const size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
			d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution});
			if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
				d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
		}
	}
	return d[a.size()][b.size()];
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

std::string
Lowered(std::string text)
{
	for (char& c : text)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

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
	const std::string tryHelp = " (see 'crashmime " + definition.name + " --help')";
	for (size_t i = 0; i < args.size(); ++i) {
		const std::string& word = args[i];
		if (word == "--help" || word == "-help" || word == "-h") {
			parsed.SetHelp();
			return parsed;
		}
		// One dash or two, as daemons and people write them.
		size_t dashes = 0;
		if (word.size() > 2 && word.compare(0, 2, "--") == 0)
			dashes = 2;
		else if (word.size() > 1 && word[0] == '-' && word[1] != '-')
			dashes = 1;
		else
			throw UsageError("unexpected argument " + Quoted(word) + tryHelp);
		std::string name = word.substr(dashes);
		std::optional<std::string> inlineValue;
		const size_t equals = name.find('=');
		if (equals != std::string::npos) {
			inlineValue = name.substr(equals + 1);
			name.resize(equals);
		}
		const std::string dash(dashes, '-');
		const OptionDefinition* option = FindOption(definition, name);
		if (option == nullptr) {
			std::vector<std::string> names{"help"};
			for (const OptionDefinition& known : definition.options)
				names.push_back(known.name);
			std::vector<std::string> closest = Closest(name, names);
			for (std::string& close : closest)
				close = dash + close;
			const std::string suggestion = DidYouMean(closest);
			throw UsageError("unknown option " + Quoted(dash + name) + (suggestion.empty() ? "" : "; ") +
							 suggestion + tryHelp);
		}
		const std::string shown = dash + name;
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
Wrapped(const std::string& text, size_t columns, size_t indent)
{
	const size_t width = columns > indent ? columns - indent : 1;
	std::string out;
	std::string line;
	const auto endLine = [&] {
		out += (out.empty() ? "" : std::string(indent, ' ')) + line + "\n";
		line.clear();
	};
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find(' ', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string word = text.substr(start, end - start);
		start = end + 1;
		if (word.empty())
			continue;
		if (!line.empty() && line.size() + 1 + word.size() > width)
			endLine();
		line += (line.empty() ? "" : " ") + word;
	}
	endLine();
	return out;
}

std::string
HelpText(const CommandDefinition& definition)
{
	std::string text = "usage: crashmime " + definition.name + " [options]\n";
	// The summary's own line breaks separate its paragraphs.
	size_t start = 0;
	while (start < definition.summary.size()) {
		size_t end = definition.summary.find('\n', start);
		if (end == std::string::npos)
			end = definition.summary.size();
		const std::string paragraph = definition.summary.substr(start, end - start);
		text += paragraph.empty() ? "\n" : Wrapped(paragraph, kHelpColumns, 0);
		start = end + 1;
	}
	text += "\noptions:\n";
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
	const size_t column = width + 2;
	for (size_t i = 0; i < left.size(); ++i) {
		const std::string& help =
			i < definition.options.size() ? definition.options[i].help : "show this help";
		text += left[i] + std::string(column - left[i].size(), ' ') + Wrapped(help, kHelpColumns, column);
	}
	// The first option shows how; every command has options but the tests' own.
	std::string example = "help";
	if (!definition.options.empty()) {
		const OptionDefinition& first = definition.options.front();
		example = first.name + (first.value == OptionValue::Required ? " " + first.valueName : "");
	}
	text += "\n" + Wrapped(
					   "Each option may also be written with one dash, as screen saver daemons write "
					   "them (-" +
						   example + ").",
					   kHelpColumns, 0);
	return text;
}

std::vector<std::string>
Closest(const std::string& word, const std::vector<std::string>& candidates)
{
	const std::string typed = Lowered(word);
	if (typed.empty())
		return {};
	// A slip of one edit in a short word, two in a longer one; or the start of
	// a name. Scores in half edits, so that a start ranks after one slip.
	const size_t allowed = typed.size() <= 3 ? 1 : 2;
	std::vector<std::pair<size_t, size_t>> scored;  // score, index
	for (size_t i = 0; i < candidates.size(); ++i) {
		const std::string name = Lowered(candidates[i]);
		const size_t distance = EditDistance(typed, name);
		size_t score = std::numeric_limits<size_t>::max();
		if (distance <= allowed)
			score = 2 * distance;
		if (typed.size() >= 2 && name.size() > typed.size() && name.compare(0, typed.size(), typed) == 0)
			score = std::min<size_t>(score, 3);
		if (score != std::numeric_limits<size_t>::max())
			scored.emplace_back(score, i);
	}
	std::stable_sort(
		scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
	std::vector<std::string> closest;
	for (const auto& [score, index] : scored) {
		if (closest.size() == 3)
			break;
		if (std::find(closest.begin(), closest.end(), candidates[index]) == closest.end())
			closest.push_back(candidates[index]);
	}
	return closest;
}

std::string
DidYouMean(const std::vector<std::string>& names)
{
	if (names.empty())
		return "";
	std::string text = "did you mean " + names[0];
	for (size_t i = 1; i < names.size(); ++i)
		text += (i + 1 == names.size() ? " or " : ", ") + names[i];
	return text + "?";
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
			std::string help = HelpText(definition);
			if (definition.moreHelp)
				help += definition.moreHelp(options);
			std::fputs(help.c_str(), stdout);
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

bigtime_t
ParseSeconds(const std::string& text, const std::string& option, int64 maxSeconds)
{
	const auto fail = [&]() -> bigtime_t {
		throw UsageError(option + ": " + Quoted(text) + " is not a number of seconds above 0 and up to " +
						 std::to_string(maxSeconds) + ", such as 30 or 2.5");
	};
	const size_t point = text.find('.');
	const std::string whole = text.substr(0, point);
	const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
	const auto digits = [](const std::string& s) {
		return s.find_first_not_of("0123456789") == std::string::npos;
	};
	if (whole.empty() || !digits(whole) || !digits(fraction) || fraction.size() > 6 ||
		(point != std::string::npos && fraction.empty()) || whole.size() > 12) {
		return fail();
	}
	int64 seconds = 0;
	ParseWhole(whole, seconds);
	int64 micros = 0;
	ParseWhole((fraction + "000000").substr(0, 6), micros);
	const bigtime_t total = seconds * 1000000 + micros;
	if (total <= 0 || total > maxSeconds * 1000000)
		return fail();
	return total;
}

std::optional<int32>
WholeNumber(const std::string& text)
{
	int32 value = 0;
	if (ParseWhole(text, value))
		return value;
	return std::nullopt;
}

std::optional<int32>
CrashTypeOfLabel(const std::string& text, const std::vector<std::string>& labels)
{
	const std::string typed = Lowered(text);
	for (size_t i = 0; i < labels.size(); ++i) {
		if (typed == Lowered(labels[i]))
			return int32(i);
	}
	return std::nullopt;
}

}  // namespace host
