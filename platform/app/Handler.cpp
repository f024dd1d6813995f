// Handlers: named receivers of messages, chained to a next handler.
#include <Handler.h>
#include <Looper.h>

BHandler::BHandler(const char* name)
	: m_name(name != nullptr ? name : ""), m_looper(nullptr), m_nextHandler(nullptr)
{}

BHandler::~BHandler()
{
	// A handler deleted while attached must not be left in its looper's list or
	// queue, or the looper would deliver to freed memory.
	if (m_looper != nullptr)
		m_looper->RemoveHandler(this);
}

void
BHandler::MessageReceived(BMessage* message)
{
	if (m_nextHandler != nullptr)
		m_nextHandler->MessageReceived(message);
}

BLooper*
BHandler::Looper() const
{
	return m_looper;
}

void
BHandler::SetNextHandler(BHandler* handler)
{
	m_nextHandler = handler;
}

BHandler*
BHandler::NextHandler() const
{
	return m_nextHandler;
}

const char*
BHandler::Name() const
{
	return m_name.c_str();
}

void
BHandler::SetName(const char* name)
{
	m_name = name != nullptr ? name : "";
}
