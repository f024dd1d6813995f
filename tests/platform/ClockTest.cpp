// The switchable clock: simulated time moves only when told and never sleeps;
// real time really sleeps.
#include <OS.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

class ClockTest : public ::testing::Test {
protected:
	void TearDown() override { kit::UseRealClock(); }
};

TEST_F(ClockTest, SimulatedSnoozeAdvancesAndReturnsAtOnce)
{
	kit::UseSimulatedClock(1000000);
	ASSERT_EQ(kit::CurrentClockMode(), kit::ClockMode::Simulated);
	const auto before = SteadyClock::now();
	EXPECT_EQ(snooze(3600LL * 1000000), B_OK);  // an hour
	EXPECT_LT(SteadyClock::now() - before, std::chrono::seconds(5));
	EXPECT_EQ(kit::SimulatedNow(), 1000000 + 3600LL * 1000000);
	EXPECT_EQ(system_time(), kit::SimulatedNow());
}

TEST_F(ClockTest, RealTimeClockFollowsInWholeSeconds)
{
	struct Case {
		int64_t start;
		std::vector<bigtime_t> snoozes;
		uint32 seconds;
	};
	const Case cases[] = {
		{0, {}, 0},
		{999999, {}, 0},
		{999999, {1}, 1},
		{1700000000LL * 1000000, {}, 1700000000u},
		{5 * 1000000 + 500000, {400000, 99999}, 5},
		{5 * 1000000 + 500000, {400000, 100000}, 6},
		{30 * 1000000, {100000, 100000, 300000, 10000000}, 40},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.start);
		kit::UseSimulatedClock(c.start);
		for (bigtime_t length : c.snoozes)
			snooze(length);
		EXPECT_EQ(real_time_clock(), c.seconds);
	}
}

TEST_F(ClockTest, SnoozeTotalsCountFromTheLastSwitch)
{
	kit::UseSimulatedClock(0);
	snooze(50000);
	snooze(250000);
	EXPECT_EQ(kit::SimulatedSnoozeTotal(), 300000);
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 2);

	// Moving the clock by hand is not a snooze.
	kit::AdvanceSimulatedClock(1000000);
	EXPECT_EQ(kit::SimulatedNow(), 1300000);
	EXPECT_EQ(kit::SimulatedSnoozeTotal(), 300000);

	// A negative length neither sleeps nor turns the clock back, but is a call.
	snooze(-5);
	EXPECT_EQ(kit::SimulatedNow(), 1300000);
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 3);

	kit::UseSimulatedClock(42);
	EXPECT_EQ(kit::SimulatedSnoozeTotal(), 0);
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 0);
	EXPECT_EQ(kit::SimulatedNow(), 42);
}

TEST_F(ClockTest, ConcurrentSimulatedSnoozesAllCount)
{
	kit::UseSimulatedClock(0);
	constexpr int kCalls = 10000;
	auto work = [] {
		for (int i = 0; i < kCalls; ++i)
			snooze(3);
	};
	std::thread a(work), b(work);
	a.join();
	b.join();
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 2 * kCalls);
	EXPECT_EQ(kit::SimulatedSnoozeTotal(), 6 * kCalls);
	EXPECT_EQ(kit::SimulatedNow(), 6 * kCalls);
}

TEST_F(ClockTest, RealModeReallySleeps)
{
	kit::UseSimulatedClock(0);
	kit::UseRealClock();
	ASSERT_EQ(kit::CurrentClockMode(), kit::ClockMode::Real);
	const auto before = SteadyClock::now();
	const bigtime_t systemBefore = system_time();
	snooze(30000);
	// Only the lower bound is certain; a loaded machine may sleep far longer.
	EXPECT_GE(SteadyClock::now() - before, std::chrono::milliseconds(30));
	EXPECT_GE(system_time() - systemBefore, 30000);
	EXPECT_EQ(kit::SimulatedNow(), 0) << "real sleeping must not move the simulated clock";

	const long wall = long(std::time(nullptr));
	EXPECT_LE(std::labs(long(real_time_clock()) - wall), 2L);
}

}  // namespace
