// The settings message of a run: the stored file with the command line's
// values put over it, and the stored values that a live run is not given.
#include <gtest/gtest.h>

#include "RunSettings.h"
#include "TestSupport.h"

namespace host {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

constexpr int32 kMissing = -1000;

int32
Field(const BMessage& settings, const char* name)
{
	int32 value = kMissing;
	settings.FindInt32(name, &value);
	return value;
}

TEST(RunSettingsTest, ALiveRunIsGivenOnlyWhatTheSettingsOfferAndTheRestWithOneWarning)
{
	struct Case {
		const char* stored;
		std::optional<int32> type, interval;  // from the command line
		int32 liveType, liveInterval;         // kMissing: left for the module's default
		const char* warning;                  // in the one warning line, or "" for none
	} cases[] = {
		{"type int32 9\ninterval int32 60\n", {}, {}, 9, 60, ""},
		{"type int32 0\ninterval int32 10\n", {}, {}, 0, 10, ""},
		{"type int32 8\ninterval int32 300\n", {}, {}, 8, 300, ""},
		{"", {}, {}, kMissing, kMissing, ""},
		{"type int32 9\ninterval int32 -1\n", {}, {}, 9, kMissing,
			"interval -1 is not among the settings' choices (10 to 300 seconds, in steps of 10); using the "
			"default"},
		{"type int32 9\ninterval int32 0\n", {}, {}, 9, kMissing, "interval 0 "},
		{"type int32 9\ninterval int32 35\n", {}, {}, 9, kMissing, "interval 35 "},
		{"type int32 9\ninterval int32 310\n", {}, {}, 9, kMissing, "interval 310 "},
		{"type int32 -1\ninterval int32 30\n", {}, {}, kMissing, 30,
			"type -1 is not among the settings' choices (0 to 9); using the default"},
		{"type int32 10\n", {}, {}, kMissing, kMissing, "type 10 "},
		{"type int32 12\ninterval int32 5\n", {}, {}, kMissing, kMissing,
			"type 12 and interval 5 are not among the settings' choices (type 0 to 9; interval 10 to 300 "
			"seconds, in steps of 10); using the defaults"},
		// What the command line gives replaces the stored value before it is looked at.
		{"type int32 12\ninterval int32 5\n", 2, 20, 2, 20, ""},
		{"type int32 12\ninterval int32 5\n", 9, {}, 9, kMissing, "interval 5 "},
		// A field of another type is the module's to default, as before.
		{"type string 12\n", {}, {}, kMissing, kMissing, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.stored);
		TempDir dir;
		const std::string path = dir / "settings";
		WriteFile(path, c.stored);

		std::vector<std::string> warnings;
		const BMessage live =
			RunSettingsMessage(path, c.type, c.interval, StoredValues::OnlyOffered, warnings);
		EXPECT_EQ(Field(live, "type"), c.liveType);
		EXPECT_EQ(Field(live, "interval"), c.liveInterval);
		if (std::string(c.warning).empty()) {
			EXPECT_TRUE(warnings.empty()) << warnings.front();
		} else {
			ASSERT_EQ(warnings.size(), 1u);
			EXPECT_EQ(warnings[0].rfind("crashmime: " + path + ": ", 0), 0u) << warnings[0];
			EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
		}
	}

	// A render shows what the module makes of the message as it is stored.
	TempDir dir;
	WriteFile(dir / "settings", "type int32 12\ninterval int32 5\n");
	std::vector<std::string> warnings;
	const BMessage render = RunSettingsMessage(dir / "settings", {}, {}, StoredValues::AsStored, warnings);
	EXPECT_TRUE(warnings.empty());
	EXPECT_EQ(Field(render, "type"), 12);
	EXPECT_EQ(Field(render, "interval"), 5);
}

}  // namespace
}  // namespace host
