// BMenu: an owned list of items. Radio mode keeps at most one item marked.
// When open (a menu field's window shows it) the items stand in a column, one
// ItemHeight() each, inside a one-pixel border.
#include <Menu.h>
#include <MenuItem.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr rgb_color kMenuBackground{232, 232, 232, 255};
constexpr rgb_color kMenuBorder{96, 96, 96, 255};
constexpr rgb_color kItemText{0, 0, 0, 255};
constexpr rgb_color kDisabledText{150, 150, 150, 255};
constexpr float kBorder = 1;      // pixels around the column
constexpr float kMarkSpace = 16;  // left of each label, where the mark goes
constexpr float kRightSpace = 10;
constexpr float kItemPadding = 4;  // above and below a label, together

}  // namespace

BMenu::BMenu(const char* name, menu_layout layout)
	: BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW),
	  m_layout(layout),
	  m_radioMode(false),
	  m_labelFromMarked(false)
{
	SetViewColor(kMenuBackground);
}

BMenu::~BMenu()
{
	for (BMenuItem* item : m_items)
		delete item;
}

bool
BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool
BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == nullptr || item->m_menu != nullptr || index < 0 || index > CountItems())
		return false;
	m_items.insert(m_items.begin() + index, item);
	item->m_menu = this;
	if (item->IsMarked())
		ItemMarked(item);
	return true;
}

bool
BMenu::RemoveItem(BMenuItem* item)
{
	const auto at = std::find(m_items.begin(), m_items.end(), item);
	if (item == nullptr || at == m_items.end())
		return false;
	m_items.erase(at);
	item->m_menu = nullptr;
	return true;
}

BMenuItem*
BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return m_items[size_t(index)];
}

int32
BMenu::CountItems() const
{
	return int32(m_items.size());
}

int32
BMenu::IndexOf(BMenuItem* item) const
{
	const auto at = std::find(m_items.begin(), m_items.end(), item);
	return at == m_items.end() ? -1 : int32(at - m_items.begin());
}

BMenuItem*
BMenu::FindMarked() const
{
	for (BMenuItem* item : m_items) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

void
BMenu::SetRadioMode(bool on)
{
	m_radioMode = on;
}
bool
BMenu::IsRadioMode() const
{
	return m_radioMode;
}
void
BMenu::SetLabelFromMarked(bool on)
{
	m_labelFromMarked = on;
}
bool
BMenu::IsLabelFromMarked() const
{
	return m_labelFromMarked;
}
menu_layout
BMenu::Layout() const
{
	return m_layout;
}

status_t
BMenu::SetTargetForItems(BHandler* target)
{
	for (BMenuItem* item : m_items) {
		const status_t status = item->SetTarget(target);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

void
BMenu::ItemMarked(BMenuItem* item)
{
	if (!m_radioMode)
		return;
	for (BMenuItem* other : m_items) {
		if (other != item)
			other->m_marked = false;
	}
}

float
BMenu::ItemHeight() const
{
	BFont font;
	GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	return std::ceil(height.ascent + height.descent + height.leading) + kItemPadding;
}

BRect
BMenu::ItemFrame(int32 index) const
{
	const float height = ItemHeight();
	const float top = kBorder + float(index) * height;
	return BRect(kBorder, top, Bounds().right - kBorder, top + height - 1);
}

int32
BMenu::IndexAt(BPoint where) const
{
	for (int32 i = 0; i < CountItems(); ++i) {
		if (ItemFrame(i).Contains(where))
			return m_items[size_t(i)]->IsEnabled() ? i : -1;
	}
	return -1;
}

void
BMenu::GetPreferredSize(float* width, float* height) const
{
	BFont font;
	GetFont(&font);
	float widest = 0;
	for (const BMenuItem* item : m_items)
		widest = std::max(widest, font.StringWidth(item->Label()));
	// Width and height as the kit counts them: right - left, bottom - top.
	if (width != nullptr)
		*width = std::ceil(kMarkSpace + widest + kRightSpace) + 2 * kBorder - 1;
	if (height != nullptr)
		*height = float(CountItems()) * ItemHeight() + 2 * kBorder - 1;
}

void
BMenu::Draw(BRect)
{
	const BRect bounds = Bounds();
	SetHighColor(kMenuBorder);
	StrokeRect(bounds);

	BFont font;
	GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	for (int32 i = 0; i < CountItems(); ++i) {
		const BMenuItem* item = m_items[size_t(i)];
		const BRect frame = ItemFrame(i);
		const float baseline = frame.top + kItemPadding / 2 + std::ceil(height.ascent) - 1;
		if (item->IsMarked()) {
			// A check mark in the space left of the label.
			SetHighColor(kItemText);
			const float middle = frame.top + frame.Height() / 2;
			StrokeLine(BPoint(frame.left + 4, middle), BPoint(frame.left + 6, middle + 2));
			StrokeLine(BPoint(frame.left + 6, middle + 2), BPoint(frame.left + 11, middle - 3));
		}
		SetHighColor(item->IsEnabled() ? kItemText : kDisabledText);
		DrawString(item->Label(), BPoint(frame.left + kMarkSpace, baseline));
	}
}

void
BMenu::MouseDown(BPoint where)
{
	BMenuItem* item = ItemAt(IndexAt(where));
	if (item == nullptr)
		return;
	if (m_radioMode)
		item->SetMarked(true);
	item->Invoke();
}
