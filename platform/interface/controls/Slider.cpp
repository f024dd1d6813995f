// BSlider: the label on the top line, the bar below it with the thumb, and the
// limit labels under the bar's two ends. Values map linearly onto the bar; the
// thumb's centre stands over the value's point.
#include <Message.h>
#include <Slider.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr rgb_color kText{0, 0, 0, 255};
constexpr rgb_color kDisabledText{140, 140, 140, 255};
constexpr rgb_color kBarColor{200, 200, 200, 255};  // the platform's default bar colour
constexpr rgb_color kBarEdge{110, 110, 110, 255};
constexpr rgb_color kDisabledEdge{170, 170, 170, 255};
constexpr rgb_color kThumbFace{250, 250, 250, 255};
constexpr float kBarInset = 8;   // from each side of the view to the bar's ends
constexpr float kBarTop = 16;    // below the label line
constexpr float kBarHeight = 6;  // pixels, edges included
constexpr float kThumbHalfWidth = 6;
constexpr float kThumbHeight = 9;  // from the apex, inside the bar, to the base
constexpr float kGrabMargin = 4;   // how far beside the bar a click still takes the thumb

}  // namespace

BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
	int32 maxValue, thumb_style thumbType, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  m_minValue(minValue),
	  m_maxValue(std::max(minValue, maxValue)),
	  m_thumbStyle(thumbType),
	  m_useFill(false),
	  m_fillColor{0, 0, 0, 255},
	  m_hashMarks(B_HASH_MARKS_NONE),
	  m_keyIncrement(1),
	  m_tracking(false)
{
	BControl::SetValue(m_minValue);
}

BSlider::~BSlider() = default;

void
BSlider::SetValue(int32 value)
{
	BControl::SetValue(std::clamp(value, m_minValue, m_maxValue));
}

void
BSlider::GetLimits(int32* minimum, int32* maximum) const
{
	if (minimum != nullptr)
		*minimum = m_minValue;
	if (maximum != nullptr)
		*maximum = m_maxValue;
}

void
BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
	m_minLabel = minLabel != nullptr ? minLabel : "";
	m_maxLabel = maxLabel != nullptr ? maxLabel : "";
	if (Window() != nullptr)
		Invalidate();
}

const char*
BSlider::MinLimitLabel() const
{
	return m_minLabel.c_str();
}
const char*
BSlider::MaxLimitLabel() const
{
	return m_maxLabel.c_str();
}

void
BSlider::UseFillColor(bool useFill, const rgb_color* color)
{
	m_useFill = useFill;
	if (color != nullptr)
		m_fillColor = *color;
	if (Window() != nullptr)
		Invalidate();
}

bool
BSlider::FillColor(rgb_color* color) const
{
	if (color != nullptr)
		*color = m_fillColor;
	return m_useFill;
}

thumb_style
BSlider::Style() const
{
	return m_thumbStyle;
}

void
BSlider::SetModificationMessage(BMessage* message)
{
	m_modificationMessage.reset(message);
}
BMessage*
BSlider::ModificationMessage() const
{
	return m_modificationMessage.get();
}
void
BSlider::SetHashMarks(hash_mark_location where)
{
	m_hashMarks = where;
}
hash_mark_location
BSlider::HashMarks() const
{
	return m_hashMarks;
}
void
BSlider::SetKeyIncrementValue(int32 value)
{
	m_keyIncrement = value;
}
int32
BSlider::KeyIncrementValue() const
{
	return m_keyIncrement;
}

BRect
BSlider::BarFrame() const
{
	const BRect bounds = Bounds();
	return BRect(bounds.left + kBarInset, bounds.top + kBarTop, bounds.right - kBarInset,
		bounds.top + kBarTop + kBarHeight - 1);
}

BPoint
BSlider::ThumbPosition() const
{
	const BRect bar = BarFrame();
	const float span = float(m_maxValue - m_minValue);
	const float share = span > 0 ? float(Value() - m_minValue) / span : 0;
	const float x = std::round(bar.left + share * bar.Width());
	return BPoint(x, bar.bottom + std::floor(kThumbHeight / 2) - 1);
}

int32
BSlider::ValueForPoint(BPoint where) const
{
	const BRect bar = BarFrame();
	if (bar.Width() <= 0)
		return m_minValue;
	const float share = std::clamp((where.x - bar.left) / bar.Width(), 0.0f, 1.0f);
	return m_minValue + int32(std::lround(share * float(m_maxValue - m_minValue)));
}

void
BSlider::Draw(BRect)
{
	const bool enabled = IsEnabled();
	const rgb_color text = enabled ? kText : kDisabledText;
	const rgb_color edge = enabled ? kBarEdge : kDisabledEdge;
	const BRect bounds = Bounds();
	font_height height;
	GetFontHeight(&height);

	SetHighColor(text);
	DrawString(Label(), BPoint(bounds.left, bounds.top + std::ceil(height.ascent) - 1));

	const BRect bar = BarFrame();
	const BPoint thumb = ThumbPosition();
	SetHighColor(kBarColor);
	FillRect(bar);
	if (m_useFill && enabled && thumb.x > bar.left) {
		SetHighColor(m_fillColor);
		FillRect(BRect(bar.left, bar.top, thumb.x, bar.bottom));
	}
	SetHighColor(edge);
	StrokeRect(bar);

	// The thumb: a block over the bar, or a triangle pointing up into it.
	const float apex = bar.bottom - 2;
	const float base = apex + kThumbHeight - 1;
	if (m_thumbStyle == B_TRIANGLE_THUMB) {
		const BPoint a(thumb.x, apex), b(thumb.x - kThumbHalfWidth, base), c(thumb.x + kThumbHalfWidth, base);
		SetHighColor(enabled ? kThumbFace : kBarColor);
		FillTriangle(a, b, c);
		SetHighColor(edge);
		StrokeTriangle(a, b, c);
	} else {
		const BRect block(thumb.x - kThumbHalfWidth, bar.top - 3, thumb.x + kThumbHalfWidth, bar.bottom + 3);
		SetHighColor(enabled ? kThumbFace : kBarColor);
		FillRect(block);
		SetHighColor(edge);
		StrokeRect(block);
	}

	SetHighColor(text);
	const float limitBaseline = bounds.bottom - std::ceil(height.descent);
	DrawString(m_minLabel.c_str(), BPoint(bar.left, limitBaseline));
	DrawString(m_maxLabel.c_str(), BPoint(bar.right - StringWidth(m_maxLabel.c_str()), limitBaseline));
}

void
BSlider::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	const BRect bar = BarFrame();
	const BRect grab(bar.left - kThumbHalfWidth, bar.top - kGrabMargin, bar.right + kThumbHalfWidth,
		bar.bottom + kThumbHeight);
	if (!grab.Contains(where))
		return;
	m_tracking = true;
	MouseMoved(where, B_INSIDE_VIEW, nullptr);
}

void
BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
	// Disabled in the middle of a drag: the drag ends without a value.
	if (!IsEnabled())
		m_tracking = false;
	if (!m_tracking)
		return;
	const int32 value = ValueForPoint(where);
	if (value == Value())
		return;
	SetValue(value);
	if (m_modificationMessage != nullptr)
		Invoke(m_modificationMessage.get());
}

void
BSlider::MouseUp(BPoint where)
{
	const bool tracking = m_tracking;
	m_tracking = false;
	if (!tracking || !IsEnabled())
		return;
	SetValue(ValueForPoint(where));
	Invoke();
}
