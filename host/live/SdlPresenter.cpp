#include "live/SdlPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "live/LiveRun.h"
#include "live/ScaledBlit.h"
#include "live/SdlVideo.h"

namespace host {

namespace {

// When the display is not X11 the wait cannot include the signal pipe, so it
// is cut into slices of this many milliseconds to notice a signal.
constexpr int kSignalSliceMs = 100;

// The pointer hidden while the run is full screen.
class HiddenCursor {
public:
    HiddenCursor() : m_previous(SDL_ShowCursor(SDL_QUERY)) { SDL_ShowCursor(SDL_DISABLE); }
    ~HiddenCursor() { SDL_ShowCursor(m_previous); }
    HiddenCursor(const HiddenCursor&) = delete;
    HiddenCursor& operator=(const HiddenCursor&) = delete;

private:
    int m_previous;
};

struct WindowDestroyer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

PixelLayout LayoutOf(const SDL_PixelFormat& format) {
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

// One window and the saver instance shown in it. The window's own surface
// takes the converted damage and only the damaged rectangles are updated on
// the screen.
class SdlOutput : public kit::Presenter {
public:
    SdlOutput(SDL_Window* window, std::optional<Size> renderSize)
        : m_window(window), m_renderSize(renderSize) {}

    SDL_Window* Window() const { return m_window.get(); }
    uint32_t Id() const { return SDL_GetWindowID(m_window.get()); }

    // The size the run should have now: the render size, else the window's.
    Size WantedRunSize() const { return m_renderSize.value_or(WindowSize()); }

    Size WindowSize() const {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(m_window.get(), &width, &height);
        return Size{std::max(width, 1), std::max(height, 1)};
    }

    void StartRun(const LoadedModule& module, const BMessage& settings, RunMode mode) {
        if (m_screen == nullptr) m_screen = std::make_unique<LiveScreen>(module, settings, *this, mode);
        m_screen->Start(WantedRunSize(), LiveClock::now());
        RepaintAll();
    }

    // After a size change: a new run when the run follows the window's size,
    // else the same render placed anew.
    void WindowResized(const LoadedModule& module, const BMessage& settings, RunMode mode) {
        if (!(WantedRunSize() == m_screen->RunSize())) {
            StartRun(module, settings, mode);
        } else {
            RepaintAll();
        }
    }

    // The whole window from the framebuffer: after an expose or a new placement.
    void RepaintAll() {
        if (m_screen == nullptr || !m_screen->Running()) return;
        SDL_Surface* target = SDL_GetWindowSurface(m_window.get());
        if (target == nullptr) return;
        const kit::Surface& surface = m_screen->Surface();
        WithTarget(target, [&](const PixelTarget& pixels, const Placement& placement) {
            ClearTarget(pixels);
            BlitScaled(surface, surface.Bounds(), placement, pixels);
        });
        SDL_UpdateWindowSurface(m_window.get());
    }

    void Present(const kit::Surface& surface, const std::vector<kit::IntRect>& damage) override {
        SDL_Surface* target = SDL_GetWindowSurface(m_window.get());
        if (target == nullptr) return;
        std::vector<SDL_Rect> rects;
        rects.reserve(damage.size());
        WithTarget(target, [&](const PixelTarget& pixels, const Placement& placement) {
            const Size windowSize{pixels.width, pixels.height};
            for (const kit::IntRect& rect : damage) {
                BlitScaled(surface, rect, placement, pixels);
                const kit::IntRect shown = placement.ToWindow(rect, windowSize);
                if (!shown.IsEmpty()) {
                    rects.push_back(SDL_Rect{shown.left, shown.top, shown.right - shown.left + 1,
                                             shown.bottom - shown.top + 1});
                }
            }
        });
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(m_window.get(), rects.data(), int(rects.size()));
    }

    LiveScreen& Screen() { return *m_screen; }

private:
    template <typename Body>
    void WithTarget(SDL_Surface* target, Body&& body) {
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
        PixelTarget pixels;
        pixels.data = static_cast<uint8_t*>(target->pixels);
        pixels.width = target->w;
        pixels.height = target->h;
        pixels.stride = size_t(target->pitch);
        pixels.layout = LayoutOf(*target->format);
        const Size runSize = m_screen->RunSize();
        body(pixels, PlaceRender(runSize, Size{target->w, target->h}));
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }

    std::unique_ptr<SDL_Window, WindowDestroyer> m_window;
    std::optional<Size> m_renderSize;
    std::unique_ptr<LiveScreen> m_screen;  // stopped and gone before the window
};

std::vector<std::unique_ptr<SdlOutput>> OpenWindows(const SdlRequest& request) {
    std::vector<std::unique_ptr<SdlOutput>> outputs;
    auto open = [&](SDL_Window* window) {
        if (window == nullptr) throw RuntimeError(std::string("cannot open a window: ") + SDL_GetError());
        outputs.push_back(std::make_unique<SdlOutput>(window, request.renderSize));
    };
    if (request.windowed) {
        open(SDL_CreateWindow("crashmime", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              request.windowed->width, request.windowed->height, SDL_WINDOW_SHOWN));
        return outputs;
    }
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 1) throw RuntimeError(std::string("no display to run on: ") + SDL_GetError());
    for (int display = 0; display < displays; ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) != 0) {
            throw RuntimeError(std::string("cannot read the size of a display: ") + SDL_GetError());
        }
        open(SDL_CreateWindow("crashmime", bounds.x, bounds.y, bounds.w, bounds.h,
                              SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP));
    }
    return outputs;
}

