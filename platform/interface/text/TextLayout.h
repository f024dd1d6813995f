// Walking a string's glyphs: UTF-8 decoding and the pen advances that both
// BFont::StringWidth and BView::DrawString use, so the two always agree.
//
// In a DrawString: called by BView::DrawString (interface/drawing/ViewDrawing.cpp)
// once its target is known; asks the font engine in use (FreeTypeFontEngine.cpp
// unless a test replaced it) for the glyphs, and hands each back to the caller,
// which batches them for kit::raster::DrawGlyphRun (GlyphRun.cpp).
#pragma once

#include <Font.h>
#include <kit/FontEngine.h>

#include <cstddef>
#include <cstdint>

namespace kit {

constexpr uint32_t kReplacementCharacter = 0xfffd;

// Decodes one code point and moves `p` past it. A byte that does not start a
// well-formed sequence (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short by `end`) gives U+FFFD and consumes that one byte.
uint32_t DecodeUtf8(const char*& p, const char* end);

// Calls visit(glyph, penOffset) for each code point of the first `length` bytes
// (stopping early at a NUL byte) and returns the total advance in pixels.
template <typename Visit>
int32_t
LayOutText(FontEngine& engine, const BFont& font, const char* string, int32_t length, Visit&& visit)
{
	if (string == nullptr || length <= 0)
		return 0;
	const char* p = string;
	const char* end = string + length;
	// With B_FIXED_SPACING every character takes the cell of "W", looked up
	// with the first batch: one engine call for a short text, not two.
	constexpr uint32_t kCellCodePoint = 'W';
	bool cellWanted = font.Spacing() == B_FIXED_SPACING;
	int32_t cell = -1;
	int32_t pen = 0;
	// Looked up a batch at a time: one engine call per line of text rather than
	// one per character. One slot more for the cell's glyph.
	constexpr size_t kBatch = 128;
	uint32_t codePoints[kBatch + 1];
	const Glyph* glyphs[kBatch + 1];
	while (p < end && *p != '\0') {
		size_t count = 0;
		while (count < kBatch && p < end && *p != '\0') {
			// ASCII, nearly all the text there is, without the call.
			const auto byte = static_cast<unsigned char>(*p);
			if (byte < 0x80) {
				codePoints[count++] = byte;
				++p;
			} else {
				// DecodeUtf8 moves a copy: a pointer whose address is passed
				// on stays in memory, and the ASCII branch would then store and
				// load `p` again for every byte.
				const char* decoded = p;
				codePoints[count++] = DecodeUtf8(decoded, end);
				p = decoded;
			}
		}
		if (cellWanted) {
			codePoints[count] = kCellCodePoint;
			engine.GetGlyphs(font, codePoints, count + 1, glyphs);
			cell = glyphs[count]->advance;
			cellWanted = false;
		} else {
			engine.GetGlyphs(font, codePoints, count, glyphs);
		}
		for (size_t i = 0; i < count; ++i) {
			visit(*glyphs[i], pen);
			pen += cell >= 0 ? cell : glyphs[i]->advance;
		}
	}
	return pen;
}

}  // namespace kit
