// BView: the view tree, its state and the invalidation that erases and redraws.
// The drawing calls themselves are in interface/drawing/ViewDrawing.cpp; each
// asks GetTarget here for the surface, the clip and the paint. In a DrawString
// the glyphs are laid out next, by kit::LayOutText (interface/text/TextLayout.h).
#include <View.h>
#include <Window.h>

#include <algorithm>
#include <cstring>

#include "interface/drawing/ViewDrawing.h"

namespace {

constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};

}  // namespace

namespace kit {

void
AttachSurface(BView& view, Surface* surface)
{
	view.m_surface = surface;
}

}  // namespace kit

namespace {

// The setters only record; on a surface that does not record (every run but
// the layout tests) they skip working out the clip, which costs more than the
// setter itself.
bool
SurfaceRecords(const kit::Surface* surface)
{
	return surface != nullptr && surface->IsRecording();
}

}  // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  m_frame(frame),
	  m_resizingMode(resizingMode),
	  m_flags(flags),
	  m_parent(nullptr),
	  m_window(nullptr),
	  m_surface(nullptr),
	  m_viewColor(kWhite),
	  m_highColor(kBlack),
	  m_lowColor(kWhite),
	  m_font(be_plain_font),
	  m_drawingMode(B_OP_COPY),
	  m_penSize(1.0f),
	  m_penLocation(0, 0),
	  m_rootClip(std::make_unique<kit::RootClip>())
{}

BView::~BView()
{
	if (m_parent != nullptr) {
		auto& siblings = m_parent->m_children;
		siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
	}
	std::vector<BView*> children;
	children.swap(m_children);
	for (BView* child : children) {
		child->m_parent = nullptr;
		delete child;
	}
}

void
BView::AttachedToWindow()
{}
void
BView::DetachedFromWindow()
{}
void
BView::Draw(BRect)
{}
void
BView::MouseDown(BPoint)
{}
void
BView::MouseUp(BPoint)
{}
void
BView::MouseMoved(BPoint, uint32, const BMessage*)
{}
void
BView::KeyDown(const char*, int32)
{}
void
BView::FrameResized(float, float)
{}
void
BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void
BView::AddChild(BView* child, BView* before)
{
	if (child == nullptr || child == this)
		return;
	if (child->m_parent != nullptr)
		child->m_parent->RemoveChild(child);
	auto at = std::find(m_children.begin(), m_children.end(), before);
	m_children.insert(before != nullptr ? at : m_children.end(), child);
	child->m_parent = this;
	if (m_window != nullptr)
		child->SetWindow(m_window);
}

bool
BView::RemoveChild(BView* child)
{
	auto at = std::find(m_children.begin(), m_children.end(), child);
	if (child == nullptr || at == m_children.end())
		return false;
	m_children.erase(at);
	child->m_parent = nullptr;
	child->SetWindow(nullptr);
	return true;
}

int32
BView::CountChildren() const
{
	return int32(m_children.size());
}

BView*
BView::ChildAt(int32 index) const
{
	if (index < 0 || size_t(index) >= m_children.size())
		return nullptr;
	return m_children[size_t(index)];
}

BView*
BView::Parent() const
{
	return m_parent;
}
BWindow*
BView::Window() const
{
	return m_window;
}

