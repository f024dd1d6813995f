// Drawing a run into an X window with Xlib, a daemon's or one that SDL made:
// the X error handlers that notice the window going away, and the presenter
// that converts the run's damage into the window's own format and puts it
// there.
#pragma once

#include <X11/Xlib.h>
#include <kit/Surface.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/Geometry.h"
#include "live/ScaledBlit.h"

namespace host {

// X errors arrive asynchronously through a process-wide handler. The window we
// draw in may be destroyed at any moment by its owner; requests on it then fail
// with BadWindow or BadDrawable, which mark the window as gone instead of
// ending the program as Xlib's default handler would. A lost connection ends
// the program with one line and exit code 1. One ErrorHandlers at a time.
class ErrorHandlers {
public:
	explicit ErrorHandlers(unsigned long window);  // installs the handlers, watching `window`
	~ErrorHandlers();                              // puts the previous ones back
	ErrorHandlers(const ErrorHandlers&) = delete;
	ErrorHandlers& operator=(const ErrorHandlers&) = delete;

	// Whether a request on the watched window failed because it is gone.
	static bool WindowGone();
	// The error of the requests since the last call, after a round trip.
	static int SyncAndTakeError(Display* display);

private:
	XErrorHandler m_previous;
	XIOErrorHandler m_previousIo;
};

struct DisplayCloser {
	void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

class StripImage;

// Shows a run in the window: converts what changed into a strip of the
// window's own format at the render's placement, a band of rows at a time,
// and puts each band on the window. Around the render the window shows the
// colour the run gives it (ViewColorSet).
class X11Presenter : public kit::Presenter, public kit::ViewColorListener {
public:
	// The strip's size: a band of the window's rows that fits in this many bytes.
	static constexpr int32_t kStripBytes = 1 << 20;

	X11Presenter(Display* display, Window window, Visual* visual, int depth);
	~X11Presenter() override;
	X11Presenter(const X11Presenter&) = delete;
	X11Presenter& operator=(const X11Presenter&) = delete;

	// A new window size and a render of renderSize placed in it, `border`
	// around it. Nothing goes on the window until the next Present, which puts
	// all of it at once: the run's first picture is the first thing shown.
	// RuntimeError for a window whose pixels are not 16, 24 or 32 bits.
	void Resize(Size windowSize, Size renderSize, rgb_color border);

	void Present(const kit::Surface& surface, const std::vector<kit::IntRect>& damage) override;
	// The border around the render takes the colour.
	void ViewColorSet(rgb_color color) override;

	// Puts part of the window anew from the run's surface (an expose).
	void Repaint(const kit::Surface& surface, const kit::IntRect& rect);

	// How many times it has sent drawing to the server. Replies to it may
	// bring events along, which the caller then finds in Xlib's queue rather
	// than on the connection.
	uint64_t Updates() const { return m_updates; }

private:
	// Puts a rectangle of window pixels: the border's part in its colour, the
	// render's from `surface` (none: the border alone).
	void PutOnWindow(const kit::Surface* surface, const kit::IntRect& rect);
	void Finish();

	Display* m_display;
	Window m_window;
	Visual* m_visual;
	int m_depth;
	GC m_gc;
	std::unique_ptr<StripImage> m_strip;
	Size m_windowSize;
	Size m_renderSize;
	Placement m_placement;
	// The window pixels around the render, and their colour.
	std::vector<kit::IntRect> m_border;
	rgb_color m_borderColor{0, 0, 0, 255};
	// Until the first Present after a Resize, which puts the whole window.
	bool m_wholePending = false;
	uint64_t m_updates = 0;
};

}  // namespace host
