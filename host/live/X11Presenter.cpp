#include "live/X11Presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Errors.h"

namespace host {

namespace {

struct ErrorState {
	unsigned long window = 0;
	bool windowGone = false;
	int lastError = 0;  // error code of the latest error, 0 once read
};
ErrorState g_errors;

extern "C" int
RecordXError(Display*, XErrorEvent* event)
{
	g_errors.lastError = event->error_code;
	if ((event->error_code == BadWindow || event->error_code == BadDrawable) &&
		event->resourceid == g_errors.window) {
		g_errors.windowGone = true;
	}
	return 0;
}

extern "C" int
ReportXIoError(Display*)
{
	std::fputs("crashmime run: lost the connection to the X display\n", stderr);
	std::_Exit(kExitRuntimeError);
}

}  // namespace

ErrorHandlers::ErrorHandlers(unsigned long window)
{
	g_errors = ErrorState{window, false, 0};
	m_previous = XSetErrorHandler(RecordXError);
	m_previousIo = XSetIOErrorHandler(ReportXIoError);
}

ErrorHandlers::~ErrorHandlers()
{
	XSetErrorHandler(m_previous);
	XSetIOErrorHandler(m_previousIo);
}

bool
ErrorHandlers::WindowGone()
{
	return g_errors.windowGone;
}

int
ErrorHandlers::SyncAndTakeError(Display* display)
{
	XSync(display, False);
	const int error = g_errors.lastError;
	g_errors.lastError = 0;
	return error;
}

// An image in the window's own format, as wide as the window and a band of
// its rows high: what goes on the window is converted into it band by band
// and put from there, so that no second frame of the window's size is kept
// beside the run's surface. In shared memory (MIT-SHM) when the server is on
// this machine.
class StripImage {
public:
	StripImage(Display* display, Visual* visual, int depth, Size size) : m_display(display)
	{
		if (XShmQueryExtension(display))
			CreateShared(visual, depth, size);
		if (m_image == nullptr)
			CreatePlain(visual, depth, size);
	}
	~StripImage()
	{
		if (m_shared) {
			XShmDetach(m_display, &m_shm);
			XSync(m_display, False);
			XDestroyImage(m_image);  // the XImage only; the segment is detached below
			shmdt(m_shm.shmaddr);
		} else if (m_image != nullptr) {
			XDestroyImage(m_image);  // frees the pixels with free()
		}
	}
	StripImage(const StripImage&) = delete;
	StripImage& operator=(const StripImage&) = delete;

	bool Shared() const { return m_shared; }

	PixelTarget Target(const Visual* visual, int depth) const
	{
		PixelTarget target;
		target.data = reinterpret_cast<uint8_t*>(m_image->data);
		target.width = m_image->width;
		target.height = m_image->height;
		target.stride = size_t(m_image->bytes_per_line);
		target.layout.redMask = uint32_t(visual->red_mask);
		target.layout.greenMask = uint32_t(visual->green_mask);
		target.layout.blueMask = uint32_t(visual->blue_mask);
		const uint32_t depthBits = depth >= 32 ? 0xffffffffu : (1u << depth) - 1;
		target.layout.opaqueMask =
			depthBits & ~uint32_t(visual->red_mask | visual->green_mask | visual->blue_mask);
		target.layout.bytesPerPixel = m_image->bits_per_pixel / 8;
		target.layout.byteOrder = m_image->byte_order == LSBFirst ? ByteOrder::LsbFirst : ByteOrder::MsbFirst;
		return target;
	}
	int BitsPerPixel() const { return m_image->bits_per_pixel; }

	int Rows() const { return m_image->height; }

	// Puts `rect` of the image at (x, y) of the window. A shared image must not
	// change until the server has read it, so this waits for the round trip;
	// a plain one is copied out at once.
	void Put(Window window, GC gc, const kit::IntRect& rect, int x, int y)
	{
		if (rect.IsEmpty())
			return;
		const unsigned width = unsigned(rect.right - rect.left + 1);
		const unsigned height = unsigned(rect.bottom - rect.top + 1);
		if (m_shared) {
			XShmPutImage(m_display, window, gc, m_image, rect.left, rect.top, x, y, width, height, False);
			XSync(m_display, False);
		} else {
			XPutImage(m_display, window, gc, m_image, rect.left, rect.top, x, y, width, height);
		}
	}

private:
	void CreateShared(Visual* visual, int depth, Size size)
	{
		XImage* image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &m_shm,
			unsigned(size.width), unsigned(size.height));
		if (image == nullptr)
			return;
		m_shm.shmid =
			shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
		if (m_shm.shmid < 0) {
			XDestroyImage(image);
			return;
		}
		m_shm.shmaddr = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
		if (m_shm.shmaddr == reinterpret_cast<char*>(-1)) {
			shmctl(m_shm.shmid, IPC_RMID, nullptr);
			XDestroyImage(image);
			return;
		}
		image->data = m_shm.shmaddr;
		m_shm.readOnly = False;
		// A server on another machine refuses the attach; the error says so.
		ErrorHandlers::SyncAndTakeError(m_display);
		const Bool attached = XShmAttach(m_display, &m_shm);
		const int error = ErrorHandlers::SyncAndTakeError(m_display);
		// Marked for removal now, so the segment goes when both sides let go,
		// however this process ends.
		shmctl(m_shm.shmid, IPC_RMID, nullptr);
		if (!attached || error != 0) {
			image->data = nullptr;
			XDestroyImage(image);
			shmdt(m_shm.shmaddr);
			return;
		}
		m_image = image;
		m_shared = true;
	}

