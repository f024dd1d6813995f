// The bash completion, run by bash with the bash-completion library as a
// user's shell loads it, against the built program's help.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testing_support::Describe;
using testing_support::ProcessResult;
using testing_support::RunCrashmime;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

using Words = std::set<std::string>;

const std::string kCompletion =
	std::string(CRASHMIME_SOURCE_DIR) + "/share/bash-completion/completions/crashmime";
const std::string kLibrary = "/usr/share/bash-completion/bash_completion";

// Completes each line (the cursor at its end) as bash would on a tab, and
// gives the words offered for each.
std::vector<Words>
Complete(const std::vector<std::string>& lines)
{
	const std::string script = R"(
source "$1"
source "$2"
program=$3
shift 3
for line in "$@"; do
	read -ra COMP_WORDS <<< "$line"
	[[ $line == *" " ]] && COMP_WORDS+=("")
	COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
	COMP_LINE=$line
	COMP_POINT=${#line}
	COMPREPLY=()
	_crashmime "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
	echo "${COMPREPLY[*]}"
done
)";
	std::vector<std::string> argv{"/bin/bash", "-c", script, "bash", kLibrary, kCompletion, CRASHMIME_HOST};
	argv.insert(argv.end(), lines.begin(), lines.end());
	const ProcessResult result = RunProcess(argv);
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.err, "");
	std::vector<Words> offered;
	for (const std::string& line : testing_support::SplitLines(result.out)) {
		if (offered.size() == lines.size())
			break;
		std::istringstream in(line);
		Words words;
		for (std::string word; in >> word;)
			words.insert(word);
		offered.push_back(words);
	}
	EXPECT_EQ(offered.size(), lines.size()) << result.out;
	offered.resize(lines.size());
	return offered;
}

// What the help lists in rows that start with two spaces and `pattern`'s group.
Words
HelpRows(const std::vector<std::string>& args, const std::string& pattern)
{
	TempDir home;
	const ProcessResult result = RunCrashmime(args, home);
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	Words words;
	const std::regex row(pattern);
	for (const std::string& line : testing_support::SplitLines(result.out)) {
		std::smatch match;
		if (std::regex_search(line, match, row))
			words.insert(match[1]);
	}
	return words;
}

TEST(BashCompletionTest, OffersTheCommandsAndEachCommandsOptions)
{
	ASSERT_TRUE(testing_support::FileExists(kLibrary))
		<< "bash-completion is not installed (scripts/setup installs it)";
	const Words commands = HelpRows({"--help"}, R"(^  ([a-z][a-z-]*)  )");
	ASSERT_FALSE(commands.empty());
	std::vector<std::string> lines{"crashmime "};
	for (const std::string& command : commands)
		lines.push_back("crashmime " + command + " ");
	const std::vector<Words> offered = Complete(lines);

	Words first = commands;
	first.insert({"help", "--help", "--version"});
	EXPECT_EQ(offered[0], first);
	size_t line = 1;
	for (const std::string& command : commands) {
		SCOPED_TRACE(command);
		EXPECT_EQ(offered[line++], HelpRows({command, "--help"}, R"(^  (--[a-z][a-z-]*))"));
	}
}

TEST(BashCompletionTest, OffersWhatEachValueCanBe)
{
	TempDir dir;
	::mkdir((dir / "frames").c_str(), 0755);
	WriteFile(dir / "shot.png", "");
	WriteFile(dir / "notes.txt", "");
	const std::string inDir = dir.Path() + "/";
	const struct {
		std::string line;
		Words offered;
	} cases[] = {
		{"crashmime render --type ", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "win9x", "nt", "sco",
										 "sparc", "amiga", "atari", "sadmac", "macsbug", "random", "cycle"}},
		{"crashmime run -type s", {"sco", "sparc", "sadmac"}},
		{"crashmime help r", {"run", "render"}},
		{"crashmime run --windowed ", {}},
		{"crashmime run -window-id ", {}},
		{"crashmime render --out " + inDir, {dir / "frames"}},
		{"crashmime preview --out " + inDir, {dir / "frames", dir / "shot.png"}},
		{"crashmime render --gif " + inDir, {dir / "frames", dir / "shot.png", dir / "notes.txt"}},
		{"crashmime render --frames 10 --st", {"--start-time"}},
	};
	std::vector<std::string> lines;
	for (const auto& c : cases)
		lines.push_back(c.line);
	const std::vector<Words> offered = Complete(lines);
	for (size_t i = 0; i < lines.size(); ++i)
		EXPECT_EQ(offered[i], cases[i].offered) << lines[i];
}

}  // namespace
