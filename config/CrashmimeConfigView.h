// The settings panel: credits, the crash type menu and the cycling interval
// slider. It writes the user's choices straight into the saver, under the
// saver's lock, and keeps no settings of its own.
#ifndef CRASHMIME_CONFIG_VIEW_H
#define CRASHMIME_CONFIG_VIEW_H

#include <View.h>

class BMessage;
class BPopUpMenu;
class BSlider;
class Crashmime;

// Messages of the panel's own controls.
enum {
	kMsgCrashType = 'mTyp',  // a menu item; "source" is the item
	kMsgInterval = 'mInv'    // the slider, once the user has set it
};

// The credits text view shows these one after the other.
extern const char TITLE[];
extern const char CREDITS[];

class CrashmimeConfigView : public BView {
public:
	// Builds the view tree in `frame` (the host panel's bounds) and shows the
	// saver's current settings. The saver must outlive the view.
	CrashmimeConfigView(BRect frame, Crashmime* saver);
	virtual ~CrashmimeConfigView();

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();

	// Rewrites the slider's label from its value (one step is 10 seconds).
	void UpdateLabel();

private:
	Crashmime* saver;  // not owned
	BPopUpMenu* menu;  // owned by the menu field
	BSlider* slider;   // owned by the credits text view
};

#endif  // CRASHMIME_CONFIG_VIEW_H
