// The SDL part's entries, under the names the program looks up (LiveParts):
// the only symbols the part exports.
#include "live/LiveParts.h"
#include "prefs/PreferencesWindow.h"

namespace host {

// Each entry must have the type the program calls it by.
extern "C" RunInSdlWindowsEntry crashmime_sdl_run_in_windows;
extern "C" RunPreferencesWindowEntry crashmime_sdl_run_preferences_window;

extern "C" int
crashmime_sdl_run_in_windows(const LoadedModule& module, const BMessage& settings, const SdlRequest& request,
	const StopSignals& signals)
{
	return RunInSdlWindows(module, settings, request, signals);
}

extern "C" void
crashmime_sdl_run_preferences_window(SettingsPanel& panel, BMessage& settings)
{
	settings = RunPreferencesWindow(panel);
}

}  // namespace host
