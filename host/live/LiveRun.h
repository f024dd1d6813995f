// The real-time side of a live run: when each tick is due, on the monotonic
// clock, and one saver instance ticking on its own surface and presenter. The
// windows and their events belong to the presenters (SdlWindows, X11Embed),
// which wait until the earliest Due() of their screens and tick them.
#pragma once

#include <Message.h>
#include <ScreenSaver.h>
#include <kit/Surface.h>

#include <chrono>
#include <memory>

#include "common/Geometry.h"
#include "common/Stage.h"
#include "run/ModuleLoader.h"
#include "run/SaverRun.h"

namespace host {

using LiveClock = std::chrono::steady_clock;

// The shortest tick a live run honours, in microseconds: a saver that sets a
// zero or negative tick would otherwise be drawn as fast as the loop turns.
constexpr bigtime_t kMinLiveTick = 1000;

// When the next tick of one run is due. Ticks keep their cadence from the
// time they were due, not from when the previous one finished, so the time a
// Draw takes does not stretch the tick. A tick that starts a whole tick length
// or more late (the process was stopped, the machine was suspended, a Draw ran
// long) drops the ticks missed meanwhile: the next one is due one tick after it.
class TickSchedule {
public:
	explicit TickSchedule(LiveClock::time_point firstDue) : m_due(firstDue) {}

	LiveClock::time_point Due() const { return m_due; }
	bool IsDue(LiveClock::time_point now) const { return now >= m_due; }
	// A tick started at `started`; `tick` (microseconds) is the length in force
	// after it, the time until the next.
	void Ran(LiveClock::time_point started, bigtime_t tick);

private:
	LiveClock::time_point m_due;
};

// The wait until `due` in milliseconds for poll() and SDL, rounded up so that
// a wake-up never comes before the tick is due (which would spin until it is).
int MillisecondsUntil(LiveClock::time_point due, LiveClock::time_point now);

// One saver instance made by the module from the run's settings, running a
// full run (or the preview) on a surface shown through `presenter`. The module
// must outlive it. `surround`, if given, is told each new colour around the
// run's view (SaverRun::SetSurroundListener).
class LiveScreen {
public:
	LiveScreen(const LoadedModule& module, const BMessage& settings, kit::Presenter& presenter,
		RunMode mode = RunMode::Full, kit::ViewColorListener* surround = nullptr);
	~LiveScreen();  // StopSaver, then the saver is deleted
	LiveScreen(const LiveScreen&) = delete;
	LiveScreen& operator=(const LiveScreen&) = delete;

	// Starts a run on a surface of `size` with the view on its stage for
	// `aspect`, its first tick due at `now`, after stopping the one before if
	// any (a resize). RuntimeError if StartSaver fails.
	void Start(Size size, Aspect aspect, LiveClock::time_point now);
	// Ticks once if the tick is due: Draw, then the damage left over is
	// presented. Returns whether it ticked.
	bool TickIfDue(LiveClock::time_point now);
	// Ends the run (StopSaver); the screen can Start again.
	void Stop();

	bool Running() const { return m_run != nullptr; }
	LiveClock::time_point Due() const { return m_schedule.Due(); }
	Size RunSize() const { return m_size; }
	// The colour around the run's view (SaverRun::SurroundColor); black when
	// no run is going.
	rgb_color SurroundColor() const { return m_run ? m_run->SurroundColor() : rgb_color{0, 0, 0, 255}; }
	// The surface of the current run; only while Running().
	kit::Surface& Surface() { return m_run->Surface(); }
	int32 Frame() const { return m_run ? m_run->Frame() : 0; }

private:
	const LoadedModule& m_module;
	kit::Presenter& m_presenter;
	RunMode m_mode;
	kit::ViewColorListener* m_surround;
	SaverPtr m_saver;
	std::unique_ptr<SaverRun> m_run;  // destroyed (StopSaver) before m_saver
	TickSchedule m_schedule{LiveClock::time_point{}};
	Size m_size;
};

}  // namespace host
