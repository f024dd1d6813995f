// One window of a live run in windows of its own, and the saver instance shown
// in it. Only the damaged rectangles are updated on the screen. On X11 they
// are drawn into the window with Xlib, a strip of rows at a time
// (X11Presenter), and SDL is never asked for a window surface, which would be
// a second frame of the window's size beside the run's surface; elsewhere the
// window's SDL surface takes them. Around a render size shown scaled, the
// window shows the run's surround colour.
#pragma once

#include <Message.h>
#include <SDL.h>
#include <kit/Surface.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/Geometry.h"
#include "common/Stage.h"
#include "live/LiveRun.h"
#include "run/ModuleLoader.h"
#include "run/SaverRun.h"

namespace host {

class X11Presenter;

class SdlOutput : public kit::Presenter, private kit::ViewColorListener {
public:
	// Takes the window over (it is destroyed with the output). `renderSize`:
	// render at this size and show it whole, scaled; nullopt for the window's
	// size. Either way the view lies on the run's stage for `aspect`.
	SdlOutput(SDL_Window* window, std::optional<Size> renderSize, Aspect aspect);
	~SdlOutput() override;

	SDL_Window* Window() const { return m_window.get(); }
	uint32_t Id() const { return SDL_GetWindowID(m_window.get()); }

	// The size the run should have now: the render size, else the window's.
	Size WantedRunSize() const { return m_renderSize.value_or(WindowSize()); }
	Size WindowSize() const;

	// Starts the run (the first time, with a saver made from `settings`) at the
	// wanted size, and shows it.
	void StartRun(const LoadedModule& module, const BMessage& settings, RunMode mode);
	// After a size change: a new run when the run follows the window's size,
	// else the same render placed anew.
	void WindowResized(const LoadedModule& module, const BMessage& settings, RunMode mode);
	// The whole window from the framebuffer: after an expose or a new placement.
	void RepaintAll();

	void Present(const kit::Surface& surface, const std::vector<kit::IntRect>& damage) override;

	// How many times it has updated the window. On X11 the replies to an
	// update may bring events along, which SDL then has to be asked for.
	uint64_t Updates() const;

	// The screen; only once StartRun has made it.
	LiveScreen& Screen() { return *m_screen; }

private:
	struct WindowDestroyer {
		void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
	};

	// Calls body(pixels, placement) with the window surface locked, if it can be.
	template <typename Body>
	void WithTarget(SDL_Surface* target, Body&& body);
	// The window around the shown run takes each new surround colour of the run.
	void ViewColorSet(rgb_color color) override;
	// Places the run in the X11 window anew; the next Present puts all of it.
	void PlaceOnX11();

	std::unique_ptr<SDL_Window, WindowDestroyer> m_window;
	std::optional<Size> m_renderSize;
	Aspect m_aspect;
	std::unique_ptr<X11Presenter> m_x11;   // on X11; gone before the window
	std::unique_ptr<LiveScreen> m_screen;  // stopped and gone before the presenter and the window
	uint64_t m_updates = 0;
};

}  // namespace host
