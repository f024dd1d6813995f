// crashmime run end to end on private Xvfb servers: inside a parent window as a
// screen saver daemon runs it, and in windows of its own. What the window shows
// is compared with `crashmime render` of the same screen, size and frame: the
// Windows 9x screen is complete and still from frame 1 on, so timing does not
// matter.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"
// Xlib's macros (None, True, Status) last, after the headers they would break.
#include <X11/extensions/XTest.h>

#include "XvfbSupport.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BackgroundProcess;
using testing_support::Capture;
using testing_support::CountDifferences;
using testing_support::CrashmimeArgv;
using testing_support::CrashmimeEnv;
using testing_support::Image;
using testing_support::ParentWindow;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::XvfbServer;

constexpr auto kShowTimeout = 10s;

std::string
Decimal(Window window)
{
	return std::to_string(window);
}

std::string
Hex(Window window)
{
	char text[32];
	std::snprintf(text, sizeof text, "0x%lx", window);
	return text;
}

// Frame 1 of a screen that is complete and still from then on (Windows 9x or
// NT) at this size, as `crashmime render` draws it.
Image
Rendered(
	const TempDir& home, const std::string& type, int width, int height, const std::string& aspect = "4:3")
{
	const std::string size = std::to_string(width) + "x" + std::to_string(height);
	const std::string dir =
		home / ("render-" + type + "-" + size + "-" + (aspect == "4:3" ? "stage" : aspect));
	const auto result = testing_support::RunCrashmime(
		{"render", "--type", type, "--frames", "2", "--size", size, "--aspect", aspect, "--out", dir}, home);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	std::string error;
	auto image = testing_support::ReadPng(dir + "/frame-0001.png", &error);
	EXPECT_TRUE(image.has_value()) << error;
	return image.value_or(Image{});
}

Image
RenderedNinetyX(const TempDir& home, int width, int height)
{
	return Rendered(home, "0", width, height);
}

// Where a render is shown in a window: scaled up by `factor` or down by
// `divisor` (every divisor-th pixel), its top left at (left, top).
struct Shown {
	int factor = 1;
	int divisor = 1;
	int left = 0;
	int top = 0;
};

// The image shown as `shown` says on a window of width x height filled with `around`.
Image
Placed(const Image& render, int width, int height, const Shown& shown, rgb_color around)
{
	Image out;
	out.width = width;
	out.height = height;
	out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			uint8_t* pixel = &out.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
			pixel[3] = 255;
			const int sx = (x - shown.left) / shown.factor * shown.divisor;
			const int sy = (y - shown.top) / shown.factor * shown.divisor;
			const bool inside = x >= shown.left && y >= shown.top && sx < render.width && sy < render.height;
			const rgb_color c = inside ? render.At(sx, sy) : around;
			pixel[0] = c.red;
			pixel[1] = c.green;
			pixel[2] = c.blue;
		}
	}
	return out;
}

constexpr rgb_color kBlack{0, 0, 0, 255};
// The Windows 9x screen's view colour: around a render of it, the window shows it too.
constexpr rgb_color kNinetyXBlue{0, 0, 165, 255};

// Waits until the window shows `expected` exactly; on failure reports how far off it was.
::testing::AssertionResult
Shows(const XvfbServer& server, Window window, const Image& expected,
	const std::function<rgb_color(rgb_color)>& quantize = {})
{
	int64_t differences = -1;
	const bool shown = WaitFor(
		[&] {
			differences = CountDifferences(expected, Capture(server.Connection(), window), quantize);
			return differences == 0;
		},
		kShowTimeout);
	if (shown)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << differences << " pixels differ from the render (-1: other size)";
}

class XvfbRunEmbedTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(m_server.Ok()) << "Xvfb did not start (scripts/test installs it)"; }

	TempDir m_home;
	XvfbServer m_server{{"640x480x24"}};
};

