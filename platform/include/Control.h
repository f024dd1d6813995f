// A control: a view that holds a value and a label and sends its message,
// through BInvoker, when the user sets it. "source" names the control.
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <View.h>

#include <string>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
		uint32 flags);
	virtual ~BControl();

	virtual void AttachedToWindow();
	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetValue(int32 value);
	int32 Value() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	virtual status_t Invoke(BMessage* message = NULL);

protected:
	virtual const void* InvokeSource() const;

private:
	std::string m_label;
	int32 m_value;
	bool m_enabled;
};

#endif  // _CONTROL_H
