// A horizontal slider between a minimum and a maximum value. Dragging the thumb
// moves it (and sends the modification message, when one is set); releasing it
// sets the value and sends the slider's message. A disabled slider takes no input.
#ifndef _SLIDER_H
#define _SLIDER_H

#include <Control.h>

#include <memory>
#include <string>

typedef enum { B_BLOCK_THUMB, B_TRIANGLE_THUMB } thumb_style;
typedef enum {
	B_HASH_MARKS_NONE = 0,
	B_HASH_MARKS_TOP = 1,
	B_HASH_MARKS_BOTTOM = 2,
	B_HASH_MARKS_BOTH = 3
} hash_mark_location;

class BSlider : public BControl {
public:
	BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
		int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	virtual ~BSlider();

	virtual void SetValue(int32 value);  // clamped to the limits
	void GetLimits(int32* minimum, int32* maximum) const;
	virtual void SetLimitLabels(const char* minLabel, const char* maxLabel);
	const char* MinLimitLabel() const;
	const char* MaxLimitLabel() const;
	virtual void UseFillColor(bool useFill, const rgb_color* color = NULL);
	bool FillColor(rgb_color* color) const;  // true when the fill is on
	thumb_style Style() const;
	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const;
	virtual void SetHashMarks(hash_mark_location where);
	hash_mark_location HashMarks() const;
	virtual void SetKeyIncrementValue(int32 value);
	int32 KeyIncrementValue() const;

	BRect BarFrame() const;
	BPoint ThumbPosition() const;  // centre of the thumb, in view coordinates
	int32 ValueForPoint(BPoint where) const;

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);

private:
	int32 m_minValue;
	int32 m_maxValue;
	thumb_style m_thumbStyle;
	std::string m_minLabel;
	std::string m_maxLabel;
	bool m_useFill;
	rgb_color m_fillColor;
	std::unique_ptr<BMessage> m_modificationMessage;
	hash_mark_location m_hashMarks;
	int32 m_keyIncrement;
	bool m_tracking;
};

#endif  // _SLIDER_H
