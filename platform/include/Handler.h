// Handlers receive messages. A message a handler does not handle is passed to
// its next handler; with none it is dropped.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
	BHandler(const char* name = NULL);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const;
	const char* Name() const;
	void SetName(const char* name);

private:
	friend class BLooper;

	std::string m_name;
	BLooper* m_looper;
	BHandler* m_nextHandler;
};

#endif  // _HANDLER_H