BView*
BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (BView* child : m_children) {
		if (child->Name() != nullptr && std::strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BRect
BView::Frame() const
{
	return m_frame;
}
BRect
BView::Bounds() const
{
	return BRect(0, 0, m_frame.Width(), m_frame.Height());
}
uint32
BView::ResizingMode() const
{
	return m_resizingMode;
}
uint32
BView::Flags() const
{
	return m_flags;
}

void
BView::MoveTo(float x, float y)
{
	m_frame.OffsetTo(x, y);
}

void
BView::ResizeTo(float width, float height)
{
	if (width == m_frame.Width() && height == m_frame.Height())
		return;
	m_frame.right = m_frame.left + width;
	m_frame.bottom = m_frame.top + height;
	FrameResized(width, height);
}

BPoint
BView::ConvertToParent(BPoint point) const
{
	return point + m_frame.LeftTop();
}
BPoint
BView::ConvertFromParent(BPoint point) const
{
	return point - m_frame.LeftTop();
}

void
BView::SetViewColor(rgb_color color)
{
	m_viewColor = color;
	// Only a root view on a surface of its own has the surface's listener.
	if (m_surface != nullptr) {
		if (kit::ViewColorListener* listener = m_surface->GetViewColorListener())
			listener->ViewColorSet(color);
	}
	RecordColor(kit::DrawOp::SetViewColor, color);
}

void
BView::RecordColor(kit::DrawOp op, rgb_color color)
{
	kit::DrawTarget target;
	if (SurfaceRecords(Surface()) && GetTarget(target)) {
		kit::DrawRecord record = target.MakeRecord(op);
		record.color = color;
		target.surface->Record(std::move(record));
	}
}

void
BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(rgb_color{red, green, blue, alpha});
}

rgb_color
BView::ViewColor() const
{
	return m_viewColor;
}

void
BView::SetHighColor(rgb_color color)
{
	m_highColor = color;
	RecordColor(kit::DrawOp::SetHighColor, color);
}

void
BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(rgb_color{red, green, blue, alpha});
}

rgb_color
BView::HighColor() const
{
	return m_highColor;
}

void
BView::SetLowColor(rgb_color color)
{
	m_lowColor = color;
	RecordColor(kit::DrawOp::SetLowColor, color);
}

void
BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(rgb_color{red, green, blue, alpha});
}

rgb_color
BView::LowColor() const
{
	return m_lowColor;
}

void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	// The family has no setter of its own: start from whichever font gives it,
	// then take each other property from the font the mask names.
	const bool family = (mask & B_FONT_FAMILY_AND_STYLE) != 0;
	const BFont& previous = m_font;  // unchanged until the end
	BFont result = family ? *font : previous;
	result.SetSize(((mask & B_FONT_SIZE) ? font : &previous)->Size());
	result.SetFace(((mask & (B_FONT_FACE | B_FONT_FAMILY_AND_STYLE)) ? font : &previous)->Face());
	result.SetSpacing(((mask & B_FONT_SPACING) ? font : &previous)->Spacing());
	result.SetFlags(((mask & B_FONT_FLAGS) ? font : &previous)->Flags());
	m_font = result;
	kit::DrawTarget target;
	if (SurfaceRecords(Surface()) && GetTarget(target)) {
		target.surface->Record(target.MakeRecord(kit::DrawOp::SetFont));
	}
}

void
BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = m_font;
}

void
BView::SetDrawingMode(drawing_mode mode)
{
	m_drawingMode = mode;
	kit::DrawTarget target;
	if (SurfaceRecords(Surface()) && GetTarget(target)) {
		target.surface->Record(target.MakeRecord(kit::DrawOp::SetDrawingMode));
	}
}

drawing_mode
BView::DrawingMode() const
{
	return m_drawingMode;
}
void
BView::SetPenSize(float size)
{
	m_penSize = size;
}
float
BView::PenSize() const
{
	return m_penSize;
}
void
BView::MovePenTo(BPoint point)
{
	m_penLocation = point;
}
BPoint
BView::PenLocation() const
{
	return m_penLocation;
}

void
BView::Invalidate()
{
	DrawTree(Bounds());
}

void
BView::Invalidate(BRect rect)
{
	const BRect area = rect & Bounds();
	if (area.IsValid())
		DrawTree(area);
}

