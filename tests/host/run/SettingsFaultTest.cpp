// Saving the settings when things go wrong: a step of the save that fails, the
// process dying at any step, a full disk, a read-only folder, and two programs
// saving at once. Whatever happens, the file on disk is the old one or the new
// one, whole, and nothing else is left in the folder.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "SettingsStore.h"
#include "TestSupport.h"

namespace host {
namespace {

using testing_support::ReadFile;
using testing_support::RunCrashmime;
using testing_support::TempDir;
using testing_support::WriteFile;

std::vector<std::string>
FolderEntries(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = ::opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (const dirent* entry = ::readdir(dir)) {
		const std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	::closedir(dir);
	return names;
}

// The two settings and `noteBytes` more in string fields of 900 bytes, so that
// a torn file could not pass for a whole one.
BMessage
Settings(int32 type, int32 interval, size_t noteBytes = 0, char fill = 'n')
{
	BMessage message;
	message.AddInt32("type", type);
	message.AddInt32("interval", interval);
	for (int i = 0; noteBytes > 0; ++i) {
		const size_t bytes = std::min<size_t>(noteBytes, 900);
		message.AddString(("note" + std::to_string(i)).c_str(), std::string(bytes, fill).c_str());
		noteBytes -= bytes;
	}
	return message;
}

// A tmpfs mounted over a folder for the life of the object, when the process
// may mount (root in CI); Mounted() says whether it is there.
class ScopedTmpfs {
public:
	ScopedTmpfs(const std::string& folder, const std::string& options) : m_folder(folder)
	{
		m_mounted = ::mount("crashmime-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
		if (!m_mounted)
			m_error = std::strerror(errno);
	}
	~ScopedTmpfs()
	{
		if (m_mounted)
			::umount2(m_folder.c_str(), MNT_DETACH);
	}
	ScopedTmpfs(const ScopedTmpfs&) = delete;
	ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

	bool Mounted() const { return m_mounted; }
	const std::string& Error() const { return m_error; }
	bool RemountReadOnly()
	{
		return ::mount("crashmime-test", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
	}

private:
	std::string m_folder;
	bool m_mounted = false;
	std::string m_error;
};

// The save's steps, one of which fails with `error` (or, for a write, fails
// once `writeBudget` bytes have gone to the file, as a disk that fills up does).
enum class Step { MakeTemp, Write, Sync, Close, Rename, SyncFolder };

const char*
StepName(Step step)
{
	switch (step) {
		case Step::MakeTemp:
			return "makeTemp";
		case Step::Write:
			return "write";
		case Step::Sync:
			return "sync";
		case Step::Close:
			return "close";
		case Step::Rename:
			return "rename";
		case Step::SyncFolder:
			break;
	}
	return "syncFolder";
}

// Real steps with one of them replaced by `fault`, which runs instead of it.
SaveSteps
StepsWith(Step step, const std::function<int()>& fault)
{
	SaveSteps steps = SaveSteps::System();
	switch (step) {
		case Step::MakeTemp:
			steps.makeTemp = [fault](char*) { return fault(); };
			break;
		case Step::Write:
			steps.write = [fault](int, const void*, size_t) { return ssize_t(fault()); };
			break;
		case Step::Sync:
			steps.sync = [fault](int) { return fault(); };
			break;
		case Step::Close:
			// The descriptor is closed all the same, as Linux does when close fails.
			steps.close = [fault](int fd) {
				::close(fd);
				return fault();
			};
			break;
		case Step::Rename:
			steps.rename = [fault](const char*, const char*) { return fault(); };
			break;
		case Step::SyncFolder:
			steps.syncFolder = [fault](int) { return fault(); };
			break;
	}
	return steps;
}

std::function<int()>
FailWith(int error)
{
	return [error] {
		errno = error;
		return -1;
	};
}

// A write that puts at most `budget` bytes in the file over all its calls, then
// fails with ENOSPC: the disk fills up partway through the file.
std::function<ssize_t(int, const void*, size_t)>
WriteUntilFull(size_t budget)
{
	auto left = std::make_shared<size_t>(budget);
	return [left](int fd, const void* data, size_t size) -> ssize_t {
		if (*left == 0) {
			errno = ENOSPC;
			return -1;
		}
		const ssize_t written = ::write(fd, data, std::min(size, *left));
		if (written > 0)
			*left -= size_t(written);
		return written;
	};
}

class SettingsFaultTest : public ::testing::Test {
protected:
	SettingsFaultTest() : m_path(m_dir / "settings")
	{
		std::string error;
		if (!SaveSettings(m_path, m_old, error))
			ADD_FAILURE() << error;
		m_oldText = ReadFile(m_path);
		m_newText = FormatSettings(m_new);
	}

	// The folder holds the settings file, whole, with one of the two texts.
	void ExpectOnlyTheFile(const std::string& text) const
	{
		EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string>{"settings"});
		EXPECT_EQ(ReadFile(m_path), text);
	}

	TempDir m_dir;
	std::string m_path;
	BMessage m_old = Settings(4, 30);
	BMessage m_new = Settings(9, 120, 3000);
	std::string m_oldText;
	std::string m_newText;
};

TEST_F(SettingsFaultTest, AStepThatFailsLeavesTheOldFileAndSaysWhy)
{
	struct Case {
		Step step;
		int error;
		const char* shown;  // in the message
	};
	const Case cases[] = {
		{Step::MakeTemp, EACCES, "Permission denied"},
		{Step::MakeTemp, ENOSPC, "No space left"},
		{Step::Write, EIO, "write: Input/output error"},
		{Step::Write, ENOSPC, "write: No space left"},
		{Step::Sync, EIO, "fsync: Input/output error"},
		{Step::Close, EIO, "close: Input/output error"},
		{Step::Rename, EXDEV, "Invalid cross-device link"},
		{Step::Rename, EBUSY, "busy"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(StepName(c.step)) + " " + std::strerror(c.error));
		std::string error;
		EXPECT_FALSE(SaveSettings(m_path, m_new, error, StepsWith(c.step, FailWith(c.error))));
		EXPECT_NE(error.find(m_path), std::string::npos) << error;
		EXPECT_NE(error.find(c.shown), std::string::npos) << error;
		EXPECT_EQ(error.find('\n'), std::string::npos) << error;
		ExpectOnlyTheFile(m_oldText);
	}
	// Once the file is in place only its folder entry's durability is at stake:
	// the save has happened and says so.
	std::string error;
	EXPECT_TRUE(SaveSettings(m_path, m_new, error, StepsWith(Step::SyncFolder, FailWith(EIO)))) << error;
	ExpectOnlyTheFile(m_newText);
}

// A save that the next load would refuse would lose every setting: it fails
// instead, before the old file is touched.
TEST_F(SettingsFaultTest, SettingsThatWouldNotReadBackAreNotSaved)
{
	struct Case {
		const char* what;
		BMessage settings;
	};
	Case cases[] = {{"an over-long string", Settings(9, 120)}, {"an empty field name", Settings(9, 120)}};
	cases[0].settings.AddString("note", std::string(kMaxSettingsLineBytes, 'n').c_str());
	cases[1].settings.AddInt32("", 1);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string error;
		EXPECT_FALSE(SaveSettings(m_path, c.settings, error));
		EXPECT_EQ(error.rfind("cannot save the settings to " + m_path + ": they would not read back", 0), 0u)
			<< error;
		ExpectOnlyTheFile(m_oldText);
	}
}

TEST_F(SettingsFaultTest, ADiskThatFillsAtAnyByteLeavesTheOldFile)
{
	for (size_t budget = 0; budget < m_newText.size(); budget += budget < 64 ? 1 : 97) {
		SCOPED_TRACE("full after " + std::to_string(budget) + " bytes");
		SaveSteps steps = SaveSteps::System();
		steps.write = WriteUntilFull(budget);
		std::string error;
		EXPECT_FALSE(SaveSettings(m_path, m_new, error, steps));
		EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
		ExpectOnlyTheFile(m_oldText);
	}
	// With room for the whole text the same steps save it.
	SaveSteps steps = SaveSteps::System();
	steps.write = WriteUntilFull(m_newText.size());
	std::string error;
	EXPECT_TRUE(SaveSettings(m_path, m_new, error, steps)) << error;
	ExpectOnlyTheFile(m_newText);
}

// The process is killed just before or just after a step (or partway through
// the file's bytes): the settings file is the old one or the new one, never a
// part of either. A temporary file may stay behind; it is not the settings.
TEST_F(SettingsFaultTest, AProcessKilledAtAnyStepLeavesTheOldFileOrTheNewOne)
{
	enum class When { Before, After };
	struct Case {
		Step step;
		When when;
		bool newFile;  // whether the new text is in place afterwards
	};
	const Case cases[] = {
		{Step::MakeTemp, When::Before, false},
		{Step::MakeTemp, When::After, false},
		{Step::Write, When::Before, false},
		{Step::Write, When::After, false},
		{Step::Sync, When::After, false},
		{Step::Close, When::After, false},
		{Step::Rename, When::Before, false},
		{Step::Rename, When::After, true},
		{Step::SyncFolder, When::Before, true},
	};
	const auto die = [] { ::raise(SIGKILL); };
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(StepName(c.step)) + (c.when == When::Before ? " before" : " after"));
		SaveSteps steps = SaveSteps::System();
		const auto around = [&](auto real) {
			return [real, when = c.when, die](auto... args) {
				if (when == When::Before)
					die();
				const auto result = real(args...);
				if (when == When::After)
					die();
				return result;
			};
		};
		switch (c.step) {
			case Step::MakeTemp:
				steps.makeTemp = around(steps.makeTemp);
				break;
			case Step::Write:
				steps.write = around(steps.write);
				break;
			case Step::Sync:
				steps.sync = around(steps.sync);
				break;
			case Step::Close:
				steps.close = around(steps.close);
				break;
			case Step::Rename:
				steps.rename = around(steps.rename);
				break;
			case Step::SyncFolder:
				steps.syncFolder = around(steps.syncFolder);
				break;
		}
		WriteFile(m_path, m_oldText);
		const pid_t child = ::fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			std::string error;
			SaveSettings(m_path, m_new, error, steps);
			::_exit(0);
		}
		int status = 0;
		ASSERT_EQ(::waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not stopped there";
		EXPECT_EQ(ReadFile(m_path), c.newFile ? m_newText : m_oldText);
		// Only what a killed save can leave: its temporary file beside the settings.
		for (const std::string& name : FolderEntries(m_dir.Path())) {
			if (name == "settings")
				continue;
			EXPECT_EQ(name.rfind("settings.", 0), 0u) << name;
			::unlink((m_dir / name).c_str());
		}
		std::vector<std::string> warnings;
		LoadSettings(m_path, warnings);
		EXPECT_TRUE(warnings.empty()) << warnings.front();
	}
}

TEST_F(SettingsFaultTest, AProcessKilledPartwayThroughTheBytesLeavesTheOldFile)
{
	for (const size_t budget :
		{size_t(0), size_t(1), size_t(40), m_newText.size() / 2, m_newText.size() - 1}) {
		SCOPED_TRACE("killed after " + std::to_string(budget) + " bytes");
		WriteFile(m_path, m_oldText);
		const pid_t child = ::fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			SaveSteps steps = SaveSteps::System();
			auto left = std::make_shared<size_t>(budget);
			steps.write = [left](int fd, const void* data, size_t size) -> ssize_t {
				if (*left == 0)
					::raise(SIGKILL);
				const ssize_t written = ::write(fd, data, std::min(size, *left));
				if (written > 0)
					*left -= size_t(written);
				return written;
			};
			std::string error;
			SaveSettings(m_path, m_new, error, steps);
			::_exit(0);
		}
		int status = 0;
		ASSERT_EQ(::waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFSIGNALED(status));
		EXPECT_EQ(ReadFile(m_path), m_oldText);
	}
}

