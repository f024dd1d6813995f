// Kernel services: the clock and sleeping. Both go through one clock that the
// host may switch to simulated time (see kit/Clock.h).
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

extern "C" {
// Seconds since the epoch (or since the simulated clock's start reading).
uint32 real_time_clock();
// Microseconds of a monotonic clock; on simulated time, the simulated reading.
bigtime_t system_time();
// Blocks the calling thread for `microseconds`; on simulated time it advances the
// simulated clock instead and returns at once. Returns B_OK.
status_t snooze(bigtime_t microseconds);
}

#endif  // _OS_H
