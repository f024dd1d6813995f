// BControl: a view with a value, a label and an enabled state that sends its
// message through BInvoker. Changing what a control shows redraws it at once
// when it is in a window.
#include <Control.h>
#include <Message.h>
#include <Window.h>


BControl::BControl(
	BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  BInvoker(message, nullptr),
	  m_label(label != nullptr ? label : ""),
	  m_value(B_CONTROL_OFF),
	  m_enabled(true)
{}

BControl::~BControl() = default;

void
BControl::AttachedToWindow()
{
	// A control blends into whatever it lies on.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	// With no target of its own, a control talks to its window.
	if (Target() == nullptr && Window() != nullptr)
		SetTarget(Window());
}

void
BControl::SetLabel(const char* label)
{
	const std::string text = label != nullptr ? label : "";
	if (text == m_label)
		return;
	m_label = text;
	if (Window() != nullptr)
		Invalidate();
}

const char*
BControl::Label() const
{
	return m_label.c_str();
}

void
BControl::SetValue(int32 value)
{
	if (value == m_value)
		return;
	m_value = value;
	if (Window() != nullptr)
		Invalidate();
}

int32
BControl::Value() const
{
	return m_value;
}

void
BControl::SetEnabled(bool enabled)
{
	if (enabled == m_enabled)
		return;
	m_enabled = enabled;
	if (Window() != nullptr)
		Invalidate();
}

bool
BControl::IsEnabled() const
{
	return m_enabled;
}

status_t
BControl::Invoke(BMessage* message)
{
	return BInvoker::Invoke(message);
}

const void*
BControl::InvokeSource() const
{
	return static_cast<const BControl*>(this);
}
