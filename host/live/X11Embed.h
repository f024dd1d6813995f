// A live run inside a window that someone else made: a screen saver daemon's
// window (--window-id, $XSCREENSAVER_WINDOW) or the root window (--root). It
// draws into that window with Xlib and never creates one of its own. The size
// comes from the window; a resize starts a new run at the new size, an expose
// repaints from the framebuffer, and the run ends on SIGTERM or SIGINT or when
// the window is destroyed. Input is left to the window's owner: the daemon
// decides when the saver ends.
#pragma once

#include <Message.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/Geometry.h"
#include "common/Stage.h"
#include "live/StopSignals.h"
#include "run/ModuleLoader.h"

namespace host {

// An X window id as daemons write it: hexadecimal with 0x (or 0X), or
// decimal. nullopt for anything else, for 0 and for ids beyond 32 bits
// (X resource ids have 29). In the program (WindowId.cpp), not the live part.
std::optional<uint32_t> ParseWindowId(const std::string& text);

struct EmbedRequest {
	// The window to draw into; nullopt for the root window of the default screen.
	std::optional<uint32_t> window;
	// Render at this size and show it whole, scaled; nullopt to render at the window's size.
	std::optional<Size> renderSize;
	// The window's stage.
	Aspect aspect = Aspect::FourToThree;
};

// Runs until the window goes or a stop signal arrives; returns the exit code.
// RuntimeError when the display cannot be opened or the window does not exist
// or has a visual this program cannot draw in.
int RunEmbedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
	const StopSignals& signals);

}  // namespace host
