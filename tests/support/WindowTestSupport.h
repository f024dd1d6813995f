// A running kits window for control tests: mouse input posted as the host
// posts it, and a view that records the messages it gets and on which thread.
#pragma once

#include <AppDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

class RecorderView : public BView {
public:
	// Outside every window used here, so that it never takes a click.
	RecorderView() : BView(BRect(5000, 5000, 5001, 5001), "recorder", B_FOLLOW_NONE, 0) {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		m_messages.push_back(*message);
		m_threads.push_back(std::this_thread::get_id());
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		return m_messages;
	}
	std::vector<std::thread::id> Threads()
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		return m_threads;
	}

private:
	std::mutex m_mutex;
	std::vector<BMessage> m_messages;
	std::vector<std::thread::id> m_threads;
};

inline void
PostMouse(BWindow& window, uint32 what, BPoint where)
{
	BMessage message(what);
	message.AddPoint("where", where);
	if (what != B_MOUSE_UP)
		message.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
	window.PostMessage(&message);
}

// Points in window coordinates; returns once the window has handled them.
inline void
Click(BWindow& window, BPoint where)
{
	PostMouse(window, B_MOUSE_DOWN, where);
	PostMouse(window, B_MOUSE_UP, where);
	window.WaitForIdle();
}

inline void
Drag(BWindow& window, BPoint from, const std::vector<BPoint>& through, BPoint to)
{
	PostMouse(window, B_MOUSE_DOWN, from);
	for (BPoint point : through)
		PostMouse(window, B_MOUSE_MOVED, point);
	PostMouse(window, B_MOUSE_MOVED, to);
	PostMouse(window, B_MOUSE_UP, to);
	window.WaitForIdle();
}

// A view's point in window coordinates.
inline BPoint
InWindow(const BView* view, BPoint point)
{
	for (; view != nullptr; view = view->Parent())
		point = view->ConvertToParent(point);
	return point;
}

}  // namespace testing_support
