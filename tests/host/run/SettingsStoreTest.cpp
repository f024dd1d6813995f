#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "SettingsStore.h"
#include "TestSupport.h"

namespace host {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(SettingsStoreTest, SavedFieldsReadBackWithTheirTypes)
{
	TempDir dir;
	const std::string path = dir / "sub/folder/settings";
	BMessage settings;
	settings.AddInt32("type", -2147483647 - 1);
	settings.AddInt32("interval", 300);
	settings.AddInt64("big", -9000000000LL);
	settings.AddBool("flag", true);
	settings.AddString("name with spaces #1", "100% odd\ttext\nover lines ");
	settings.AddFloat("ignored", 1.5f);
	std::string error;
	ASSERT_TRUE(SaveSettings(path, settings, error)) << error;

	std::vector<std::string> warnings;
	const BMessage loaded = LoadSettings(path, warnings);
	EXPECT_TRUE(warnings.empty()) << warnings.front();
	int32 type = 0;
	int32 interval = 0;
	int64 big = 0;
	bool flag = false;
	const char* text = nullptr;
	EXPECT_EQ(loaded.FindInt32("type", &type), B_OK);
	EXPECT_EQ(type, -2147483647 - 1);
	EXPECT_EQ(loaded.FindInt32("interval", &interval), B_OK);
	EXPECT_EQ(interval, 300);
	EXPECT_EQ(loaded.FindInt64("big", &big), B_OK);
	EXPECT_EQ(big, -9000000000LL);
	EXPECT_EQ(loaded.FindBool("flag", &flag), B_OK);
	EXPECT_TRUE(flag);
	ASSERT_EQ(loaded.FindString("name with spaces #1", &text), B_OK);
	EXPECT_STREQ(text, "100% odd\ttext\nover lines ");
	EXPECT_FALSE(loaded.HasField("ignored"));
	// Other programs' files stay out of the folder: the temporary file is gone.
	EXPECT_EQ(ReadFile(path).find("\nignored"), std::string::npos);
	EXPECT_FALSE(testing_support::FileExists(path + ".tmp"));
}

TEST(SettingsStoreTest, AFieldStoredWithAnotherTypeKeepsThatType)
{
	TempDir dir;
	WriteFile(dir / "settings", "# crashmime settings\ntype string 9\ninterval int64 40\n");
	std::vector<std::string> warnings;
	const BMessage loaded = LoadSettings(dir / "settings", warnings);
	EXPECT_TRUE(warnings.empty());
	int32 value = 0;
	EXPECT_EQ(loaded.FindInt32("type", &value), B_BAD_TYPE);
	EXPECT_EQ(loaded.FindInt32("interval", &value), B_BAD_TYPE);
	int64 interval = 0;
	EXPECT_EQ(loaded.FindInt64("interval", &interval), B_OK);
	EXPECT_EQ(interval, 40);
}

TEST(SettingsStoreTest, AMissingFileGivesTheDefaultsSilently)
{
	TempDir dir;
	std::vector<std::string> warnings;
	EXPECT_TRUE(LoadSettings(dir / "absent", warnings).IsEmpty());
	EXPECT_TRUE(warnings.empty());
}

TEST(SettingsStoreTest, ADamagedFileGivesTheDefaultsAndNamesTheLine)
{
	struct Case {
		const char* what;
		std::string text;
		int line;
	} cases[] = {
		{"unknown type", "# header\ntype int32 3\ninterval float 2.5\n", 3},
		{"int32 out of range", "type int32 2147483648\n", 1},
		{"int32 with junk", "type int32 12abc\n", 1},
		{"empty number", "type int32 \n", 1},
		{"no value", "type int32\n", 1},
		{"no type", "type\n", 1},
		{"double space", "type  int32 3\n", 1},
		{"leading space", " type int32 3\n", 1},
		{"bad bool", "\n\nflag bool yes\n", 3},
		{"duplicate name", "type int32 1\ninterval int32 30\ntype int32 2\n", 3},
		{"bad escape", "name string 50%\n", 1},
		{"bad name escape", "na%zzme int32 1\n", 1},
		{"NUL byte", std::string("type int32 1\ninterval int32 3\0\n", 31), 2},
		{"line too long", "type int32 1\nname string " + std::string(kMaxSettingsLineBytes, 'x') + "\n", 2},
		{"binary junk",
			"\x7f"
			"ELF\x02\x01\x01",
			1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TempDir dir;
		const std::string path = dir / "settings";
		WriteFile(path, c.text);
		std::vector<std::string> warnings;
		EXPECT_TRUE(LoadSettings(path, warnings).IsEmpty());
		ASSERT_EQ(warnings.size(), 1u);
		EXPECT_EQ(warnings[0].rfind("crashmime: " + path + ":" + std::to_string(c.line) + ": ", 0), 0u)
			<< warnings[0];
		// The file is left for the user to see until the next save.
		EXPECT_EQ(ReadFile(path), c.text);
	}
}

TEST(SettingsStoreTest, ToleratesWindowsLineEndsCommentsAndAMissingLastNewline)
{
	TempDir dir;
	WriteFile(dir / "settings", "# comment\r\n\r\ntype int32 7\r\ninterval int32 20");
	std::vector<std::string> warnings;
	const BMessage loaded = LoadSettings(dir / "settings", warnings);
	EXPECT_TRUE(warnings.empty());
	int32 type = 0;
	int32 interval = 0;
	EXPECT_EQ(loaded.FindInt32("type", &type), B_OK);
	EXPECT_EQ(type, 7);
	EXPECT_EQ(loaded.FindInt32("interval", &interval), B_OK);
	EXPECT_EQ(interval, 20);
}

TEST(SettingsStoreTest, FilesOfTheWrongKindOrSizeGiveTheDefaultsAndAWarning)
{
	TempDir dir;
	ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
	ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
	WriteFile(dir / "large", std::string(size_t(kMaxSettingsFileBytes) + 1, '#'));
	for (const char* name : {"folder", "fifo", "large"}) {
		SCOPED_TRACE(name);
		const std::string path = dir / name;
		// A fifo with no writer must not hang the reader.
		auto loading = std::async(std::launch::async, [path] {
			std::vector<std::string> warnings;
			const BMessage loaded = LoadSettings(path, warnings);
			return std::make_pair(loaded.IsEmpty(), warnings);
		});
		ASSERT_EQ(loading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
		const auto [empty, warnings] = loading.get();
		EXPECT_TRUE(empty);
		ASSERT_EQ(warnings.size(), 1u);
		EXPECT_EQ(warnings[0].rfind("crashmime: " + path + ": ", 0), 0u) << warnings[0];
	}
}

TEST(SettingsStoreTest, AFileJustWithinTheSizeLimitIsRead)
{
	TempDir dir;
	std::string text = "type int32 5\n";
	const std::string comment = "# " + std::string(97, '-') + "\n";
	while (text.size() + comment.size() <= size_t(kMaxSettingsFileBytes))
		text += comment;
	text += std::string(size_t(kMaxSettingsFileBytes) - text.size() - 1, '#') + "\n";
	ASSERT_EQ(text.size(), size_t(kMaxSettingsFileBytes));
	WriteFile(dir / "settings", text);
	std::vector<std::string> warnings;
	int32 type = 0;
	EXPECT_EQ(LoadSettings(dir / "settings", warnings).FindInt32("type", &type), B_OK);
	EXPECT_EQ(type, 5);
	EXPECT_TRUE(warnings.empty());
}

TEST(SettingsStoreTest, ASaveReplacesTheFileWholeAndAFailedSaveLeavesItAlone)
{
	TempDir dir;
	const std::string path = dir / "settings";
	WriteFile(path, "type int32 3\n");
	struct stat before {};
	ASSERT_EQ(::stat(path.c_str(), &before), 0);

	BMessage settings;
	settings.AddInt32("type", 9);
	std::string error;
	ASSERT_TRUE(SaveSettings(path, settings, error)) << error;
	struct stat after {};
	ASSERT_EQ(::stat(path.c_str(), &after), 0);
	// A new file renamed into place, not the old one rewritten.
	EXPECT_NE(before.st_ino, after.st_ino);
	std::vector<std::string> warnings;
	int32 type = 0;
	EXPECT_EQ(LoadSettings(path, warnings).FindInt32("type", &type), B_OK);
	EXPECT_EQ(type, 9);

	// The settings path is a folder: the save fails and reports it.
	ASSERT_EQ(::mkdir((dir / "taken").c_str(), 0755), 0);
	WriteFile(dir / "taken/keep", "x");
	EXPECT_FALSE(SaveSettings(dir / "taken", settings, error));
	EXPECT_NE(error.find(dir / "taken"), std::string::npos) << error;
	EXPECT_EQ(ReadFile(dir / "taken/keep"), "x");

	// A file where the folder should be.
	WriteFile(dir / "plain", "not a folder");
	EXPECT_FALSE(SaveSettings(dir / "plain/settings", settings, error));
	EXPECT_EQ(ReadFile(dir / "plain"), "not a folder");
}

TEST(SettingsStoreTest, DefaultPathFollowsXdgConfigHomeThenHome)
{
	const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
	const char* savedHome = std::getenv("HOME");
	const std::string xdg = savedXdg != nullptr ? savedXdg : "";
	const std::string home = savedHome != nullptr ? savedHome : "";

	::setenv("XDG_CONFIG_HOME", "/x/config", 1);
	::setenv("HOME", "/h", 1);
	EXPECT_EQ(DefaultSettingsPath(), "/x/config/crashmime/settings");
	::setenv("XDG_CONFIG_HOME", "", 1);
	EXPECT_EQ(DefaultSettingsPath(), "/h/.config/crashmime/settings");
	::setenv("XDG_CONFIG_HOME", "relative/path", 1);
	EXPECT_EQ(DefaultSettingsPath(), "/h/.config/crashmime/settings");
	::unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ(DefaultSettingsPath(), "/h/.config/crashmime/settings");

	if (savedXdg != nullptr)
		::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
	if (savedHome != nullptr)
		::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace host
