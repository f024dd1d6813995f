// The preferences window end to end, on a private Xvfb server: open it, choose
// "random (cycle)" from the crash type menu, drag the slider's thumb, close the
// window with Escape, and read the settings it saved.
#include <Menu.h>
#include <Slider.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "SettingsPanel.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunCrashmime;
using testing_support::RunProcess;
using testing_support::SettingsPathIn;
using testing_support::TempDir;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

}  // namespace

TEST(XvfbPreferencesTest, ChoosingRandomCycleAndDraggingTheSliderAreSavedOnClose)
{
	if (::access(kXvfb, X_OK) != 0 || ::access(kXdotool, X_OK) != 0)
		GTEST_SKIP() << "needs Xvfb and xdotool";
	const testing_support::XvfbServer server({"800x600x24"});
	ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
	const testing_support::Environment display = server.Env();

	TempDir home;
	ProcessResult config;
	std::thread running([&] { config = RunCrashmime({"config"}, home, display, 60); });
	auto xdotool = [&](std::vector<std::string> args) {
		args.insert(args.begin(), kXdotool);
		return RunProcess(args, display, 30);
	};

	const ProcessResult found =
		xdotool({"search", "--sync", "--onlyvisible", "--name", "crashmime preferences"});
	std::string window = found.out.substr(0, found.out.find('\n'));
	EXPECT_EQ(found.exitCode, 0) << found.err;
	if (window.empty()) {
		running.join();
		FAIL() << "no preferences window; crashmime said: " << config.err;
	}

	// Where things are, in window coordinates: the panel fills the window's
	// left part from (0, 0). The crash type field is at (3, 40, 250, 55) with its
	// button from x = 60; the menu opens one pixel below the field.
	const BMenu probe("");
	const float itemHeight = probe.ItemHeight();
	const int menuX = 3 + 60 + 30;
	const int fieldY = 40 + 8;
	const int cycleItemY = int(40 + 15 + 1 + 1 + 9 * itemHeight + itemHeight / 2);
	// The slider at (4, 70, R - 5, 120), with the stored interval's default 30: value 3.
	const float right = float(host::kPanelWidth - 1) - 5;
	BSlider slider(BRect(4, 70, right, 120), "", "", nullptr, 1, 30, B_TRIANGLE_THUMB);
	slider.SetValue(3);
	const BRect bar = slider.BarFrame();
	const BPoint thumb = slider.ThumbPosition();
	auto sliderX = [&](int32 value) {
		return std::to_string(int(4 + bar.left + bar.Width() * float(value - 1) / 29));
	};
	const std::string thumbY = std::to_string(int(70 + thumb.y));

	EXPECT_EQ(xdotool({"mousemove", "--window", window, std::to_string(menuX), std::to_string(fieldY),
						  "click", "1"})
				  .exitCode,
		0);
	EXPECT_EQ(xdotool({"mousemove", "--window", window, std::to_string(menuX), std::to_string(cycleItemY),
						  "click", "1"})
				  .exitCode,
		0);
	// The slider is enabled once the window has handled the choice.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	EXPECT_EQ(xdotool({"mousemove", "--window", window, std::to_string(int(4 + thumb.x)), thumbY, "mousedown",
						  "1", "mousemove", "--window", window, sliderX(8), thumbY, "mousemove", "--window",
						  window, sliderX(12), thumbY, "mouseup", "1"})
				  .exitCode,
		0);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	// No window manager here: the pointer over the window gives it the key.
	EXPECT_EQ(xdotool({"mousemove", "--window", window, "150", "200", "key", "Escape"}).exitCode, 0);
	running.join();

	EXPECT_EQ(config.exitCode, 0) << config.err;
	EXPECT_NE(config.out.find("type 9 (random (cycle))"), std::string::npos) << config.out;
	EXPECT_NE(config.out.find("interval 120"), std::string::npos) << config.out;
	std::vector<std::string> warnings;
	const BMessage saved = host::LoadSettings(SettingsPathIn(home), warnings);
	int32 type = -1, interval = -1;
	EXPECT_EQ(saved.FindInt32("type", &type), B_OK);
	EXPECT_EQ(saved.FindInt32("interval", &interval), B_OK);
	EXPECT_EQ(type, 9);
	EXPECT_EQ(interval, 120);
}