TEST_F(XvfbRunEmbedTest, DrawsTheScreenIntoTheGivenWindowHoweverItIsNamed)
{
	ParentWindow parent(m_server, 320, 240);
	const Image expected = RenderedNinetyX(m_home, 320, 240);
	const struct {
		const char* name;
		std::vector<std::string> args;
		testing_support::Environment env;
	} cases[] = {
		{"--root with $XSCREENSAVER_WINDOW in hex", {"run", "--root", "--type", "0"},
			{{"XSCREENSAVER_WINDOW", Hex(parent.Id())}}},
		{"-root, -type and -interval as a daemon writes them, decimal $XSCREENSAVER_WINDOW",
			{"run", "-root", "-type", "0", "-interval", "60"},
			{{"XSCREENSAVER_WINDOW", Decimal(parent.Id())}}},
		{"-window-id in decimal", {"run", "-window-id", Decimal(parent.Id()), "--type", "0"}, {}},
		{"--window-id=0x...", {"run", "--window-id=" + Hex(parent.Id()), "--type", "0"}, {}},
		{"$XSCREENSAVER_WINDOW alone", {"run", "--type", "0"}, {{"XSCREENSAVER_WINDOW", Hex(parent.Id())}}},
		{"-root with no command, as daemons start a saver", {"-root", "-type", "0"},
			{{"XSCREENSAVER_WINDOW", Hex(parent.Id())}}},
		{"--root with no command, the saved type", {"--root"}, {{"XSCREENSAVER_WINDOW", Hex(parent.Id())}}},
		{"no arguments at all in a locker's window", {}, {{"XSCREENSAVER_WINDOW", Hex(parent.Id())}}},
		{"--window-id appended to -root (a settings tool's preview pane) wins over both",
			{"-root", "-type", "0", "--window-id", Hex(parent.Id())},
			{{"XSCREENSAVER_WINDOW", Hex(m_server.Root())}}},
		{"-window-id before run's -root", {"run", "-window-id", Decimal(parent.Id()), "-root", "-type", "0"},
			{}},
	};
	// The cases without a -type run the saved one.
	const auto saved = testing_support::RunCrashmime({"config", "--type", "0"}, m_home);
	ASSERT_EQ(saved.exitCode, 0) << saved.err;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		XClearWindow(m_server.Connection(), parent.Id());
		XSync(m_server.Connection(), False);
		BackgroundProcess run(CrashmimeArgv(c.args), CrashmimeEnv(m_home, m_server, c.env));
		ASSERT_TRUE(run.Started());
		EXPECT_TRUE(Shows(m_server, parent.Id(), expected)) << run.Stderr();
		EXPECT_TRUE(testing_support::FindWindowsNamed(m_server.Connection(), "crashmime").empty())
			<< "embedded, it makes no window of its own";
		run.Signal(SIGTERM);
		EXPECT_EQ(run.WaitExit(2s), -SIGTERM) << run.Stderr();
	}
}

// A hand-edited settings file with values the settings do not offer: a live
// run warns once and uses the module's defaults for them (Windows 9x), rather
// than show nothing or change the whole screen on every tick.
TEST_F(XvfbRunEmbedTest, StoredValuesTheSettingsDoNotOfferGiveTheDefaultsAndOneWarning)
{
	ParentWindow parent(m_server, 320, 240);
	const Image expected = RenderedNinetyX(m_home, 320, 240);
	std::filesystem::create_directories(m_home / "config/crashmime");
	testing_support::WriteFile(testing_support::SettingsPathIn(m_home), "type int32 -1\ninterval int32 -1\n");
	BackgroundProcess run(
		CrashmimeArgv({"run", "-window-id", Decimal(parent.Id())}), CrashmimeEnv(m_home, m_server));
	ASSERT_TRUE(run.Started());
	EXPECT_TRUE(Shows(m_server, parent.Id(), expected)) << run.Stderr();
	run.Signal(SIGTERM);
	run.WaitExit(2s);
	const std::string err = run.Stderr();
	EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
	EXPECT_NE(err.find("type -1 and interval -1 are not among the settings' choices"), std::string::npos)
		<< err;
}