// A real full disk: a tmpfs of two pages, one holding the old file and the
// other taken by a filler.
TEST(SettingsFaultDiskTest, AFullTmpfsFailsTheSaveAndKeepsTheOldFile)
{
	TempDir dir;
	ScopedTmpfs disk(dir.Path(), "size=8k,mode=0755");
	if (!disk.Mounted())
		GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.Error()
					 << "); the injected ENOSPC cases cover it";
	const std::string path = dir / "settings";
	std::string error;
	ASSERT_TRUE(SaveSettings(path, Settings(2, 40), error)) << error;
	const std::string old = ReadFile(path);
	{
		const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
		ASSERT_GE(fd, 0);
		const std::string block(512, 'f');
		while (::write(fd, block.data(), block.size()) > 0) {
		}
		EXPECT_EQ(errno, ENOSPC);
		::close(fd);
	}
	EXPECT_FALSE(SaveSettings(path, Settings(9, 300, 900), error));
	EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
	EXPECT_EQ(ReadFile(path), old);
	std::set<std::string> names;
	for (const std::string& name : FolderEntries(dir.Path()))
		names.insert(name);
	EXPECT_EQ(names, (std::set<std::string>{"filler", "settings"}));

	// With the room back, the same save goes through.
	::unlink((dir / "filler").c_str());
	EXPECT_TRUE(SaveSettings(path, Settings(9, 300, 900), error)) << error;
}

