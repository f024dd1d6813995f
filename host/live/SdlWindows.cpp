#include "live/SdlWindows.h"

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

#include "common/Errors.h"
#include "live/LiveRun.h"
#include "live/SdlOutput.h"
#include "live/SdlVideo.h"

namespace host {

namespace {

// When the display is not X11 the wait cannot include the signal pipe, so it
// is cut into slices of this many milliseconds to notice a signal.
constexpr int kSignalSliceMs = 100;
// On X11, SDL is asked for events only when something may have come, and at
// least this often, for what it does on its own time (focus changes).
constexpr auto kPumpInterval = std::chrono::seconds(10);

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

std::vector<std::unique_ptr<SdlOutput>>
OpenWindows(const SdlRequest& request)
{
	std::vector<std::unique_ptr<SdlOutput>> outputs;
	auto open = [&](SDL_Window* window) {
		if (window == nullptr)
			throw RuntimeError(std::string("cannot open a window: ") + SDL_GetError());
		outputs.push_back(std::make_unique<SdlOutput>(window, request.renderSize, request.aspect));
	};
	if (request.windowed) {
		open(SDL_CreateWindow("crashmime", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
			request.windowed->width, request.windowed->height, SDL_WINDOW_SHOWN));
		return outputs;
	}
	const int displays = SDL_GetNumVideoDisplays();
	if (displays < 1)
		throw RuntimeError(std::string("no display to run on: ") + SDL_GetError());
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
Display*
X11ConnectionOf(SDL_Window* window)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
		return nullptr;
	return info.info.x11.display;
}

struct Pointer {
	int x = 0;
	int y = 0;
};

Pointer
GlobalPointer()
{
	Pointer pointer;
	SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
	return pointer;
}

enum class Verdict { Continue, End };

// One run in windows of its own, from the windows' opening to their closing.
class SdlWindowsRun {
public:
	// Opens the windows and starts a run in each.
	SdlWindowsRun(const LoadedModule& module, const BMessage& settings, const SdlRequest& request);
	// StopSaver for every screen before any window closes.
	~SdlWindowsRun();
	SdlWindowsRun(const SdlWindowsRun&) = delete;
	SdlWindowsRun& operator=(const SdlWindowsRun&) = delete;

	// Ticks, handles events and sleeps until input ends the run or a stop signal arrives.
	void Run(const StopSignals& signals);

private:
	bool Preview() const { return m_request.mode == RunMode::Preview; }
	// Ticks every screen whose tick is due.
	void TickDueScreens();
	// When the earliest tick of all screens is due.
	LiveClock::time_point NextDue() const;
	// Handles the events SDL has, asking it to read the display first when
	// something may have come.
	Verdict HandleQueuedEvents();
	bool MayHaveEvents() const;
	uint64_t Updates() const;
	Verdict Handle(const SDL_Event& event);
	Verdict HandleWindowEvent(const SDL_WindowEvent& event);
	// Whether the pointer is further from where it was at the start than the slack.
	bool PointerMovedAway() const;
	// Sleeps until `due`, or until an event or a signal comes first.
	Verdict WaitUntil(LiveClock::time_point due, const StopSignals& signals);
	SdlOutput* OutputOf(uint32_t windowId) const;