TEST_F(XvfbRunEmbedTest, ShowsTheWholeRenderSizeScaledInTheScreensColour)
{
	const struct {
		const char* name;
		int windowWidth, windowHeight;
		int renderWidth, renderHeight;
		Shown shown;
	} cases[] = {
		// 400 / 160 and 300 / 120 both allow 2: 320 x 240 at (40, 30).
		{"scaled up", 400, 300, 160, 120, {2, 1, 40, 30}},
		// 200 / 120 allows 1: centred, the rest in the screen's blue.
		{"a wide window", 400, 200, 160, 120, {1, 1, 120, 40}},
		// Larger than the window: every other pixel, all of it, never a crop.
		{"larger than the window", 320, 240, 400, 300, {1, 2, 60, 45}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ParentWindow parent(m_server, c.windowWidth, c.windowHeight);
		const Image render = RenderedNinetyX(m_home, c.renderWidth, c.renderHeight);
		const std::string size = std::to_string(c.renderWidth) + "x" + std::to_string(c.renderHeight);
		BackgroundProcess run(
			CrashmimeArgv({"run", "-window-id", Decimal(parent.Id()), "--type", "0", "--render-size", size}),
			CrashmimeEnv(m_home, m_server));
		EXPECT_TRUE(Shows(
			m_server, parent.Id(), Placed(render, c.windowWidth, c.windowHeight, c.shown, kNinetyXBlue)))
			<< run.Stderr();
		run.Signal(SIGTERM);
		EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
	}
}

// A daemon that ends its saver by a signal checks that the saver died by it:
// an exit status, even 0, is what a saver that failed by itself gives.
TEST_F(XvfbRunEmbedTest, EndsWithinASecondOfSigtermOrSigintAndDiesByIt)
{
	for (const int signal : {SIGTERM, SIGINT}) {
		SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
		ParentWindow parent(m_server, 320, 240);
		// Type 2, the SCO panic, ticks every 100 ms; random cycling would do too.
		BackgroundProcess run(CrashmimeArgv({"run", "-window-id", Decimal(parent.Id()), "--type", "2"}),
			CrashmimeEnv(m_home, m_server));
		ASSERT_TRUE(WaitFor(
			[&] {
				return Capture(m_server.Connection(), parent.Id()).Count(rgb_color{0, 0, 0, 255}) < 320 * 240;
			},
			kShowTimeout))
			<< "nothing was drawn: " << run.Stderr();
		const auto sent = std::chrono::steady_clock::now();
		run.Signal(signal);
		EXPECT_EQ(run.WaitExit(1s), -signal) << run.Stderr();
		EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
		EXPECT_EQ(run.Stderr(), "");
	}
}

// A screen locker sends SIGUSR1 when its password prompt closes, to have the
// saver start over: the window is drawn anew by a new run, and the run goes on.
TEST_F(XvfbRunEmbedTest, SigusrOneStartsTheRunOverWithoutEndingIt)
{
	ParentWindow parent(m_server, 320, 240);
	const Image expected = RenderedNinetyX(m_home, 320, 240);
	BackgroundProcess run(CrashmimeArgv({"-root", "-type", "0"}),
		CrashmimeEnv(m_home, m_server, {{"XSCREENSAVER_WINDOW", Hex(parent.Id())}}));
	ASSERT_TRUE(Shows(m_server, parent.Id(), expected)) << run.Stderr();
	for (int reset = 0; reset < 3; ++reset) {
		SCOPED_TRACE(reset);
		// Cleared without an expose, as a prompt's window leaves it: the 9x
		// screen draws nothing after frame 1, so only a new run brings it back.
		XClearArea(m_server.Connection(), parent.Id(), 0, 0, 0, 0, False);
		XSync(m_server.Connection(), False);
		ASSERT_EQ(Capture(m_server.Connection(), parent.Id()).Count(rgb_color{0, 0, 0, 255}), 320 * 240);
		run.Signal(SIGUSR1);
		EXPECT_TRUE(Shows(m_server, parent.Id(), expected)) << run.Stderr();
	}
	EXPECT_FALSE(run.WaitExit(200ms).has_value()) << run.Stderr();
	run.Signal(SIGTERM);
	EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
}

TEST_F(XvfbRunEmbedTest, EndsWhenTheWindowIsDestroyed)
{
	ParentWindow parent(m_server, 320, 240);
	BackgroundProcess run(CrashmimeArgv({"run", "-window-id", Decimal(parent.Id()), "--type", "0"}),
		CrashmimeEnv(m_home, m_server));
	ASSERT_TRUE(Shows(m_server, parent.Id(), RenderedNinetyX(m_home, 320, 240))) << run.Stderr();
	parent.Destroy();
	EXPECT_EQ(run.WaitExit(2s), 0) << run.Stderr();
}

TEST_F(XvfbRunEmbedTest, AResizeStartsANewRunAtTheNewSize)
{
	ParentWindow parent(m_server, 320, 240);
	BackgroundProcess run(CrashmimeArgv({"run", "-window-id", Decimal(parent.Id()), "--type", "0"}),
		CrashmimeEnv(m_home, m_server));
	ASSERT_TRUE(Shows(m_server, parent.Id(), RenderedNinetyX(m_home, 320, 240))) << run.Stderr();
	parent.Resize(500, 360);
	EXPECT_TRUE(Shows(m_server, parent.Id(), RenderedNinetyX(m_home, 500, 360))) << run.Stderr();
}

TEST_F(XvfbRunEmbedTest, RepaintsAnExposedWindowFromTheFramebuffer)
{
	ParentWindow parent(m_server, 320, 240);
	const Image expected = RenderedNinetyX(m_home, 320, 240);
	BackgroundProcess run(CrashmimeArgv({"run", "-window-id", Decimal(parent.Id()), "--type", "0"}),
		CrashmimeEnv(m_home, m_server));
	ASSERT_TRUE(Shows(m_server, parent.Id(), expected)) << run.Stderr();
	// The 9x screen draws nothing after frame 1: only the expose can bring it back.
	XClearArea(m_server.Connection(), parent.Id(), 0, 0, 0, 0, True);
	XSync(m_server.Connection(), False);
	EXPECT_TRUE(Shows(m_server, parent.Id(), expected)) << run.Stderr();
}

TEST_F(XvfbRunEmbedTest, SurvivesStopAndContinueAndGoesOnTicking)
{
	ParentWindow parent(m_server, 320, 240);
	BackgroundProcess run(CrashmimeArgv({"run", "-window-id", Decimal(parent.Id()), "--type", "0"}),
		CrashmimeEnv(m_home, m_server));
	ASSERT_TRUE(Shows(m_server, parent.Id(), RenderedNinetyX(m_home, 320, 240))) << run.Stderr();
	run.Signal(SIGSTOP);
	std::this_thread::sleep_for(1500ms);
	// Resized while stopped: seen on resume, and drawn by the ticks after it.
	parent.Resize(400, 300);
	run.Signal(SIGCONT);
	EXPECT_TRUE(Shows(m_server, parent.Id(), RenderedNinetyX(m_home, 400, 300))) << run.Stderr();
	EXPECT_FALSE(run.WaitExit(0ms).has_value());
	run.Signal(SIGTERM);
	EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
}

TEST_F(XvfbRunEmbedTest, AWindowThatDoesNotExistIsOneLineAndExitCodeOne)
{
	ParentWindow parent(m_server, 32, 32);
	const Window gone = parent.Id();
	parent.Destroy();
	const struct {
		std::vector<std::string> args;
		testing_support::Environment env;
	} cases[] = {
		{{"run", "-window-id", Decimal(gone)}, {}},
		{{"run", "-root"}, {{"XSCREENSAVER_WINDOW", Hex(gone)}}},
	};
	for (const auto& c : cases) {
		const auto result =
			testing_support::RunCrashmime(c.args, m_home, CrashmimeEnv(m_home, m_server, c.env), 10);
		EXPECT_EQ(result.exitCode, 1) << result.err;
		EXPECT_NE(result.err.find(Hex(gone)), std::string::npos) << result.err;
		EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
	}
}

TEST(XvfbRunVisualTest, ShowsTheRightColoursOnEveryScreenDepthWithAndWithoutSharedMemory)
{
	const struct {
		const char* name;
		const char* screen;
		std::vector<std::string> extra;
		bool embedded;
		int redBits, greenBits, blueBits;
	} cases[] = {
		{"16-bit, embedded", "640x480x16", {}, true, 5, 6, 5},
		{"16-bit, full screen", "640x480x16", {}, false, 5, 6, 5},
		{"16-bit, embedded, no MIT-SHM", "640x480x16", {"-extension", "MIT-SHM"}, true, 5, 6, 5},
		{"24-bit, embedded, no MIT-SHM", "640x480x24", {"-extension", "MIT-SHM"}, true, 8, 8, 8},
	};
	TempDir home;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		XvfbServer server({c.screen}, c.extra);
		ASSERT_TRUE(server.Ok());
		ParentWindow parent(server, 640, 480);
		std::vector<std::string> args{"run", "--type", "0"};
		if (c.embedded)
			args.insert(args.end(), {"-window-id", Decimal(parent.Id())});
		BackgroundProcess run(CrashmimeArgv(args), CrashmimeEnv(home, server));
		const auto quantize = [&](rgb_color color) {
			return testing_support::Quantize(color, c.redBits, c.greenBits, c.blueBits);
		};
		EXPECT_TRUE(Shows(server, server.Root(), RenderedNinetyX(home, 640, 480), quantize)) << run.Stderr();
		// The 9x blue (0, 0, 165) on 5 bits is 20, which reads back as 165.
		EXPECT_EQ(Capture(server.Connection(), server.Root()).At(0, 0).blue, 165);
		run.Signal(SIGTERM);
		EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
	}
}

