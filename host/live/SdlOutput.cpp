#include "live/SdlOutput.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <string>

#include "common/Errors.h"

#include "live/ScaledBlit.h"
#include "live/X11Presenter.h"

namespace host {

namespace {

PixelLayout
LayoutOf(const SDL_PixelFormat& format)
{
	PixelLayout layout;
	layout.redMask = format.Rmask;
	layout.greenMask = format.Gmask;
	layout.blueMask = format.Bmask;
	layout.opaqueMask = format.Amask;
	layout.bytesPerPixel = format.BytesPerPixel;
	// SDL surfaces hold pixel values in the machine's own order.
	layout.byteOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? ByteOrder::LsbFirst : ByteOrder::MsbFirst;
	return layout;
}

}  // namespace

SdlOutput::SdlOutput(SDL_Window* window, std::optional<Size> renderSize, Aspect aspect)
	: m_window(window), m_renderSize(renderSize), m_aspect(aspect)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
		return;
	Display* display = info.info.x11.display;
	const ::Window x11Window = info.info.x11.window;
	XWindowAttributes attributes{};
	if (XGetWindowAttributes(display, x11Window, &attributes))
		m_x11 = std::make_unique<X11Presenter>(display, x11Window, attributes.visual, attributes.depth);
}

SdlOutput::~SdlOutput()
{
	m_screen.reset();
	m_x11.reset();
}

uint64_t
SdlOutput::Updates() const
{
	return m_x11 ? m_x11->Updates() : m_updates;
}

Size
SdlOutput::WindowSize() const
{
	int width = 0;
	int height = 0;
	SDL_GetWindowSize(m_window.get(), &width, &height);
	return Size{std::max(width, 1), std::max(height, 1)};
}

void
SdlOutput::StartRun(const LoadedModule& module, const BMessage& settings, RunMode mode)
{
	// Without a surface nothing could ever be shown: say so rather than run on
	// unseen. On X11 the presenter draws into the window itself, and asking
	// SDL for a surface would make one of the window's size.
	if (m_x11 == nullptr && SDL_GetWindowSurface(m_window.get()) == nullptr) {
		const std::string why = SDL_GetError();
		throw RuntimeError(
			"the display gives the window no surface to draw in" + (why.empty() ? "" : ": " + why));
	}
	if (m_screen == nullptr) {
		kit::ViewColorListener* border = this;
		m_screen = std::make_unique<LiveScreen>(module, settings, *this, mode, border);
	}
	m_screen->Start(WantedRunSize(), m_aspect, LiveClock::now());
	if (m_x11) {
		// The first tick, due at once, puts the whole window.
		PlaceOnX11();
		return;
	}
	RepaintAll();
}

void
SdlOutput::PlaceOnX11()
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	SDL_GetWindowWMInfo(m_window.get(), &info);
	// Ours while the strip is made: a server that refuses shared memory
	// says so with an X error, which SDL's handler would end the program for.
	const ErrorHandlers handlers(info.info.x11.window);
	m_x11->Resize(WindowSize(), m_screen->RunSize(), m_screen->SurroundColor());
}

void
SdlOutput::WindowResized(const LoadedModule& module, const BMessage& settings, RunMode mode)
{
	if (!(WantedRunSize() == m_screen->RunSize())) {
		StartRun(module, settings, mode);
		return;
	}
	if (m_x11)
		PlaceOnX11();
	RepaintAll();
}

template <typename Body>
void
SdlOutput::WithTarget(SDL_Surface* target, Body&& body)
{
	if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
		return;
	PixelTarget pixels;
	pixels.data = static_cast<uint8_t*>(target->pixels);
	pixels.width = target->w;
	pixels.height = target->h;
	pixels.stride = size_t(target->pitch);
	pixels.layout = LayoutOf(*target->format);
	body(pixels, PlaceRender(m_screen->RunSize(), Size{target->w, target->h}));
	if (SDL_MUSTLOCK(target))
		SDL_UnlockSurface(target);
}

void
SdlOutput::RepaintAll()
{
	if (m_screen == nullptr || !m_screen->Running())
		return;
	if (m_x11) {
		const Size window = WindowSize();
		m_x11->Repaint(m_screen->Surface(), kit::IntRect{0, 0, window.width - 1, window.height - 1});
		return;
	}
	SDL_Surface* target = SDL_GetWindowSurface(m_window.get());
	if (target == nullptr)
		return;
	const kit::Surface& surface = m_screen->Surface();
	WithTarget(target, [&](const PixelTarget& pixels, const Placement& placement) {
		FillTarget(pixels, BorderAround(placement, m_screen->RunSize(), Size{pixels.width, pixels.height}),
			m_screen->SurroundColor());
		BlitScaled(surface, surface.Bounds(), placement, pixels);
	});
	SDL_UpdateWindowSurface(m_window.get());
	++m_updates;
}

void
SdlOutput::ViewColorSet(rgb_color color)
{
	if (m_x11) {
		m_x11->ViewColorSet(color);
		return;
	}
	SDL_Surface* target = SDL_GetWindowSurface(m_window.get());
	if (target == nullptr)
		return;
	std::vector<SDL_Rect> rects;
	WithTarget(target, [&](const PixelTarget& pixels, const Placement& placement) {
		const std::vector<kit::IntRect> border =
			BorderAround(placement, m_screen->RunSize(), Size{pixels.width, pixels.height});
		FillTarget(pixels, border, color);
		for (const kit::IntRect& rect : border) {
			rects.push_back(
				SDL_Rect{rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1});
		}
	});
	if (!rects.empty()) {
		SDL_UpdateWindowSurfaceRects(m_window.get(), rects.data(), int(rects.size()));
		++m_updates;
	}
}

void
SdlOutput::Present(const kit::Surface& surface, const std::vector<kit::IntRect>& damage)
{
	if (m_x11) {
		m_x11->Present(surface, damage);
		return;
	}
	SDL_Surface* target = SDL_GetWindowSurface(m_window.get());
	if (target == nullptr)
		return;
	std::vector<SDL_Rect> rects;
	rects.reserve(damage.size());
	WithTarget(target, [&](const PixelTarget& pixels, const Placement& placement) {
		const Size windowSize{pixels.width, pixels.height};
		for (const kit::IntRect& rect : damage) {
			BlitScaled(surface, rect, placement, pixels);
			const kit::IntRect shown = placement.ToWindow(rect, windowSize);
			if (!shown.IsEmpty()) {
				rects.push_back(SDL_Rect{
					shown.left, shown.top, shown.right - shown.left + 1, shown.bottom - shown.top + 1});
			}
		}
	});
	if (!rects.empty()) {
		SDL_UpdateWindowSurfaceRects(m_window.get(), rects.data(), int(rects.size()));
		++m_updates;
	}
}

}  // namespace host
