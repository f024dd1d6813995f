// How long a saver takes from its start until its first frame is on the
// screen, in a window made as a screen saver daemon makes one. For each run
// it maps a fresh black window of the given size, starts the command with
// "--window-id 0x..." appended, and watches the window with the Damage
// extension: frame 0 is on the screen when the pixel at (0, 0) is no longer
// black. It also adds up what was drawn on the window in the run's first
// second, in windows' worth of pixels: 1 when each pixel was put once.
//
//   activation-probe WxH RUNS COMMAND [ARGS...]
//
// Prints one line per run: "<milliseconds to frame 0> <windows drawn in the first second>".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameTimeout = std::chrono::seconds(20);
constexpr auto kCountingTime = std::chrono::seconds(1);

struct Size {
	int width = 0;
	int height = 0;
};

struct RunResult {
	double milliseconds = -1;  // -1: frame 0 never came
	double windowsDrawn = 0;
};

class Probe {
public:
	Probe(Display* display, Size size) : m_display(display), m_size(size)
	{
		int error = 0;
		if (!XDamageQueryExtension(display, &m_damageEvent, &error)) {
			std::fprintf(stderr, "activation-probe: the X server has no Damage extension\n");
			std::exit(1);
		}
	}

	RunResult Run(const std::vector<std::string>& command)
	{
		const Window window = MapWindow();
		const Damage damage = XDamageCreate(m_display, window, XDamageReportRawRectangles);
		// The window's own background, painted as it was mapped, is not the saver's.
		XSync(m_display, False);
		while (XPending(m_display) > 0) {
			XEvent event;
			XNextEvent(m_display, &event);
		}

		char id[32];
		std::snprintf(id, sizeof id, "0x%lx", window);
		std::vector<std::string> words = command;
		words.insert(words.end(), {"--window-id", id});
		std::vector<char*> argv;
		for (std::string& word : words)
			argv.push_back(word.data());
		argv.push_back(nullptr);

		RunResult result;
		const Clock::time_point start = Clock::now();
		pid_t child = 0;
		if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
			std::perror("activation-probe: cannot start the command");
			std::exit(1);
		}
		Clock::time_point shown{};
		while (true) {
			const Clock::time_point now = Clock::now();
			const bool seen = shown != Clock::time_point{};
			if (seen && now - shown >= kCountingTime)
				break;
			if (!seen && now - start >= kFrameTimeout)
				break;
			int status = 0;
			if (!seen && waitpid(child, &status, WNOHANG) == child) {
				std::fprintf(stderr,
					"activation-probe: the command ended before its first frame (status %d)\n", status);
				std::exit(1);
			}
			WaitForEvents(std::chrono::milliseconds(50));
			while (XPending(m_display) > 0) {
				XEvent event;
				XNextEvent(m_display, &event);
				if (event.type != m_damageEvent + XDamageNotify)
					continue;
				const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
				result.windowsDrawn +=
					double(notify.area.width) * notify.area.height / (double(m_size.width) * m_size.height);
				if (shown == Clock::time_point{} && !CornerIsBlack(window)) {
					shown = Clock::now();
					result.milliseconds = std::chrono::duration<double, std::milli>(shown - start).count();
				}
			}
		}
		kill(child, SIGTERM);
		waitpid(child, nullptr, 0);
		XDamageDestroy(m_display, damage);
		XDestroyWindow(m_display, window);
		XSync(m_display, False);
		return result;
	}

private:
	// A plain black window of the whole size, mapped, as a daemon's.
	Window MapWindow()
	{
		XSetWindowAttributes attributes{};
		attributes.background_pixel = BlackPixel(m_display, DefaultScreen(m_display));
		attributes.override_redirect = True;
		attributes.event_mask = StructureNotifyMask;
		const Window window = XCreateWindow(m_display, DefaultRootWindow(m_display), 0, 0,
			unsigned(m_size.width), unsigned(m_size.height), 0, CopyFromParent, InputOutput, CopyFromParent,
			CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
		XMapWindow(m_display, window);
		XEvent event;
		do {
			XNextEvent(m_display, &event);
		} while (event.type != MapNotify || event.xmap.window != window);
		return window;
	}

	bool CornerIsBlack(Window window)
	{
		XImage* image = XGetImage(m_display, window, 0, 0, 1, 1, AllPlanes, ZPixmap);
		if (image == nullptr)
			return true;
		const unsigned long pixel = XGetPixel(image, 0, 0);
		XDestroyImage(image);
		return pixel == 0;
	}

	void WaitForEvents(std::chrono::milliseconds timeout)
	{
		if (XPending(m_display) > 0)
			return;
		pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
		poll(&fd, 1, int(timeout.count()));
	}

	Display* m_display;
	Size m_size;
	int m_damageEvent = 0;
};

}  // namespace

int
main(int argc, char** argv)
{
	Size size;
	if (argc < 4 || std::sscanf(argv[1], "%dx%d", &size.width, &size.height) != 2 || std::atoi(argv[2]) < 1) {
		std::fprintf(stderr, "usage: activation-probe WxH RUNS COMMAND [ARGS...]\n");
		return 2;
	}
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr) {
		std::fprintf(stderr, "activation-probe: cannot open the display\n");
		return 1;
	}
	const std::vector<std::string> command(argv + 3, argv + argc);
	Probe probe(display, size);
	for (int run = 0; run < std::atoi(argv[2]); ++run) {
		const RunResult result = probe.Run(command);
		std::printf("%.3f %.3f\n", result.milliseconds, result.windowsDrawn);
		std::fflush(stdout);
	}
	XCloseDisplay(display);
	return 0;
}
