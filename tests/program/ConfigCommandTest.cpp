// `crashmime config --type/--interval`: the changes made through the settings
// panel's controls without a window, saved and printed; rejected values leave
// the stored settings as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SettingsStore.h"
#include "TestSupport.h"

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::RunCrashmime;
using testing_support::SettingsPathIn;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::string
StoredText(int32 type, int32 interval)
{
	BMessage settings;
	settings.AddInt32("type", type);
	settings.AddInt32("interval", interval);
	return host::FormatSettings(settings);
}

void
MakeSettingsFolder(const TempDir& home)
{
	const std::string path = SettingsPathIn(home);
	ASSERT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
}

// type and interval as stored; -1000 for a missing field.
std::pair<int32, int32>
Stored(const TempDir& home)
{
	std::vector<std::string> warnings;
	const BMessage settings = host::LoadSettings(SettingsPathIn(home), warnings);
	EXPECT_TRUE(warnings.empty());
	int32 type = -1000, interval = -1000;
	settings.FindInt32("type", &type);
	settings.FindInt32("interval", &interval);
	return {type, interval};
}

}  // namespace

TEST(ConfigCommandTest, ChangesGoThroughThePanelAndAreSavedAndPrinted)
{
	struct Case {
		std::vector<std::string> args;
		int32 storedType, storedInterval;
		int32 type, interval;
		std::string out;
	} cases[] = {
		{{"--type", "random (cycle)", "--interval", "60"}, 0, 30, 9, 60,
			"type 9 (random (cycle))\ninterval 60\n"},
		{{"--type", "3"}, 0, 30, 3, 30, "type 3 (SPARC Linux)\ninterval 30\n"},
		{{"--type", "Apple Mac OS (\"Sad Mac\")"}, 9, 30, 6, 30,
			"type 6 (Apple Mac OS (\"Sad Mac\"))\ninterval 30\n"},
		{{"--interval", "300"}, 9, 30, 9, 300, "type 9 (random (cycle))\ninterval 300\n"},
		{{"--interval", "10"}, 9, 30, 9, 10, "type 9 (random (cycle))\ninterval 10\n"},
		// The menu leaves the interval alone, even one the slider cannot show.
		{{"--type", "9"}, 0, 35, 9, 35, "type 9 (random (cycle))\ninterval 35\n"},
		// A stored type the menu does not know stays until one is chosen.
		{{"--interval", "20"}, -1, 30, -1, 20, "type -1\ninterval 20\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.args[0] + " " + c.args[1]);
		TempDir home;
		MakeSettingsFolder(home);
		WriteFile(SettingsPathIn(home), StoredText(c.storedType, c.storedInterval));
		std::vector<std::string> args{"config"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const auto result = RunCrashmime(args, home);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_EQ(result.out, c.out);
		EXPECT_EQ(Stored(home), std::make_pair(c.type, c.interval));
	}
}

TEST(ConfigCommandTest, WithoutStoredSettingsTheDefaultsAreChanged)
{
	TempDir home;
	const auto result = RunCrashmime({"config", "--type", "random"}, home);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	EXPECT_EQ(result.out, "type 8 (random)\ninterval 30\n");
	EXPECT_EQ(Stored(home), std::make_pair(8, 30));
}

TEST(ConfigCommandTest, ValuesThePanelDoesNotOfferAreRejectedAndNothingIsStored)
{
	const std::vector<std::vector<std::string>> rejected = {
		{"--type", "Windows"},
		{"--type", "10"},
		{"--type", "-1"},
		{"--type", "random(cycle)"},
		{"--interval", "35"},
		{"--interval", "0"},
		{"--interval", "310"},
		{"--interval", "5"},
		{"--interval", "-10"},
		{"--interval", "1e2"},
		{"--type", "9", "--interval", "301"},
	};
	const std::string stored = StoredText(2, 40);
	for (const auto& options : rejected) {
		SCOPED_TRACE(options[0] + " " + options[1]);
		for (const bool withFile : {true, false}) {
			TempDir home;
			if (withFile) {
				MakeSettingsFolder(home);
				WriteFile(SettingsPathIn(home), stored);
			}
			std::vector<std::string> args{"config"};
			args.insert(args.end(), options.begin(), options.end());
			const auto result = RunCrashmime(args, home);
			EXPECT_EQ(result.exitCode, 2);
			EXPECT_TRUE(result.out.empty()) << result.out;
			// One line naming the command and the option.
			EXPECT_EQ(result.err.rfind("crashmime config: --", 0), 0u) << result.err;
			EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
			if (withFile) {
				EXPECT_EQ(ReadFile(SettingsPathIn(home)), stored);
			} else {
				EXPECT_FALSE(FileExists(SettingsPathIn(home)));
			}
		}
	}
}

TEST(ConfigCommandTest, ShowPrintsTheStoredSettingsAndChangesNothing)
{
	struct Case {
		const char* what;
		std::optional<std::string> stored;  // the file's text; none for no file
		std::string out;                    // before the line naming the file
		const char* warning;                // in the one line on stderr, or ""
	} cases[] = {
		{"no file", std::nullopt, "type 0 (Microsoft Windows 9x)\ninterval 30\n", ""},
		{"random cycle", StoredText(9, 60), "type 9 (random (cycle))\ninterval 60\n", ""},
		{"the Sad Mac", StoredText(6, 300), "type 6 (Apple Mac OS (\"Sad Mac\"))\ninterval 300\n", ""},
		// As the module reads them: a type above 9 is Windows 9x.
		{"type 12", StoredText(12, 30), "type 0 (Microsoft Windows 9x)\ninterval 30\n",
			"type 12 is not among the settings' choices"},
		{"type -1 and interval 7", StoredText(-1, 7), "type -1\ninterval 7\n",
			"type -1 and interval 7 are not among the settings' choices"},
		{"damaged", std::string("type int32 9\ninterval int32 sixty\n"),
			"type 0 (Microsoft Windows 9x)\ninterval 30\n", ":2: "},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TempDir home;
		if (c.stored) {
			MakeSettingsFolder(home);
			WriteFile(SettingsPathIn(home), *c.stored);
		}
		const auto result = RunCrashmime({"config", "--show"}, home);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		const std::string file = "settings file " + SettingsPathIn(home) +
								 (c.stored ? "" : " (not written yet: these are the defaults)") + "\n";
		EXPECT_EQ(result.out, c.out + file);
		if (std::string(c.warning).empty()) {
			EXPECT_EQ(result.err, "");
		} else {
			EXPECT_EQ(result.err.rfind("crashmime: " + SettingsPathIn(home), 0), 0u) << result.err;
			EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
			EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
		}
		if (c.stored) {
			EXPECT_EQ(ReadFile(SettingsPathIn(home)), *c.stored);
		} else {
			EXPECT_FALSE(FileExists(SettingsPathIn(home)));
		}
	}

	TempDir home;
	for (const std::vector<std::string>& args :
		std::vector<std::vector<std::string>>{{"config", "--show", "--type", "3"},
			{"config", "--interval", "60", "-show"}, {"config", "--show=yes"}}) {
		const auto result = RunCrashmime(args, home);
		EXPECT_EQ(result.exitCode, 2) << result.err;
		EXPECT_EQ(result.err.rfind("crashmime config: ", 0), 0u) << result.err;
		EXPECT_FALSE(FileExists(SettingsPathIn(home)));
	}
}

TEST(ConfigCommandTest, WithoutADisplayThereIsNoWindowAndNothingIsStored)
{
	TempDir home;
	MakeSettingsFolder(home);
	const std::string stored = StoredText(9, 60);
	WriteFile(SettingsPathIn(home), stored);
	const auto result = RunCrashmime(
		{"config"}, home, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, 30);
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 1);
	EXPECT_EQ(result.err.rfind("crashmime config: ", 0), 0u) << result.err;
	EXPECT_EQ(ReadFile(SettingsPathIn(home)), stored);
}

TEST(ConfigCommandTest, HelpNamesTheOptions)
{
	TempDir home;
	const auto result = RunCrashmime({"config", "--help"}, home);
	EXPECT_EQ(result.exitCode, 0);
	for (const char* option : {"--type", "--interval", "--module"}) {
		EXPECT_NE(result.out.find(option), std::string::npos) << option;
	}
	EXPECT_FALSE(FileExists(SettingsPathIn(home)));
}
