// BMenuField: the label from the left edge to the divider, then a button that
// shows the menu's label and opens the menu below it.
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Window.h>

#include <cmath>
#include <string>

namespace {

constexpr rgb_color kText{0, 0, 0, 255};
constexpr rgb_color kButtonFace{245, 245, 245, 255};
constexpr rgb_color kButtonShadow{120, 120, 120, 255};
constexpr float kLabelInset = 6;  // from the button's left edge to its text
constexpr float kArrowWidth = 7;  // the down arrow at the button's right end
constexpr float kArrowMargin = 5;
constexpr float kArrowGap = 4;  // kept clear between the text and the arrow
constexpr char kEllipsis[] = "\u2026";

// `label` as it fits in `width` pixels of `view`'s font: whole, or cut at a
// character boundary and ended with an ellipsis.
std::string
Fitted(const BView& view, const char* label, float width)
{
	std::string text = label;
	if (view.StringWidth(text.c_str()) <= width)
		return text;
	while (!text.empty()) {
		// Back over one UTF-8 character: its continuation bytes, then its lead byte.
		size_t end = text.size() - 1;
		while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
			--end;
		text.resize(end);
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		if (view.StringWidth((text + kEllipsis).c_str()) <= width)
			break;
	}
	return text + kEllipsis;
}

}  // namespace

BMenuField::BMenuField(
	BRect frame, const char* name, const char* label, BMenu* menu, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  m_menu(menu),
	  m_label(label != nullptr ? label : ""),
	  m_divider(0),
	  m_menuOpen(false)
{
	// Without a label the button takes the whole field.
	if (!m_label.empty())
		m_divider = std::floor(StringWidth(m_label.c_str()) + 5);
}

BMenuField::~BMenuField()
{
	if (m_menuOpen && Window() != nullptr)
		Window()->CloseMenu();
	delete m_menu;
}

BMenu*
BMenuField::Menu() const
{
	return m_menu;
}
const char*
BMenuField::Label() const
{
	return m_label.c_str();
}

void
BMenuField::SetDivider(float divider)
{
	m_divider = divider;
	if (Window() != nullptr)
		Invalidate();
}

float
BMenuField::Divider() const
{
	return m_divider;
}
bool
BMenuField::IsMenuOpen() const
{
	return m_menuOpen;
}

BRect
BMenuField::ButtonFrame() const
{
	BRect frame = Bounds();
	frame.left = m_divider;
	return frame;
}

const char*
BMenuField::ButtonLabel() const
{
	if (m_menu == nullptr)
		return "";
	if (m_menu->IsLabelFromMarked()) {
		if (const BMenuItem* marked = m_menu->FindMarked())
			return marked->Label();
	}
	return m_menu->Name();
}

void
BMenuField::AttachedToWindow()
{
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
}

void
BMenuField::Draw(BRect)
{
	const BRect bounds = Bounds();
	font_height height;
	GetFontHeight(&height);
	const float textHeight = std::ceil(height.ascent + height.descent + height.leading);
	const float baseline =
		bounds.top + std::floor((bounds.Height() + 1 - textHeight) / 2) + std::ceil(height.ascent) - 1;

	SetHighColor(kText);
	if (!m_label.empty())
		DrawString(m_label.c_str(), BPoint(bounds.left, baseline));

	const BRect button = ButtonFrame();
	SetHighColor(kButtonFace);
	FillRect(button);
	SetHighColor(kButtonShadow);
	StrokeRect(button);

	// The arrow that says a menu opens here, and the label before it: a label
	// too long for the button ends in an ellipsis rather than run under it.
	const float right = button.right - kArrowMargin;
	const float textLeft = button.left + kLabelInset;
	SetHighColor(kText);
	DrawString(Fitted(*this, ButtonLabel(), right - kArrowWidth - kArrowGap - textLeft).c_str(),
		BPoint(textLeft, baseline));

	const float middle = std::floor(button.top + button.Height() / 2);
	FillTriangle(BPoint(right - kArrowWidth, middle - 2), BPoint(right, middle - 2),
		BPoint(right - kArrowWidth / 2, middle + 2));
}

void
BMenuField::MouseDown(BPoint where)
{
	if (m_menu == nullptr || Window() == nullptr)
		return;
	if (ButtonFrame().Contains(where))
		Window()->OpenMenu(this);
}
