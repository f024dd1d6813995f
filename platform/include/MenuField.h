// A labelled menu button: the label from the left edge to the divider, the
// button from the divider on. A click on the button opens the menu; choosing an
// item marks it and invokes it.
#ifndef _MENU_FIELD_H
#define _MENU_FIELD_H

#include <View.h>

#include <string>

class BMenu;

class BMenuField : public BView {
public:
	// Takes ownership of the menu.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BMenuField();

	BMenu* Menu() const;
	const char* Label() const;
	void SetDivider(float divider);
	float Divider() const;
	bool IsMenuOpen() const;
	// The button that opens the menu, in the field's coordinates: from the
	// divider to the right edge.
	BRect ButtonFrame() const;
	// What the button shows: the marked item's label when the menu takes its
	// label from the marked item and one is marked, else the menu's name.
	const char* ButtonLabel() const;

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);

private:
	friend class BWindow;

	BMenu* m_menu;
	std::string m_label;
	float m_divider;
	bool m_menuOpen;
};

#endif  // _MENU_FIELD_H
