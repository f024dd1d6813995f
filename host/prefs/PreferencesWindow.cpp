// The preferences window on SDL: the kits' window with the settings panel on
// the left, the preview on the right. Mouse input over the panel goes to the
// kits' window as B_MOUSE_* messages; the preview ticks on its own thread.
#include "prefs/PreferencesWindow.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <SDL.h>
#include <kit/Surface.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/Errors.h"
#include "live/SdlVideo.h"
#include "prefs/SettingsPanel.h"
#include "run/SaverRun.h"

namespace host {

namespace {

constexpr int32 kMargin = 10;  // around the preview
constexpr int32 kWindowWidth = kPanelWidth + kPreviewWidth + 2 * kMargin;
constexpr int32 kWindowHeight = kPanelHeight;
constexpr int32 kPreviewLeft = kPanelWidth + kMargin;
constexpr int32 kPreviewTop = kMargin;
constexpr rgb_color kPreviewEdge{96, 96, 96, 255};
constexpr Uint32 kEventWait = 30;  // milliseconds between looks at the surfaces

// A picture of the whole window, in the bytes order SDL_PIXELFORMAT_RGBA32 reads.
class Canvas {
public:
	Canvas() : m_pixels(size_t(kWindowWidth) * kWindowHeight * 4)
	{
		Fill(0, 0, kWindowWidth, kWindowHeight, kPanelColor);
		// A frame round the preview.
		Fill(kPreviewLeft - 1, kPreviewTop - 1, kPreviewWidth + 2, kPreviewHeight + 2, kPreviewEdge);
	}

	void Fill(int32 left, int32 top, int32 width, int32 height, rgb_color color)
	{
		for (int32 y = top; y < top + height; ++y) {
			for (int32 x = left; x < left + width; ++x) {
				uint8* pixel = &m_pixels[(size_t(y) * kWindowWidth + size_t(x)) * 4];
				pixel[0] = color.red;
				pixel[1] = color.green;
				pixel[2] = color.blue;
				pixel[3] = 255;
			}
		}
	}

	void Copy(const kit::Surface& surface, int32 left, int32 top)
	{
		const int32 width = std::min(surface.Width(), kWindowWidth - left);
		const int32 height = std::min(surface.Height(), kWindowHeight - top);
		for (int32 y = 0; y < height; ++y) {
			std::memcpy(&m_pixels[(size_t(top + y) * kWindowWidth + size_t(left)) * 4],
				surface.Data() + size_t(y) * surface.Stride(), size_t(width) * 4);
		}
	}

	const uint8* Data() const { return m_pixels.data(); }
	int Pitch() const { return kWindowWidth * 4; }

private:
	std::vector<uint8> m_pixels;
};

// The preview run, ticking on its own thread at the tick length the module set.
class PreviewThread {
public:
	explicit PreviewThread(BScreenSaver& saver)
		: m_run(saver, Size{kPreviewWidth, kPreviewHeight}, Aspect::FourToThree)
	{
		// A module without its icon shows an empty preview; the panel still works.
		m_run.Start(RunMode::Preview);
		m_thread = std::thread([this] { Loop(); });
	}

	~PreviewThread()
	{
		{
			std::lock_guard<std::mutex> guard(m_lock);
			m_stopping = true;
		}
		m_wake.notify_all();
		m_thread.join();
		m_run.Stop();
	}

	// Copies the preview into the canvas when it drew something since the last
	// copy; returns whether it did.
	bool CopyInto(Canvas& canvas)
	{
		std::lock_guard<std::mutex> guard(m_lock);
		if (m_run.Surface().TakeDamage().empty() && !m_first)
			return false;
		m_first = false;
		canvas.Copy(m_run.Surface(), kPreviewLeft, kPreviewTop);
		return true;
	}

private:
	void Loop()
	{
		std::unique_lock<std::mutex> guard(m_lock);
		while (!m_stopping) {
			if (m_run.StartStatus() == B_OK)
				m_run.Tick();
			const auto tick = std::chrono::microseconds(std::max<bigtime_t>(m_run.TickSize(), 1000));
			m_wake.wait_for(guard, tick, [this] { return m_stopping; });
		}
	}

