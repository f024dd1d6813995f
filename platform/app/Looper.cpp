// A looper: one thread that takes posted messages off a queue and dispatches
// them one at a time with the looper locked.
#include <Looper.h>
#include <Message.h>

#include <algorithm>

BLooper::BLooper(const char* name) : BHandler(name), m_quitting(false), m_busy(false), m_running(false)
{
	m_looper = this;
}

BLooper::~BLooper()
{
	Quit();
	{
		std::lock_guard<std::mutex> guard(m_queueMutex);
		if (m_thread.joinable())
			m_thread.detach();  // only when deleted from its own thread
	}
	// The handlers outlive the looper; they must not reach back into it.
	for (BHandler* handler : m_handlers) {
		handler->m_looper = nullptr;
		if (handler->m_nextHandler == this)
			handler->m_nextHandler = nullptr;
	}
	m_handlers.clear();
	m_looper = nullptr;
}

status_t
BLooper::Run()
{
	std::lock_guard<std::mutex> guard(m_queueMutex);
	if (m_thread.joinable())
		return B_ERROR;
	m_quitting = false;
	m_running = true;
	m_thread = std::thread(&BLooper::Loop, this);
	m_threadId = m_thread.get_id();
	return B_OK;
}

void
BLooper::Quit()
{
	std::thread::id threadId;
	{
		std::lock_guard<std::mutex> guard(m_queueMutex);
		if (!m_thread.joinable())
			return;
		m_quitting = true;
		threadId = m_threadId;
	}
	m_queueChanged.notify_all();
	if (threadId == std::this_thread::get_id())
		return;  // the thread ends after this message

	// A caller that holds the lock (as windows are quit) would keep the thread
	// from dispatching what is left: release it for the join, take it back after.
	int32 held = 0;
	while (m_lock.IsLocked()) {
		m_lock.Unlock();
		++held;
	}
	m_thread.join();
	for (int32 i = 0; i < held; ++i)
		m_lock.Lock();
	std::lock_guard<std::mutex> guard(m_queueMutex);
	m_threadId = std::thread::id();
}

status_t
BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (handler == nullptr)
		handler = this;
	if (handler->Looper() != this)
		return B_BAD_VALUE;
	auto copy = std::make_unique<BMessage>(*message);
	{
		std::lock_guard<std::mutex> guard(m_queueMutex);
		if (m_quitting)
			return B_ERROR;
		m_queue.push_back(Posted{std::move(copy), handler});
	}
	m_queueChanged.notify_all();
	return B_OK;
}

status_t
BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

void
BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this)
		return;
	if (handler->m_looper != nullptr && handler->m_looper != this)
		handler->m_looper->RemoveHandler(handler);
	Lock();
	if (handler->m_looper != this) {
		m_handlers.push_back(handler);
		handler->m_looper = this;
		// Unhandled messages of a new handler go up to its looper.
		if (handler->m_nextHandler == nullptr)
			handler->m_nextHandler = this;
	}
	Unlock();
}

bool
BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this)
		return false;
	// Under the lock no message is being dispatched, so once removed the handler
	// is neither in the middle of a message nor about to get one.
	Lock();
	const auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
	const bool attached = found != m_handlers.end();
	if (attached) {
		m_handlers.erase(found);
		handler->m_looper = nullptr;
		if (handler->m_nextHandler == this)
			handler->m_nextHandler = nullptr;
		std::lock_guard<std::mutex> guard(m_queueMutex);
		std::erase_if(m_queue, [handler](const Posted& posted) { return posted.handler == handler; });
	}
	Unlock();
	return attached;
}

bool
BLooper::Lock()
{
	return m_lock.Lock();
}

void
BLooper::Unlock()
{
	m_lock.Unlock();
}

bool
BLooper::IsLocked() const
{
	return m_lock.IsLocked();
}

std::thread::id
BLooper::Thread() const
{
	std::lock_guard<std::mutex> guard(m_queueMutex);
	return m_threadId;
}

bool
BLooper::IsRunning() const
{
	std::lock_guard<std::mutex> guard(m_queueMutex);
	return m_running;
}

void
BLooper::WaitForIdle()
{
	std::unique_lock<std::mutex> guard(m_queueMutex);
	// From the looper's own thread the current message would never finish.
	if (std::this_thread::get_id() == m_threadId)
		return;
	m_queueChanged.wait(guard, [this] { return !m_running || (m_queue.empty() && !m_busy); });
}

void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	handler->MessageReceived(message);
}

bool
BLooper::IsAttached(const BHandler* handler) const
{
	return handler == this || std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end();
}

void
BLooper::Loop()
{
	std::unique_lock<std::mutex> guard(m_queueMutex);
	for (;;) {
		m_queueChanged.wait(guard, [this] { return m_quitting || !m_queue.empty(); });
		if (m_queue.empty())
			break;  // quitting, and everything posted before is handled
		Posted posted = std::move(m_queue.front());
		m_queue.pop_front();
		m_busy = true;
		guard.unlock();

		Lock();
		// The handler may have been removed between the queue and the lock.
		if (IsAttached(posted.handler))
			DispatchMessage(posted.message.get(), posted.handler);
		Unlock();

		guard.lock();
		m_busy = false;
		m_queueChanged.notify_all();
	}
	m_running = false;
	m_queueChanged.notify_all();
}
