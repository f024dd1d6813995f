// The packed ink rows of a glyph, worked out once when an engine makes it.
#include <kit/FontEngine.h>

namespace kit {

void
SetInkRows(Glyph& glyph)
{
	glyph.inkRows.clear();
	if (!glyph.binary || glyph.width <= 0 || glyph.width > kMaxInkRowWidth || glyph.height <= 0)
		return;
	if (glyph.coverage.size() != size_t(glyph.width) * size_t(glyph.height))
		return;
	glyph.inkRows.resize(size_t(glyph.height));
	for (int32_t y = 0; y < glyph.height; ++y) {
		const uint8_t* row = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
		uint32_t bits = 0;
		for (int32_t x = 0; x < glyph.width; ++x)
			bits |= uint32_t(row[x] == 255) << x;
		glyph.inkRows[size_t(y)] = bits;
	}
}

}  // namespace kit
