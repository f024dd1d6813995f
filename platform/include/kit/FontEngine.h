// Where BFont gets its measures and glyphs. The default engine is FreeType with
// faces found by file name or through fontconfig; tests install a
// FixedMetricsFontEngine.
#pragma once

#include <Font.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// A rendered glyph: coverage 0..255 per pixel (only 0 and 255 when antialiasing
// is disabled). (left, top) is the offset of the bitmap's top-left pixel from the
// pen position on the baseline, top counting up, as FreeType gives them. The
// baseline point's pixel row holds the lowest row of ink above the baseline: the
// glyph's top row is drawn on row baselineRow - top + 1.
struct Glyph {
	int32_t width = 0;
	int32_t height = 0;
	int32_t left = 0;
	int32_t top = 0;
	int32_t advance = 0;  // whole pixels
	std::vector<uint8_t> coverage;
	// Set when every coverage value is 0 or 255, so drawing can skip blending.
	// Leaving it false is always correct, only slower.
	bool binary = false;
	// For a binary glyph at most kMaxInkRowWidth wide: one word per row, bit x
	// set where column x has full coverage, so that drawing can work on whole
	// groups of pixels. Empty when not worked out; drawing then reads coverage.
	std::vector<uint32_t> inkRows;
};

// Wide enough for the crash screens' glyphs at the usual screen sizes, and
// narrow enough that bit 31 of a row is never ink: the writer tests that bit
// for the pixels of a group that lie outside the glyph.
constexpr int32_t kMaxInkRowWidth = 28;

// Fills glyph.inkRows from its coverage when the glyph qualifies, else clears it.
// Engines call it once per glyph they make.
void SetInkRows(Glyph& glyph);

class FontEngine {
public:
	virtual ~FontEngine() = default;
	virtual font_height Height(const BFont& font) = 0;
	// The glyph of a Unicode code point for the font's family, face, size and
	// antialiasing flag; the reference stays valid while the engine lives.
	virtual const Glyph& GetGlyph(const BFont& font, uint32_t codePoint) = 0;
	// The glyphs of `count` code points of one font, as GetGlyph gives them, into
	// `glyphs`. An engine may look a whole string up at once here, with one lock
	// and one face lookup instead of one per character.
	virtual void GetGlyphs(const BFont& font, const uint32_t* codePoints, size_t count, const Glyph** glyphs)
	{
		for (size_t i = 0; i < count; ++i)
			glyphs[i] = &GetGlyph(font, codePoints[i]);
	}
};

// Every glyph advances by `cell` pixels; ascent and descent as given, leading 0.
// A glyph other than the blank is a solid block `cell - 1` wide and `ascent`
// high standing on the baseline, so text lays out predictably in tests.
class FixedMetricsFontEngine : public FontEngine {
public:
	FixedMetricsFontEngine(int32_t cell, float ascent, float descent);
	font_height Height(const BFont& font) override;
	const Glyph& GetGlyph(const BFont& font, uint32_t codePoint) override;

private:
	int32_t m_cell;
	float m_ascent;
	float m_descent;
	Glyph m_block;
	Glyph m_blank;
};

// The engine in use (the FreeType one unless replaced).
FontEngine& CurrentFontEngine();
// Replaces the engine; returns the previous one (nullptr for the default).
std::shared_ptr<FontEngine> SetFontEngine(std::shared_ptr<FontEngine> engine);

// The families the FreeType engine draws with: each face looked for first by
// its file name in `folders`, then through fontconfig.
struct SystemFontFamilies {
	std::string sans = "DejaVu Sans";       // be_plain_font (Book) and be_bold_font (Bold)
	std::string mono = "DejaVu Sans Mono";  // be_fixed_font (Book, Bold for B_BOLD_FACE)
	// Where Debian's fonts-dejavu-core puts the faces.
	std::vector<std::string> folders = {"/usr/share/fonts/truetype/dejavu"};
};

// A FreeType engine over the given families; the default engine is one of these
// over the default families. Faces are looked up on first use.
std::shared_ptr<FontEngine> MakeFreeTypeFontEngine(SystemFontFamilies families = {});

// The font file (and face index within it) that an engine over `families`
// draws a font with. Throws MissingFontError like the engine.
struct FontFile {
	std::string path;
	int index = 0;
};
FontFile SystemFontFile(const BFont& font, const SystemFontFamilies& families = {});

// Puts an engine in place for a scope (tests).
class ScopedFontEngine {
public:
	explicit ScopedFontEngine(std::shared_ptr<FontEngine> engine)
		: m_previous(SetFontEngine(std::move(engine)))
	{}
	~ScopedFontEngine() { SetFontEngine(std::move(m_previous)); }
	ScopedFontEngine(const ScopedFontEngine&) = delete;
	ScopedFontEngine& operator=(const ScopedFontEngine&) = delete;

private:
	std::shared_ptr<FontEngine> m_previous;
};

// Thrown on first use when a system font's family cannot be found: the message
// names the family and the Debian package that provides it.
class MissingFontError : public std::exception {
public:
	explicit MissingFontError(std::string message) : m_message(std::move(message)) {}
	const char* what() const noexcept override { return m_message.c_str(); }

private:
	std::string m_message;
};

}  // namespace kit
