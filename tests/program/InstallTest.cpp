// `cmake --install` into a prefix that is then moved: the installed program
// must find its modules and kits from wherever the prefix ends up, and the
// screen saver daemon's description and the README must offer the module's
// crash types.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "CrashTypeNames.h"
#include "CrashTypes.h"
#include "TestSupport.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace {

using testing_support::FileExists;
using testing_support::RunProcess;
using testing_support::TempDir;

TEST(InstallTest, TheInstalledProgramRunsFromAMovedPrefix)
{
	TempDir dir;
	const std::string first = dir / "first";
	const auto install = RunProcess({CRASHMIME_CMAKE, "--install", CRASHMIME_BINARY_DIR, "--prefix", first});
	ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
	const std::string moved = dir / "moved";
	ASSERT_EQ(std::rename(first.c_str(), moved.c_str()), 0);

	for (const char* file :
		{"/bin/crashmime", "/lib/crashmime/libbe.so", "/lib/crashmime/libroot.so",
			"/lib/crashmime/libscreensaver.so", "/lib/crashmime/libnet.so",
			"/lib/crashmime/libcrashmime-sdl.so", "/lib/crashmime/libcrashmime-x11.so",
			"/lib/crashmime/modules/Crashmime for BeOS R5",
			"/lib/crashmime/modules/Crashmime for BeOS R4.5.x", "/share/xscreensaver/config/crashmime.xml"}) {
		EXPECT_TRUE(FileExists(moved + file)) << file;
	}

	// Nothing from the build tree: no library path, and the default module is
	// the installed one, since the build tree's place does not exist beside it.
	const testing_support::Environment env{
		{"HOME", dir.Path()}, {"XDG_CONFIG_HOME", dir / "config"}, {"LD_LIBRARY_PATH", ""}};
	const std::string program = moved + "/bin/crashmime";
	const struct {
		const char* name;
		std::vector<std::string> moduleArgs;
	} cases[] = {
		{"the default module (R5)", {}},
		{"the R4.5.x module, bound to the program's kit",
			{"--module", moved + "/lib/crashmime/modules/Crashmime for BeOS R4.5.x"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string out = dir / ("out-" + std::to_string(&c - cases));
		std::vector<std::string> argv{program, "render", "--type", "0", "--frames", "2", "--out", out};
		argv.insert(argv.end(), c.moduleArgs.begin(), c.moduleArgs.end());
		const auto result = RunProcess(argv, env);
		ASSERT_EQ(result.exitCode, 0) << result.err;
		const auto image = testing_support::ReadPng(out + "/frame-0001.png");
		ASSERT_TRUE(image.has_value());
		EXPECT_EQ(image->At(0, 0).blue, 165) << "the 9x screen's blue";
	}

	// The parts that draw on the display are found beside the kits: with no
	// display, what fails is opening one.
	const testing_support::Environment noDisplay{{"HOME", dir.Path()}, {"XDG_CONFIG_HOME", dir / "config"},
		{"LD_LIBRARY_PATH", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
	const auto windowed = RunProcess({program, "run", "--windowed", "64x48"}, noDisplay);
	EXPECT_EQ(windowed.exitCode, 1);
	EXPECT_EQ(windowed.err,
		"crashmime run: cannot open the display: no X11 or Wayland display (DISPLAY is not set)\n");
	const auto embedded = RunProcess({program, "run", "--root"}, noDisplay);
	EXPECT_EQ(embedded.exitCode, 1);
	EXPECT_EQ(embedded.err, "crashmime run: cannot open the X display (DISPLAY is not set)\n");

	// Without them, the live commands say so in one line; the others run on.
	for (const char* part : {"libcrashmime-sdl.so", "libcrashmime-x11.so"})
		ASSERT_EQ(std::remove((moved + "/lib/crashmime/" + part).c_str()), 0) << part;
	const struct {
		std::vector<std::string> args;
		const char* part;
	} missing[] = {
		{{"run"}, "libcrashmime-sdl.so"},
		{{"config"}, "libcrashmime-sdl.so"},
		{{"run", "--root"}, "libcrashmime-x11.so"},
	};
	for (const auto& c : missing) {
		SCOPED_TRACE(c.args.front() + " " + c.part);
		std::vector<std::string> argv{program};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		const auto result = RunProcess(argv, env);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, "crashmime " + c.args.front() +
								  ": cannot load the part of crashmime that draws on the display: " + moved +
								  "/lib/crashmime/" + c.part +
								  ": cannot open shared object file: No such file or directory\n");
	}
	const auto render = RunProcess({program, "render", "--frames", "1", "--out", dir / "without-part"}, env);
	EXPECT_EQ(render.exitCode, 0) << render.err;
}

// mate-screensaver lists the savers by their desktop entries and runs only
// programs in the daemons' hack folder; lockers that reuse the daemon's savers
// look there too.
TEST(InstallTest, TheHackFolderAndTheDesktopEntryNameTheInstalledProgram)
{
	TempDir dir;
	const std::string prefix = dir / "prefix";
	const auto install = RunProcess({CRASHMIME_CMAKE, "--install", CRASHMIME_BINARY_DIR, "--prefix", prefix});
	ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
	const std::string hack = prefix + "/libexec/xscreensaver/crashmime";
	std::error_code error;
	EXPECT_EQ(std::filesystem::read_symlink(hack, error), "../../bin/crashmime") << error.message();

	// From a line's start to its end, the first line too.
	const std::string entry =
		"\n" + testing_support::ReadFile(prefix + "/share/applications/screensavers/crashmime.desktop");
	for (const std::string& line : std::vector<std::string>{"[Desktop Entry]", "Type=Application",
			 "Name=Crashmime", "Exec=" + hack + " --root", "TryExec=" + hack, "Categories=Screensaver;"}) {
		EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << entry;
	}

	// Through the link the program finds the installed kits and modules.
	const std::string out = dir / "out";
	const auto render = RunProcess({hack, "render", "--type", "0", "--frames", "1", "--out", out},
		{{"HOME", dir.Path()}, {"XDG_CONFIG_HOME", dir / "config"}, {"LD_LIBRARY_PATH", ""}});
	ASSERT_EQ(render.exitCode, 0) << render.err;
	EXPECT_TRUE(FileExists(out + "/frame-0000.png"));
}

TEST(InstallTest, DaemonDescriptionOffersEveryCrashTypeAndTheIntervalRange)
{
	const std::string xml = testing_support::ReadFile(
		std::string(CRASHMIME_SOURCE_DIR) + "/share/xscreensaver/config/crashmime.xml");
	ASSERT_FALSE(xml.empty());
	EXPECT_NE(xml.find("<screensaver name=\"crashmime\""), std::string::npos);
	EXPECT_NE(xml.find("<command arg=\"-root\"/>"), std::string::npos);

	const std::regex option("<option id=\"[a-z0-9]+\" _label=\"([^\"]*)\" arg-set=\"-type ([0-9]+)\"/>");
	std::vector<std::pair<std::string, int>> options;
	for (auto it = std::sregex_iterator(xml.begin(), xml.end(), option); it != std::sregex_iterator(); ++it) {
		std::string label = (*it)[1];
		label = std::regex_replace(label, std::regex("&quot;"), "\"");
		options.emplace_back(label, std::stoi((*it)[2]));
	}
	ASSERT_EQ(options.size(), size_t(kCrashTypeCount));
	for (int32 i = 0; i < kCrashTypeCount; ++i) {
		EXPECT_EQ(options[i].first, kCrashTypes[i].label);
		EXPECT_EQ(options[i].second, i);
	}
	EXPECT_TRUE(
		std::regex_search(xml, std::regex("arg=\"-interval %\"[^/]*low=\"10\" high=\"300\" default=\"30\"")))
		<< "the interval slider covers 10 s to 5 min";
	// The run spells it with one dash, as the daemon writes its options.
	EXPECT_TRUE(std::regex_search(xml, std::regex("<boolean id=\"fill\"[^/]*arg-set=\"-aspect fill\"/>")))
		<< "the screens can be stretched to the whole screen";
}

std::vector<std::string>
Words(const std::string& text)
{
	std::istringstream in(text);
	std::vector<std::string> words;
	for (std::string word; in >> word;)
		words.push_back(word);
	return words;
}

std::vector<std::string>
AllMatches(const std::string& text, const std::regex& pattern)
{
	std::vector<std::string> found;
	for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
		 ++it)
		found.push_back((*it)[1]);
	return found;
}

// The daemon's settings dialog writes the fixed <command> args, then each
// control's: the chosen option's arg-set, then the slider's arg with its
// value, left out when the value is the slider's default (so seen with the
// real dialog: "Reset to Defaults" gave no -interval at all). Whatever the
// dialog shows, defaults included, must be what crashmime runs with.
TEST(InstallTest, EveryValueTheDaemonsDialogCanChooseIsWhatRuns)
{
	const std::string xml = testing_support::ReadFile(
		std::string(CRASHMIME_SOURCE_DIR) + "/share/xscreensaver/config/crashmime.xml");
	std::string fixed;
	for (const std::string& arg : AllMatches(xml, std::regex("<command arg=\"([^\"]*)\"/>")))
		fixed += " " + arg;
	const std::vector<std::string> typeArgs =
		AllMatches(xml, std::regex("<option [^>]*arg-set=\"([^\"]*)\""));
	ASSERT_EQ(typeArgs.size(), size_t(kCrashTypeCount)) << "every option sets its type: none is left out";
	std::smatch slider;
	ASSERT_TRUE(std::regex_search(xml, slider,
		std::regex("<number id=\"interval\" [^>]*arg=\"([^\"]*)%\"[^>]*low=\"([0-9]+)\" "
				   "high=\"([0-9]+)\" default=\"([0-9]+)\"")));
	const std::string intervalArg = slider[1];
	const int low = std::stoi(slider[2]);
	const int high = std::stoi(slider[3]);
	const int byDefault = std::stoi(slider[4]);
	// The check box writes its arg only when ticked; unticked, the run's own
	// default (the 4:3 stage) applies, which no stored setting changes.
	std::smatch fill;
	ASSERT_TRUE(std::regex_search(xml, fill, std::regex("<boolean id=\"fill\"[^/]*arg-set=\"([^\"]*)\"")));

	for (int type = 0; type < kCrashTypeCount; ++type) {
		for (const int interval : {low, byDefault - 1, byDefault, byDefault + 1, high}) {
			for (const bool filled : {false, true}) {
				std::string command = fixed + " " + typeArgs[type];
				if (interval != byDefault)
					command += " " + intervalArg + std::to_string(interval);
				if (filled)
					command += " " + fill[1].str();
				SCOPED_TRACE("crashmime" + command);
				const host::ParsedOptions options =
					host::ParseOptions(host::RunCommandDefinition(), Words(command));
				EXPECT_TRUE(options.Has("root"));
				EXPECT_EQ(options.Get("type"), std::to_string(type));
				EXPECT_EQ(options.Get("interval"), std::to_string(interval));
				EXPECT_EQ(options.Get("aspect"), filled ? std::optional<std::string>("fill") : std::nullopt);
			}
		}
	}
}

// Each entry the README offers for the daemon's list has a label of its own,
// as the daemon's list shows it ("Crashmime: Amiga"), and a command crashmime takes.
TEST(InstallTest, ReadmeDaemonEntriesHaveLabelsOfTheirOwnAndCommandsThatRun)
{
	const std::string readme = testing_support::ReadFile(std::string(CRASHMIME_SOURCE_DIR) + "/README.md");
	const std::regex entry("^\\s+\"(Crashmime: [^\"]+)\"\\s+crashmime ([^\\\\]*?)\\s*\\\\n\\\\$");
	std::set<std::string> labels;
	std::istringstream lines(readme);
	int entries = 0;
	for (std::string line; std::getline(lines, line);) {
		std::smatch match;
		if (!std::regex_search(line, match, entry))
			continue;
		++entries;
		SCOPED_TRACE(line);
		EXPECT_TRUE(labels.insert(match[1]).second) << "a label seen before";
		EXPECT_NO_THROW(host::ParseOptions(host::RunCommandDefinition(), Words(match[2])));
	}
	EXPECT_GE(entries, 2);
}

TEST(InstallTest, ReadmeListsEveryCrashTypeWithItsNumberNameAndLabel)
{
	const std::string readme = testing_support::ReadFile(std::string(CRASHMIME_SOURCE_DIR) + "/README.md");
	const std::string header = "| number | name | menu label |";
	const size_t start = readme.find(header);
	ASSERT_NE(start, std::string::npos) << "the crash types are a table under \"" << header << "\"";
	// The rows after the header's rule, up to the first line that is not one.
	std::istringstream lines(readme.substr(start));
	std::vector<std::string> rows;
	std::string line;
	std::getline(lines, line);
	std::getline(lines, line);
	while (std::getline(lines, line) && line.find("| ") != std::string::npos)
		rows.push_back(line.substr(line.find('|')));
	ASSERT_EQ(rows.size(), size_t(kCrashTypeCount));
	for (int32 i = 0; i < kCrashTypeCount; ++i) {
		SCOPED_TRACE(rows[size_t(i)]);
		// "| 4 | `amiga` | Commodore-Amiga AmigaDOS 1.3 |", a note after the label of some.
		const std::string lead = "| " + std::to_string(i) + " | `" + host::kCrashTypeNames[i].name + "`";
		EXPECT_EQ(rows[size_t(i)].rfind(lead, 0), 0u);
		const size_t label = rows[size_t(i)].find(" | ", lead.size());
		ASSERT_NE(label, std::string::npos);
		EXPECT_EQ(
			rows[size_t(i)].compare(label + 3, std::strlen(kCrashTypes[i].label), kCrashTypes[i].label), 0);
	}
}

}  // namespace
