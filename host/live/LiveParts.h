// The parts of the host that draw on the display, each a library of its own
// that is loaded only by the commands that need it, so that render, preview
// --out and config without a window start without SDL, Xlib and the
// libraries they bring:
//   libcrashmime-sdl.so  windows of its own (run, preview) and the preferences
//                        window, through SDL
//   libcrashmime-x11.so  a screen saver daemon's window or the root window,
//                        through Xlib alone, so that a daemon's saver starts
//                        without SDL's forty-odd libraries
//
// They sit beside the kits (lib/crashmime installed, lib/ in the build tree),
// in the folder where the program's RUNPATH found them. The rest of the host
// (LiveScreen, SaverRun, SettingsPanel, ...) they bind from the program that
// loads them, which carries and exports all of it. Their only exports are the
// entries below, one per live command.
#pragma once

#include <Message.h>

#include "live/SdlWindows.h"
#include "live/StopSignals.h"
#include "live/X11Embed.h"
#include "prefs/SettingsPanel.h"
#include "run/ModuleLoader.h"

namespace host {

constexpr const char* kSdlPartFile = "libcrashmime-sdl.so";
constexpr const char* kX11PartFile = "libcrashmime-x11.so";

// The entries' types and the names the parts export them under. Each throws
// as the function it forwards to does.
using RunInSdlWindowsEntry = int(
	const LoadedModule&, const BMessage& settings, const SdlRequest&, const StopSignals&);
using RunPreferencesWindowEntry = void(SettingsPanel&, BMessage& settings);
using RunEmbeddedEntry = int(
	const LoadedModule&, const BMessage& settings, const EmbedRequest&, const StopSignals&);
constexpr const char* kRunInSdlWindowsEntry = "crashmime_sdl_run_in_windows";
constexpr const char* kRunPreferencesWindowEntry = "crashmime_sdl_run_preferences_window";
constexpr const char* kRunEmbeddedEntry = "crashmime_x11_run_embedded";

// The live commands' way into the parts: RunInSdlWindows, RunPreferencesWindow
// and RunEmbedded, each in its part, which is loaded on the first call and
// kept for the rest of the process. RuntimeError, in one line naming the file
// and what is wrong, when the part is missing, cannot be loaded (SDL or Xlib
// missing) or lacks the entry.
class LiveParts {
public:
	static int RunInSdlWindows(const LoadedModule& module, const BMessage& settings,
		const SdlRequest& request, const StopSignals& signals);
	static BMessage RunPreferencesWindow(SettingsPanel& panel);
	static int RunEmbedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
		const StopSignals& signals);
};

}  // namespace host
