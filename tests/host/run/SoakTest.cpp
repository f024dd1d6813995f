// A long headless run in random-cycle mode with interval 0: a new screen every
// simulated second, each with its image made and freed, for 200,000 ticks (or
// $CRASHMIME_SOAK_TICKS). The live heap and the resident memory stay flat
// after the first screens have filled the font caches.
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Crashmime.h"
#include "SaverRun.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASHMIME_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CRASHMIME_SOAK_ASAN 1
#endif
#if defined(CRASHMIME_SOAK_ASAN)
// From the sanitizer runtime (declared here: g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

constexpr int64_t kDefaultTicks = 200000;
// Ticks before the first reading: every screen has been drawn a few times.
constexpr int64_t kWarmUpTicks = 5000;
// Growth allowed from the first reading to the last, in bytes. A leak of one
// image a switch would be about 50 kB times thousands of switches.
constexpr int64_t kHeapSlack = 256 * 1024;
constexpr int64_t kResidentSlack = 8 * 1024 * 1024;

int64_t
SoakTicks()
{
	const char* value = std::getenv("CRASHMIME_SOAK_TICKS");
	if (value == nullptr || value[0] == '\0')
		return kDefaultTicks;
	return std::max<int64_t>(kWarmUpTicks * 2, std::atoll(value));
}

// Under the address sanitizer freed blocks wait in a quarantine of up to 256 MB
// before reuse; it is emptied first, so that only what is still held counts.
int64_t
ResidentBytes()
{
#if defined(CRASHMIME_SOAK_ASAN)
	__sanitizer_purge_allocator();
#endif
	std::ifstream statm("/proc/self/statm");
	int64_t size = 0;
	int64_t resident = 0;
	statm >> size >> resident;
	return resident * int64_t(::sysconf(_SC_PAGESIZE));
}

// Bytes handed out by the allocator and not yet freed.
int64_t
LiveHeapBytes()
{
#if defined(CRASHMIME_SOAK_ASAN)
	return int64_t(__sanitizer_get_current_allocated_bytes());
#else
	return int64_t(::mallinfo2().uordblks);
#endif
}

TEST(SoakTest, RandomCycleAtIntervalZeroKeepsMemoryFlat)
{
	const int64_t ticks = SoakTicks();
	kit::UseSimulatedClock(int64_t(1000000) * 1000000);
	BMessage settings;
	settings.AddInt32("type", kCrashRandomCycle);
	settings.AddInt32("interval", 0);
	Crashmime saver(&settings, -1);

	int64_t switches = 0;
	int64_t imagesMade = 0;
	int64_t heapStart = 0;
	int64_t residentStart = 0;
	int64_t residentPeak = 0;
	{
		host::SaverRun run(saver, host::Size{640, 480}, host::Aspect::FourToThree);
		ASSERT_EQ(run.Start(host::RunMode::Full), B_OK);
		int32 lastSwitch = saver.cycle_frames;
		const BBitmap* lastImage = nullptr;
		for (int64_t tick = 0; tick < ticks; ++tick) {
			if (tick == kWarmUpTicks) {
				heapStart = LiveHeapBytes();
				residentStart = ResidentBytes();
			}
			run.Tick();
			run.Surface().TakeDamage();
			kit::AdvanceSimulatedClock(run.TickSize());
			if (saver.cycle_frames != lastSwitch) {
				++switches;
				lastSwitch = saver.cycle_frames;
			}
			if (saver.bitmap != nullptr && saver.bitmap != lastImage)
				++imagesMade;
			lastImage = saver.bitmap;
			if (tick > kWarmUpTicks && tick % 1000 == 0)
				residentPeak = std::max(residentPeak, ResidentBytes());
		}
		run.Stop();
		EXPECT_EQ(saver.bitmap, nullptr);
	}
	kit::UseRealClock();
	const int64_t heapEnd = LiveHeapBytes();
	const int64_t residentEnd = ResidentBytes();
	std::printf("soak: %lld ticks, %lld switches, %lld images made and freed\n", (long long)ticks,
		(long long)switches, (long long)imagesMade);
	std::printf("soak: live heap %lld -> %lld bytes; resident %lld -> %lld kB (peak %lld kB)\n",
		(long long)heapStart, (long long)heapEnd, (long long)residentStart / 1024,
		(long long)residentEnd / 1024, (long long)residentPeak / 1024);
	RecordProperty("ticks", std::to_string(ticks));
	RecordProperty("switches", std::to_string(switches));
	RecordProperty("resident_start_kb", std::to_string(residentStart / 1024));
	RecordProperty("resident_end_kb", std::to_string(residentEnd / 1024));

	// Interval 0 switches on the first tick of each simulated second, and the
	// shortest tick is 0.05 s: at least one switch every 21 ticks.
	EXPECT_GT(switches, ticks / 21);
	EXPECT_GT(imagesMade, switches / 8);
	EXPECT_LE(heapEnd - heapStart, kHeapSlack);
	EXPECT_LE(residentEnd - residentStart, kResidentSlack);
	EXPECT_LE(residentPeak - residentStart, kResidentSlack);
}

}  // namespace
