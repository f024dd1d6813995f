// An invoker sends its message to a target handler. Invoke adds the fields
// "when" (int64, system_time) and "source" (pointer, the invoker's object as
// given by the subclass) to a copy of the message and posts it to the target's
// looper; a target not yet attached to a looper gets MessageReceived directly.
#ifndef _INVOKER_H
#define _INVOKER_H

#include <SupportDefs.h>

#include <memory>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	virtual ~BInvoker();

	// Takes ownership of the message.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;

	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	BHandler* Target(BLooper** looper = NULL) const;
	bool IsTargetLocal() const;

	virtual status_t Invoke(BMessage* message = NULL);

protected:
	// The object that Invoke names in "source"; subclasses return themselves.
	virtual const void* InvokeSource() const;

private:
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	std::unique_ptr<BMessage> m_message;
	BHandler* m_target;
	BLooper* m_looper;
};

#endif  // _INVOKER_H
