// A menu of items. It owns its items. In radio mode marking one item unmarks
// the others; with label-from-marked the field that shows the menu shows the
// marked item's label (or the menu's name when none is marked).
#ifndef _MENU_H
#define _MENU_H

#include <View.h>

#include <vector>

class BMenuItem;

typedef enum { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX } menu_layout;

class BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool RemoveItem(BMenuItem* item);
	BMenuItem* ItemAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(BMenuItem* item) const;  // -1 when the item is not in the menu
	BMenuItem* FindMarked() const;

	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const;
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const;
	menu_layout Layout() const;
	virtual status_t SetTargetForItems(BHandler* target);

	// The open menu's layout: the items one below the other, each ItemHeight()
	// tall, in the menu's own coordinates.
	float ItemHeight() const;
	BRect ItemFrame(int32 index) const;
	int32 IndexAt(BPoint where) const;  // -1 when no enabled item is there
	void GetPreferredSize(float* width, float* height) const;

	virtual void Draw(BRect updateRect);
	// A click on an item chooses it: in radio mode it is marked, then invoked.
	virtual void MouseDown(BPoint where);

private:
	friend class BMenuItem;
	void ItemMarked(BMenuItem* item);

	std::vector<BMenuItem*> m_items;
	menu_layout m_layout;
	bool m_radioMode;
	bool m_labelFromMarked;
};

#endif  // _MENU_H
