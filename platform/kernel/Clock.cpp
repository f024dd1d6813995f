// The one clock behind real_time_clock, system_time and snooze. Every reading and
// update is atomic so the host's drawing thread, the preferences window's thread
// and the tests may use it at once.
#include <OS.h>
#include <kit/Clock.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

std::atomic<kit::ClockMode> g_mode{kit::ClockMode::Real};
std::atomic<int64_t> g_simulatedNow{0};          // microseconds
std::atomic<int64_t> g_simulatedSnoozeTotal{0};  // microseconds
std::atomic<int64_t> g_simulatedSnoozeCount{0};

bool
IsSimulated()
{
	return g_mode.load(std::memory_order_acquire) == kit::ClockMode::Simulated;
}

}  // namespace

namespace kit {

void
UseSimulatedClock(int64_t startMicroseconds)
{
	// The reading and the counters are set before the mode flips, so a thread
	// that sees simulated time never sees the previous run's reading.
	g_simulatedNow.store(startMicroseconds);
	g_simulatedSnoozeTotal.store(0);
	g_simulatedSnoozeCount.store(0);
	g_mode.store(ClockMode::Simulated, std::memory_order_release);
}

void
UseRealClock()
{
	g_mode.store(ClockMode::Real, std::memory_order_release);
}

ClockMode
CurrentClockMode()
{
	return g_mode.load(std::memory_order_acquire);
}

int64_t
SimulatedNow()
{
	return g_simulatedNow.load();
}

void
AdvanceSimulatedClock(int64_t microseconds)
{
	if (microseconds > 0)
		g_simulatedNow.fetch_add(microseconds);
}

int64_t
SimulatedSnoozeTotal()
{
	return g_simulatedSnoozeTotal.load();
}

int64_t
SimulatedSnoozeCount()
{
	return g_simulatedSnoozeCount.load();
}

}  // namespace kit

extern "C" {

uint32
real_time_clock()
{
	if (IsSimulated()) {
		const int64_t now = g_simulatedNow.load();
		return uint32(now < 0 ? 0 : now / 1000000);
	}
	return uint32(std::time(nullptr));
}

bigtime_t
system_time()
{
	if (IsSimulated())
		return g_simulatedNow.load();
	const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
	return std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count();
}

status_t
snooze(bigtime_t microseconds)
{
	// A negative length sleeps not at all, on either clock.
	const bigtime_t length = microseconds > 0 ? microseconds : 0;
	if (IsSimulated()) {
		g_simulatedNow.fetch_add(length);
		g_simulatedSnoozeTotal.fetch_add(length);
		g_simulatedSnoozeCount.fetch_add(1);
		return B_OK;
	}
	// sleep_for resumes after signals until the whole length has passed.
	if (length > 0)
		std::this_thread::sleep_for(std::chrono::microseconds(length));
	return B_OK;
}

}  // extern "C"
