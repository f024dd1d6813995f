// Fonts. Sizes are points at 72 dpi (1 pt = 1 px) and may be fractional.
// be_fixed_font is a monospace family, be_plain_font and be_bold_font a sans family;
// the faces are found when first used, and a missing family is a fatal, named error.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

namespace kit {
enum class FontFamily : uint8 { Plain, Bold, Fixed };
}

// Masks of font properties for BView::SetFont.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x0001,
	B_FONT_SIZE = 0x0002,
	B_FONT_SHEAR = 0x0004,
	B_FONT_ROTATION = 0x0008,
	B_FONT_SPACING = 0x0010,
	B_FONT_ENCODING = 0x0020,
	B_FONT_FACE = 0x0040,
	B_FONT_FLAGS = 0x0080,
	B_FONT_ALL = 0x00ff
};

// Faces.
enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040
};

// Spacing modes.
enum { B_CHAR_SPACING = 0, B_STRING_SPACING = 1, B_BITMAP_SPACING = 2, B_FIXED_SPACING = 3 };

// Flags.
enum { B_DISABLE_ANTIALIASING = 0x00000001, B_FORCE_ANTIALIASING = 0x00000002 };

// Ascent, descent and leading in pixels, unrounded.
typedef struct font_height {
	float ascent;
	float descent;
	float leading;
} font_height;

class BFont {
public:
	BFont();  // a copy of be_plain_font
	// Written out rather than defaulted, so that a font returned by value goes
	// through memory: in two registers, its narrow fields just stored by the
	// setters would be read back whole, which stalls.
	BFont(const BFont& font)
		: m_family(font.m_family),
		  m_size(font.m_size),
		  m_flags(font.m_flags),
		  m_face(font.m_face),
		  m_spacing(font.m_spacing)
	{}
	BFont(const BFont* font);
	BFont& operator=(const BFont& font) = default;
	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const { return !(*this == font); }

	// Defined here so that the kit's drawing calls, which read the view's font
	// on every call, do not pay a call into the library for each field.
	void SetSize(float size) { m_size = size; }
	float Size() const { return m_size; }
	void SetFlags(uint32 flags) { m_flags = flags; }
	uint32 Flags() const { return m_flags; }
	void SetFace(uint16 face) { m_face = face; }
	uint16 Face() const { return m_face; }
	void SetSpacing(uint8 spacing) { m_spacing = spacing; }
	uint8 Spacing() const { return m_spacing; }

	// Width in pixels of the text: the sum of the same whole-pixel advances that
	// DrawString moves the pen by.
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetHeight(font_height* height) const;

	kit::FontFamily Family() const { return m_family; }
	// Used by the kit to make the three system fonts. Constant so that the
	// system fonts are ready before any other static initialisation runs.
	constexpr explicit BFont(kit::FontFamily family, float size)
		: m_family(family),
		  m_size(size),
		  m_flags(0),
		  m_face(family == kit::FontFamily::Bold ? uint16(B_BOLD_FACE) : uint16(B_REGULAR_FACE)),
		  m_spacing(B_CHAR_SPACING)
	{}

private:
	kit::FontFamily m_family;
	float m_size;
	uint32 m_flags;
	uint16 m_face;
	uint8 m_spacing;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif  // _FONT_H
