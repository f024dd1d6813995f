// BWindow: a looper whose thread delivers the window's messages, a surface the
// size of its frame and a top view over all of it. Mouse messages go to the view
// under the point; the view that takes a mouse down keeps the mouse until the
// mouse up. An open menu lies over everything and takes the next click.
#include <AppDefs.h>
#include <Menu.h>
#include <MenuField.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <kit/Surface.h>

#include <algorithm>


namespace {

// The point in `view`'s own coordinates, from window coordinates.
BPoint
FromWindow(const BView* view, BPoint where)
{
	if (view == nullptr)
		return where;
	return view->ConvertFromParent(FromWindow(view->Parent(), where));
}

BPoint
ToWindow(const BView* view, BPoint point)
{
	if (view == nullptr)
		return point;
	return ToWindow(view->Parent(), view->ConvertToParent(point));
}

BView*
DeepestAt(BView* view, BPoint where)
{
	// Later children lie over earlier ones.
	for (int32 i = view->CountChildren() - 1; i >= 0; --i) {
		BView* child = view->ChildAt(i);
		if (!child->Frame().Contains(where))
			continue;
		return DeepestAt(child, child->ConvertFromParent(where));
	}
	return view;
}

bool
InTree(const BView* root, const BView* view)
{
	if (root == view)
		return true;
	for (int32 i = 0; i < root->CountChildren(); ++i) {
		if (InTree(root->ChildAt(i), view))
			return true;
	}
	return false;
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, uint32)
	: BLooper(title),
	  m_surface(std::make_unique<kit::Surface>(frame.IntegerWidth() + 1, frame.IntegerHeight() + 1)),
	  m_topView(std::make_unique<BView>(
		  BRect(0, 0, frame.Width(), frame.Height()), "top view", B_FOLLOW_ALL, B_WILL_DRAW)),
	  m_frame(frame),
	  m_title(title != nullptr ? title : ""),
	  m_hidden(true),
	  m_mouseView(nullptr),
	  m_openMenuField(nullptr)
{
	m_topView->SetWindow(this);
}

BWindow::~BWindow()
{
	// The thread must stop before the views it delivers to are gone.
	Quit();
	if (m_openMenuField != nullptr)
		CloseMenu();
	m_topView.reset();
}

void
BWindow::AddChild(BView* view, BView* before)
{
	if (view == nullptr)
		return;
	Lock();
	m_topView->AddChild(view, before);
	Unlock();
}

bool
BWindow::RemoveChild(BView* view)
{
	Lock();
	if (view != nullptr && m_mouseView != nullptr && InTree(view, m_mouseView))
		m_mouseView = nullptr;
	if (view != nullptr && m_openMenuField != nullptr && InTree(view, m_openMenuField))
		CloseMenu();
	const bool removed = m_topView->RemoveChild(view);
	Unlock();
	return removed;
}

int32
BWindow::CountChildren() const
{
	return m_topView->CountChildren();
}
BView*
BWindow::ChildAt(int32 index) const
{
	return m_topView->ChildAt(index);
}
BView*
BWindow::FindView(const char* name) const
{
	return m_topView->FindView(name);
}

BView*
BWindow::FindView(BPoint where) const
{
	if (!m_topView->Frame().Contains(where))
		return nullptr;
	return DeepestAt(m_topView.get(), m_topView->ConvertFromParent(where));
}

BRect
BWindow::Frame() const
{
	return m_frame;
}
BRect
BWindow::Bounds() const
{
	return BRect(0, 0, m_frame.Width(), m_frame.Height());
}
const char*
BWindow::Title() const
{
	return m_title.c_str();
}

void
BWindow::Show()
{
	m_hidden = false;
	if (!IsRunning())
		Run();
}

void
BWindow::Hide()
{
	m_hidden = true;
}
bool
BWindow::IsHidden() const
{
	return m_hidden;
}
bool
BWindow::QuitRequested()
{
	return true;
}

void
BWindow::UpdateAll()
{
	Lock();
	m_topView->Invalidate();
	if (m_openMenuField != nullptr)
		m_openMenuField->Menu()->Invalidate();
	Unlock();
}

kit::Surface&
BWindow::Surface()
{
	return *m_surface;
}
BMenuField*
BWindow::OpenMenuField() const
{
	return m_openMenuField;
}

void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			RouteMouse(message);
			return;
		case B_QUIT_REQUESTED:
			if (QuitRequested())
				Quit();
			return;
		default:
			BLooper::DispatchMessage(message, handler);
	}
}

void
BWindow::RouteMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	if (m_mouseView != nullptr && !InTree(m_topView.get(), m_mouseView))
		m_mouseView = nullptr;

	if (m_openMenuField != nullptr) {
		// The open menu takes the next click: on an item it chooses it, anywhere
		// else it only closes the menu. Nothing under the menu sees the click.
		if (message->what != B_MOUSE_DOWN)
			return;
		BMenu* menu = m_openMenuField->Menu();
		if (menu->Frame().Contains(where))
			menu->MouseDown(menu->ConvertFromParent(where));
		CloseMenu();
		return;
	}

	BView* view = m_mouseView != nullptr ? m_mouseView : FindView(where);
	if (view == nullptr)
		return;
	const BPoint local = FromWindow(view, where);
	switch (message->what) {
		case B_MOUSE_DOWN:
			m_mouseView = view;
			view->MouseDown(local);
			break;
		case B_MOUSE_MOVED: {
			const uint32 transit = view->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW;
			view->MouseMoved(local, transit, nullptr);
			break;
		}
		case B_MOUSE_UP:
			m_mouseView = nullptr;
			view->MouseUp(local);
			break;
	}
}

void
BWindow::OpenMenu(BMenuField* field)
{
	if (field == nullptr || field->Menu() == nullptr)
		return;
	if (m_openMenuField != nullptr)
		CloseMenu();
	BMenu* menu = field->Menu();

	// Below the button, as wide as the button at least, kept inside the window.
	const BRect button = field->ButtonFrame();
	float width = 0;
	float height = 0;
	menu->GetPreferredSize(&width, &height);
	width = std::max(width, button.Width());
	BPoint at = ToWindow(field, BPoint(button.left, button.bottom + 1));
	const BRect bounds = Bounds();
	if (at.x + width > bounds.right)
		at.x = std::max(bounds.left, bounds.right - width);
	if (at.y + height > bounds.bottom)
		at.y = std::max(bounds.top, bounds.bottom - height);
	menu->MoveTo(at.x, at.y);
	menu->ResizeTo(width, height);

	m_openMenuField = field;
	field->m_menuOpen = true;
	kit::AttachSurface(*menu, m_surface.get());
	menu->Invalidate();
}

void
BWindow::CloseMenu()
{
	if (m_openMenuField == nullptr)
		return;
	kit::AttachSurface(*m_openMenuField->Menu(), nullptr);
	m_openMenuField->m_menuOpen = false;
	m_openMenuField = nullptr;
	// What the menu covered comes back.
	m_topView->Invalidate();
}

bool
BWindow::Contains(const BView* view) const
{
	return InTree(m_topView.get(), view);
}
