// SDL's video subsystem, set up once for each window the host opens on the
// display: the live run's windows and the preferences window. Each use keeps
// its own hints and says in its own words why no window can be opened.
#pragma once

namespace host {

enum class SdlUse {
	// The run's windows (crashmime run, crashmime preview). SIGTERM and SIGINT
	// are the run's own (StopSignals); full-screen windows stay up when another
	// display's window takes the focus.
	LiveRun,
	// The preferences window. SDL keeps its signal handlers, so SIGINT and
	// SIGTERM close the window as its close button does; its renderer is SDL's
	// software one.
	PreferencesWindow,
};

class SdlVideo {
public:
	// Initialises SDL's video. RuntimeError when there is no X11 or Wayland
	// display to open: nothing in the environment names one, SDL cannot start,
	// or it fell back to a driver that shows nothing (only a driver chosen by
	// SDL_VIDEODRIVER is taken beyond X11 and Wayland).
	explicit SdlVideo(SdlUse use);
	~SdlVideo();  // quits SDL's video
	SdlVideo(const SdlVideo&) = delete;
	SdlVideo& operator=(const SdlVideo&) = delete;
};

}  // namespace host
