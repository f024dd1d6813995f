#include "live/X11Embed.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Errors.h"
#include "live/LiveRun.h"
#include "live/X11Presenter.h"

namespace host {

namespace {

std::string
HexId(unsigned long id)
{
	char text[32];
	std::snprintf(text, sizeof text, "0x%lx", id);
	return text;
}

// What the window's events asked for since the last look.
struct WindowEvents {
	bool destroyed = false;
	std::optional<Size> newSize;
	std::vector<kit::IntRect> exposed;
};

// Whether to read the connection, or to take only what Xlib has queued: a
// look at the connection is a system call even when nothing came.
enum class Reading { Connection, QueueOnly };

void
ReadEvents(Display* display, Window window, Reading reading, WindowEvents& events)
{
	if (reading == Reading::Connection)
		XPending(display);
	while (XQLength(display) > 0) {
		XEvent event;
		XNextEvent(display, &event);
		switch (event.type) {
			case DestroyNotify:
				if (event.xdestroywindow.window == window)
					events.destroyed = true;
				break;
			case ConfigureNotify:
				if (event.xconfigure.window == window) {
					events.newSize = Size{event.xconfigure.width, event.xconfigure.height};
				}
				break;
			case Expose: {
				const XExposeEvent& expose = event.xexpose;
				events.exposed.push_back(kit::IntRect{
					expose.x, expose.y, expose.x + expose.width - 1, expose.y + expose.height - 1});
				break;
			}
			default:
				break;
		}
	}
}

DisplayPtr
OpenDisplay()
{
	DisplayPtr display(XOpenDisplay(nullptr));
	if (display == nullptr) {
		const char* name = std::getenv("DISPLAY");
		throw RuntimeError(std::string("cannot open the X display ") +
						   (name != nullptr && *name ? name : "(DISPLAY is not set)"));
	}
	return display;
}

// The window's attributes, once it is known to exist, to have a visual this
// program can draw in, and to report its size changes, destruction and exposes.
XWindowAttributes
WatchWindow(Display* display, Window window)
{
	XWindowAttributes attributes{};
	if (!XGetWindowAttributes(display, window, &attributes) || ErrorHandlers::WindowGone()) {
		throw RuntimeError(
			"there is no window " + HexId(window) + " on the display " + DisplayString(display));
	}
	const int visualClass = attributes.visual->c_class;
	if (visualClass != TrueColor && visualClass != DirectColor) {
		throw RuntimeError("window " + HexId(window) + " has no true-colour visual to draw in");
	}
	// Structure (size, destruction) and exposes only: pointer buttons and keys
	// belong to the daemon, and ButtonPress can be selected by one client alone.
	XSelectInput(display, window, StructureNotifyMask | ExposureMask);
	ErrorHandlers::SyncAndTakeError(display);
	if (ErrorHandlers::WindowGone())
		throw RuntimeError("window " + HexId(window) + " went away");
	return attributes;
}

enum class Ending { Stopped, WindowGone };

// One run in the window, from the first look at the window to giving it back.
class EmbeddedRun {
public:
	// Opens the display, checks the window and starts a run at its size.
	EmbeddedRun(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request);

	// Follows the window and ticks until a stop signal arrives or the window goes.
	Ending Run(const StopSignals& signals);
	// Stops the saver and, if the window is still there, gives it back as its
	// owner left it: its own background.
	void Finish(Ending ending);

private:
	// A run at the window's size (or the render size), from its first tick.
	void Start();
	// Applies what the window's events asked for since the last look; false
	// once the window is gone.
	bool FollowWindow(Reading reading);
	void Resized(Size windowSize);
	// Sleeps until the next tick is due, or until the display or a signal has
	// something first. Returns whether the display has.
	bool WaitForWork(const StopSignals& signals);

