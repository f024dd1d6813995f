// The module's settings panel in a window of the kits: a panel view the size of
// a preferences panel's module area, given to the saver's StartConfig, and the
// controls the saver put in it, reached through the view tree as the
// preferences panel's host would. The window runs its own thread but is shown
// only when a presenter puts its surface on a display.
#pragma once

#include <MenuField.h>
#include <Message.h>
#include <ScreenSaver.h>
#include <Slider.h>
#include <View.h>
#include <Window.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

// The module area of a preferences panel, in pixels.
constexpr int32 kPanelWidth = 300;
constexpr int32 kPanelHeight = 250;
constexpr rgb_color kPanelColor{216, 216, 216, 255};

class SettingsPanel {
public:
	// Runs the window, adds the panel view and calls StartConfig with it. The
	// saver must outlive the panel. RuntimeError when the saver made no menu
	// field and slider.
	explicit SettingsPanel(BScreenSaver& saver);
	~SettingsPanel();  // quits the window and destroys the views, the saver's included
	SettingsPanel(const SettingsPanel&) = delete;
	SettingsPanel& operator=(const SettingsPanel&) = delete;

	BScreenSaver& Saver() { return m_saver; }
	BWindow& Window() { return *m_window; }
	BView& Panel() { return *m_panel; }
	BMenuField& TypeField() { return *m_typeField; }
	BSlider& IntervalSlider() { return *m_slider; }

	// What a click on the menu item does: marks it (the menu is in radio mode)
	// and invokes it. Item indices are crash types.
	void ChooseType(int32 type);
	// What a drag of the slider to `value` and its release do.
	void SetSliderValue(int32 value);
	// Returns once the window has handled every message posted so far.
	void WaitForIdle() { m_window->WaitForIdle(); }

	// The labels of the crash type menu's items: by crash type, as the menu shows them.
	std::vector<std::string> TypeLabels() const;

	// The saver's SaveState on a fresh message.
	BMessage CollectSettings() const;

private:
	BScreenSaver& m_saver;
	std::unique_ptr<BWindow> m_window;
	BView* m_panel = nullptr;  // owned by the window
	BMenuField* m_typeField = nullptr;
	BSlider* m_slider = nullptr;
};

}  // namespace host