void
BView::DrawTree(BRect updateRect)
{
	kit::DrawTarget target;
	if (GetTarget(target)) {
		// The erase goes straight onto the surface, so whatever is drawn after
		// it, in this tick or a later one, lands on top.
		const BRect area = target.ToSurface(updateRect);
		const kit::IntRect pixels{kit::raster::PixelOf(area.left), kit::raster::PixelOf(area.top),
			kit::raster::PixelOf(area.right), kit::raster::PixelOf(area.bottom)};
		target.surface->FillRect(kit::raster::Intersect(pixels, target.clip), m_viewColor);
		if (target.Recording()) {
			kit::DrawRecord record = target.MakeRecord(kit::DrawOp::Invalidate);
			record.rect = area;
			record.color = m_viewColor;
			target.surface->Record(std::move(record));
		}
	}
	Draw(updateRect);
	// A child's Draw may add or remove children; walk a snapshot.
	const std::vector<BView*> children = m_children;
	for (BView* child : children) {
		const BRect childArea =
			updateRect.OffsetByCopy(-child->m_frame.left, -child->m_frame.top) & child->Bounds();
		if (childArea.IsValid())
			child->DrawTree(childArea);
	}
}

void
BView::Sync() const
{
	kit::Surface* surface = Surface();
	if (surface == nullptr)
		return;
	// Only the record needs the rest of the target.
	kit::DrawTarget target;
	if (surface->IsRecording() && GetTargetState(target)) {
		surface->Record(target.MakeRecord(kit::DrawOp::Sync));
	}
	surface->Sync();
}

void
BView::Flush() const
{
	Sync();
}

float
BView::StringWidth(const char* string) const
{
	return m_font.StringWidth(string);
}

void
BView::GetFontHeight(font_height* height) const
{
	m_font.GetHeight(height);
}

kit::Surface*
BView::Surface() const
{
	if (m_surface != nullptr)
		return m_surface;
	if (m_parent != nullptr)
		return m_parent->Surface();
	if (m_window != nullptr)
		return &m_window->Surface();
	return nullptr;
}

BPoint
BView::Origin() const
{
	const BPoint own = m_frame.LeftTop();
	return m_parent != nullptr ? m_parent->Origin() + own : own;
}

bool
BView::GetTarget(kit::DrawTarget& target)
{
	if (!GetTargetState(target))
		return false;
	const kit::Surface& surface = *target.surface;
	if (m_parent != nullptr) {
		target.clip = Clip(surface);
		return true;
	}
	kit::RootClip& known = *m_rootClip;
	if (!known.known || known.surfaceWidth != surface.Width() || known.surfaceHeight != surface.Height() ||
		known.frame != m_frame) {
		known = kit::RootClip{true, surface.Width(), surface.Height(), m_frame, Clip(surface)};
	}
	target.clip = known.clip;
	return true;
}

bool
BView::GetTargetState(kit::DrawTarget& target) const
{
	kit::Surface* surface = Surface();
	if (surface == nullptr)
		return false;
	target.surface = surface;
	target.origin = Origin();
	target.view = this;
	target.paint = kit::raster::Paint{m_drawingMode, m_highColor, m_lowColor};
	target.fontSize = m_font.Size();
	return true;
}

kit::IntRect
BView::Clip(const kit::Surface& surface) const
{
	kit::IntRect clip = surface.Bounds();
	for (const BView* view = this; view != nullptr; view = view->m_parent) {
		const BPoint at = view->Origin();
		const BRect bounds = view->Bounds().OffsetByCopy(at.x, at.y);
		clip = kit::raster::Intersect(
			clip, kit::IntRect{kit::raster::PixelOf(bounds.left), kit::raster::PixelOf(bounds.top),
					  kit::raster::PixelOf(bounds.right), kit::raster::PixelOf(bounds.bottom)});
	}
	return clip;
}

void
BView::SetWindow(BWindow* window)
{
	if (m_window == window)
		return;
	BWindow* const previous = m_window;
	m_window = window;
	// A view in a window is one of the window's handlers, so that messages posted
	// to it (by its controls, say) are delivered on the window's thread.
	if (previous != nullptr)
		previous->RemoveHandler(this);
	if (window != nullptr) {
		window->AddHandler(this);
		AttachedToWindow();
	} else if (previous != nullptr) {
		DetachedFromWindow();
	}
	// AttachedToWindow may add children (attached by AddChild already); walk a snapshot.
	const std::vector<BView*> children = m_children;
	for (BView* child : children)
		child->SetWindow(window);
}