// A full-HD screen, wider than 4:3: the NT screen (whose last lines a
// stretched view loses) on its stage, in a daemon's window, full screen and in
// a wide window, is what `render` draws at the same size and aspect.
TEST(XvfbRunWideTest, EmbeddedFullScreenAndWindowedRunsMatchTheRenderAtTheSameSizeAndAspect)
{
	XvfbServer server({"1920x1080x24"});
	ASSERT_TRUE(server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
	TempDir home;
	ParentWindow parent(server, 1920, 1080);
	enum class Where { Embedded, FullScreen, Windowed };
	const struct {
		const char* name;
		Where where;
		const char* aspect;
	} cases[] = {
		{"in a daemon's window on the stage, by default", Where::Embedded, "4:3"},
		{"in a daemon's window, filled as its settings write it", Where::Embedded, "fill"},
		{"full screen on the stage", Where::FullScreen, "4:3"},
		{"full screen, filled", Where::FullScreen, "fill"},
		{"a 1200x500 window on the stage", Where::Windowed, "4:3"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> args{"run", "--type", "1", "--aspect", c.aspect};
		testing_support::Environment env;
		int width = 1920;
		int height = 1080;
		if (c.where == Where::Embedded) {
			// The daemon's command line: -root, its window in the environment, one dash.
			args = {"run", "-root", "-type", "1"};
			if (std::string(c.aspect) != "4:3")
				args.insert(args.end(), {"-aspect", c.aspect});
			env = {{"XSCREENSAVER_WINDOW", Hex(parent.Id())}};
		}
		if (c.where == Where::Windowed) {
			args.insert(args.end(), {"--windowed", "1200x500"});
			width = 1200;
			height = 500;
		}
		const Image expected = Rendered(home, "1", width, height, c.aspect);
		XClearWindow(server.Connection(), parent.Id());
		XSync(server.Connection(), False);
		BackgroundProcess run(CrashmimeArgv(args), CrashmimeEnv(home, server, env));
		ASSERT_TRUE(run.Started());
		Window shown = c.where == Where::Embedded ? parent.Id() : server.Root();
		if (c.where == Where::Windowed) {
			ASSERT_TRUE(WaitFor(
				[&] {
					const auto windows = testing_support::FindWindowsNamed(server.Connection(), "crashmime");
					shown = windows.empty() ? 0 : windows.back();
					return shown != 0;
				},
				kShowTimeout))
				<< run.Stderr();
		}
		EXPECT_TRUE(Shows(server, shown, expected)) << run.Stderr();
		run.Signal(SIGTERM);
		EXPECT_EQ(run.WaitExit(2s), -SIGTERM) << run.Stderr();
	}
}

// Windows of its own: full screen or --windowed, ended by input.
class XvfbRunStandaloneTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(m_server.Ok()) << "Xvfb did not start (scripts/test installs it)"; }

	// Waits until the run's window shows the 9x blue at its centre.
	bool WindowUp(const BackgroundProcess& run)
	{
		return WaitFor(
			[&] {
				if (!run.Started())
					return false;
				const Image screen = Capture(m_server.Connection(), m_server.Root());
				return screen.At(320, 240).blue == 165 && screen.At(320, 240).red == 0;
			},
			kShowTimeout);
	}

	void MovePointer(int x, int y)
	{
		XTestFakeMotionEvent(m_server.Connection(), 0, x, y, 0);
		XSync(m_server.Connection(), False);
	}

	TempDir m_home;
	XvfbServer m_server{{"640x480x24"}};
};

