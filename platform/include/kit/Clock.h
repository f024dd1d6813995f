// The one clock behind real_time_clock, system_time and snooze. Real by default;
// the host switches it to simulated time for headless renders and tests, where
// snooze advances the clock instead of sleeping.
#pragma once

#include <cstdint>

namespace kit {

enum class ClockMode { Real, Simulated };

// Switches to simulated time starting at `startMicroseconds` (real_time_clock
// then reads startMicroseconds / 1,000,000 seconds).
void UseSimulatedClock(int64_t startMicroseconds);
void UseRealClock();
ClockMode CurrentClockMode();

// Simulated time only: the current reading, and moving it forward.
int64_t SimulatedNow();
void AdvanceSimulatedClock(int64_t microseconds);
// Total microseconds and number of calls that snooze has spent on simulated time
// since the last UseSimulatedClock.
int64_t SimulatedSnoozeTotal();
int64_t SimulatedSnoozeCount();

}  // namespace kit
