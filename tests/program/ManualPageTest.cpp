// The manual page against the program it describes: the commands and each
// command's options that the help lists, the crash types of the module's
// table with the command line's names for them, the version the build gives
// it, and roff that groff reads without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CrashTypeNames.h"
#include "CrashTypes.h"
#include "TestSupport.h"

namespace {

using testing_support::Describe;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunCrashmime;
using testing_support::RunProcess;
using testing_support::TempDir;

using Names = std::set<std::string>;

const std::string kPageSource = std::string(CRASHMIME_SOURCE_DIR) + "/share/man/man1/crashmime.1.in";
const std::string kBuiltPage = std::string(CRASHMIME_BINARY_DIR) + "/share/man/man1/crashmime.1";

// A roff line as it reads: the escapes the page writes for plain characters
// undone and the font changes dropped.
std::string
Plain(const std::string& line)
{
	std::string text = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
	text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
	return std::regex_replace(text, std::regex(R"(\\\(dq)"), "\"");
}

// The lines of the page's section `name`, up to the next section.
std::vector<std::string>
Section(const std::string& page, const std::string& name)
{
	std::vector<std::string> lines;
	bool inside = false;
	std::istringstream in(page);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind(".SH ", 0) == 0) {
			inside = line == ".SH " + name;
			continue;
		}
		if (inside)
			lines.push_back(line);
	}
	return lines;
}

// The items of a list: the first line after each .TP (with or without an
// indent), and the lines after it up to the next request.
std::vector<std::pair<std::string, std::string>>
Items(const std::vector<std::string>& lines)
{
	std::vector<std::pair<std::string, std::string>> items;
	for (size_t i = 0; i + 1 < lines.size(); ++i) {
		if (lines[i] != ".TP" && lines[i].rfind(".TP ", 0) != 0)
			continue;
		std::string body;
		for (size_t j = i + 2; j < lines.size() && lines[j].rfind('.', 0) != 0; ++j)
			body += (body.empty() ? "" : " ") + lines[j];
		items.emplace_back(Plain(lines[i + 1]), Plain(body));
	}
	return items;
}

// Each subsection of COMMANDS by its command, with the options its items name.
std::map<std::string, Names>
PageCommands(const std::string& page)
{
	std::map<std::string, std::vector<std::string>> bodies;
	std::string command;
	for (const std::string& line : Section(page, "COMMANDS")) {
		if (line.rfind(".SS ", 0) == 0)
			command = line.substr(4);
		else if (!command.empty())
			bodies[command].push_back(line);
	}
	std::map<std::string, Names> commands;
	const std::regex option(R"(^\.[BI]+ --([a-z][a-z-]*))");
	for (const auto& [name, lines] : bodies) {
		Names& options = commands[name];
		for (const auto& [head, body] : Items(lines)) {
			std::smatch match;
			EXPECT_TRUE(std::regex_search(head, match, option))
				<< name << ": an item that names no option: " << head;
			if (!match.empty())
				options.insert(match[1]);
		}
	}
	return commands;
}

// What the help lists in rows that start with two spaces and `pattern`'s group.
Names
HelpRows(const std::string& help, const std::regex& pattern)
{
	Names names;
	for (const std::string& line : testing_support::SplitLines(help)) {
		std::smatch match;
		if (std::regex_search(line, match, pattern))
			names.insert(match[1]);
	}
	return names;
}

std::string
Help(const std::vector<std::string>& args)
{
	TempDir home;
	const ProcessResult result = RunCrashmime(args, home);
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	return result.out;
}

std::string
Listed(const Names& names)
{
	std::string text;
	for (const std::string& name : names)
		text += (text.empty() ? "" : ", ") + name;
	return text.empty() ? "nothing" : text;
}

// Says what is in one and not the other, both ways.
void
ExpectSameNames(const std::string& what, const Names& help, const Names& page)
{
	Names onlyHelp;
	Names onlyPage;
	std::set_difference(
		help.begin(), help.end(), page.begin(), page.end(), std::inserter(onlyHelp, onlyHelp.end()));
	std::set_difference(
		page.begin(), page.end(), help.begin(), help.end(), std::inserter(onlyPage, onlyPage.end()));
	EXPECT_TRUE(onlyHelp.empty()) << what << " in the help and not in the manual page: " << Listed(onlyHelp);
	EXPECT_TRUE(onlyPage.empty()) << what << " in the manual page and not in the help: " << Listed(onlyPage);
}

TEST(ManualPageTest, DescribesEveryCommandAndOptionThatTheHelpLists)
{
	const std::map<std::string, Names> page = PageCommands(ReadFile(kPageSource));
	ASSERT_FALSE(page.empty()) << "no COMMANDS section in " << kPageSource;
	Names pageCommands;
	for (const auto& [command, options] : page)
		pageCommands.insert(command);
	const Names commands = HelpRows(Help({"--help"}), std::regex(R"(^  ([a-z][a-z-]*)  )"));
	ExpectSameNames("commands", commands, pageCommands);

	// Every command takes --help, which the page says once for all of them.
	for (const std::string& command : commands) {
		SCOPED_TRACE(command);
		Names options = HelpRows(Help({command, "--help"}), std::regex(R"(^  --([a-z][a-z-]*))"));
		EXPECT_EQ(options.erase("help"), 1u);
		const auto described = page.find(command);
		ExpectSameNames(
			"options of " + command, options, described != page.end() ? described->second : Names());
	}
}

TEST(ManualPageTest, ListsEveryCrashTypeWithItsNumberNamesAndLabel)
{
	const auto items = Items(Section(ReadFile(kPageSource), "CRASH TYPES"));
	ASSERT_EQ(items.size(), size_t(kCrashTypeCount));
	for (int32 i = 0; i < kCrashTypeCount; ++i) {
		SCOPED_TRACE(items[i].first);
		// ".BR 7 ", " macsbug ", " macdebugger": the words after the request.
		static const std::regex word("[A-Za-z0-9]+");
		std::vector<std::string> words;
		const std::string& head = items[i].first;
		for (auto it = std::sregex_iterator(head.begin() + head.find(' '), head.end(), word);
			 it != std::sregex_iterator(); ++it)
			words.push_back(it->str());
		std::vector<std::string> expected{std::to_string(i), host::kCrashTypeNames[i].name};
		if (host::kCrashTypeNames[i].alias != nullptr)
			expected.push_back(host::kCrashTypeNames[i].alias);
		EXPECT_EQ(words, expected);
		EXPECT_EQ(items[i].second, kCrashTypes[i].label);
	}
}

TEST(ManualPageTest, CarriesTheVersionAndReadsWithoutWarnings)
{
	const std::string page = ReadFile(kBuiltPage);
	EXPECT_NE(page.find(std::string(".TH CRASHMIME 1 \"\" \"crashmime ") + CRASHMIME_VERSION + "\""),
		std::string::npos)
		<< kBuiltPage;
	// -ww: every warning; -z: no output but the warnings.
	const ProcessResult groff = RunProcess({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", kBuiltPage});
	EXPECT_EQ(groff.exitCode, 0) << Describe(groff);
	EXPECT_EQ(groff.err, "");
}

}  // namespace