TEST_F(XvfbRunStandaloneTest, FullScreenShowsTheRunAtTheDisplaySize)
{
	BackgroundProcess run(CrashmimeArgv({"run", "--type", "0"}), CrashmimeEnv(m_home, m_server));
	EXPECT_TRUE(Shows(m_server, m_server.Root(), RenderedNinetyX(m_home, 640, 480))) << run.Stderr();
	run.Signal(SIGTERM);
	EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
	EXPECT_TRUE(testing_support::FindWindowsNamed(m_server.Connection(), "crashmime").empty())
		<< "the window is gone at the end";
}

TEST_F(XvfbRunStandaloneTest, RenderSizeIsShownWholeByTheLargestWholeFactorInTheScreensColour)
{
	const struct {
		const char* size;
		int width, height;
		Shown shown;
	} cases[] = {{"320x240", 320, 240, {2, 1, 0, 0}}, {"200x150", 200, 150, {3, 1, 20, 15}},
		{"1000x500", 1000, 500, {1, 2, 70, 115}}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.size);
		const Image render = RenderedNinetyX(m_home, c.width, c.height);
		BackgroundProcess run(
			CrashmimeArgv({"run", "--type", "0", "--render-size", c.size}), CrashmimeEnv(m_home, m_server));
		EXPECT_TRUE(Shows(m_server, m_server.Root(), Placed(render, 640, 480, c.shown, kNinetyXBlue)))
			<< run.Stderr();
		run.Signal(SIGTERM);
		EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
	}
}

