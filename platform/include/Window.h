// A window: a looper with its own thread, a top view that fills it and a
// software surface that its views draw into. The host shows the surface on a
// display and posts input messages (AppDefs.h) to the window.
#ifndef _WINDOW_H
#define _WINDOW_H

#include <Looper.h>
#include <Rect.h>

#include <memory>
#include <string>

class BMenuField;
class BView;

namespace kit {
class Surface;
}

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, uint32 flags = 0);
	virtual ~BWindow();

	void AddChild(BView* view, BView* before = NULL);
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint where) const;  // the deepest view under a point in window coordinates

	BRect Frame() const;
	BRect Bounds() const;
	const char* Title() const;

	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	virtual bool QuitRequested();

	// Redraws every view: erases each to its view colour and calls its Draw,
	// then the open menu, if any, over everything. Call with the window locked.
	void UpdateAll();
	// The pixels the views draw into, frame width + 1 by frame height + 1. Read
	// it with the window locked: the window's thread draws into it.
	kit::Surface& Surface();
	// The field whose menu is open, or NULL.
	BMenuField* OpenMenuField() const;

	virtual void DispatchMessage(BMessage* message, BHandler* handler);

private:
	friend class BMenuField;

	// Shows the field's menu below its button, on top of every view, until a
	// click chooses an item or lands elsewhere.
	void OpenMenu(BMenuField* field);
	void CloseMenu();
	bool Contains(const BView* view) const;
	void RouteMouse(BMessage* message);

	std::unique_ptr<kit::Surface> m_surface;
	std::unique_ptr<BView> m_topView;
	BRect m_frame;
	std::string m_title;
	bool m_hidden;
	BView* m_mouseView;  // the view that took the last mouse down, until the mouse up
	BMenuField* m_openMenuField;
};

#endif  // _WINDOW_H
