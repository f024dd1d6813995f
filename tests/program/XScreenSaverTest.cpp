// crashmime under the real XScreenSaver daemon and its settings tool, as their
// user: the daemon started on a private Xvfb, driven with xscreensaver-command,
// the screen compared with `crashmime render`; the settings tool's preview
// pane, which runs the entry's command with --window-id appended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "DesktopSupport.h"
#include "TestSupport.h"
// Xlib's macros last, after the headers they would break.
#include "XvfbSupport.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Capture;
using testing_support::CountDifferences;
using testing_support::DesktopUser;
using testing_support::Image;
using testing_support::InstalledProgram;
using testing_support::ProcessTreeGuard;
using testing_support::RunningDescendantsNamed;
using testing_support::TempDir;
using testing_support::UserProcess;
using testing_support::WaitFor;
using testing_support::XvfbServer;

constexpr auto kDeadline = 20s;

// Frame 1 of a screen at a size, as `crashmime render` draws it.
Image
Rendered(const TempDir& home, int type, int width, int height)
{
	const std::string size = std::to_string(width) + "x" + std::to_string(height);
	const std::string dir = home / ("render-" + std::to_string(type) + "-" + size);
	const auto result = testing_support::RunCrashmime(
		{"render", "--type", std::to_string(type), "--frames", "2", "--size", size, "--out", dir}, home);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	return testing_support::ReadPng(dir + "/frame-0001.png").value_or(Image{});
}

::testing::AssertionResult
WindowShows(const XvfbServer& server, Window window, const Image& expected)
{
	int64_t differences = -1;
	if (WaitFor(
			[&] {
				differences = CountDifferences(expected, Capture(server.Connection(), window));
				return differences == 0;
			},
			kDeadline)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << differences << " pixels differ from the render (-1: other size)";
}

// The one crashmime the daemon runs, once there is exactly one.
std::optional<pid_t>
OneCrashmime(std::chrono::milliseconds timeout)
{
	std::optional<pid_t> found;
	WaitFor(
		[&] {
			const std::vector<pid_t> running = RunningDescendantsNamed("crashmime");
			if (running.size() == 1)
				found = running.front();
			return found.has_value();
		},
		timeout);
	return found;
}

bool
Gone(pid_t pid, std::chrono::milliseconds timeout)
{
	return WaitFor(
		[&] {
			for (const pid_t running : RunningDescendantsNamed("crashmime")) {
				if (running == pid)
					return false;
			}
			return true;
		},
		timeout);
}

class XScreenSaverTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
		ASSERT_TRUE(m_user.Ok()) << m_user.Why();
		m_daemon = InstalledProgram("xscreensaver");
		m_command = InstalledProgram("xscreensaver-command");
		if (m_daemon.empty() || m_command.empty())
			GTEST_SKIP() << "the XScreenSaver daemon is not installed (scripts/test installs xscreensaver)";
		// The daemon's own settings: one saver, no fading, no lock, and two
		// entries as the README writes them, with labels.
		m_user.WriteHomeFile(".xscreensaver",
			"mode: one\nselected: 0\ntimeout: 0:30:00\ncycle: 0:30:00\nlock: False\nfade: False\n"
			"unfade: False\nsplash: False\ndpmsEnabled: False\ngrabDesktopImages: False\n"
			"programs: \\\n"
			"  \"Crashmime: Windows 9x\" " CRASHMIME_HOST
			" -root -type 0 \\n\\\n"
			"  \"Crashmime: Windows 9x, cycling\" " CRASHMIME_HOST " -root -type 0 -interval 60 \\n\\\n");
	}

	testing_support::Environment Env() const { return m_user.Env({{"DISPLAY", m_server.Name()}}); }

	// xscreensaver-command with these words, until it succeeds.
	::testing::AssertionResult Command(const std::vector<std::string>& words)
	{
		std::vector<std::string> argv{m_command};
		argv.insert(argv.end(), words.begin(), words.end());
		testing_support::ProcessResult result;
		if (WaitFor(
				[&] {
					result = testing_support::RunAsUser(m_user, argv, Env());
					return result.exitCode == 0;
				},
				kDeadline)) {
			return ::testing::AssertionSuccess();
		}
		return ::testing::AssertionFailure()
			   << "xscreensaver-command " << words.front() << ": " << result.err;
	}

	ProcessTreeGuard m_guard;  // first made, last gone: ends what the others leave
	TempDir m_home;
	// Room for the whole settings tool: a window's image can be read only where it is on the screen.
	XvfbServer m_server{{"1280x1024x24"}};
	DesktopUser m_user;
	std::string m_daemon;
	std::string m_command;
};

