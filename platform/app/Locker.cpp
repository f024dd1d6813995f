// A recursive lock. The owner and depth are kept beside the mutex so that
// IsLocked can answer for the calling thread and a stray Unlock from a thread
// that does not hold the lock is ignored instead of corrupting the mutex.
#include <Locker.h>

BLocker::BLocker() : m_owner(std::thread::id()), m_count(0) {}

BLocker::BLocker(const char* /*name*/) : BLocker() {}

BLocker::~BLocker() = default;

bool
BLocker::Lock()
{
	m_mutex.lock();
	if (m_count.fetch_add(1) == 0)
		m_owner.store(std::this_thread::get_id());
	return true;
}

void
BLocker::Unlock()
{
	if (!IsLocked())
		return;
	if (m_count.fetch_sub(1) == 1)
		m_owner.store(std::thread::id());
	m_mutex.unlock();
}

bool
BLocker::IsLocked() const
{
	return m_owner.load() == std::this_thread::get_id();
}

int32
BLocker::CountLocks() const
{
	return m_count.load();
}
