// The live part's entries, one per live command, under the names the program
// looks up (LivePart). The only symbols the part exports.
#include "live/LivePart.h"
#include "prefs/PreferencesWindow.h"

namespace host {

// Each entry must have the type the program calls it by.
extern "C" RunInSdlWindowsEntry crashmime_live_run_in_sdl_windows;
extern "C" RunEmbeddedEntry crashmime_live_run_embedded;
extern "C" RunPreferencesWindowEntry crashmime_live_run_preferences_window;

extern "C" int
crashmime_live_run_in_sdl_windows(const LoadedModule& module, const BMessage& settings,
	const SdlRequest& request, const StopSignals& signals)
{
	return RunInSdlWindows(module, settings, request, signals);
}

extern "C" int
crashmime_live_run_embedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
	const StopSignals& signals)
{
	return RunEmbedded(module, settings, request, signals);
}

extern "C" void
crashmime_live_run_preferences_window(SettingsPanel& panel, BMessage& settings)
{
	settings = RunPreferencesWindow(panel);
}

}  // namespace host
