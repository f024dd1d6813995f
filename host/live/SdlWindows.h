// A live run in windows of its own, through SDL: one window of a chosen size,
// or full screen on every display, each display with its own saver instance
// at that display's size. The run ends on a key press, a mouse button or a
// mouse movement of more than a few pixels on any of them, or on SIGTERM or
// SIGINT; the windows are then closed and the pointer shown again.
#pragma once

#include <Message.h>

#include <optional>

#include "common/Geometry.h"
#include "common/Stage.h"
#include "live/StopSignals.h"
#include "run/ModuleLoader.h"
#include "run/SaverRun.h"

namespace host {

// How far the pointer may move, in pixels along either axis, before the run ends.
constexpr int kMouseSlack = 4;

struct SdlRequest {
	// A window of this size; nullopt for full screen on every display.
	std::optional<Size> windowed;
	// Render at this size and show it whole, scaled; nullopt to render at the window's size.
	std::optional<Size> renderSize;
	// The stage of each window.
	Aspect aspect = Aspect::FourToThree;
	// The preview ends only when its window is closed (or on Escape), so that
	// the pointer can pass over it.
	RunMode mode = RunMode::Full;
};

// Runs until input or a stop signal; returns the exit code. RuntimeError when
// no display or window can be opened.
int RunInSdlWindows(const LoadedModule& module, const BMessage& settings, const SdlRequest& request,
	const StopSignals& signals);

}  // namespace host