// The X connection behind SDL's windows, when there is one: its descriptor
// can be waited on together with the signal pipe.
int X11ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

struct Pointer {
    int x = 0;
    int y = 0;
};

Pointer GlobalPointer() {
    Pointer pointer;
    SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
    return pointer;
}

enum class Verdict { Continue, End };

SdlOutput* OutputOf(const std::vector<std::unique_ptr<SdlOutput>>& outputs, uint32_t windowId) {
    for (const auto& output : outputs) {
        if (output->Id() == windowId) return output.get();
    }
    return nullptr;
}

}  // namespace

int RunInSdlWindows(const LoadedModule& module, const BMessage& settings, const SdlRequest& request,
                    const StopSignals& signals) {
    const SdlVideo video(SdlUse::LiveRun);
    std::optional<HiddenCursor> hiddenCursor;
    if (!request.windowed) hiddenCursor.emplace();
    std::vector<std::unique_ptr<SdlOutput>> outputs = OpenWindows(request);
    for (const auto& output : outputs) output->StartRun(module, settings, request.mode);
    const bool preview = request.mode == RunMode::Preview;

    const int xFd = X11ConnectionOf(outputs.front()->Window());
    const Pointer origin = GlobalPointer();

    auto handle = [&](const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                return Verdict::End;
            case SDL_KEYDOWN:
                return !preview || event.key.keysym.sym == SDLK_ESCAPE ? Verdict::End : Verdict::Continue;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEWHEEL:
                return preview ? Verdict::Continue : Verdict::End;
            case SDL_MOUSEMOTION: {
                if (preview) return Verdict::Continue;
                const Pointer now = GlobalPointer();
                if (std::abs(now.x - origin.x) > kMouseSlack || std::abs(now.y - origin.y) > kMouseSlack) {
                    return Verdict::End;
                }
                return Verdict::Continue;
            }
            case SDL_WINDOWEVENT: {
                SdlOutput* output = OutputOf(outputs, event.window.windowID);
                if (output == nullptr) return Verdict::Continue;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        return Verdict::End;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        output->WindowResized(module, settings, request.mode);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        output->RepaintAll();
                        break;
                    default:
                        break;
                }
                return Verdict::Continue;
            }
            default:
                return Verdict::Continue;
        }
    };

    while (!signals.Requested()) {
        const LiveClock::time_point now = LiveClock::now();
        LiveClock::time_point due = LiveClock::time_point::max();
        for (const auto& output : outputs) {
            output->Screen().TickIfDue(now);
            due = std::min(due, output->Screen().Due());
        }

        bool end = false;
        SDL_Event event;
        while (!end && SDL_PollEvent(&event)) end = handle(event) == Verdict::End;
        if (end) break;
        // An event handled above may have started a run whose first tick is due now.
        for (const auto& output : outputs) due = std::min(due, output->Screen().Due());

        const int wait = MillisecondsUntil(due, LiveClock::now());
        if (wait == 0) continue;
        if (xFd >= 0) {
            // SDL has read every event Xlib had queued: what comes next arrives
            // on the connection, so poll() on it and the signal pipe sleeps
            // exactly until there is something to do.
            pollfd fds[2] = {{xFd, POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
            if (::poll(fds, 2, wait) < 0 && errno != EINTR) {
                throw RuntimeError(std::string("cannot wait for the display: ") + std::strerror(errno));
            }
        } else if (SDL_WaitEventTimeout(&event, std::min(wait, kSignalSliceMs)) != 0) {
            if (handle(event) == Verdict::End) break;
        }
    }

    // StopSaver for every screen before any window closes.
    for (const auto& output : outputs) output->Screen().Stop();
    return kExitSuccess;
}

}  // namespace host
