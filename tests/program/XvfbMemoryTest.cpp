// A live run keeps one frame, its surface: what goes on the window passes
// through a strip of the window's rows, in a daemon's window and full screen
// alike, and SDL makes no window surface beside it. At 3840x2160 a second
// frame would be 33 MB of shared memory; the strip is 1 MiB.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include "TestSupport.h"
// Xlib's macros last, after the headers they would break.
#include <X11/Xutil.h>

#include "XvfbSupport.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BackgroundProcess;
using testing_support::CrashmimeArgv;
using testing_support::CrashmimeEnv;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::XvfbServer;

constexpr int64_t kFrameBytes = int64_t(3840) * 2160 * 4;
constexpr int64_t kStripBytes = int64_t(1) << 20;
constexpr int64_t kMegabyte = 1000000;

// The kB lines of /proc/PID/status, in bytes.
std::map<std::string, int64_t>
MemoryOf(pid_t pid)
{
	std::map<std::string, int64_t> values;
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	for (std::string line; std::getline(status, line);) {
		const size_t colon = line.find(':');
		if (colon != std::string::npos && line.size() > 3 && line.compare(line.size() - 2, 2, "kB") == 0)
			values[line.substr(0, colon)] = std::stoll(line.substr(colon + 1)) * 1024;
	}
	return values;
}

bool
CornerDrawn(Display* display)
{
	XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	const bool drawn = XGetPixel(image, 0, 0) != 0;
	XDestroyImage(image);
	return drawn;
}

TEST(XvfbMemoryTest, A4KRunKeepsOneFrameAndAStrip)
{
	XvfbServer server({"3840x2160x24"});
	ASSERT_TRUE(server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
	TempDir home;
	const struct {
		const char* name;
		std::vector<std::string> args;
	} cases[] = {
		{"full screen", {"run", "--type", "0"}},
		{"in the root window, as in a daemon's", {"run", "--root", "--type", "0"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BackgroundProcess run(CrashmimeArgv(c.args), CrashmimeEnv(home, server));
		ASSERT_TRUE(run.Started());
		ASSERT_TRUE(WaitFor([&] { return CornerDrawn(server.Connection()); }, 20s)) << run.Stderr();
		const auto memory = MemoryOf(run.Pid());
		ASSERT_TRUE(memory.count("RssShmem") && memory.count("VmHWM"));
		EXPECT_LE(memory.at("RssShmem"), kStripBytes + kMegabyte) << "shared memory beyond the strip";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
		// The sanitizers' own memory would not fit.
		EXPECT_LE(memory.at("VmHWM"), kFrameBytes + 25 * kMegabyte) << "peak beyond one frame and 25 MB";
#endif
		run.Signal(SIGTERM);
		EXPECT_TRUE(run.WaitExit(5s).has_value()) << run.Stderr();
	}
}

}  // namespace
