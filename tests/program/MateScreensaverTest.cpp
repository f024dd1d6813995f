// crashmime under the real mate-screensaver, installed as `cmake --install`
// puts it under the daemon's prefix, run as an unprivileged user on a private
// Xvfb with a session bus of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "DesktopSupport.h"
#include "TestSupport.h"
// Xlib's macros last, after the headers they would break.
#include "XvfbSupport.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Capture;
using testing_support::CountDifferences;
using testing_support::DesktopUser;
using testing_support::Environment;
using testing_support::Image;
using testing_support::InstalledProgram;
using testing_support::ProcessTreeGuard;
using testing_support::RunAsUser;
using testing_support::RunningDescendantsNamed;
using testing_support::TempDir;
using testing_support::UserProcess;
using testing_support::WaitFor;
using testing_support::XvfbServer;

constexpr auto kDeadline = 20s;
// The hack folder of the daemon's prefix: mate-screensaver runs only programs in it.
constexpr const char* kHackFolder = "/usr/libexec/xscreensaver";

TEST(MateScreensaverTest, ActivateShowsTheScreenAndDeactivateEndsIt)
{
	ProcessTreeGuard guard;  // first made, last gone: ends what the others leave
	const std::string daemon = InstalledProgram("mate-screensaver");
	const std::string command = InstalledProgram("mate-screensaver-command");
	const std::string bus = InstalledProgram("dbus-daemon");
	const std::string gsettings = InstalledProgram("gsettings");
	if (daemon.empty() || command.empty() || bus.empty() || gsettings.empty())
		GTEST_SKIP() << "mate-screensaver is not installed (scripts/test installs it)";
	if (::geteuid() != 0 || !std::filesystem::is_directory(kHackFolder)) {
		GTEST_SKIP() << "mate-screensaver runs only programs in " << kHackFolder
					 << ": the test gives it one of its own in a mount namespace, which needs root";
	}
	TempDir dir;
	XvfbServer server{{"640x480x24"}};
	ASSERT_TRUE(server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
	DesktopUser user;
	ASSERT_TRUE(user.Ok()) << user.Why();

	// Installed for the daemon's prefix into a staging root; the daemon's
	// hack folder, in its own mount namespace, holds the installed program.
	const std::string root = dir / "root";
	const auto install = testing_support::RunProcess(
		{CRASHMIME_CMAKE, "--install", CRASHMIME_BINARY_DIR, "--prefix", "/usr"}, {{"DESTDIR", root}});
	ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
	ASSERT_TRUE(std::filesystem::is_symlink(root + kHackFolder + "/crashmime"));
	const std::string hack = dir / "hack";
	std::filesystem::create_directory(hack);
	std::filesystem::create_symlink(root + "/usr/bin/crashmime", hack + "/crashmime");
	::chmod(dir.Path().c_str(), 0755);

	const Environment env = user.Env(
		{{"DISPLAY", server.Name()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + user.RuntimeDir() + "/bus"},
			{"GSETTINGS_BACKEND", "keyfile"}, {"XDG_DATA_DIRS", root + "/usr/share:/usr/share"}});
	UserProcess session(
		user, {bus, "--session", "--nofork", "--address=unix:path=" + user.RuntimeDir() + "/bus"}, env);
	ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(user.RuntimeDir() + "/bus"); }, kDeadline))
		<< session.Log();
	for (const std::vector<std::string>& setting :
		{std::vector<std::string>{"mode", "single"}, {"themes", "['screensavers-crashmime']"},
			{"lock-enabled", "false"}, {"idle-activation-enabled", "false"}}) {
		const auto set =
			RunAsUser(user, {gsettings, "set", "org.mate.screensaver", setting[0], setting[1]}, env);
		ASSERT_EQ(set.exitCode, 0) << set.err;
	}
	// The saved settings choose the screen: the desktop entry runs `crashmime --root`.
	const auto saved = RunAsUser(user, {root + "/usr/bin/crashmime", "config", "--type", "0"}, env);
	ASSERT_EQ(saved.exitCode, 0) << saved.err;

	UserProcess screensaver(user, {daemon, "--no-daemon", "--debug"}, env, {{{hack, kHackFolder}}});
	ASSERT_TRUE(screensaver.Started());
	ASSERT_TRUE(WaitFor(
		[&] {
			return RunAsUser(user, {command, "--query"}, env).exitCode == 0;
		},
		kDeadline))
		<< screensaver.Log();

	const Image expected = [&] {
		const auto result = testing_support::RunCrashmime(
			{"render", "--type", "0", "--frames", "2", "--size", "640x480", "--out", dir / "render"}, dir);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		return testing_support::ReadPng(dir / "render/frame-0001.png").value_or(Image{});
	}();
	ASSERT_EQ(RunAsUser(user, {command, "--activate"}, env).exitCode, 0) << screensaver.Log();
	ASSERT_TRUE(WaitFor([] { return RunningDescendantsNamed("crashmime").size() == 1; }, kDeadline))
		<< "mate-screensaver did not start crashmime\n"
		<< screensaver.Log();
	int64_t differences = -1;
	EXPECT_TRUE(WaitFor(
		[&] {
			differences = CountDifferences(expected, Capture(server.Connection(), server.Root()));
			return differences == 0;
		},
		kDeadline))
		<< differences << " pixels differ from the render";

	ASSERT_EQ(RunAsUser(user, {command, "--deactivate"}, env).exitCode, 0) << screensaver.Log();
	const auto asked = std::chrono::steady_clock::now();
	EXPECT_TRUE(WaitFor([] { return RunningDescendantsNamed("crashmime").empty(); }, 5s))
		<< screensaver.Log();
	EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the saver is gone within a second";
	EXPECT_FALSE(screensaver.WaitExit(0ms).has_value()) << screensaver.Log();
}

}  // namespace
