// Pixel operations on a surface, shared by the view's drawing calls. Every
// function here takes rectangles already in surface pixels and already clipped
// by the caller unless it says otherwise; none of them adds damage.
#pragma once

#include <GraphicsDefs.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kit::raster {

// The pixel a coordinate falls on: floor(v + 0.5). Out-of-range values are held
// well inside int32 so that clipping arithmetic cannot overflow.
inline int32_t
PixelOf(float v)
{
	constexpr double kLimit = 1 << 30;
	const double p = double(v) + 0.5;  // exact for every float
	if (!(p > -kLimit))
		return int32_t(-kLimit);  // also catches NaN
	if (p > kLimit)
		return int32_t(kLimit);
	// floor() without the library's general expansion: truncate toward zero,
	// then step down where that rounded a negative value up. Every drawing call
	// converts its coordinates through here.
	const int32_t truncated = int32_t(p);
	return truncated - int32_t(double(truncated) > p);
}

inline IntRect
Intersect(const IntRect& a, const IntRect& b)
{
	return IntRect{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
		a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The smallest rectangle holding both; an empty one adds nothing.
inline IntRect
Join(const IntRect& a, const IntRect& b)
{
	if (a.IsEmpty())
		return b;
	if (b.IsEmpty())
		return a;
	return IntRect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
		a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// A colour as the four bytes R, G, B, A of a surface pixel, always opaque.
inline uint32_t
Pack(rgb_color color)
{
	const uint8_t bytes[4] = {color.red, color.green, color.blue, 255};
	uint32_t packed;
	std::memcpy(&packed, bytes, 4);
	return packed;
}

inline uint32_t*
Row(Surface& surface, int32_t y)
{
	return reinterpret_cast<uint32_t*>(surface.Data() + size_t(y) * surface.Stride());
}

// Whether the mode puts the colour straight onto the pixel, so that a solid
// run can be written as packed words.
inline bool
WritesColour(drawing_mode mode)
{
	return mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_SELECT;
}

// Writes one packed colour over a rectangle inside the surface.
void FillPixels(Surface& surface, IntRect rect, uint32_t packed);

// What a drawing call paints with: the mode and the view's colours.
struct Paint {
	drawing_mode mode = B_OP_COPY;
	rgb_color high{0, 0, 0, 255};
	rgb_color low{255, 255, 255, 255};
};

// Fills a rectangle inside the surface with a pattern: a set bit takes the high
// colour, a clear bit the low one. Pattern bits are taken at surface
// coordinates, bit 7 of a row byte leftmost.
void FillPattern(Surface& surface, IntRect rect, const pattern& p, const Paint& paint);

// One pixel of a line or triangle, clipped to `clip`.
void PlotPattern(
	Surface& surface, const IntRect& clip, int32_t x, int32_t y, const pattern& p, const Paint& paint);

// Puts `colour` onto the pixel at `dst` in the paint's mode (for pixels that
// come from a bitmap or a pattern); `low` is what B_OP_ERASE writes.
void PutPixel(uint8_t* dst, rgb_color colour, const Paint& paint);

// The surface row of a glyph's top pixel row. The baseline point's pixel row is
// the lowest row of ink above the baseline, so a glyph `ascent` pixels high drawn
// at baseline t + ascent fills rows t + 1 to t + ascent, and descenders start on
// the row below the baseline point.
inline int32_t
GlyphTopRow(int32_t baselineY, const Glyph& glyph)
{
	return baselineY - glyph.top + 1;
}

// Draws a glyph's coverage in the paint's high colour with its pen at (penX,
// baselineY), clipped to `clip`. Coverage of 255 writes the colour; partial
// coverage blends it over what is there.
void DrawGlyph(Surface& surface, const IntRect& clip, int32_t penX, int32_t baselineY, const Glyph& glyph,
	const Paint& paint);

// A glyph of a run and the surface column of its pen.
struct PlacedGlyph {
	const Glyph* glyph;
	int32_t penX;
};

// Draws glyphs whose pens stand on one baseline, as DrawGlyph would draw each,
// and returns the union of the clipped boxes drawn into.
IntRect DrawGlyphRun(Surface& surface, const IntRect& clip, int32_t baselineY, const PlacedGlyph* glyphs,
	size_t count, const Paint& paint);

}  // namespace kit::raster