	const LoadedModule& m_module;
	const BMessage& m_settings;
	const SdlRequest m_request;
	const SdlVideo m_video{SdlUse::LiveRun};
	std::optional<HiddenCursor> m_hiddenCursor;
	std::vector<std::unique_ptr<SdlOutput>> m_outputs;
	Display* m_x11 = nullptr;  // SDL's, when the display is X11
	// Whether the X connection may hold events SDL has not read: at the start,
	// when poll() says so, and after updates, whose replies may bring events
	// along where poll() no longer sees them.
	bool m_unread = true;
	uint64_t m_updatesSeen = 0;
	LiveClock::time_point m_lastPump{};
	Pointer m_origin;
};

SdlWindowsRun::SdlWindowsRun(const LoadedModule& module, const BMessage& settings, const SdlRequest& request)
	: m_module(module), m_settings(settings), m_request(request)
{
	if (!request.windowed)
		m_hiddenCursor.emplace();
	m_outputs = OpenWindows(request);
	for (const auto& output : m_outputs)
		output->StartRun(module, settings, request.mode);
	m_x11 = X11ConnectionOf(m_outputs.front()->Window());
	m_origin = GlobalPointer();
}

SdlWindowsRun::~SdlWindowsRun()
{
	for (const auto& output : m_outputs)
		output->Screen().Stop();
}

void
SdlWindowsRun::Run(const StopSignals& signals)
{
	while (!signals.Requested()) {
		if (signals.TakeReset()) {
			for (const auto& output : m_outputs)
				output->StartRun(m_module, m_settings, m_request.mode);
		}
		TickDueScreens();
		if (HandleQueuedEvents() == Verdict::End)
			return;
		// After the events: one of them may have started a run whose first tick is due now.
		if (WaitUntil(NextDue(), signals) == Verdict::End)
			return;
	}
}

void
SdlWindowsRun::TickDueScreens()
{
	const LiveClock::time_point now = LiveClock::now();
	for (const auto& output : m_outputs)
		output->Screen().TickIfDue(now);
}

LiveClock::time_point
SdlWindowsRun::NextDue() const
{
	LiveClock::time_point due = LiveClock::time_point::max();
	for (const auto& output : m_outputs)
		due = std::min(due, output->Screen().Due());
	return due;
}

Verdict
SdlWindowsRun::HandleQueuedEvents()
{
	// An idle tick on X11 leaves SDL alone: its look at the display costs
	// system calls even when nothing came, and only that look queues events.
	if (!MayHaveEvents())
		return Verdict::Continue;
	SDL_PumpEvents();
	m_unread = false;
	m_updatesSeen = Updates();
	m_lastPump = LiveClock::now();
	SDL_Event event;
	while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
		if (Handle(event) == Verdict::End)
			return Verdict::End;
	}
	return Verdict::Continue;
}

bool
SdlWindowsRun::MayHaveEvents() const
{
	if (m_x11 == nullptr)
		return true;
	return m_unread || Updates() != m_updatesSeen || XQLength(m_x11) > 0 ||
		   LiveClock::now() - m_lastPump >= kPumpInterval;
}

uint64_t
SdlWindowsRun::Updates() const
{
	uint64_t updates = 0;
	for (const auto& output : m_outputs)
		updates += output->Updates();
	return updates;
}

Verdict
SdlWindowsRun::Handle(const SDL_Event& event)
{
	// The preview ends only when its window is closed or on Escape, so that
	// the pointer can pass over it.
	switch (event.type) {
		case SDL_QUIT:
			return Verdict::End;
		case SDL_KEYDOWN:
			return !Preview() || event.key.keysym.sym == SDLK_ESCAPE ? Verdict::End : Verdict::Continue;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEWHEEL:
			return Preview() ? Verdict::Continue : Verdict::End;
		case SDL_MOUSEMOTION:
			return !Preview() && PointerMovedAway() ? Verdict::End : Verdict::Continue;
		case SDL_WINDOWEVENT:
			return HandleWindowEvent(event.window);
		default:
			return Verdict::Continue;
	}
}

Verdict
SdlWindowsRun::HandleWindowEvent(const SDL_WindowEvent& event)
{
	SdlOutput* output = OutputOf(event.windowID);
	if (output == nullptr)
		return Verdict::Continue;
	switch (event.event) {
		case SDL_WINDOWEVENT_CLOSE:
			return Verdict::End;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			output->WindowResized(m_module, m_settings, m_request.mode);
			break;
		case SDL_WINDOWEVENT_EXPOSED:
			output->RepaintAll();
			break;
		default:
			break;
	}
	return Verdict::Continue;
}

bool
SdlWindowsRun::PointerMovedAway() const
{
	const Pointer now = GlobalPointer();
	return std::abs(now.x - m_origin.x) > kMouseSlack || std::abs(now.y - m_origin.y) > kMouseSlack;
}

Verdict
SdlWindowsRun::WaitUntil(LiveClock::time_point due, const StopSignals& signals)
{
	const int wait = MillisecondsUntil(due, LiveClock::now());
	if (wait == 0)
		return Verdict::Continue;
	if (m_x11 != nullptr) {
		// SDL has read every event Xlib had queued: what comes next arrives
		// on the connection, so poll() on it and the signal pipe sleeps
		// exactly until there is something to do.
		pollfd fds[2] = {{ConnectionNumber(m_x11), POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
		if (::poll(fds, 2, wait) < 0 && errno != EINTR) {
			throw RuntimeError(std::string("cannot wait for the display: ") + std::strerror(errno));
		}
		m_unread = (fds[0].revents & POLLIN) != 0;
		return Verdict::Continue;
	}
	SDL_Event event;
	if (SDL_WaitEventTimeout(&event, std::min(wait, kSignalSliceMs)) != 0)
		return Handle(event);
	return Verdict::Continue;
}

SdlOutput*
SdlWindowsRun::OutputOf(uint32_t windowId) const
{
	for (const auto& output : m_outputs) {
		if (output->Id() == windowId)
			return output.get();
	}
	return nullptr;
}

}  // namespace

int
RunInSdlWindows(const LoadedModule& module, const BMessage& settings, const SdlRequest& request,
	const StopSignals& signals)
{
	SdlWindowsRun run(module, settings, request);
	run.Run(signals);
	return kExitSuccess;
}

}  // namespace host
