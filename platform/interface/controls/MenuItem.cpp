// BMenuItem: a label, a message to send when chosen, and a marked state that a
// radio-mode menu keeps to one item.
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>


BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: BInvoker(message, nullptr),
	  m_label(label != nullptr ? label : ""),
	  m_shortcut(shortcut),
	  m_modifiers(modifiers),
	  m_marked(false),
	  m_enabled(true),
	  m_menu(nullptr)
{}

BMenuItem::~BMenuItem() = default;

const char*
BMenuItem::Label() const
{
	return m_label.c_str();
}

void
BMenuItem::SetLabel(const char* label)
{
	m_label = label != nullptr ? label : "";
}

void
BMenuItem::SetMarked(bool marked)
{
	m_marked = marked;
	if (marked && m_menu != nullptr)
		m_menu->ItemMarked(this);
}

bool
BMenuItem::IsMarked() const
{
	return m_marked;
}
void
BMenuItem::SetEnabled(bool enabled)
{
	m_enabled = enabled;
}
bool
BMenuItem::IsEnabled() const
{
	return m_enabled;
}

char
BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = m_modifiers;
	return m_shortcut;
}

BMenu*
BMenuItem::Menu() const
{
	return m_menu;
}

const void*
BMenuItem::InvokeSource() const
{
	return static_cast<const BMenuItem*>(this);
}
