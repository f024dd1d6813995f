// The command line of the subcommands: a table of options per command, parsed
// from `--name value`, `--name=value` and the same with one dash (`-name
// value`, as screen saver daemons write their command lines); the help made
// from the table; suggestions for a mistyped word; the value parsers the
// commands share; and running a command so that its errors become one line
// and an exit code (2 usage, 1 runtime).
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Errors.h"
#include "common/Geometry.h"

namespace host {

enum class OptionValue { Required, None };

struct OptionDefinition {
	std::string name;  // without dashes: "type"
	OptionValue value = OptionValue::Required;
	std::string valueName;  // shown in the help: "TYPE", "WxH"
	std::string help;       // wrapped to the width of the help
};

class ParsedOptions;

struct CommandDefinition {
	std::string name;     // "render"
	std::string summary;  // what the command does: paragraphs, one a line, wrapped in the help
	std::vector<OptionDefinition> options;
	// More help after the options (the crash types), made when it is shown
	// from the options given so far; none when empty.
	std::function<std::string(const ParsedOptions&)> moreHelp = nullptr;
};

// The options given, by name. An option given twice keeps its last value.
class ParsedOptions {
public:
	bool HelpRequested() const { return m_help; }
	bool Has(const std::string& name) const { return m_values.count(name) != 0; }
	// The value of an option that takes one, if given.
	std::optional<std::string> Get(const std::string& name) const;

	void SetHelp() { m_help = true; }
	void Set(const std::string& name, std::string value) { m_values[name] = std::move(value); }

private:
	bool m_help = false;
	std::map<std::string, std::string> m_values;
};

// Parses `args` (the words after the command's name) against `definition`. Throws
// UsageError for an unknown option (with the closest names), a missing value, a
// value given to an option that takes none, or a word that is not an option.
// `--help`, `-help` or `-h` sets HelpRequested and stops parsing.
ParsedOptions ParseOptions(const CommandDefinition& definition, const std::vector<std::string>& args);

// The width the help is wrapped to.
constexpr size_t kHelpColumns = 80;

// The text `crashmime <command> --help` prints, without the definition's more help.
std::string HelpText(const CommandDefinition& definition);

// `text` broken at blanks into lines that fit in `columns` after an indent of
// `indent` blanks: the first line goes after what the caller put before it,
// the others start with the indent. Every line ends in \n.
std::string Wrapped(const std::string& text, size_t columns, size_t indent);

// Up to three of `candidates` that `word` looks like a slip for: a typing
// error or two away, or the start of one; closest first. Case is ignored.
std::vector<std::string> Closest(const std::string& word, const std::vector<std::string>& candidates);
// "did you mean X?", "did you mean X or Y?"; empty for no names.
std::string DidYouMean(const std::vector<std::string>& names);
// `text` with its ASCII letters in lower case.
std::string Lowered(std::string text);

// Runs a command body, printing a UsageError or RuntimeError (or any other
// exception) as one line "crashmime <command>: <message>" on stderr and
// returning its exit code.
int RunGuarded(const std::string& command, const std::function<int()>& body);

// A whole command: parses `args` against `definition`, prints the help when it
// is asked for, else runs `body` with the options given; guarded as above, with
// the definition's name.
int RunWithOptions(const CommandDefinition& definition, const std::vector<std::string>& args,
	const std::function<int(const ParsedOptions&)>& body);

constexpr int32 kMaxDimension = 16384;

// "WxH" with W and H decimal from 1 to kMaxDimension. `option` names the option
// in the error ("--size").
Size ParseSize(const std::string& text, const std::string& option);
// Decimal with an optional sign, the whole int32 range; anything else (empty,
// trailing characters, out of range) is a UsageError.
int32 ParseInt32(const std::string& text, const std::string& option);
// Decimal int64 within [minimum, maximum].
int64 ParseInt64(const std::string& text, const std::string& option, int64 minimum, int64 maximum);
// A length of time in seconds, written as decimal digits with up to six after
// a point ("30", "2.5"), more than 0 and at most `maxSeconds`; in microseconds.
bigtime_t ParseSeconds(const std::string& text, const std::string& option, int64 maxSeconds);
// Decimal with an optional sign, the whole int32 range; nullopt for anything else.
std::optional<int32> WholeNumber(const std::string& text);
// The crash type whose label in `labels` (the settings menu's, by crash type)
// is `text`, ignoring case; nullopt when there is none.
std::optional<int32> CrashTypeOfLabel(const std::string& text, const std::vector<std::string>& labels);

}  // namespace host
