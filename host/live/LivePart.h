// The part of the host that opens windows on the display: the SDL windows,
// drawing into a daemon's window with Xlib, and the preferences window. It is
// a library of its own, libcrashmime-live.so, loaded only by the commands
// that show something live, so that render, preview --out and config without
// a window start without SDL, Xlib and the forty-odd libraries they bring.
//
// It sits beside the kits (lib/crashmime installed, lib/ in the build tree),
// in the folder where the program's RUNPATH found them. It links SDL and
// Xlib; the rest of the host (LiveScreen, SaverRun, SettingsPanel, ...) it
// binds from the program that loads it, which carries and exports all of it.
// Its only exports are the entries below, one per live command.
#pragma once

#include <Message.h>

#include "live/SdlWindows.h"
#include "live/StopSignals.h"
#include "live/X11Embed.h"
#include "prefs/SettingsPanel.h"
#include "run/ModuleLoader.h"

namespace host {

constexpr const char* kLivePartFile = "libcrashmime-live.so";

// The entries' types and the names the part exports them under. The
// functions throw as the ones they forward to do.
using RunInSdlWindowsEntry = int(
	const LoadedModule&, const BMessage& settings, const SdlRequest&, const StopSignals&);
using RunEmbeddedEntry = int(
	const LoadedModule&, const BMessage& settings, const EmbedRequest&, const StopSignals&);
using RunPreferencesWindowEntry = void(SettingsPanel&, BMessage& settings);
constexpr const char* kRunInSdlWindowsEntry = "crashmime_live_run_in_sdl_windows";
constexpr const char* kRunEmbeddedEntry = "crashmime_live_run_embedded";
constexpr const char* kRunPreferencesWindowEntry = "crashmime_live_run_preferences_window";

// The live commands' way into the part.
class LivePart {
public:
	// The part, loaded on the first call and kept for the rest of the process.
	// RuntimeError, in one line naming the file and what is wrong, when it is
	// missing, cannot be loaded (SDL or Xlib missing) or lacks an entry.
	static const LivePart& Get();

	// RunInSdlWindows, RunEmbedded and RunPreferencesWindow, in the part.
	int RunInSdlWindows(const LoadedModule& module, const BMessage& settings, const SdlRequest& request,
		const StopSignals& signals) const
	{
		return m_runInSdlWindows(module, settings, request, signals);
	}
	int RunEmbedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
		const StopSignals& signals) const
	{
		return m_runEmbedded(module, settings, request, signals);
	}
	BMessage RunPreferencesWindow(SettingsPanel& panel) const
	{
		BMessage settings;
		m_runPreferencesWindow(panel, settings);
		return settings;
	}

private:
	LivePart();

	RunInSdlWindowsEntry* m_runInSdlWindows = nullptr;
	RunEmbeddedEntry* m_runEmbedded = nullptr;
	RunPreferencesWindowEntry* m_runPreferencesWindow = nullptr;
};

}  // namespace host
