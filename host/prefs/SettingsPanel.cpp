#include "prefs/SettingsPanel.h"

#include <Menu.h>
#include <MenuItem.h>

#include "common/Errors.h"

namespace host {

namespace {

template <typename Control>
Control*
FindControl(BView* view)
{
	if (auto* control = dynamic_cast<Control*>(view))
		return control;
	for (int32 i = 0; i < view->CountChildren(); ++i) {
		if (Control* found = FindControl<Control>(view->ChildAt(i)))
			return found;
	}
	return nullptr;
}

}  // namespace

SettingsPanel::SettingsPanel(BScreenSaver& saver)
	: m_saver(saver),
	  m_window(
		  std::make_unique<BWindow>(BRect(0, 0, kPanelWidth - 1, kPanelHeight - 1), "crashmime preferences"))
{
	m_window->Run();
	auto panel = std::make_unique<BView>(m_window->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
	panel->SetViewColor(kPanelColor);
	m_panel = panel.get();
	m_window->AddChild(panel.release());

	// As a preferences panel does: the module fills a panel that is already in
	// a window, with the window locked.
	m_window->Lock();
	m_saver.StartConfig(m_panel);
	m_typeField = FindControl<BMenuField>(m_panel);
	m_slider = FindControl<BSlider>(m_panel);
	m_window->Unlock();
	if (m_typeField == nullptr || m_typeField->Menu() == nullptr || m_slider == nullptr) {
		throw RuntimeError("the module's settings panel has no crash type menu and interval slider");
	}
}

SettingsPanel::~SettingsPanel()
{
	// The views' code lives in the module: they go with the window, before the
	// caller may close the module.
	m_window->Quit();
	m_window.reset();
}

void
SettingsPanel::ChooseType(int32 type)
{
	BMenu* menu = m_typeField->Menu();
	BMenuItem* item = menu->ItemAt(type);
	if (item == nullptr)
		throw UsageError("the crash type menu has no item " + std::to_string(type));
	m_window->Lock();
	if (menu->IsRadioMode())
		item->SetMarked(true);
	m_window->Unlock();
	item->Invoke();
}

void
SettingsPanel::SetSliderValue(int32 value)
{
	m_window->Lock();
	m_slider->SetValue(value);
	m_window->Unlock();
	m_slider->Invoke();
}

std::vector<std::string>
SettingsPanel::TypeLabels() const
{
	std::vector<std::string> labels;
	m_window->Lock();
	const BMenu* menu = m_typeField->Menu();
	for (int32 i = 0; i < menu->CountItems(); ++i) {
		const char* label = menu->ItemAt(i)->Label();
		labels.emplace_back(label != nullptr ? label : "");
	}
	m_window->Unlock();
	return labels;
}

BMessage
SettingsPanel::CollectSettings() const
{
	BMessage settings;
	m_saver.SaveState(&settings);
	return settings;
}

}  // namespace host
