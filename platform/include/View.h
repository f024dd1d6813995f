// Views draw into the software surface of the window or host that holds them.
//
// Pixel coverage, used by every drawing operation: a coordinate v falls on pixel
// floor(v + 0.5), and a rectangle, line or bitmap destination covers every pixel
// from its left/top coordinate's pixel to its right/bottom coordinate's pixel,
// both edges included. So FillRect(BRect(0, 0, 9, 9)) fills 10 x 10 pixels,
// FillRect(BRect(0.4, 0, 0.6, 0)) fills pixels 0 and 1 of row 0, and a bitmap
// drawn at (83.5, 58.5) has its top-left pixel at (84, 59).
//
// State set on a view (colours, font, drawing mode, pen) persists until changed.
// Invalidate erases the whole view to its view colour at once, so the erase lands
// before anything drawn after it. Colour alpha is ignored except in B_OP_ALPHA.
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <memory>
#include <vector>

class BBitmap;
class BMessage;
class BView;
class BWindow;

namespace kit {
class Surface;
enum class DrawOp : int;
struct DrawTarget;
struct IntRect;
struct RootClip;
void AttachSurface(BView& view, Surface* surface);
}  // namespace kit

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();  // deletes the child views

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void MessageReceived(BMessage* message);

	// The child is appended (or put before `before`) and owned by this view from then on.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* Parent() const;
	BWindow* Window() const;
	BView* FindView(const char* name) const;

	BRect Frame() const;   // in the parent's coordinates
	BRect Bounds() const;  // in the view's own coordinates: (0, 0) to frame width, height
	uint32 ResizingMode() const;
	uint32 Flags() const;
	void MoveTo(float x, float y);
	void ResizeTo(float width, float height);
	BPoint ConvertToParent(BPoint point) const;
	BPoint ConvertFromParent(BPoint point) const;

	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const;

	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint point);
	BPoint PenLocation() const;

	void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint end, pattern p = B_SOLID_HIGH);
	void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
	// Draws `length` bytes of UTF-8 text in the view's font and high colour with
	// the baseline starting at `point`; the pen moves to the end of the text.
	void DrawString(const char* string, BPoint point);
	void DrawString(const char* string, int32 length, BPoint point);
	void DrawString(const char* string, int32 length);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);

	void Invalidate();
	void Invalidate(BRect rect);
	// Hands what has been drawn so far to the presenter, when one is attached.
	void Sync() const;
	void Flush() const;

	float StringWidth(const char* string) const;
	void GetFontHeight(font_height* height) const;

private:
	friend class BWindow;
	friend void kit::AttachSurface(BView& view, kit::Surface* surface);

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	kit::Surface* Surface() const;
	BPoint Origin() const;  // the view's top-left in surface coordinates
	// Where and how a drawing call lands: the surface, the view's origin and clip
	// in surface pixels, the colours and mode in force. False when the view has
	// no surface to draw into. Not const: a root view keeps its clip between
	// calls (m_rootClip).
	bool GetTarget(kit::DrawTarget& target);
	// All of the target but the clip, which a record does not need.
	bool GetTargetState(kit::DrawTarget& target) const;
	// A colour setter's record, on a surface that records (the layout tests).
	void RecordColor(kit::DrawOp op, rgb_color color);
	// The view's pixels within its ancestors and the surface.
	kit::IntRect Clip(const kit::Surface& surface) const;
	void SetWindow(BWindow* window);
	void DrawTree(BRect updateRect);

	BRect m_frame;
	uint32 m_resizingMode;
	uint32 m_flags;
	BView* m_parent;
	std::vector<BView*> m_children;
	BWindow* m_window;
	kit::Surface* m_surface;
	rgb_color m_viewColor;
	rgb_color m_highColor;
	rgb_color m_lowColor;
	BFont m_font;
	drawing_mode m_drawingMode;
	float m_penSize;
	BPoint m_penLocation;
	// Owned; made with the view and never replaced.
	std::unique_ptr<kit::RootClip> m_rootClip;
};

#endif  // _VIEW_H
