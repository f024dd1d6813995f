// A run in a daemon's window puts its first frame on the window as the first
// thing it draws there, whole and once: no black picture goes up before it.
// What reaches the window is read from the server's Damage extension.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "TestSupport.h"
// Xlib's macros last, after the headers they would break.
#include <X11/extensions/Xdamage.h>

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
using testing_support::XvfbServer;

TEST(XvfbActivationTest, TheFirstFrameIsTheFirstThingDrawnInADaemonsWindow)
{
	XvfbServer server({"640x480x24"});
	ASSERT_TRUE(server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
	Display* display = server.Connection();
	int damageEvent = 0;
	int damageError = 0;
	ASSERT_TRUE(XDamageQueryExtension(display, &damageEvent, &damageError));

	TempDir home;
	const auto render = testing_support::RunCrashmime(
		{"render", "--type", "0", "--size", "320x240", "--frames", "1", "--out", home / "frames"}, home);
	ASSERT_EQ(render.exitCode, 0) << render.err;
	const auto frame = testing_support::ReadPng(home / "frames/frame-0000.png");
	ASSERT_TRUE(frame.has_value());

	ParentWindow parent(server, 320, 240);
	const Damage damage = XDamageCreate(display, parent.Id(), XDamageReportRawRectangles);
	XSync(display, False);
	while (XPending(display) > 0) {  // the window's own background
		XEvent event;
		XNextEvent(display, &event);
	}
	BackgroundProcess run(CrashmimeArgv({"run", "--window-id", std::to_string(parent.Id()), "--type", "0"}),
		CrashmimeEnv(home, server));
	ASSERT_TRUE(run.Started());

	// Windows' worth of pixels drawn until the window shows frame 0.
	double drawn = 0;
	bool shown = false;
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (!shown && std::chrono::steady_clock::now() < deadline) {
		pollfd fd{ConnectionNumber(display), POLLIN, 0};
		if (XPending(display) == 0)
			poll(&fd, 1, 100);
		bool damaged = false;
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type != damageEvent + XDamageNotify)
				continue;
			const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
			drawn += double(notify.area.width) * notify.area.height / (320.0 * 240.0);
			damaged = true;
		}
		if (damaged)
			shown = CountDifferences(*frame, Capture(display, parent.Id())) == 0;
	}
	ASSERT_TRUE(shown) << "frame 0 never showed: " << run.Stderr();
	// Once, and a little of frame 1 if it came along: a black picture first
	// would make it two windows or more.
	EXPECT_LT(drawn, 1.5) << "windows' worth of pixels drawn until frame 0 showed";
	run.Signal(SIGTERM);
	EXPECT_EQ(run.WaitExit(2s), -SIGTERM) << run.Stderr();
	XDamageDestroy(display, damage);
}

}  // namespace
