// BView's drawing calls: fills, lines, text and bitmaps onto the view's surface,
// each clipped to the view and its ancestors, adding its damage and, when the
// surface records, its record.
//
// A DrawString starts here and goes, in order, through GetTarget
// (interface/View.cpp), kit::LayOutText (interface/text/TextLayout.h), the font
// engine (interface/text/FreeTypeFontEngine.cpp), kit::raster::DrawGlyphRun
// (interface/text/GlyphRun.cpp) and, for some glyphs, kit::raster::DrawGlyph
// (interface/drawing/Raster.cpp). Fills go straight to Raster.cpp.
#include "ViewDrawing.h"

#include <Bitmap.h>
#include <View.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interface/text/TextLayout.h"

using kit::IntRect;
using kit::raster::Intersect;
using kit::raster::Join;
using kit::raster::PixelOf;

namespace {

bool
IsSolidLow(const pattern& p)
{
	return std::all_of(std::begin(p.data), std::end(p.data), [](uint8 row) { return row == 0; });
}

// The pixels a rectangle in surface coordinates covers (both edges inside), or
// an empty rectangle when the float rectangle is not valid.
IntRect
PixelsOf(BRect r)
{
	if (!r.IsValid())
		return IntRect{};
	return IntRect{PixelOf(r.left), PixelOf(r.top), PixelOf(r.right), PixelOf(r.bottom)};
}

void
FillClipped(const kit::DrawTarget& target, IntRect pixels, const pattern& p)
{
	const IntRect area = Intersect(pixels, target.clip);
	if (area.IsEmpty())
		return;
	kit::raster::FillPattern(*target.surface, area, p, target.paint);
	target.surface->AddDamage(area);
}

}  // namespace

void
BView::FillRect(BRect rect, pattern p)
{
	kit::DrawTarget target;
	if (!GetTarget(target))
		return;
	const BRect area = target.ToSurface(rect);
	if (target.Recording()) {
		kit::DrawRecord record = target.MakeRecord(kit::DrawOp::FillRect);
		record.rect = area;
		record.lowPattern = IsSolidLow(p);
		record.color = record.lowPattern ? m_lowColor : m_highColor;
		target.surface->Record(std::move(record));
	}
	FillClipped(target, PixelsOf(area), p);
}

void
BView::StrokeRect(BRect rect, pattern p)
{
	kit::DrawTarget target;
	if (!GetTarget(target))
		return;
	const BRect area = target.ToSurface(rect);
	if (target.Recording()) {
		kit::DrawRecord record = target.MakeRecord(kit::DrawOp::StrokeRect);
		record.rect = area;
		record.lowPattern = IsSolidLow(p);
		record.color = record.lowPattern ? m_lowColor : m_highColor;
		target.surface->Record(std::move(record));
	}
	const IntRect px = PixelsOf(area);
	if (px.IsEmpty())
		return;
	// Four edges that do not overlap, so that modes such as B_OP_INVERT touch
	// each pixel of the outline once.
	FillClipped(target, IntRect{px.left, px.top, px.right, px.top}, p);
	if (px.bottom > px.top)
		FillClipped(target, IntRect{px.left, px.bottom, px.right, px.bottom}, p);
	if (px.bottom - px.top >= 2) {
		FillClipped(target, IntRect{px.left, px.top + 1, px.left, px.bottom - 1}, p);
		if (px.right > px.left)
			FillClipped(target, IntRect{px.right, px.top + 1, px.right, px.bottom - 1}, p);
	}
}

void
BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
	m_penLocation = end;
	kit::DrawTarget target;
	if (!GetTarget(target))
		return;
	const BPoint a = target.ToSurface(start);
	const BPoint b = target.ToSurface(end);
	if (target.Recording()) {
		kit::DrawRecord record = target.MakeRecord(kit::DrawOp::StrokeLine);
		record.start = a;
		record.end = b;
		record.lowPattern = IsSolidLow(p);
		record.color = record.lowPattern ? m_lowColor : m_highColor;
		target.surface->Record(std::move(record));
	}
	int32 x0 = PixelOf(a.x), y0 = PixelOf(a.y);
	const int32 x1 = PixelOf(b.x), y1 = PixelOf(b.y);
	const IntRect box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
	if (x0 == x1 || y0 == y1)
		return FillClipped(target, box, p);
	const IntRect damage = Intersect(box, target.clip);
	if (damage.IsEmpty())
		return;
	// Bresenham between the two end pixels, both included.
	const int32 dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
	const int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	int32 error = dx + dy;
	for (;;) {
		kit::raster::PlotPattern(*target.surface, target.clip, x0, y0, p, target.paint);
		if (x0 == x1 && y0 == y1)
			break;
		const int32 twice = 2 * error;
		if (twice >= dy)
			error += dy, x0 += sx;
		if (twice <= dx)
			error += dx, y0 += sy;
	}
	target.surface->AddDamage(damage);
}

