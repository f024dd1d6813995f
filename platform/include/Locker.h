// A recursive lock on a real mutex: the thread that holds it may lock it again,
// and must unlock it as often as it locked it.
#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

#include <atomic>
#include <mutex>
#include <thread>

class BLocker {
public:
	BLocker();
	BLocker(const char* name);
	virtual ~BLocker();

	bool Lock();
	void Unlock();
	bool IsLocked() const;  // true when the calling thread holds the lock
	int32 CountLocks() const;

private:
	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	std::recursive_mutex m_mutex;
	std::atomic<std::thread::id> m_owner;
	std::atomic<int32> m_count;  // nesting depth of the holder; 0 when free
};

#endif  // _LOCKER_H