TEST_F(XvfbRunStandaloneTest, WindowedRunEndsOnInputButNotOnASmallNudge)
{
	enum class Input { Key, Button, SmallMove, LargeMove };
	const struct {
		const char* name;
		Input input;
		bool ends;
	} cases[] = {
		{"a key press", Input::Key, true},
		{"a mouse button", Input::Button, true},
		{"a nudge of 2 pixels", Input::SmallMove, false},
		{"a movement of 40 pixels", Input::LargeMove, true},
	};
	::Display* display = m_server.Connection();
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The pointer rests over the middle, where the window opens; without
		// a window manager the keyboard follows the pointer.
		MovePointer(320, 240);
		BackgroundProcess run(
			CrashmimeArgv({"run", "--type", "0", "--windowed", "200x150"}), CrashmimeEnv(m_home, m_server));
		ASSERT_TRUE(WindowUp(run)) << run.Stderr();
		std::this_thread::sleep_for(200ms);
		switch (c.input) {
			case Input::Key: {
				const KeyCode space = XKeysymToKeycode(display, XStringToKeysym("space"));
				XTestFakeKeyEvent(display, space, True, 0);
				XTestFakeKeyEvent(display, space, False, 0);
				break;
			}
			case Input::Button:
				XTestFakeButtonEvent(display, 1, True, 0);
				XTestFakeButtonEvent(display, 1, False, 0);
				break;
			case Input::SmallMove:
				MovePointer(322, 241);
				break;
			case Input::LargeMove:
				MovePointer(330, 240);
				MovePointer(360, 240);
				break;
		}
		XSync(display, False);
		if (c.ends) {
			EXPECT_EQ(run.WaitExit(2s), 0) << run.Stderr();
		} else {
			EXPECT_FALSE(run.WaitExit(700ms).has_value()) << "ended: " << run.Stderr();
			run.Signal(SIGTERM);
			EXPECT_EQ(run.WaitExit(1s), -SIGTERM) << run.Stderr();
		}
	}
}

TEST_F(XvfbRunStandaloneTest, PreviewWindowShowsThePreviewAndStaysUntilEscape)
{
	const std::string file = m_home / "preview.png";
	const auto rendered =
		testing_support::RunCrashmime({"preview", "--size", "160x120", "--out", file}, m_home);
	ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
	const std::optional<Image> preview = testing_support::ReadPng(file);
	ASSERT_TRUE(preview.has_value());

	::Display* display = m_server.Connection();
	MovePointer(320, 240);
	BackgroundProcess run(CrashmimeArgv({"preview"}), CrashmimeEnv(m_home, m_server));
	// A 160 x 120 window, centred on the 640 x 480 screen.
	EXPECT_TRUE(Shows(m_server, m_server.Root(), Placed(*preview, 640, 480, {1, 1, 240, 180}, kBlack)))
		<< run.Stderr();

	// The pointer passing over the preview, a click or another key leave it up.
	MovePointer(260, 200);
	MovePointer(380, 280);
	XTestFakeButtonEvent(display, 1, True, 0);
	XTestFakeButtonEvent(display, 1, False, 0);
	const KeyCode space = XKeysymToKeycode(display, XStringToKeysym("space"));
	XTestFakeKeyEvent(display, space, True, 0);
	XTestFakeKeyEvent(display, space, False, 0);
	XSync(display, False);
	EXPECT_FALSE(run.WaitExit(700ms).has_value()) << "ended: " << run.Stderr();

	const KeyCode escape = XKeysymToKeycode(display, XStringToKeysym("Escape"));
	XTestFakeKeyEvent(display, escape, True, 0);
	XTestFakeKeyEvent(display, escape, False, 0);
	XSync(display, False);
	EXPECT_EQ(run.WaitExit(2s), 0) << run.Stderr();
}

}  // namespace
