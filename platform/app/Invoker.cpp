// Invokers: controls and menu items send their message through this.
#include <Handler.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

BInvoker::BInvoker() : m_target(nullptr), m_looper(nullptr) {}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper) : BInvoker()
{
	SetMessage(message);
	SetTarget(handler, looper);
}

BInvoker::~BInvoker() = default;

status_t
BInvoker::SetMessage(BMessage* message)
{
	m_message.reset(message);
	return B_OK;
}

BMessage*
BInvoker::Message() const
{
	return m_message.get();
}

uint32
BInvoker::Command() const
{
	return m_message != nullptr ? m_message->what : 0;
}

status_t
BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	// A handler named with a looper must belong to it.
	if (handler != nullptr && looper != nullptr && handler->Looper() != looper)
		return B_BAD_VALUE;
	m_target = const_cast<BHandler*>(handler);
	m_looper = const_cast<BLooper*>(looper);
	return B_OK;
}

BHandler*
BInvoker::Target(BLooper** looper) const
{
	if (looper != nullptr) {
		*looper = m_target != nullptr ? m_target->Looper() : m_looper;
	}
	return m_target;
}

bool
BInvoker::IsTargetLocal() const
{
	return true;
}

status_t
BInvoker::Invoke(BMessage* message)
{
	const BMessage* source = message != nullptr ? message : m_message.get();
	if (source == nullptr)
		return B_BAD_VALUE;

	// The handler's looper is looked up now, not at SetTarget: a control's target
	// is often set before the target view is attached to its window.
	BLooper* looper = m_target != nullptr ? m_target->Looper() : m_looper;
	if (m_target == nullptr && looper == nullptr)
		return B_BAD_VALUE;

	BMessage copy(*source);
	// Replaced, not appended, so a message invoked twice names this invocation.
	copy.RemoveName("when");
	copy.RemoveName("source");
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", InvokeSource());

	if (looper != nullptr)
		return looper->PostMessage(&copy, m_target);
	m_target->MessageReceived(&copy);
	return B_OK;
}

const void*
BInvoker::InvokeSource() const
{
	return this;
}