// A read-only settings folder: a read-only mount where the process may mount
// (root ignores permission bits), else the error such a folder gives.
TEST(SettingsFaultReadOnlyTest, AReadOnlyFolderIsAClearErrorAndTheSettingsStay)
{
	TempDir home;
	const std::string folder = home / "config";
	ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
	ScopedTmpfs mount(folder, "size=64k,mode=0755");
	const std::string path = folder + "/crashmime/settings";
	std::string error;
	ASSERT_TRUE(SaveSettings(path, Settings(5, 60), error)) << error;
	const std::string old = ReadFile(path);
	SaveSteps steps = SaveSteps::System();
	if (mount.Mounted()) {
		ASSERT_TRUE(mount.RemountReadOnly()) << std::strerror(errno);
	} else {
		steps.makeTemp = StepsWith(Step::MakeTemp, FailWith(EROFS)).makeTemp;
	}

	const BMessage wanted = Settings(9, 100);
	EXPECT_FALSE(SaveSettings(path, wanted, error, steps));
	EXPECT_EQ(error, "cannot save the settings to " + path + ": Read-only file system");
	EXPECT_EQ(ReadFile(path), old);
	std::vector<std::string> warnings;
	int32 type = 0;
	EXPECT_EQ(LoadSettings(path, warnings).FindInt32("type", &type), B_OK);
	EXPECT_EQ(type, 5);

	if (!mount.Mounted())
		return;
	// The program says so in one line and fails; the stored settings stay.
	const auto result = RunCrashmime({"config", "--type", "9", "--interval", "100"}, home);
	EXPECT_EQ(result.exitCode, 1) << result.err;
	EXPECT_EQ(
		result.err, "crashmime config: cannot save the settings to " + path + ": Read-only file system\n");
	EXPECT_EQ(ReadFile(path), old);
	// A run still reads them.
	const auto render = RunCrashmime({"render", "--gif", home / "run.gif"}, home);
	EXPECT_EQ(render.exitCode, 0) << render.err;
	EXPECT_EQ(render.err, "");
}

