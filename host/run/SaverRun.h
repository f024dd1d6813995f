// One run of a saver object on a software surface: StartSaver, Draw once per
// tick with a frame number from 0, StopSaver at the end. The caller decides the
// pace (the real clock for a live run, simulated time for a render) and where
// the surface is shown. The saver's view lies on the surface's stage; the bars
// around it take each view colour the saver sets.
#pragma once

#include <ScreenSaver.h>
#include <View.h>
#include <kit/Surface.h>

#include <memory>
#include <string>

#include "common/Errors.h"
#include "common/Geometry.h"
#include "common/Stage.h"
#include "run/ModuleLoader.h"

namespace host {

enum class RunMode { Full, Preview };

// LoadedModule::Instantiate, for a caller that cannot go on without a saver:
// RuntimeError when the module returns none. Not beside the loader: a program
// may load modules without carrying the screen saver kit, and this deletes a
// saver.
SaverPtr MakeSaver(const LoadedModule& module, BMessage* settings);

class SaverRun : private kit::ViewColorListener {
public:
	// A black surface of `screen` pixels and a root view on its stage for
	// `aspect`. The saver must outlive the run.
	SaverRun(BScreenSaver& saver, Size screen, Aspect aspect);
	~SaverRun();  // Stop()
	SaverRun(const SaverRun&) = delete;
	SaverRun& operator=(const SaverRun&) = delete;

	// StartSaver(view, mode == Preview); returns and keeps its status. Call once,
	// after putting a presenter on the surface if there is one.
	status_t Start(RunMode mode);
	status_t StartStatus() const { return m_startStatus; }
	bool Started() const { return m_started; }

	// Draw(view, Frame()), then the frame number grows by one.
	void Tick();
	// StopSaver, once; further calls do nothing. Also done by the destructor.
	void Stop();

	// The tick length the saver set last, in microseconds: the time until the next Tick.
	bigtime_t TickSize() const { return m_saver.TickSize(); }
	// The frame number the next Tick passes: the number of ticks so far.
	int32 Frame() const { return m_frame; }

	kit::Surface& Surface() { return *m_surface; }
	const kit::Surface& Surface() const { return *m_surface; }
	BView& View() { return *m_view; }
	// Where the view lies on the surface.
	const kit::IntRect& Stage() const { return m_stage; }
	// The colour around the view: black until the saver sets a view colour,
	// then the last one it set. The bars on the surface show it, and so should
	// whatever a presenter shows around the surface.
	rgb_color SurroundColor() const { return m_surroundColor; }
	// Told each new surround colour, after the bars have taken it (a presenter
	// that shows the surface inside a larger window); nullptr for none.
	void SetSurroundListener(kit::ViewColorListener* listener) { m_surroundListener = listener; }

private:
	void ViewColorSet(rgb_color color) override;

	BScreenSaver& m_saver;
	kit::IntRect m_stage;
	std::unique_ptr<kit::Surface> m_surface;
	std::unique_ptr<BView> m_view;  // root view on m_stage, attached to m_surface
	rgb_color m_surroundColor{0, 0, 0, 255};
	kit::ViewColorListener* m_surroundListener = nullptr;
	bool m_started = false;
	bool m_stopped = false;
	status_t m_startStatus = B_OK;
	int32 m_frame = 0;
};

// What a failed Start means, for the module at `modulePath`: in a preview, that
// the module's icon could not be loaded; in a full run, that StartSaver failed.
RuntimeError StartError(RunMode mode, const std::string& modulePath);

}  // namespace host
