// Pixel operations on a surface: fills, pattern pixels, drawing modes, glyphs.
//
// In a DrawString: the last step. DrawGlyph draws the glyphs that
// kit::raster::DrawGlyphRun (interface/text/GlyphRun.cpp) does not draw from
// ink rows. The fills come here straight from interface/drawing/ViewDrawing.cpp.
#include "Raster.h"

#include <algorithm>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::raster {

namespace {

bool
PatternBit(const pattern& p, int32_t x, int32_t y)
{
	return (p.data[y & 7] >> (7 - (x & 7))) & 1;
}

bool
IsSolid(const pattern& p, uint8_t value)
{
	for (uint8_t row : p.data) {
		if (row != value)
			return false;
	}
	return true;
}

uint8_t
Blend(uint8_t dst, uint8_t src, uint32_t alpha)
{
	return uint8_t((dst * (255 - alpha) + src * alpha + 127) / 255);
}

}  // namespace

void
FillPixels(Surface& surface, IntRect rect, uint32_t packed)
{
	if (rect.IsEmpty())
		return;
	// wmemset stores 4-byte units with the C library's vectorised code, which a
	// plain loop at this optimisation level does not match.
	static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wmemset fills pixels only with a 4-byte wchar_t");
	wchar_t unit;
	std::memcpy(&unit, &packed, sizeof unit);
	const size_t width = size_t(rect.right - rect.left + 1);
	const size_t stride = size_t(surface.Width());  // in pixels
	// The first row and the row count are taken once: a pixel store could, as
	// far as the compiler knows, change the surface's own fields, so reading
	// them in the loop reloaded them after every row's stores.
	uint32_t* row = Row(surface, rect.top) + rect.left;
	const int32_t rows = rect.bottom - rect.top + 1;
	if (width == stride) {
		// Whole rows are one contiguous run.
		std::wmemset(reinterpret_cast<wchar_t*>(row), unit, width * size_t(rows));
		return;
	}
	// The narrowest columns (a one-pixel line, a cursor) are a store or three
	// per row: a library call for each row was most of a blinking cursor's
	// tick on a tall screen.
	if (width < 4) {
		for (int32_t y = 0; y < rows; ++y, row += stride) {
			for (size_t x = 0; x < width; ++x)
				row[x] = packed;
		}
		return;
	}
#if defined(__SSE2__)
	// Narrow columns (a border's sides, a cursor) are a few stores per row,
	// cheaper inline than a call per row; the last store of a row may overlap
	// the one before it.
	constexpr size_t kNarrow = 32;  // pixels
	if (width <= kNarrow) {
		const __m128i four = _mm_set1_epi32(int32_t(packed));
		for (int32_t y = 0; y < rows; ++y, row += stride) {
			for (size_t x = 0; x + 4 < width; x += 4)
				_mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
			_mm_storeu_si128(reinterpret_cast<__m128i*>(row + width - 4), four);
		}
		return;
	}
#endif
	for (int32_t y = 0; y < rows; ++y, row += stride) {
		std::wmemset(reinterpret_cast<wchar_t*>(row), unit, width);
	}
}

