// crashmime run on Wayland without X: the real sway compositor with its
// headless outputs, run as an unprivileged user, and what each output shows
// taken with grim and compared with `crashmime render` at the output's size.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "DesktopSupport.h"
#include "TestSupport.h"
// Image comparison and polling; with Xlib's macros, so last.
#include "XvfbSupport.h"

namespace {

using namespace std::chrono_literals;
using testing_support::DesktopUser;
using testing_support::Environment;
using testing_support::Image;
using testing_support::InstalledProgram;
using testing_support::ProcessTreeGuard;
using testing_support::RunAsUser;
using testing_support::TempDir;
using testing_support::UserProcess;
using testing_support::WaitFor;

constexpr auto kDeadline = 20s;

struct Output {
	int width;
	int height;
};

// The compositor's socket in the user's runtime folder ("wayland-1"), once it is there.
std::string
WaylandSocket(const std::string& runtime)
{
	std::string found;
	if (DIR* dir = ::opendir(runtime.c_str())) {
		while (const dirent* entry = ::readdir(dir)) {
			const std::string name = entry->d_name;
			if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
				found = name;
		}
		::closedir(dir);
	}
	return found;
}

class SwayTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_user.Ok()) << m_user.Why();
		m_sway = InstalledProgram("sway");
		m_grim = InstalledProgram("grim");
		if (m_sway.empty() || m_grim.empty())
			GTEST_SKIP() << "sway and grim are not installed (scripts/test installs them)";
	}

	// Starts sway with these headless outputs side by side, left to right.
	void StartSway(const std::vector<Output>& outputs)
	{
		std::string config = "xwayland disable\ndefault_border none\n";
		int x = 0;
		for (size_t i = 0; i < outputs.size(); ++i) {
			config += "output HEADLESS-" + std::to_string(i + 1) + " resolution " +
					  std::to_string(outputs[i].width) + "x" + std::to_string(outputs[i].height) +
					  " position " + std::to_string(x) + " 0\n";
			x += outputs[i].width;
		}
		m_user.WriteHomeFile("sway.config", config);
		m_compositor.emplace(m_user, std::vector<std::string>{m_sway, "-c", m_user.Home() + "/sway.config"},
			m_user.Env(
				{{"WLR_BACKENDS", "headless"}, {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs.size())},
					{"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}}));
		ASSERT_TRUE(WaitFor([&] { return !WaylandSocket(m_user.RuntimeDir()).empty(); }, kDeadline))
			<< m_compositor->Log();
		m_socket = WaylandSocket(m_user.RuntimeDir());
	}

	// The environment of a Wayland session without X.
	Environment WaylandEnv(const Environment& extra = {}) const
	{
		Environment environment{{"WAYLAND_DISPLAY", m_socket}};
		environment.insert(environment.end(), extra.begin(), extra.end());
		return m_user.Env(environment);
	}

	// What an output shows, by grim; `output` empty for all of them.
	std::optional<Image> Screenshot(const std::string& output)
	{
		const std::string path = m_user.Home() + "/shot-" + output + ".png";
		std::vector<std::string> argv{m_grim};
		if (!output.empty())
			argv.insert(argv.end(), {"-o", output});
		argv.push_back(path);
		const auto result = RunAsUser(m_user, argv, WaylandEnv());
		if (result.exitCode != 0)
			return std::nullopt;
		return testing_support::ReadPng(path);
	}

	::testing::AssertionResult Shows(const std::string& output, const Image& expected)
	{
		int64_t differences = -1;
		if (WaitFor(
				[&] {
					const std::optional<Image> shot = Screenshot(output);
					differences = shot ? testing_support::CountDifferences(expected, *shot) : -2;
					return differences == 0;
				},
				kDeadline)) {
			return ::testing::AssertionSuccess();
		}
		return ::testing::AssertionFailure()
			   << differences << " pixels differ from the render (-1: other size, -2: no screenshot)";
	}

	Image Rendered(int width, int height)
	{
		const std::string size = std::to_string(width) + "x" + std::to_string(height);
		const std::string dir = m_home / ("render-" + size);
		const auto result = testing_support::RunCrashmime(
			{"render", "--type", "0", "--frames", "2", "--size", size, "--out", dir}, m_home);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		return testing_support::ReadPng(dir + "/frame-0001.png").value_or(Image{});
	}

	ProcessTreeGuard m_guard;  // first made, last gone: ends what the others leave
	TempDir m_home;
	DesktopUser m_user;
	std::string m_sway;
	std::string m_grim;
	std::optional<UserProcess> m_compositor;
	std::string m_socket;
};

// Full screen on Wayland, found from WAYLAND_DISPLAY alone or chosen with
// SDL_VIDEODRIVER; SIGTERM ends it within a second, by that signal.
TEST_F(SwayTest, FullScreenShowsTheRunAtTheOutputsSize)
{
	ASSERT_NO_FATAL_FAILURE(StartSway({{640, 480}}));
	const Image expected = Rendered(640, 480);
	for (const Environment& extra : {Environment{}, Environment{{"SDL_VIDEODRIVER", "wayland"}}}) {
		SCOPED_TRACE(extra.empty() ? "WAYLAND_DISPLAY alone" : "SDL_VIDEODRIVER=wayland");
		UserProcess run(m_user, {CRASHMIME_HOST, "run", "--type", "0"}, WaylandEnv(extra));
		EXPECT_TRUE(Shows("", expected)) << run.Log();
		run.Signal(SIGTERM);
		const auto sent = std::chrono::steady_clock::now();
		EXPECT_EQ(run.WaitExit(2s), -SIGTERM) << run.Log();
		EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
	}
}

// Each output is a display of its own: a run in each, at that output's size.
TEST_F(SwayTest, TwoOutputsShowARunEachAtTheirOwnSize)
{
	ASSERT_NO_FATAL_FAILURE(StartSway({{640, 480}, {800, 600}}));
	UserProcess run(m_user, {CRASHMIME_HOST, "run", "--type", "0"}, WaylandEnv());
	EXPECT_TRUE(Shows("HEADLESS-1", Rendered(640, 480))) << run.Log();
	EXPECT_TRUE(Shows("HEADLESS-2", Rendered(800, 600))) << run.Log();
	run.Signal(SIGTERM);
	EXPECT_EQ(run.WaitExit(2s), -SIGTERM) << run.Log();
}

// A window that the compositor gives no surface (here through SDL's own
// setting that asks for one it cannot give) is one line and exit 1, not a
// run that goes on showing nothing.
TEST_F(SwayTest, AWindowWithoutASurfaceIsOneLineAndExitCodeOne)
{
	ASSERT_NO_FATAL_FAILURE(StartSway({{640, 480}}));
	// Under the address sanitizer: SDL's Wayland driver and the EGL library it
	// loads and unloads keep a few allocations of a window that failed, which
	// the leak check at this exit would report as the program's.
	const auto result = RunAsUser(m_user, {CRASHMIME_HOST, "run", "--type", "0"},
		WaylandEnv({{"SDL_FRAMEBUFFER_ACCELERATION", "0"}, {"ASAN_OPTIONS", "detect_leaks=0"}}), 20);
	ASSERT_FALSE(result.timedOut) << "still running, showing nothing";
	EXPECT_EQ(result.exitCode, 1) << result.err;
	EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
	EXPECT_EQ(result.err.rfind("crashmime run: ", 0), 0u) << result.err;
}

}  // namespace
