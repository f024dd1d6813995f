#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>

#include <string>

class BMenu;

class BMenuItem : public BInvoker {
public:
	// Takes ownership of the message.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	virtual ~BMenuItem();

	const char* Label() const;
	virtual void SetLabel(const char* label);
	virtual void SetMarked(bool marked);
	bool IsMarked() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	char Shortcut(uint32* modifiers = NULL) const;
	BMenu* Menu() const;

protected:
	virtual const void* InvokeSource() const;

private:
	friend class BMenu;

	std::string m_label;
	char m_shortcut;
	uint32 m_modifiers;
	bool m_marked;
	bool m_enabled;
	BMenu* m_menu;
};

#endif  // _MENU_ITEM_H