void
PutPixel(uint8_t* dst, rgb_color colour, const Paint& paint)
{
	switch (paint.mode) {
		case B_OP_COPY:
		case B_OP_OVER:
		case B_OP_SELECT:
			dst[0] = colour.red;
			dst[1] = colour.green;
			dst[2] = colour.blue;
			break;
		case B_OP_ERASE:
			dst[0] = paint.low.red;
			dst[1] = paint.low.green;
			dst[2] = paint.low.blue;
			break;
		case B_OP_INVERT:
			dst[0] = uint8_t(255 - dst[0]);
			dst[1] = uint8_t(255 - dst[1]);
			dst[2] = uint8_t(255 - dst[2]);
			break;
		case B_OP_ADD:
			dst[0] = uint8_t(std::min(255, dst[0] + colour.red));
			dst[1] = uint8_t(std::min(255, dst[1] + colour.green));
			dst[2] = uint8_t(std::min(255, dst[2] + colour.blue));
			break;
		case B_OP_SUBTRACT:
			dst[0] = uint8_t(std::max(0, dst[0] - colour.red));
			dst[1] = uint8_t(std::max(0, dst[1] - colour.green));
			dst[2] = uint8_t(std::max(0, dst[2] - colour.blue));
			break;
		case B_OP_BLEND:
			dst[0] = uint8_t((dst[0] + colour.red) / 2);
			dst[1] = uint8_t((dst[1] + colour.green) / 2);
			dst[2] = uint8_t((dst[2] + colour.blue) / 2);
			break;
		case B_OP_MIN:
			dst[0] = std::min(dst[0], colour.red);
			dst[1] = std::min(dst[1], colour.green);
			dst[2] = std::min(dst[2], colour.blue);
			break;
		case B_OP_MAX:
			dst[0] = std::max(dst[0], colour.red);
			dst[1] = std::max(dst[1], colour.green);
			dst[2] = std::max(dst[2], colour.blue);
			break;
		case B_OP_ALPHA:
			dst[0] = Blend(dst[0], colour.red, colour.alpha);
			dst[1] = Blend(dst[1], colour.green, colour.alpha);
			dst[2] = Blend(dst[2], colour.blue, colour.alpha);
			break;
	}
	dst[3] = 255;
}

void
FillPattern(Surface& surface, IntRect rect, const pattern& p, const Paint& paint)
{
	if (rect.IsEmpty())
		return;
	if (WritesColour(paint.mode)) {
		if (IsSolid(p, 0xff))
			return FillPixels(surface, rect, Pack(paint.high));
		if (IsSolid(p, 0x00))
			return FillPixels(surface, rect, Pack(paint.low));
		const uint32_t high = Pack(paint.high);
		const uint32_t low = Pack(paint.low);
		for (int32_t y = rect.top; y <= rect.bottom; ++y) {
			uint32_t* row = Row(surface, y);
			for (int32_t x = rect.left; x <= rect.right; ++x)
				row[x] = PatternBit(p, x, y) ? high : low;
		}
		return;
	}
	for (int32_t y = rect.top; y <= rect.bottom; ++y) {
		uint8_t* row = surface.Data() + size_t(y) * surface.Stride();
		for (int32_t x = rect.left; x <= rect.right; ++x) {
			const bool high = PatternBit(p, x, y);
			// Erasing only touches the pixels the pattern would draw in high.
			if (paint.mode == B_OP_ERASE && !high)
				continue;
			PutPixel(row + size_t(x) * 4, high ? paint.high : paint.low, paint);
		}
	}
}

void
PlotPattern(Surface& surface, const IntRect& clip, int32_t x, int32_t y, const pattern& p, const Paint& paint)
{
	if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom)
		return;
	const bool high = PatternBit(p, x, y);
	if (paint.mode == B_OP_ERASE && !high)
		return;
	PutPixel(
		surface.Data() + size_t(y) * surface.Stride() + size_t(x) * 4, high ? paint.high : paint.low, paint);
}

namespace {

// out[i] = packed wherever cov[i] is 255, for `count` pixels. Called once per
// glyph row: worth inlining into both glyph loops.
[[gnu::always_inline]] inline void
WriteFullCoverage(uint32_t* out, const uint8_t* cov, int32_t count, uint32_t packed)
{
	int32_t i = 0;
#if defined(__SSE2__)
	// Four pixels at a time: each coverage byte of 255 widens to a 32-bit mask
	// that selects the colour over the pixel.
	const __m128i colour = _mm_set1_epi32(int32_t(packed));
	const __m128i full = _mm_set1_epi8(char(0xff));
	for (; i + 4 <= count; i += 4) {
		int32_t four;
		std::memcpy(&four, cov + i, 4);
		__m128i mask = _mm_cmpeq_epi8(_mm_cvtsi32_si128(four), full);
		mask = _mm_unpacklo_epi8(mask, mask);
		mask = _mm_unpacklo_epi16(mask, mask);
		__m128i* at = reinterpret_cast<__m128i*>(out + i);
		const __m128i pixels = _mm_loadu_si128(at);
		_mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(mask, pixels), _mm_and_si128(mask, colour)));
	}
