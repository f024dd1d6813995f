// The recursive lock: nesting on one thread, exclusion between threads.
#include <Locker.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(LockerTest, NestsOnTheHoldingThread)
{
	BLocker lock;
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_TRUE(lock.Lock());
	EXPECT_TRUE(lock.Lock());
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 2);
	lock.Unlock();
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 1);
	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 0);
}

TEST(LockerTest, OtherThreadWaitsUntilEveryLevelIsReleased)
{
	BLocker lock("saver");
	lock.Lock();
	lock.Lock();
	std::atomic<bool> acquired{false};
	std::atomic<bool> heldElsewhere{true};
	std::thread other([&] {
		heldElsewhere = lock.IsLocked();  // false: the lock is held, but not by this thread
		lock.Lock();
		acquired = true;
		lock.Unlock();
	});
	std::this_thread::sleep_for(30ms);
	EXPECT_FALSE(acquired);
	lock.Unlock();
	std::this_thread::sleep_for(30ms);
	EXPECT_FALSE(acquired) << "one level of two released must not free the lock";
	lock.Unlock();
	other.join();
	EXPECT_TRUE(acquired);
	EXPECT_FALSE(heldElsewhere);
}

TEST(LockerTest, UnlockFromANonHolderIsIgnored)
{
	BLocker lock;
	lock.Lock();
	std::thread([&] { lock.Unlock(); }).join();
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 1);
	std::atomic<bool> acquired{false};
	std::thread other([&] {
		lock.Lock();
		acquired = true;
		lock.Unlock();
	});
	std::this_thread::sleep_for(30ms);
	EXPECT_FALSE(acquired);
	lock.Unlock();
	other.join();
	EXPECT_TRUE(acquired);
}

TEST(LockerTest, ExcludesTwoThreadsWithNestedLocking)
{
	// The counter is plain on purpose: a lock that lets both threads in at once
	// loses increments (and the thread sanitizer build reports the race).
	BLocker lock;
	long counter = 0;
	constexpr int kRounds = 20000;
	auto work = [&] {
		for (int i = 0; i < kRounds; ++i) {
			lock.Lock();
			lock.Lock();
			const long seen = counter;
			counter = seen + 1;
			lock.Unlock();
			lock.Unlock();
		}
	};
	std::thread a(work), b(work);
	a.join();
	b.join();
	EXPECT_EQ(counter, 2L * kRounds);
	EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
