// crashmime as the saver of the real xsecurelock screen locker, through the
// README's two-line wrapper and as the program itself, run as an unprivileged
// user on a private Xvfb.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "DesktopSupport.h"
#include "TestSupport.h"
// Xlib's macros last, after the headers they would break.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

// The README's wrapper, for lockers that take a program path without arguments.
std::string
Wrapper()
{
	return std::string("#!/bin/sh\nexec ") + CRASHMIME_HOST + " run --root \"$@\"\n";
}

class XsecurelockTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
		ASSERT_TRUE(m_user.Ok()) << m_user.Why();
		m_locker = InstalledProgram("xsecurelock");
		if (m_locker.empty())
			GTEST_SKIP() << "xsecurelock is not installed (scripts/test installs it)";
		m_user.WriteHomeFile("crashmime-saver", Wrapper(), 0755);
	}

	bool ScreenShows(const Image& expected, int64_t& differences)
	{
		return WaitFor(
			[&] {
				differences = CountDifferences(expected, Capture(m_server.Connection(), m_server.Root()));
				return differences == 0;
			},
			kDeadline);
	}

	ProcessTreeGuard m_guard;  // first made, last gone: ends what the others leave
	TempDir m_home;
	XvfbServer m_server{{"640x480x24"}};
	DesktopUser m_user;
	std::string m_locker;
};

// Locked, the saver draws; a key brings up the password prompt, and when the
// prompt closes (here by its timeout) the locker sends its saver SIGUSR1 to
// reset it, which must not end it; unlocked, the saver ends with the locker.
TEST_F(XsecurelockTest, TheSaverDrawsSurvivesTheResetSignalAndEndsWithTheLocker)
{
	const Image expected = [&] {
		const std::string dir = m_home / "render";
		const auto result = testing_support::RunCrashmime(
			{"render", "--type", "0", "--frames", "2", "--size", "640x480", "--out", dir}, m_home);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		return testing_support::ReadPng(dir + "/frame-0001.png").value_or(Image{});
	}();
	// The saver runs with the settings that the user saved with `crashmime config`.
	const auto saved =
		testing_support::RunAsUser(m_user, {CRASHMIME_HOST, "config", "--type", "0"}, m_user.Env());
	ASSERT_EQ(saved.exitCode, 0) << saved.err;

	// The locker runs the program it is given with no arguments.
	const struct {
		const char* name;
		std::string path;
	} savers[] = {
		{"the README's wrapper", m_user.Home() + "/crashmime-saver"},
		{"the program itself", CRASHMIME_HOST},
	};
	for (const auto& [name, path] : savers) {
		SCOPED_TRACE(name);
		UserProcess locker(m_user, {m_locker},
			m_user.Env({{"DISPLAY", m_server.Name()}, {"XSECURELOCK_SAVER", path},
				{"XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE", "1"}, {"XSECURELOCK_AUTH_TIMEOUT", "1"},
				{"XSECURELOCK_BLANK_TIMEOUT", "-1"}}));
		ASSERT_TRUE(locker.Started());
		std::optional<pid_t> saver;
		ASSERT_TRUE(WaitFor(
			[&] {
				const auto running = RunningDescendantsNamed("crashmime");
				if (running.size() == 1)
					saver = running.front();
				return saver.has_value();
			},
			kDeadline))
			<< locker.Log();
		int64_t differences = -1;
		EXPECT_TRUE(ScreenShows(expected, differences)) << differences << " pixels differ\n" << locker.Log();

		// A key: the prompt comes up over the saver and goes after its timeout.
		::Display* display = m_server.Connection();
		const KeyCode space = XKeysymToKeycode(display, XK_space);
		XTestFakeKeyEvent(display, space, True, 0);
		XTestFakeKeyEvent(display, space, False, 0);
		XSync(display, False);
		ASSERT_TRUE(WaitFor([&] { return locker.Log().find("auth child") != std::string::npos; }, kDeadline))
			<< "the prompt did not close\n"
			<< locker.Log();
		const auto stillRunning = [&] {
			return RunningDescendantsNamed("crashmime") == std::vector<pid_t>{*saver};
		};
		EXPECT_FALSE(WaitFor([&] { return !stillRunning(); }, 1s)) << "the reset ended the saver\n"
																   << locker.Log();
		EXPECT_TRUE(ScreenShows(expected, differences)) << differences << " pixels differ\n" << locker.Log();
		EXPECT_FALSE(locker.WaitExit(0ms).has_value()) << locker.Log();

		locker.Signal(SIGTERM);
		EXPECT_TRUE(locker.WaitExit(kDeadline).has_value()) << locker.Log();
		EXPECT_TRUE(WaitFor([] { return RunningDescendantsNamed("crashmime").empty(); }, 2s))
			<< "the saver outlived the locker\n"
			<< locker.Log();
	}
}

}  // namespace