void
BView::StrokeLine(BPoint end, pattern p)
{
	StrokeLine(m_penLocation, end, p);
}

void
BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	kit::DrawTarget target;
	if (!GetTarget(target))
		return;
	const BPoint sa = target.ToSurface(a), sb = target.ToSurface(b), sc = target.ToSurface(c);
	if (target.Recording()) {
		kit::DrawRecord record = target.MakeRecord(kit::DrawOp::FillTriangle);
		record.start = sa;
		record.end = sb;
		record.third = sc;
		record.lowPattern = IsSolidLow(p);
		record.color = record.lowPattern ? m_lowColor : m_highColor;
		target.surface->Record(std::move(record));
	}
	// Corners on their pixels; each row covers from its leftmost to its
	// rightmost crossing of the edges, so the edges themselves are inside.
	const int32 xs[3] = {PixelOf(sa.x), PixelOf(sb.x), PixelOf(sc.x)};
	const int32 ys[3] = {PixelOf(sa.y), PixelOf(sb.y), PixelOf(sc.y)};
	const int32 top = std::max(*std::min_element(ys, ys + 3), target.clip.top);
	const int32 bottom = std::min(*std::max_element(ys, ys + 3), target.clip.bottom);
	IntRect damage;
	for (int32 y = top; y <= bottom; ++y) {
		double lo = 1e18, hi = -1e18;
		for (int i = 0; i < 3; ++i) {
			const int j = (i + 1) % 3;
			const int32 y0 = ys[i], y1 = ys[j];
			if (y < std::min(y0, y1) || y > std::max(y0, y1))
				continue;
			if (y0 == y1) {
				lo = std::min<double>({lo, double(xs[i]), double(xs[j])});
				hi = std::max<double>({hi, double(xs[i]), double(xs[j])});
				continue;
			}
			const double x = xs[i] + double(y - y0) * (xs[j] - xs[i]) / double(y1 - y0);
			lo = std::min(lo, x);
			hi = std::max(hi, x);
		}
		if (lo > hi)
			continue;
		const IntRect row =
			Intersect(IntRect{int32(std::floor(lo + 0.5)), y, int32(std::floor(hi + 0.5)), y}, target.clip);
		if (row.IsEmpty())
			continue;
		kit::raster::FillPattern(*target.surface, row, p, target.paint);
		damage = Join(damage, row);
	}
	target.surface->AddDamage(damage);
}

void
BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	const BPoint pen = m_penLocation;
	StrokeLine(a, b, p);
	StrokeLine(b, c, p);
	StrokeLine(c, a, p);
	m_penLocation = pen;
}

void
BView::DrawString(const char* string, BPoint point)
{
	DrawString(string, string != nullptr ? int32(std::strlen(string)) : 0, point);
}

void
BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, m_penLocation);
}

void
BView::DrawString(const char* string, int32 length, BPoint point)
{
	m_penLocation = point;
	if (string == nullptr || length <= 0)
		return;
	// The text ends at `length` bytes or at a NUL byte, whichever comes first.
	const size_t bytes = strnlen(string, size_t(length));
	kit::DrawTarget target;
	const bool attached = GetTarget(target);
	if (attached && target.Recording()) {
		kit::DrawRecord record = target.MakeRecord(kit::DrawOp::DrawString);
		record.start = target.ToSurface(point);
		record.text.assign(string, bytes);
		target.surface->Record(std::move(record));
	}
	kit::FontEngine& engine = kit::CurrentFontEngine();
	if (!attached) {
		m_penLocation.x += float(kit::LayOutText(engine, m_font, string, int32(bytes), [](auto&&...) {}));
		return;
	}
	const BPoint start = target.ToSurface(point);
	const int32 penX = PixelOf(start.x);
	const int32 baseline = PixelOf(start.y);
	kit::Surface& surface = *target.surface;
	IntRect damage;
	// Glyphs go to the raster a batch at a time.
	constexpr size_t kBatch = 128;
	kit::raster::PlacedGlyph batch[kBatch];
	size_t batched = 0;
	const auto flush = [&] {
		damage = Join(
			damage, kit::raster::DrawGlyphRun(surface, target.clip, baseline, batch, batched, target.paint));
		batched = 0;
	};
	const int32 width =
		kit::LayOutText(engine, m_font, string, int32(bytes), [&](const kit::Glyph& glyph, int32 offset) {
			if (glyph.width <= 0 || glyph.height <= 0)
				return;
			batch[batched++] = kit::raster::PlacedGlyph{&glyph, penX + offset};
			if (batched == kBatch)
				flush();
		});
	if (batched > 0)
		flush();
	surface.AddDamage(damage);
	m_penLocation.x += float(width);
}

