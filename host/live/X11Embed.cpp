#include "live/X11Embed.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Errors.h"
#include "live/LiveRun.h"
#include "live/ScaledBlit.h"

namespace host {

std::optional<uint32_t> ParseWindowId(const std::string& text) {
    int base = 10;
    std::string digits = text;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
    }
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    for (const char c : digits) {
        const bool ok =
            base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
    }
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
    if (value == 0 || value > 0xffffffffULL) return std::nullopt;
    return uint32_t(value);
}

namespace {

std::string HexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// X errors arrive asynchronously through a process-wide handler. The window we
// draw in may be destroyed at any moment by its owner; requests on it then fail
// with BadWindow or BadDrawable, which mark the window as gone instead of
// ending the program as Xlib's default handler would.
struct ErrorState {
    unsigned long window = 0;
    bool windowGone = false;
    int lastError = 0;  // error code of the latest error, 0 once read
};
ErrorState g_errors;

extern "C" int RecordXError(Display*, XErrorEvent* event) {
    g_errors.lastError = event->error_code;
    if ((event->error_code == BadWindow || event->error_code == BadDrawable) &&
        event->resourceid == g_errors.window) {
        g_errors.windowGone = true;
    }
    return 0;
}

extern "C" int ReportXIoError(Display*) {
    std::fputs("crashmime run: lost the connection to the X display\n", stderr);
    std::_Exit(kExitRuntimeError);
}

class ErrorHandlers {
public:
    explicit ErrorHandlers(unsigned long window) {
        g_errors = ErrorState{window, false, 0};
        m_previous = XSetErrorHandler(RecordXError);
        m_previousIo = XSetIOErrorHandler(ReportXIoError);
    }
    ~ErrorHandlers() {
        XSetErrorHandler(m_previous);
        XSetIOErrorHandler(m_previousIo);
    }
    ErrorHandlers(const ErrorHandlers&) = delete;
    ErrorHandlers& operator=(const ErrorHandlers&) = delete;

    // The error of the requests since the last call, after a round trip.
    static int SyncAndTakeError(Display* display) {
        XSync(display, False);
        const int error = g_errors.lastError;
        g_errors.lastError = 0;
        return error;
    }

private:
    XErrorHandler m_previous;
    XIOErrorHandler m_previousIo;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// An image in the window's own format, as large as the window, that mirrors
// what is shown: a render is converted into it where damaged and then put
// on the window. In shared memory (MIT-SHM) when the server is on this machine.
class WindowImage {
public:
    WindowImage(Display* display, Visual* visual, int depth, Size size) : m_display(display) {
        if (XShmQueryExtension(display)) CreateShared(visual, depth, size);
        if (m_image == nullptr) CreatePlain(visual, depth, size);
    }
    ~WindowImage() {
        if (m_shared) {
            XShmDetach(m_display, &m_shm);
            XSync(m_display, False);
            XDestroyImage(m_image);  // the XImage only; the segment is detached below
            shmdt(m_shm.shmaddr);
        } else if (m_image != nullptr) {
            XDestroyImage(m_image);  // frees the pixels with free()
        }
    }
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    bool Shared() const { return m_shared; }