	const EmbedRequest m_request;
	DisplayPtr m_display;
	Window m_window;
	ErrorHandlers m_handlers;
	XWindowAttributes m_attributes;
	Size m_windowSize;
	X11Presenter m_presenter;
	LiveScreen m_screen;
};

EmbeddedRun::EmbeddedRun(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request)
	: m_request(request),
	  m_display(OpenDisplay()),
	  m_window(request.window ? Window(*request.window) : DefaultRootWindow(m_display.get())),
	  m_handlers(m_window),
	  m_attributes(WatchWindow(m_display.get(), m_window)),
	  m_windowSize{m_attributes.width, m_attributes.height},
	  m_presenter(m_display.get(), m_window, m_attributes.visual, m_attributes.depth),
	  m_screen(module, settings, m_presenter, RunMode::Full, &m_presenter)
{
	Start();
}

void
EmbeddedRun::Start()
{
	const Size renderSize = m_request.renderSize.value_or(m_windowSize);
	m_presenter.Resize(m_windowSize, renderSize, rgb_color{0, 0, 0, 255});
	m_screen.Start(renderSize, m_request.aspect, LiveClock::now());
}

Ending
EmbeddedRun::Run(const StopSignals& signals)
{
	// Whether the connection may hold events not read yet: at the start, when
	// poll() says so, and after drawing, whose replies may bring events along
	// where poll() no longer sees them. A tick that changes nothing sends
	// nothing, and the wait before it saw nothing come: it reads nothing.
	bool unread = true;
	while (!signals.Requested()) {
		const uint64_t updates = m_presenter.Updates();
		if (!FollowWindow(unread ? Reading::Connection : Reading::QueueOnly))
			return Ending::WindowGone;
		if (signals.TakeReset())
			Start();
		m_screen.TickIfDue(LiveClock::now());
		if (ErrorHandlers::WindowGone())
			return Ending::WindowGone;
		unread = m_presenter.Updates() != updates;
		if (unread || XQLength(m_display.get()) > 0)
			continue;
		unread = WaitForWork(signals);
	}
	return Ending::Stopped;
}

bool
EmbeddedRun::FollowWindow(Reading reading)
{
	WindowEvents events;
	ReadEvents(m_display.get(), m_window, reading, events);
	if (events.destroyed || ErrorHandlers::WindowGone())
		return false;
	if (events.newSize && !(*events.newSize == m_windowSize)) {
		Resized(*events.newSize);
	} else {
		for (const kit::IntRect& rect : events.exposed)
			m_presenter.Repaint(m_screen.Surface(), rect);
	}
	return true;
}

void
EmbeddedRun::Resized(Size windowSize)
{
	m_windowSize = windowSize;
	if (!m_request.renderSize) {
		Start();
		return;
	}
	// The render keeps its size; it is only placed anew.
	m_presenter.Resize(m_windowSize, *m_request.renderSize, m_screen.SurroundColor());
	kit::Surface& surface = m_screen.Surface();
	m_presenter.Present(surface, {surface.Bounds()});
}

bool
EmbeddedRun::WaitForWork(const StopSignals& signals)
{
	pollfd fds[2] = {{ConnectionNumber(m_display.get()), POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
	const int wait = MillisecondsUntil(m_screen.Due(), LiveClock::now());
	if (::poll(fds, 2, wait) < 0 && errno != EINTR) {
		throw RuntimeError(std::string("cannot wait for the display: ") + std::strerror(errno));
	}
	if (fds[0].revents & (POLLHUP | POLLERR))
		throw RuntimeError("lost the connection to the X display");
	return (fds[0].revents & POLLIN) != 0;
}

void
EmbeddedRun::Finish(Ending ending)
{
	m_screen.Stop();
	if (ending == Ending::WindowGone)
		return;
	XClearWindow(m_display.get(), m_window);
	XSync(m_display.get(), False);
}

}  // namespace

int
RunEmbedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
	const StopSignals& signals)
{
	EmbeddedRun run(module, settings, request);
	run.Finish(run.Run(signals));
	return kExitSuccess;
}

}  // namespace host