namespace {

// A bitmap's pixels as colours, whatever its colour space.
class BitmapReader {
public:
	explicit BitmapReader(const BBitmap& bitmap)
		: m_bits(static_cast<const uint8*>(bitmap.Bits())),
		  m_bytesPerRow(bitmap.BytesPerRow()),
		  m_space(bitmap.ColorSpace()),
		  m_map(system_colors())
	{}

	bool IsUsable() const { return m_bits != nullptr && m_map != nullptr; }

	// False for a pixel that B_OP_OVER leaves out.
	bool Read(int32 x, int32 y, drawing_mode mode, rgb_color& colour) const
	{
		const uint8* p = m_bits + size_t(y) * size_t(m_bytesPerRow);
		if (m_space == B_CMAP8) {
			const uint8 index = p[x];
			if (mode == B_OP_OVER && index == B_TRANSPARENT_MAGIC_CMAP8)
				return false;
			colour = m_map->color_list[index];
			return true;
		}
		// 32-bit pixels are stored blue, green, red, alpha.
		const uint8* q = p + size_t(x) * 4;
		colour = rgb_color{q[2], q[1], q[0], m_space == B_RGBA32 ? q[3] : uint8(255)};
		return !(mode == B_OP_OVER && colour.alpha == 0);
	}

private:
	const uint8* m_bits;
	int32 m_bytesPerRow;
	color_space m_space;
	const color_map* m_map;
};

// Maps each destination pixel of a span onto the source pixel whose span its
// centre falls in: source pixels [s0, s0 + n) spread over destination [d0, d0 + m).
int32
SourceOf(int32 d, int32 d0, int32 m, int32 s0, int32 n)
{
	return s0 + int32((int64(2 * (d - d0) + 1) * n) / (2 * int64(m)));
}

}  // namespace

void
BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	const BRect bounds = bitmap->Bounds();
	// Unscaled: the destination starts on the pixel `where` falls on and is as
	// large as the bitmap, whatever the fraction of `where`.
	const float x = float(PixelOf(where.x + Origin().x)) - Origin().x;
	const float y = float(PixelOf(where.y + Origin().y)) - Origin().y;
	DrawBitmap(
		bitmap, bounds, BRect(x, y, x + float(bounds.IntegerWidth()), y + float(bounds.IntegerHeight())));
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == nullptr)
		return;
	kit::DrawTarget target;
	if (!GetTarget(target))
		return;
	const BRect area = target.ToSurface(destination);
	if (target.Recording()) {
		kit::DrawRecord record = target.MakeRecord(kit::DrawOp::DrawBitmap);
		record.rect = area;
		record.source = source;
		target.surface->Record(std::move(record));
	}
	const BitmapReader reader(*bitmap);
	if (!reader.IsUsable())
		return;
	const BRect bounds = bitmap->Bounds();
	const int32 bitmapWidth = bounds.IntegerWidth() + 1;
	const int32 bitmapHeight = bounds.IntegerHeight() + 1;
	// Source pixels relative to the bitmap's own top-left.
	const IntRect src = PixelsOf(source.OffsetByCopy(-bounds.left, -bounds.top));
	const IntRect dst = PixelsOf(area);
	if (src.IsEmpty() || dst.IsEmpty())
		return;
	const IntRect visible = Intersect(dst, target.clip);
	if (visible.IsEmpty())
		return;
	const int32 n = src.right - src.left + 1, m = dst.right - dst.left + 1;
	const int32 nRows = src.bottom - src.top + 1, mRows = dst.bottom - dst.top + 1;

	std::vector<int32> columns(size_t(visible.right - visible.left + 1));
	for (int32 x = visible.left; x <= visible.right; ++x) {
		columns[size_t(x - visible.left)] = SourceOf(x, dst.left, m, src.left, n);
	}
	kit::Surface& surface = *target.surface;
	for (int32 y = visible.top; y <= visible.bottom; ++y) {
		const int32 sy = SourceOf(y, dst.top, mRows, src.top, nRows);
		if (sy < 0 || sy >= bitmapHeight)
			continue;
		uint8* row = surface.Data() + size_t(y) * surface.Stride();
		for (int32 x = visible.left; x <= visible.right; ++x) {
			const int32 sx = columns[size_t(x - visible.left)];
			if (sx < 0 || sx >= bitmapWidth)
				continue;
			rgb_color colour;
			if (!reader.Read(sx, sy, target.paint.mode, colour))
				continue;
			kit::raster::PutPixel(row + size_t(x) * 4, colour, target.paint);
		}
	}
	surface.AddDamage(visible);
}