	SaverRun m_run;
	std::mutex m_lock;  // guards the run and its surface
	std::condition_variable m_wake;
	bool m_stopping = false;
	bool m_first = true;
	std::thread m_thread;
};

struct SdlDeleter {
	void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
	void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
	void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

void
PostMouse(BWindow& window, uint32 what, int x, int y, uint32 buttons)
{
	BMessage message(what);
	message.AddPoint("where", BPoint(float(x), float(y)));
	if (what != B_MOUSE_UP)
		message.AddInt32("buttons", int32(buttons));
	window.PostMessage(&message);
}

uint32
KitButtons(Uint32 state)
{
	uint32 buttons = 0;
	if (state & SDL_BUTTON_LMASK)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_RMASK)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_MMASK)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

// Returns false when the event closes the window.
bool
HandleEvent(const SDL_Event& event, BWindow& window, bool& exposed)
{
	switch (event.type) {
		case SDL_QUIT:
			return false;
		case SDL_WINDOWEVENT:
			if (event.window.event == SDL_WINDOWEVENT_CLOSE)
				return false;
			if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
				exposed = true;
			return true;
		case SDL_KEYDOWN:
			return event.key.keysym.sym != SDLK_ESCAPE;
		case SDL_MOUSEBUTTONDOWN:
			// Only the panel takes clicks; the preview is a picture.
			if (event.button.button == SDL_BUTTON_LEFT && event.button.x < kPanelWidth) {
				PostMouse(window, B_MOUSE_DOWN, event.button.x, event.button.y, B_PRIMARY_MOUSE_BUTTON);
			}
			return true;
		case SDL_MOUSEBUTTONUP:
			// Wherever it is released: a drag that began on the panel ends here.
			if (event.button.button == SDL_BUTTON_LEFT)
				PostMouse(window, B_MOUSE_UP, event.button.x, event.button.y, 0);
			return true;
		case SDL_MOUSEMOTION:
			PostMouse(window, B_MOUSE_MOVED, event.motion.x, event.motion.y, KitButtons(event.motion.state));
			return true;
		default:
			return true;
	}
}

// The SDL window, and the texture through which the canvas is shown in it.
class CanvasWindow {
public:
	// RuntimeError when the window cannot be opened or drawn in.
	CanvasWindow()
		: m_window(SDL_CreateWindow("crashmime preferences", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
			  kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN))
	{
		if (m_window == nullptr) {
			throw RuntimeError(std::string("cannot open the preferences window: ") + SDL_GetError());
		}
		m_renderer.reset(SDL_CreateRenderer(m_window.get(), -1, SDL_RENDERER_SOFTWARE));
		if (m_renderer == nullptr)
			throw CannotDraw();
		m_texture.reset(SDL_CreateTexture(m_renderer.get(), SDL_PIXELFORMAT_RGBA32,
			SDL_TEXTUREACCESS_STREAMING, kWindowWidth, kWindowHeight));
		if (m_texture == nullptr)
			throw CannotDraw();
	}

	void Show(const Canvas& canvas)
	{
		SDL_UpdateTexture(m_texture.get(), nullptr, canvas.Data(), canvas.Pitch());
		SDL_RenderClear(m_renderer.get());
		SDL_RenderCopy(m_renderer.get(), m_texture.get(), nullptr, nullptr);
		SDL_RenderPresent(m_renderer.get());
	}

private:
	static RuntimeError CannotDraw()
	{
		return RuntimeError(std::string("cannot draw in the preferences window: ") + SDL_GetError());
	}

	std::unique_ptr<SDL_Window, SdlDeleter> m_window;
	std::unique_ptr<SDL_Renderer, SdlDeleter> m_renderer;
	std::unique_ptr<SDL_Texture, SdlDeleter> m_texture;
};

// Waits a little for events and handles every one that came; false once one
// of them closes the window. `exposed` is set when the window needs repainting.
bool
HandleEvents(BWindow& window, bool& exposed)
{
	bool open = true;
	SDL_Event event;
	if (SDL_WaitEventTimeout(&event, int(kEventWait))) {
		do {
			open = HandleEvent(event, window, exposed) && open;
		} while (SDL_PollEvent(&event));
	}
	return open;
}

// Copies into the canvas what the panel and the preview drew since the last
// look (all of the panel when `exposed`); returns whether anything changed.
bool
UpdateCanvas(Canvas& canvas, BWindow& window, PreviewThread& preview, bool exposed)
{
	bool changed = exposed;
	window.Lock();
	if (!window.Surface().TakeDamage().empty() || changed) {
		canvas.Copy(window.Surface(), 0, 0);
		changed = true;
	}
	window.Unlock();
	return preview.CopyInto(canvas) || changed;
}

}  // namespace

BMessage
RunPreferencesWindow(SettingsPanel& panel)
{
	const SdlVideo video(SdlUse::PreferencesWindow);
	CanvasWindow shown;
	Canvas canvas;
	BWindow& window = panel.Window();
	window.Lock();
	window.Show();
	window.UpdateAll();
	window.Unlock();

	{
		PreviewThread preview(panel.Saver());
		bool exposed = true;
		for (bool open = true; open;) {
			open = HandleEvents(window, exposed);
			if (UpdateCanvas(canvas, window, preview, std::exchange(exposed, false)))
				shown.Show(canvas);
		}
	}

	// What the user did last reaches the saver before the settings are taken.
	panel.WaitForIdle();
	return panel.CollectSettings();
}

}  // namespace host