    PixelTarget Target(const Visual* visual, int depth) const {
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

    void Put(Window window, GC gc, const kit::IntRect& rect) {
        if (rect.IsEmpty()) return;
        const unsigned width = unsigned(rect.right - rect.left + 1);
        const unsigned height = unsigned(rect.bottom - rect.top + 1);
        if (m_shared) {
            XShmPutImage(m_display, window, gc, m_image, rect.left, rect.top, rect.left, rect.top, width,
                         height, False);
        } else {
            XPutImage(m_display, window, gc, m_image, rect.left, rect.top, rect.left, rect.top, width,
                      height);
        }
    }

private:
    void CreateShared(Visual* visual, int depth, Size size) {
        XImage* image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &m_shm,
                                        unsigned(size.width), unsigned(size.height));
        if (image == nullptr) return;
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

    void CreatePlain(Visual* visual, int depth, Size size) {
        m_image = XCreateImage(m_display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(size.width),
                               unsigned(size.height), 32, 0);
        if (m_image == nullptr) throw RuntimeError("cannot make an image of the window's size");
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

// Shows a run in the window: converts the damage into the window image at the
// render's placement and puts those parts on the window.
class EmbedPresenter : public kit::Presenter {
public:
    EmbedPresenter(Display* display, Window window, Visual* visual, int depth)
        : m_display(display), m_window(window), m_visual(visual), m_depth(depth) {
        m_gc = XCreateGC(display, window, 0, nullptr);
    }
    ~EmbedPresenter() override {
        m_image.reset();
        XFreeGC(m_display, m_gc);
    }
    EmbedPresenter(const EmbedPresenter&) = delete;
    EmbedPresenter& operator=(const EmbedPresenter&) = delete;

    // A new window size and a render of renderSize placed in it; the window
    // is black until the run draws.
    void Resize(Size windowSize, Size renderSize) {
        m_image.reset();
        m_image = std::make_unique<WindowImage>(m_display, m_visual, m_depth, windowSize);
        const int bits = m_image->BitsPerPixel();
        if (bits != 16 && bits != 24 && bits != 32) {
            throw RuntimeError("cannot draw in a window of " + std::to_string(bits) + " bits per pixel");
        }
        m_windowSize = windowSize;
        m_placement = PlaceRender(renderSize, windowSize);
        ClearTarget(m_image->Target(m_visual, m_depth));
        Repaint(kit::IntRect{0, 0, windowSize.width - 1, windowSize.height - 1});
    }

    void Present(const kit::Surface& surface, const std::vector<kit::IntRect>& damage) override {
        if (m_image == nullptr || g_errors.windowGone) return;
        const PixelTarget target = m_image->Target(m_visual, m_depth);
        for (const kit::IntRect& rect : damage) {
            BlitScaled(surface, rect, m_placement, target);
            m_image->Put(m_window, m_gc, m_placement.ToWindow(rect, m_windowSize));
        }
        Finish();
    }

    // Puts the window image back on part of the window (an expose).
    void Repaint(const kit::IntRect& rect) {
        if (m_image == nullptr || g_errors.windowGone) return;
        m_image->Put(m_window, m_gc, rect);
        Finish();
    }

private:
    // A shared image must not change until the server has read it, so the
    // next conversion waits for the round trip; a plain one is sent at once.
    void Finish() {
        if (m_image->Shared()) {
            XSync(m_display, False);
        } else {
            XFlush(m_display);
        }
    }

    Display* m_display;
    Window m_window;
    Visual* m_visual;
    int m_depth;
    GC m_gc;
    std::unique_ptr<WindowImage> m_image;
    Size m_windowSize;
    Placement m_placement;
};

// What the window's events asked for since the last look.
struct WindowEvents {
    bool destroyed = false;
    std::optional<Size> newSize;
    std::vector<kit::IntRect> exposed;
};

void ReadEvents(Display* display, Window window, WindowEvents& events) {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case DestroyNotify:
                if (event.xdestroywindow.window == window) events.destroyed = true;
                break;
            case ConfigureNotify:
                if (event.xconfigure.window == window) {
                    events.newSize = Size{event.xconfigure.width, event.xconfigure.height};
                }
                break;
            case Expose: {
                const XExposeEvent& expose = event.xexpose;
                events.exposed.push_back(kit::IntRect{expose.x, expose.y, expose.x + expose.width - 1,
                                                      expose.y + expose.height - 1});
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

int RunEmbedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
                const StopSignals& signals) {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw RuntimeError(std::string("cannot open the X display ") +
                           (name != nullptr && *name ? name : "(DISPLAY is not set)"));
    }
    Display* dpy = display.get();
    const Window window = request.window ? Window(*request.window) : DefaultRootWindow(dpy);
    const ErrorHandlers handlers(window);

    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, window, &attributes) || g_errors.windowGone) {
        throw RuntimeError("there is no window " + HexId(window) + " on the display " + DisplayString(dpy));
    }
    const int visualClass = attributes.visual->c_class;
    if (visualClass != TrueColor && visualClass != DirectColor) {
        throw RuntimeError("window " + HexId(window) + " has no true-colour visual to draw in");
    }
    // Structure (size, destruction) and exposes only: pointer buttons and keys
    // belong to the daemon, and ButtonPress can be selected by one client alone.
    XSelectInput(dpy, window, StructureNotifyMask | ExposureMask);
    ErrorHandlers::SyncAndTakeError(dpy);
    if (g_errors.windowGone) throw RuntimeError("window " + HexId(window) + " went away");

    Size windowSize{attributes.width, attributes.height};
    EmbedPresenter presenter(dpy, window, attributes.visual, attributes.depth);
    LiveScreen screen(module, settings, presenter);
    auto start = [&] {
        const Size renderSize = request.renderSize.value_or(windowSize);
        presenter.Resize(windowSize, renderSize);
        screen.Start(renderSize, LiveClock::now());
    };
    start();

    const int xFd = ConnectionNumber(dpy);
    bool destroyed = false;
    while (!signals.Requested()) {
        WindowEvents events;
        ReadEvents(dpy, window, events);
        if (events.destroyed || g_errors.windowGone) {
            destroyed = true;
            break;
        }
        if (events.newSize && !(*events.newSize == windowSize)) {
            windowSize = *events.newSize;
            if (request.renderSize) {
                // The render keeps its size; it is only placed anew.
                presenter.Resize(windowSize, *request.renderSize);
                kit::Surface& surface = screen.Surface();
                presenter.Present(surface, {surface.Bounds()});
            } else {
                start();
            }
        } else {
            for (const kit::IntRect& rect : events.exposed) presenter.Repaint(rect);
        }

        screen.TickIfDue(LiveClock::now());
        if (g_errors.windowGone) {
            destroyed = true;
            break;
        }
        XFlush(dpy);
        // Events that came in with the replies to the drawing are already
        // queued: poll() would not see them.
        if (XPending(dpy) > 0) continue;

        pollfd fds[2] = {{xFd, POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
        const int wait = MillisecondsUntil(screen.Due(), LiveClock::now());
        if (::poll(fds, 2, wait) < 0 && errno != EINTR) {
            throw RuntimeError(std::string("cannot wait for the display: ") + std::strerror(errno));
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) throw RuntimeError("lost the connection to the X display");
    }

    screen.Stop();
    if (!destroyed) {
        // Gives the window back as its owner left it: its own background.
        XClearWindow(dpy, window);
        XSync(dpy, False);
    }
    return kExitSuccess;
}

}  // namespace host
