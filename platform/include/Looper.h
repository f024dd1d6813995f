// A looper runs a thread that delivers the messages posted to it, one at a
// time, to their target handlers, with the looper locked.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <Locker.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BLooper : public BHandler {
public:
	BLooper(const char* name = NULL);
	// Quits and joins the thread, so a looper is deleted from another thread.
	// A subclass whose MessageReceived uses its own members must Quit in its own
	// destructor, before those members are gone.
	virtual ~BLooper();

	// Starts the looper's thread. Returns B_OK, or B_ERROR when already running.
	virtual status_t Run();
	// Stops the thread after the messages already posted; joins it unless called
	// from the looper's own thread.
	virtual void Quit();

	// Takes a copy of the message; delivers it to `handler`, or to the looper
	// itself when handler is NULL.
	status_t PostMessage(BMessage* message, BHandler* handler = NULL);
	status_t PostMessage(uint32 command);

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);

	bool Lock();
	void Unlock();
	bool IsLocked() const;
	std::thread::id Thread() const;
	bool IsRunning() const;

	// Waits until every message posted so far has been handled (for tests and
	// for hosts that drive a looper without a display).
	void WaitForIdle();

	// Called on the looper's thread for each message.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

private:
	void Loop();
	bool IsAttached(const BHandler* handler) const;  // the looper's lock must be held

	struct Posted {
		std::unique_ptr<BMessage> message;
		BHandler* handler;
	};

	BLocker m_lock;
	mutable std::mutex m_queueMutex;  // guards the queue, the flags and the thread id
	std::condition_variable m_queueChanged;
	std::deque<Posted> m_queue;
	bool m_quitting;
	bool m_busy;     // a message is being dispatched
	bool m_running;  // the thread is started and has not finished
	std::thread m_thread;
	std::thread::id m_threadId;
	std::vector<BHandler*> m_handlers;  // not owned; guarded by m_lock
};

#endif  // _LOOPER_H