// The daemon runs the entries as `NAME -root`, ends a saver with SIGTERM on
// every switch and on deactivation, and logs a saver that ended any other way
// as a failure ("exited abnormally"), which it would show on the screen.
TEST_F(XScreenSaverTest, ActivateSelectNextAndDeactivateDrawAndEndTheSaver)
{
	UserProcess daemon(m_user, {m_daemon, "-no-splash", "-verbose"}, Env());
	ASSERT_TRUE(daemon.Started());
	ASSERT_TRUE(Command({"-version"})) << daemon.Log();
	const Image expected = Rendered(m_home, 0, 1280, 1024);

	ASSERT_TRUE(Command({"-activate"})) << daemon.Log();
	std::optional<pid_t> saver = OneCrashmime(kDeadline);
	ASSERT_TRUE(saver) << daemon.Log();
	EXPECT_TRUE(WindowShows(m_server, m_server.Root(), expected)) << daemon.Log();

	// To the second entry and back to the first (past the last, the daemon
	// goes on to the savers it has of its own).
	for (const std::vector<std::string>& words : {std::vector<std::string>{"-next"}, {"-select", "1"}}) {
		SCOPED_TRACE(words.front());
		const pid_t before = *saver;
		ASSERT_TRUE(Command(words)) << daemon.Log();
		const auto asked = std::chrono::steady_clock::now();
		EXPECT_TRUE(Gone(before, 5s)) << daemon.Log();
		EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the saver is gone within a second";
		saver = OneCrashmime(kDeadline);
		ASSERT_TRUE(saver) << daemon.Log();
		EXPECT_NE(*saver, before);
		EXPECT_TRUE(WindowShows(m_server, m_server.Root(), expected)) << daemon.Log();
	}

	ASSERT_TRUE(Command({"-deactivate"})) << daemon.Log();
	const auto asked = std::chrono::steady_clock::now();
	EXPECT_TRUE(Gone(*saver, 5s)) << daemon.Log();
	EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the saver is gone within a second";
	EXPECT_TRUE(RunningDescendantsNamed("crashmime").empty()) << "no crashmime left behind";
	// The daemon's drawing process ends right after its SIGTERM to the last
	// saver, logging nothing of it: the test, its reaper then, sees how it died.
	int status = 0;
	if (WaitFor([&] { return ::waitpid(*saver, &status, WNOHANG) == *saver; }, 2s)) {
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
	}

	ASSERT_TRUE(Command({"-exit"})) << daemon.Log();
	EXPECT_TRUE(daemon.WaitExit(kDeadline).has_value()) << daemon.Log();
	// The two savers before, each ended by SIGTERM, as the daemon logs a normal end.
	const std::string log = daemon.Log();
	EXPECT_EQ(log.find("abnormally"), std::string::npos) << log;
	const std::regex normalEnd("child pid [0-9]+ \\([^)]*crashmime\\) exited normally with SIGTERM");
	EXPECT_EQ(
		std::distance(std::sregex_iterator(log.begin(), log.end(), normalEnd), std::sregex_iterator()), 2)
		<< log;
	EXPECT_TRUE(RunningDescendantsNamed("crashmime").empty());
}

// The settings tool shows the selected entry in its preview pane: it runs the
// entry's command with --window-id and the pane's window appended (and the
// same window in $XSCREENSAVER_WINDOW), while the entry holds -root.
TEST_F(XScreenSaverTest, TheSettingsToolsPreviewPaneShowsTheScreen)
{
	const std::string settings = InstalledProgram("xscreensaver-settings");
	if (settings.empty())
		GTEST_SKIP() << "the daemon's settings tool is not installed (scripts/test installs xscreensaver)";
	// The tool offers to start a daemon that is not running; with one running it does not ask.
	UserProcess daemon(m_user, {m_daemon, "-no-splash"}, Env());
	ASSERT_TRUE(Command({"-version"})) << daemon.Log();
	UserProcess tool(m_user, {settings}, Env());
	ASSERT_TRUE(tool.Started());

	// The tool may start the preview more than once while it lays itself out:
	// the words of one that is still running when they are read.
	std::vector<std::string> words;
	ASSERT_TRUE(WaitFor(
		[&] {
			for (const pid_t pid : RunningDescendantsNamed("crashmime")) {
				words = testing_support::CommandLineOf(pid);
				if (words.size() >= 3)
					return true;
			}
			return false;
		},
		kDeadline))
		<< tool.Log();
	EXPECT_EQ(words[1], "-root") << "the entry's own command first";
	ASSERT_EQ(words[words.size() - 2], "--window-id") << "then the pane's window";
	const std::optional<uint32_t> pane = [&]() -> std::optional<uint32_t> {
		try {
			return uint32_t(std::stoul(words.back(), nullptr, 16));
		} catch (const std::exception&) {
			return std::nullopt;
		}
	}();
	ASSERT_TRUE(pane) << words.back();

	// The pane may still be laid out anew (and the run started anew at its new
	// size): compared with the render at the size it has at each look.
	Image expected;
	int64_t differences = -1;
	// The pane belongs to the tool: it may be unmapped or gone at any look.
	const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
	const bool shown = WaitFor(
		[&] {
			XWindowAttributes attributes{};
			if (!XGetWindowAttributes(m_server.Connection(), Window(*pane), &attributes) ||
				attributes.map_state != IsViewable)
				return false;
			if (expected.width != attributes.width || expected.height != attributes.height)
				expected = Rendered(m_home, 0, attributes.width, attributes.height);
			differences = CountDifferences(expected, Capture(m_server.Connection(), Window(*pane)));
			return differences == 0;
		},
		kDeadline);
	XSetErrorHandler(previous);
	EXPECT_TRUE(shown) << differences << " pixels differ from the render at " << expected.width << "x"
					   << expected.height << "\n"
					   << tool.Log();
	EXPECT_TRUE(tool.WaitExit(0ms) == std::nullopt) << tool.Log();
}

}  // namespace
