// Helpers for tests that need a display: a private Xvfb server, a parent
// window made with Xlib (standing in for a screen saver daemon's window), a
// capture of what a window shows, and a program left running in the
// background while the test looks at its window.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testing_support {

// An Xvfb server on a display number it picks itself (-displayfd), so that
// parallel tests and other servers are never in the way, with a connection
// of the test's own. Ok() is false if it did not come up.
class XvfbServer {
public:
	// Screens as Xvfb takes them, "640x480x24"; more than one with `extra`
	// such as {"+xinerama"} make one display of several monitors.
	explicit XvfbServer(
		const std::vector<std::string>& screens = {"640x480x24"}, const std::vector<std::string>& extra = {});
	~XvfbServer();  // closes the connection, ends the server and waits for it
	XvfbServer(const XvfbServer&) = delete;
	XvfbServer& operator=(const XvfbServer&) = delete;

	bool Ok() const { return m_connection != nullptr; }
	const std::string& Name() const { return m_name; }  // ":N"
	::Display* Connection() const { return m_connection; }
	Window Root() const { return DefaultRootWindow(m_connection); }
	// The DISPLAY setting for a program that should use this server.
	Environment Env() const { return {{"DISPLAY", m_name}}; }

private:
	pid_t m_pid = 0;
	std::string m_name;
	::Display* m_connection = nullptr;
};

// A plain mapped window, as a daemon makes for its saver: black background.
class ParentWindow {
public:
	ParentWindow(const XvfbServer& server, int width, int height);
	~ParentWindow();  // destroys it unless Destroy() did
	ParentWindow(const ParentWindow&) = delete;
	ParentWindow& operator=(const ParentWindow&) = delete;

	Window Id() const { return m_window; }
	void Resize(int width, int height);
	void Destroy();

private:
	::Display* m_display;
	Window m_window;
	bool m_destroyed = false;
};

// What a window shows, as 8-bit RGBA: each channel's top bits as the visual
// holds them, widened by repeating them (so 5-bit 31 reads 255).
Image Capture(::Display* display, Window window);

// A colour as a visual with these channel widths would show it, read back as
// Capture widens it: for comparing a render with a capture from a 16-bit screen.
rgb_color Quantize(rgb_color color, int redBits, int greenBits, int blueBits);

// The number of pixels that differ between two images of the same size, or -1
// if their sizes differ. `quantize` is applied to `expected` first.
int64_t CountDifferences(
	const Image& expected, const Image& actual, const std::function<rgb_color(rgb_color)>& quantize = {});

// Polls `condition` every 20 ms until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Reaps child `pid` once it ends within `timeout`: its exit status as
// RunProcess reports it (the code, or -N for signal N); nullopt while it runs.
std::optional<int> WaitChildExit(pid_t pid, std::chrono::milliseconds timeout);

// A program run in the background, its stderr kept in a file.
class BackgroundProcess {
public:
	// Runs argv (a path, no PATH search) with the current environment and
	// `environment` over it; stdin and stdout are /dev/null.
	BackgroundProcess(const std::vector<std::string>& argv, const Environment& environment);
	~BackgroundProcess();  // kills it if still running
	BackgroundProcess(const BackgroundProcess&) = delete;
	BackgroundProcess& operator=(const BackgroundProcess&) = delete;

	bool Started() const { return m_pid > 0; }
	pid_t Pid() const { return m_pid; }
	void Signal(int signal);
	// The exit status once it ends within `timeout` (as RunProcess reports it:
	// the code, or -N for signal N); nullopt while still running.
	std::optional<int> WaitExit(std::chrono::milliseconds timeout);
	std::string Stderr() const;

private:
	pid_t m_pid = 0;
	std::optional<int> m_status;
	TempDir m_dir;
};

// `crashmime` in the background with HOME and XDG_CONFIG_HOME in `home`, as
// RunCrashmime runs it.
std::vector<std::string> CrashmimeArgv(const std::vector<std::string>& args);
Environment CrashmimeEnv(const TempDir& home, const XvfbServer& server, const Environment& extra = {});

// The top-level windows of the root named `name` (WM_NAME), newest last.
std::vector<Window> FindWindowsNamed(::Display* display, const std::string& name);

}  // namespace testing_support
