#include "live/SdlVideo.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Errors.h"

namespace host {

namespace {

bool
IsSet(const char* name)
{
	const char* value = SDL_getenv(name);
	return value != nullptr && *value != '\0';
}

// Whether a Wayland compositor could be reached at all: its socket is
// $WAYLAND_DISPLAY when that is a path, else it lies in $XDG_RUNTIME_DIR.
// Without either, Wayland's client library complains on stderr when SDL tries.
bool
WaylandReachable()
{
	const char* display = SDL_getenv("WAYLAND_DISPLAY");
	if (display != nullptr && display[0] == '/')
		return true;
	const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
	struct stat info {};
	return runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode);
}

// SDL's own messages: why it could not start reaches the user in our one line.
void
DiscardLog(void*, int, SDL_LogPriority, const char*)
{}

// Whether the D-Bus library would find the user's own session bus without
// being told: the socket in $XDG_RUNTIME_DIR, if it is the user's.
bool
HasUserBus()
{
	const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || *runtime == '\0')
		return false;
	struct stat info {};
	const std::string bus = std::string(runtime) + "/bus";
	return ::stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

// SDL connects to the session bus whenever it starts (for input methods, and
// to hold off the screen saver). With none named and no user bus, the D-Bus
// library would start a bus of its own through dbus-launch, and the launcher
// and its bus outlive the run. A session without a bus is left without one:
// an address of no known transport, so that the connection fails at once.
void
KeepAutolaunchedBusAway()
{
	if (IsSet("DBUS_SESSION_BUS_ADDRESS") || HasUserBus())
		return;
	::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void
SetHints(SdlUse use)
{
	switch (use) {
		case SdlUse::LiveRun:
			// The stop signals are ours (StopSignals), not SDL's quit event.
			SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
			// Full screen on several displays: a window losing focus to another
			// display's window must stay where it is.
			SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
			break;
		case SdlUse::PreferencesWindow:
			SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
			break;
	}
}

// Why no window can be opened, in the words of each use.
std::string
NothingToConnectTo(SdlUse use)
{
	if (use == SdlUse::PreferencesWindow) {
		return "no display for the preferences window (DISPLAY is not set); "
			   "--type and --interval change the settings without one";
	}
	return "cannot open the display: no X11 or Wayland display (DISPLAY is not set)";
}

std::string
CannotStart(SdlUse use, const std::string& reason)
{
	const char* what = use == SdlUse::PreferencesWindow ? "cannot open the preferences window: "
														: "cannot open the display: ";
	return what + reason;
}

std::string
NoRealDisplay(SdlUse use)
{
	if (use == SdlUse::PreferencesWindow)
		return CannotStart(use, "no X11 or Wayland display");
	const auto shown = [](const char* name) {
		const char* value = SDL_getenv(name);
		return std::string(name) + " is " + (value != nullptr ? "'" + std::string(value) + "'" : "not set");
	};
	return CannotStart(
		use, "no X11 or Wayland display (" + shown("DISPLAY") + ", " + shown("WAYLAND_DISPLAY") + ")");
}

}  // namespace

SdlVideo::SdlVideo(SdlUse use)
{
	SetHints(use);
	// With nothing to connect to, say so before SDL tries (and prints its own
	// complaints about the session). An empty variable is no choice: SDL
	// itself reads an empty SDL_VIDEODRIVER as unset.
	const bool chosenDriver = IsSet("SDL_VIDEODRIVER");
	if (!chosenDriver && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
		throw RuntimeError(NothingToConnectTo(use));
	}
	SDL_LogSetOutputFunction(DiscardLog, nullptr);
	if (!WaylandReachable()) {
		// Over an empty SDL_VIDEODRIVER too, which is no choice.
		if (!chosenDriver)
			SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
		else if (std::strcmp(SDL_getenv("SDL_VIDEODRIVER"), "wayland") == 0)
			throw RuntimeError(
				CannotStart(use, "no Wayland display (XDG_RUNTIME_DIR is not set to a folder)"));
	}
	KeepAutolaunchedBusAway();
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		throw RuntimeError(chosenDriver ? CannotStart(use, SDL_GetError()) : NoRealDisplay(use));
	// Without a display SDL falls back to its offscreen driver (or one that
	// takes over the console): the window would show nothing and no key
	// could end it.
	const char* driver = SDL_GetCurrentVideoDriver();
	if (!chosenDriver &&
		(driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		throw RuntimeError(NoRealDisplay(use));
	}
	// On X11 the window surface as the server's own image (MIT-SHM), updated
	// only where damaged; not a GL texture redrawn whole on every update, which
	// with a software GL costs a full-screen copy and a hundred megabytes, and
	// for the small preferences window loads a GL driver for nothing. Wayland
	// has no such image: there SDL's own choice is the only one that gives the
	// window a surface at all.
	if (driver != nullptr && std::strcmp(driver, "x11") == 0)
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SdlVideo::~SdlVideo()
{
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace host