#endif
	// The last pixels without a branch per pixel: glyph ink is as good as
	// random to a branch predictor.
	for (; i < count; ++i) {
		const uint32_t mask = 0u - uint32_t(cov[i] == 255);
		out[i] = (out[i] & ~mask) | (packed & mask);
	}
}

}  // namespace

void
DrawGlyph(Surface& surface, const IntRect& clip, int32_t penX, int32_t baselineY, const Glyph& glyph,
	const Paint& paint)
{
	if (glyph.width <= 0 || glyph.height <= 0)
		return;
	const int32_t x0 = penX + glyph.left;
	const int32_t y0 = GlyphTopRow(baselineY, glyph);
	const IntRect area = Intersect(IntRect{x0, y0, x0 + glyph.width - 1, y0 + glyph.height - 1}, clip);
	if (area.IsEmpty())
		return;
	const int32_t columns = area.right - area.left + 1;
	const rgb_color high = paint.high;
	const auto coverageAt = [&](int32_t y) {
		return glyph.coverage.data() + size_t(y - y0) * size_t(glyph.width) + size_t(area.left - x0);
	};

	if (WritesColour(paint.mode) && glyph.binary) {
		const uint32_t packed = Pack(high);
		const size_t stride = size_t(surface.Width());  // in pixels
		const uint8_t* cov = coverageAt(area.top);
		uint32_t* out = Row(surface, area.top) + area.left;
		for (int32_t y = area.top; y <= area.bottom; ++y, cov += glyph.width, out += stride) {
			WriteFullCoverage(out, cov, columns, packed);
		}
		return;
	}
	if (WritesColour(paint.mode)) {
		const uint32_t packed = Pack(high);
		for (int32_t y = area.top; y <= area.bottom; ++y) {
			const uint8_t* cov = coverageAt(y);
			uint32_t* out = Row(surface, y) + area.left;
			WriteFullCoverage(out, cov, columns, packed);
			if (glyph.binary)
				continue;
			uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
			for (int32_t i = 0; i < columns; ++i) {
				const uint32_t c = cov[i];
				if (c == 0 || c == 255)
					continue;
				uint8_t* px = bytes + size_t(i) * 4;
				px[0] = Blend(px[0], high.red, c);
				px[1] = Blend(px[1], high.green, c);
				px[2] = Blend(px[2], high.blue, c);
			}
		}
		return;
	}
	if (paint.mode == B_OP_ALPHA) {
		for (int32_t y = area.top; y <= area.bottom; ++y) {
			const uint8_t* cov = coverageAt(y);
			uint8_t* bytes = reinterpret_cast<uint8_t*>(Row(surface, y) + area.left);
			for (int32_t i = 0; i < columns; ++i) {
				const uint32_t a = (uint32_t(cov[i]) * high.alpha + 127) / 255;
				if (a == 0)
					continue;
				uint8_t* px = bytes + size_t(i) * 4;
				px[0] = Blend(px[0], high.red, a);
				px[1] = Blend(px[1], high.green, a);
				px[2] = Blend(px[2], high.blue, a);
			}
		}
		return;
	}
	// Other modes treat coverage of at least half as a hit.
	for (int32_t y = area.top; y <= area.bottom; ++y) {
		const uint8_t* cov = coverageAt(y);
		uint8_t* row = surface.Data() + size_t(y) * surface.Stride();
		for (int32_t i = 0; i < columns; ++i) {
			if (cov[i] >= 128)
				PutPixel(row + size_t(area.left + i) * 4, high, paint);
		}
	}
}

}  // namespace kit::raster
