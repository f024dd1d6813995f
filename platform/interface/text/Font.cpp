// BFont: a value naming a system family, size, face, spacing and flags. The
// measures and glyphs come from the font engine in use.
#include <Font.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "TextLayout.h"

namespace {

// The system fonts' sizes when nothing sets another.
constexpr float kPlainSize = 10.0f;
constexpr float kBoldSize = 12.0f;
constexpr float kFixedSize = 12.0f;

constinit const BFont kPlainFont(kit::FontFamily::Plain, kPlainSize);
constinit const BFont kBoldFont(kit::FontFamily::Bold, kBoldSize);
constinit const BFont kFixedFont(kit::FontFamily::Fixed, kFixedSize);

std::mutex g_engineLock;                         // orders replacements
std::shared_ptr<kit::FontEngine> g_replacement;  // null while the default engine is in use
// g_replacement's engine, for the lookup every measure and glyph makes; only
// stored under g_engineLock, beside g_replacement.
std::atomic<kit::FontEngine*> g_current{nullptr};

kit::FontEngine&
DefaultEngine()
{
	// Made on first use and kept for the life of the process: glyph references
	// handed out must outlive every view.
	static const std::shared_ptr<kit::FontEngine> engine = kit::MakeFreeTypeFontEngine();
	return *engine;
}

}  // namespace

const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

namespace kit {

FontEngine&
CurrentFontEngine()
{
	if (FontEngine* replacement = g_current.load(std::memory_order_acquire))
		return *replacement;
	return DefaultEngine();
}

std::shared_ptr<FontEngine>
SetFontEngine(std::shared_ptr<FontEngine> engine)
{
	std::lock_guard<std::mutex> guard(g_engineLock);
	std::shared_ptr<FontEngine> previous = std::move(g_replacement);
	g_replacement = std::move(engine);
	g_current.store(g_replacement.get(), std::memory_order_release);
	return previous;
}

uint32_t
DecodeUtf8(const char*& p, const char* end)
{
	const auto byte = [](char c) { return uint32_t(static_cast<unsigned char>(c)); };
	const uint32_t lead = byte(*p);
	if (lead < 0x80) {
		++p;
		return lead;
	}
	int32_t extra;
	uint32_t value;
	uint32_t minimum;
	if ((lead & 0xe0) == 0xc0) {
		extra = 1, value = lead & 0x1f, minimum = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		extra = 2, value = lead & 0x0f, minimum = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		extra = 3, value = lead & 0x07, minimum = 0x10000;
	} else {
		++p;
		return kReplacementCharacter;
	}
	if (end - p <= extra) {
		++p;
		return kReplacementCharacter;
	}
	for (int32_t i = 1; i <= extra; ++i) {
		const uint32_t next = byte(p[i]);
		if ((next & 0xc0) != 0x80) {
			++p;
			return kReplacementCharacter;
		}
		value = (value << 6) | (next & 0x3f);
	}
	if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
		++p;
		return kReplacementCharacter;
	}
	p += extra + 1;
	return value;
}

}  // namespace kit

// Built from the values directly rather than from be_plain_font, so that fonts
// made during static initialisation elsewhere do not depend on this file's order.
BFont::BFont() : BFont(kit::FontFamily::Plain, kPlainSize) {}
BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : BFont()) {}

bool
BFont::operator==(const BFont& font) const
{
	return m_family == font.m_family && m_size == font.m_size && m_flags == font.m_flags &&
		   m_face == font.m_face && m_spacing == font.m_spacing;
}

float
BFont::StringWidth(const char* string) const
{
	return string == nullptr ? 0.0f : StringWidth(string, int32(std::strlen(string)));
}

float
BFont::StringWidth(const char* string, int32 length) const
{
	kit::FontEngine& engine = kit::CurrentFontEngine();
	return float(kit::LayOutText(engine, *this, string, length, [](const kit::Glyph&, int32_t) {}));
}

void
BFont::GetHeight(font_height* height) const
{
	if (height != nullptr)
		*height = kit::CurrentFontEngine().Height(*this);
}