	void CreatePlain(Visual* visual, int depth, Size size)
	{
		m_image = XCreateImage(m_display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(size.width),
			unsigned(size.height), 32, 0);
		if (m_image == nullptr)
			throw RuntimeError("cannot make an image of the window's size");
		m_image->data =
			static_cast<char*>(std::calloc(size_t(m_image->bytes_per_line), size_t(m_image->height)));
		if (m_image->data == nullptr) {
			XDestroyImage(m_image);
			m_image = nullptr;
			throw RuntimeError("out of memory for an image of the window's size");
		}
	}

	Display* m_display;
	XImage* m_image = nullptr;
	XShmSegmentInfo m_shm{};
	bool m_shared = false;
};

X11Presenter::X11Presenter(Display* display, Window window, Visual* visual, int depth)
	: m_display(display), m_window(window), m_visual(visual), m_depth(depth)
{
	m_gc = XCreateGC(display, window, 0, nullptr);
}

X11Presenter::~X11Presenter()
{
	m_strip.reset();
	XFreeGC(m_display, m_gc);
}

void
X11Presenter::Resize(Size windowSize, Size renderSize, rgb_color border)
{
	m_strip.reset();
	const int32_t rowBytes = std::max<int32_t>(1, windowSize.width) * 4;
	const int32_t rows = std::clamp<int32_t>(int32_t(kStripBytes / rowBytes), 1, windowSize.height);
	m_strip = std::make_unique<StripImage>(m_display, m_visual, m_depth, Size{windowSize.width, rows});
	const int bits = m_strip->BitsPerPixel();
	if (bits != 16 && bits != 24 && bits != 32) {
		throw RuntimeError("cannot draw in a window of " + std::to_string(bits) + " bits per pixel");
	}
	m_windowSize = windowSize;
	m_renderSize = renderSize;
	m_placement = PlaceRender(renderSize, windowSize);
	m_border = BorderAround(m_placement, renderSize, windowSize);
	m_borderColor = border;
	m_wholePending = true;
}

void
X11Presenter::ViewColorSet(rgb_color color)
{
	m_borderColor = color;
	// Before the first present the border goes up with everything else.
	if (m_strip == nullptr || g_errors.windowGone || m_wholePending || m_border.empty())
		return;
	for (const kit::IntRect& rect : m_border)
		PutOnWindow(nullptr, rect);
	Finish();
}

void
X11Presenter::Present(const kit::Surface& surface, const std::vector<kit::IntRect>& damage)
{
	if (m_strip == nullptr || g_errors.windowGone)
		return;
	if (m_wholePending) {
		m_wholePending = false;
		PutOnWindow(&surface, kit::IntRect{0, 0, m_windowSize.width - 1, m_windowSize.height - 1});
	} else {
		for (const kit::IntRect& rect : damage)
			PutOnWindow(&surface, m_placement.ToWindow(rect, m_windowSize));
	}
	Finish();
}

void
X11Presenter::Repaint(const kit::Surface& surface, const kit::IntRect& rect)
{
	if (m_strip == nullptr || g_errors.windowGone)
		return;
	PutOnWindow(&surface, rect);
	if (rect == kit::IntRect{0, 0, m_windowSize.width - 1, m_windowSize.height - 1})
		m_wholePending = false;
	Finish();
}

void
X11Presenter::PutOnWindow(const kit::Surface* surface, const kit::IntRect& rect)
{
	const kit::IntRect area =
		Intersect(rect, kit::IntRect{0, 0, m_windowSize.width - 1, m_windowSize.height - 1});
	if (area.IsEmpty())
		return;
	PixelTarget band = m_strip->Target(m_visual, m_depth);
	for (int32_t top = area.top; top <= area.bottom; top += band.height) {
		const int32_t bottom = std::min(area.bottom, top + m_strip->Rows() - 1);
		band.height = bottom - top + 1;
		// The band's window rows are the strip's from its first.
		const kit::IntRect rows{area.left, top, area.right, bottom};
		std::vector<kit::IntRect> border;
		for (const kit::IntRect& part : m_border) {
			const kit::IntRect inBand = Intersect(part, rows);
			if (!inBand.IsEmpty())
				border.push_back(
					kit::IntRect{inBand.left, inBand.top - top, inBand.right, inBand.bottom - top});
		}
		FillTarget(band, border, m_borderColor);
		if (surface != nullptr) {
			Placement placement = m_placement;
			placement.top -= top;
			BlitScaled(*surface, m_placement.ToRender(rows, m_renderSize), placement, band);
		}
		m_strip->Put(m_window, m_gc, kit::IntRect{area.left, 0, area.right, band.height - 1}, area.left, top);
	}
}

void
X11Presenter::Finish()
{
	++m_updates;
	XFlush(m_display);
}

}  // namespace host