// Two processes saving over and over while a third reads: every read finds one
// whole file, and at the end no temporary file is left.
TEST(SettingsFaultConcurrentTest, TwoProgramsSavingAtOnceLeaveOneWholeFile)
{
	TempDir dir;
	const std::string path = dir / "settings";
	const std::string texts[2] = {
		FormatSettings(Settings(1, 10, 2000, 'a')), FormatSettings(Settings(7, 300, 5000, 'b'))};
	constexpr int kSaves = 300;
	pid_t children[2];
	for (int i = 0; i < 2; ++i) {
		children[i] = ::fork();
		ASSERT_GE(children[i], 0);
		if (children[i] == 0) {
			const BMessage mine = i == 0 ? Settings(1, 10, 2000, 'a') : Settings(7, 300, 5000, 'b');
			for (int n = 0; n < kSaves; ++n) {
				std::string error;
				if (!SaveSettings(path, mine, error))
					::_exit(1);
			}
			::_exit(0);
		}
	}
	int reads = 0;
	int running = 2;
	while (running > 0) {
		const std::string text = ReadFile(path);
		if (!text.empty()) {
			++reads;
			ASSERT_TRUE(text == texts[0] || text == texts[1]) << "a torn file of " << text.size() << " bytes";
		}
		for (pid_t& child : children) {
			int status = 0;
			if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
				EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
				child = 0;
				--running;
			}
		}
	}
	EXPECT_GT(reads, 0);
	const std::string last = ReadFile(path);
	EXPECT_TRUE(last == texts[0] || last == texts[1]);
	EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"settings"});
}

TEST(SettingsFaultConcurrentTest, TwoConfigCommandsAtOnceLeaveOneOfTheirSettings)
{
	TempDir home;
	const std::string path = testing_support::SettingsPathIn(home);
	for (int round = 0; round < 4; ++round) {
		SCOPED_TRACE(round);
		auto first = std::async(std::launch::async, [&] {
			return RunCrashmime({"config", "--type", "3", "--interval", "20"}, home);
		});
		auto second = std::async(std::launch::async, [&] {
			return RunCrashmime({"config", "--type", "9", "--interval", "250"}, home);
		});
		const auto a = first.get();
		const auto b = second.get();
		EXPECT_EQ(a.exitCode, 0) << a.err;
		EXPECT_EQ(b.exitCode, 0) << b.err;
		std::vector<std::string> warnings;
		const BMessage stored = LoadSettings(path, warnings);
		EXPECT_TRUE(warnings.empty()) << warnings.front();
		int32 type = 0;
		int32 interval = 0;
		ASSERT_EQ(stored.FindInt32("type", &type), B_OK);
		ASSERT_EQ(stored.FindInt32("interval", &interval), B_OK);
		EXPECT_TRUE((type == 3 && interval == 20) || (type == 9 && interval == 250))
			<< type << " " << interval;
		EXPECT_EQ(FolderEntries(home / "config/crashmime"), std::vector<std::string>{"settings"});
	}
}

}  // namespace
}  // namespace host
