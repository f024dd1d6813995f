// The default font engine: FreeType faces found where Debian puts them or else
// through fontconfig, with a cache of rendered glyphs per face, size, rendering
// mode and code point.
//
// In a DrawString: kit::LayOutText (TextLayout.h) asks it for a line's glyphs
// at once. The glyphs it renders carry the ink rows (Glyph.cpp) that
// kit::raster::DrawGlyphRun (GlyphRun.cpp) draws from next.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <kit/FontEngine.h>
#include <strings.h>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "TextLayout.h"

namespace kit {

namespace {

constexpr const char* kFontPackage = "fonts-dejavu-core";

enum class Weight { Book, Bold };

// The four faces the system fonts use.
enum class FaceId : uint8_t { SansBook, SansBold, MonoBook, MonoBold };
constexpr size_t kFaceCount = 4;

FaceId
FaceFor(const BFont& font)
{
	const bool bold = font.Family() == FontFamily::Bold || (font.Face() & B_BOLD_FACE) != 0;
	if (font.Family() == FontFamily::Fixed)
		return bold ? FaceId::MonoBold : FaceId::MonoBook;
	return bold ? FaceId::SansBold : FaceId::SansBook;
}

// A size in 26.6 fixed point, as FreeType takes it, rounded to the nearest
// 1/64 point with halves away from zero; at least 1/64 point.
[[gnu::noinline, gnu::cold]] FT_F26Dot6
HugeSizeIn26Dot6(double scaled)
{
	return FT_F26Dot6(std::lround(scaled));
}

// Inline: every measure and glyph lookup starts here.
[[gnu::always_inline]] inline FT_F26Dot6
SizeIn26Dot6(float points)
{
	if (!(points > 0))
		return 1;
	// A float times 64 is exact in a double, and so is adding one half to it
	// below this bound, so truncating the sum rounds exactly as lround does,
	// without the library call every measure and glyph lookup would make.
	constexpr double kExactBelow = double(int64_t(1) << 40);
	const double scaled = double(points) * 64.0;
	if (scaled < kExactBelow) [[likely]]
		return std::max<FT_F26Dot6>(1, FT_F26Dot6(scaled + 0.5));
	return std::max<FT_F26Dot6>(1, HugeSizeIn26Dot6(scaled));
}

struct FaceRequest {
	std::string family;
	Weight weight;
};

FaceRequest
RequestFor(FaceId id, const SystemFontFamilies& families)
{
	switch (id) {
		case FaceId::SansBook:
			return {families.sans, Weight::Book};
		case FaceId::SansBold:
			return {families.sans, Weight::Bold};
		case FaceId::MonoBook:
			return {families.mono, Weight::Book};
		case FaceId::MonoBold:
			break;
	}
	return {families.mono, Weight::Bold};
}

[[noreturn]] void
ThrowMissing(const FaceRequest& request, const std::string& detail)
{
	throw MissingFontError("font \"" + request.family + "\" (" +
						   (request.weight == Weight::Bold ? "Bold" : "Book") + ") not found: " + detail +
						   ". Install the Debian package " + kFontPackage + " (apt-get install " +
						   kFontPackage + ").");
}

struct PatternDeleter {
	void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct ConfigDeleter {
	void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

bool
HasFamily(FcPattern* match, const std::string& family)
{
	FcChar8* name = nullptr;
	for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
		if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0)
			return true;
	}
	return false;
}

// Asks fontconfig for exactly the family and weight requested. fontconfig always
// offers its best substitute, so the answer is checked: another family or a
// lighter face would quietly change every measure the screens rely on.
FontFile
Resolve(const FaceRequest& request)
{
	static std::mutex fontconfigLock;  // guards building and querying our configuration
	std::lock_guard<std::mutex> guard(fontconfigLock);
	// A configuration of our own rather than fontconfig's global one, so that it
	// is released at exit instead of left for leak checkers to report.
	static const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
	if (!config)
		ThrowMissing(request, "fontconfig could not be initialised");
	Pattern pattern(FcPatternCreate());
	FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
	FcPatternAddInteger(
		pattern.get(), FC_WEIGHT, request.weight == Weight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
	FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
	FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
	FcDefaultSubstitute(pattern.get());
	FcResult result = FcResultNoMatch;
	Pattern match(FcFontMatch(config.get(), pattern.get(), &result));
	if (!match || result != FcResultMatch)
		ThrowMissing(request, "fontconfig has no match");
	if (!HasFamily(match.get(), request.family))
		ThrowMissing(request, "fontconfig offers only other families");
	int weight = 0;
	int slant = 0;
	FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
	FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
	const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
	if (bold != (request.weight == Weight::Bold) || slant != FC_SLANT_ROMAN) {
		ThrowMissing(request, "the family is installed without this face");
	}
	FcChar8* file = nullptr;
	if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
		ThrowMissing(request, "fontconfig names no file");
	}
	FontFile found;
	found.path = reinterpret_cast<const char*>(file);
	FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
	return found;
}

// Whether an open face is the family and weight requested, upright, by the
// names and style the face gives itself.
bool
FaceMatches(FT_Face face, const FaceRequest& request)
{
	const bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
	return face->family_name != nullptr && strcasecmp(face->family_name, request.family.c_str()) == 0 &&
		   bold == (request.weight == Weight::Bold) && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
}

// The face of a request: first under the file name its family's fonts have
// where Debian puts them ("DejaVu Sans Mono", Bold: DejaVuSansMono-Bold.ttf),
// which spares reading the whole fontconfig configuration, some forty files;
// then wherever fontconfig says. A file found by name must name itself the
// family and weight asked for, or it is passed over.
FT_Face
OpenFace(
	FT_Library library, const FaceRequest& request, const std::vector<std::string>& folders, FontFile* found)
{
	std::string stem;
	for (const char c : request.family) {
		if (c != ' ')
			stem += c;
	}
	stem += request.weight == Weight::Bold ? "-Bold.ttf" : ".ttf";
	FT_Face face = nullptr;
	for (const std::string& folder : folders) {
		const std::string path = folder + "/" + stem;
		if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
			continue;
		if (FaceMatches(face, request)) {
			*found = FontFile{path, 0};
			return face;
		}
		FT_Done_Face(face);
	}
	*found = Resolve(request);
	if (FT_New_Face(library, found->path.c_str(), found->index, &face) != 0)
		ThrowMissing(request, "FreeType cannot open " + found->path);
	return face;
}

class FreeTypeFontEngine : public FontEngine {
public:
	explicit FreeTypeFontEngine(SystemFontFamilies families) : m_families(std::move(families)) {}

	~FreeTypeFontEngine() override
	{
		for (Face& face : m_faces) {
			if (face.face != nullptr)
				FT_Done_Face(face.face);
		}
		if (m_library != nullptr)
			FT_Done_FreeType(m_library);
	}

	font_height Height(const BFont& font) override
	{
		const FaceId id = FaceFor(font);
		const FT_F26Dot6 size = SizeIn26Dot6(font.Size());
		// Read without the lock once the face is open: its metrics never change.
		const FaceMetrics* metrics = m_metrics[size_t(id)].load(std::memory_order_acquire);
		if (metrics == nullptr) {
			std::lock_guard<std::mutex> guard(m_lock);
			metrics = &Load(id).metrics;
		}
		// The face's own design metrics scaled to the size actually set, without
		// FreeType's rounding of the size metrics to whole pixels.
		const double scale = (double(size) / 64.0) / metrics->unitsPerEm;
		const double lineGap = metrics->height - (metrics->ascender - metrics->descender);
		return font_height{float(metrics->ascender * scale), float(-metrics->descender * scale),
			float(std::max(0.0, lineGap * scale))};
	}

	const Glyph& GetGlyph(const BFont& font, uint32_t codePoint) override
	{
		const Glyph* glyph = nullptr;
		GetGlyphs(font, &codePoint, 1, &glyph);
		return *glyph;
	}

	void GetGlyphs(const BFont& font, const uint32_t* codePoints, size_t count, const Glyph** glyphs) override
	{
		const FontKey key = KeyFor(font);
		if (FindRendered(key, codePoints, count, glyphs))
			return;
		std::lock_guard<std::mutex> guard(m_lock);
		AsciiGlyphs& ascii = AsciiFor(key);
		for (size_t i = 0; i < count; ++i) {
			const uint32_t codePoint = codePoints[i];
			glyphs[i] = codePoint < kAsciiCount ? &Ascii(ascii, key, codePoint) : &Find(key, codePoint);
		}
	}

private:
	// Everything but the code point that a glyph depends on.
	struct FontKey {
		FaceId id;
		FT_F26Dot6 size;
		bool mono;
		uint64_t bits;  // the cache key of code point 0
	};

	static FontKey KeyFor(const BFont& font)
	{
		const FaceId id = FaceFor(font);
		const FT_F26Dot6 size = SizeIn26Dot6(font.Size());
		const bool mono = (font.Flags() & B_DISABLE_ANTIALIASING) != 0;
		return FontKey{
			id, size, mono, (uint64_t(uint32_t(size)) << 32) | (uint64_t(id) << 22) | (uint64_t(mono) << 21)};
	}

	// With m_lock held. unordered_map nodes do not move, so the reference stays
	// valid as the cache grows.
	const Glyph& Find(const FontKey& key, uint32_t codePoint)
	{
		const uint64_t bits = key.bits | (codePoint & 0x1fffff);
		auto found = m_glyphs.find(bits);
		if (found != m_glyphs.end())
			return found->second;
		return m_glyphs.emplace(bits, Render(key.id, key.size, key.mono, codePoint)).first->second;
	}

	// The crash screens' texts are ASCII: per font, its glyphs by code point
	// below 128, filled in as they are first asked for. Changed only with
	// m_lock held; the table asked for last is also read without it (see
	// FindRendered).
	static constexpr uint32_t kAsciiCount = 128;
	struct AsciiGlyphs {
		explicit AsciiGlyphs(uint64_t fontBits) : bits(fontBits) {}
		const uint64_t bits;  // the font's key
		// Null until rendered; once set, the glyph never changes or moves.
		std::array<std::atomic<const Glyph*>, kAsciiCount> glyphs{};
	};
	// With m_lock held.
	AsciiGlyphs& AsciiFor(const FontKey& key)
	{
		AsciiGlyphs* last = m_lastAscii.load(std::memory_order_relaxed);
		if (last != nullptr && last->bits == key.bits)
			return *last;
		AsciiGlyphs& ascii = m_ascii.try_emplace(key.bits, key.bits).first->second;
		m_lastAscii.store(&ascii, std::memory_order_release);
		return ascii;
	}
	// A code point below kAsciiCount through the font's table, rendering it
	// the first time. With m_lock held.
	const Glyph& Ascii(AsciiGlyphs& ascii, const FontKey& key, uint32_t codePoint)
	{
		std::atomic<const Glyph*>& slot = ascii.glyphs[codePoint];
		const Glyph* glyph = slot.load(std::memory_order_relaxed);
		if (glyph == nullptr) {
			glyph = &Find(key, codePoint);
			slot.store(glyph, std::memory_order_release);
		}
		return *glyph;
	}
	// Without the lock: all the glyphs when every one is ASCII and already
	// rendered for the font asked for last, as a screen's text is on every
	// tick after its first. The acquire loads pair with the release stores
	// above, so a glyph and its table are complete when seen. False, with
	// `glyphs` partly written, when the locked path has to be taken.
	bool FindRendered(const FontKey& key, const uint32_t* codePoints, size_t count, const Glyph** glyphs)
	{
		const AsciiGlyphs* ascii = m_lastAscii.load(std::memory_order_acquire);
		if (ascii == nullptr || ascii->bits != key.bits)
			return false;
		for (size_t i = 0; i < count; ++i) {
			if (codePoints[i] >= kAsciiCount)
				return false;
			glyphs[i] = ascii->glyphs[codePoints[i]].load(std::memory_order_acquire);
			if (glyphs[i] == nullptr)
				return false;
		}
		return true;
	}
	const Glyph& Ascii(const FontKey& key, uint32_t codePoint)
	{
		return Ascii(AsciiFor(key), key, codePoint);
	}

	// A face's design metrics in font units, as doubles for the scaling.
	struct FaceMetrics {
		double unitsPerEm = 0;
		double ascender = 0;
		double descender = 0;  // negative below the baseline
		double height = 0;     // baseline to baseline
	};

	struct Face {
		FT_Face face = nullptr;
		FT_F26Dot6 size = 0;  // the char size last set on it
		FaceMetrics metrics;
	};

	Face& Load(FaceId id)
	{
		Face& slot = m_faces[size_t(id)];
		if (slot.face != nullptr)
			return slot;
		const FaceRequest request = RequestFor(id, m_families);
		if (m_library == nullptr && FT_Init_FreeType(&m_library) != 0) {
			m_library = nullptr;
			ThrowMissing(request, "FreeType could not be initialised");
		}
		FontFile file;
		FT_Face face = OpenFace(m_library, request, m_families.folders, &file);
		FT_Select_Charmap(face, FT_ENCODING_UNICODE);
		slot.face = face;
		slot.metrics = FaceMetrics{double(face->units_per_EM), double(face->ascender),
			double(face->descender), double(face->height)};
		m_metrics[size_t(id)].store(&slot.metrics, std::memory_order_release);
		return slot;
	}

	Glyph Render(FaceId id, FT_F26Dot6 size, bool mono, uint32_t codePoint)
	{
		Face& slot = Load(id);
		FT_Face face = slot.face;
		Glyph glyph;
		if (slot.size != size) {
			if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0)
				return glyph;
			slot.size = size;
		}
		FT_UInt index = FT_Get_Char_Index(face, codePoint);
		if (index == 0)
			index = FT_Get_Char_Index(face, kReplacementCharacter);
		const FT_Int32 loadFlags = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
		if (FT_Load_Glyph(face, index, loadFlags) != 0)
			return glyph;
		FT_GlyphSlot loaded = face->glyph;
		// Hinted advances are whole pixels already; rounding only guards fonts
		// whose hinting leaves a fraction.
		glyph.advance = int32_t((loaded->advance.x + 32) >> 6);
		glyph.binary = true;  // until there are pixels to say otherwise
		if (FT_Render_Glyph(loaded, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
			return glyph;
		const FT_Bitmap& bitmap = loaded->bitmap;
		glyph.width = int32_t(bitmap.width);
		glyph.height = int32_t(bitmap.rows);
		glyph.left = loaded->bitmap_left;
		glyph.top = loaded->bitmap_top;
		glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.height), 0);
		glyph.binary = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
		for (int32_t y = 0; y < glyph.height; ++y) {
			const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
			uint8_t* out = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
			for (int32_t x = 0; x < glyph.width; ++x) {
				if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
					out[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
				} else {
					out[x] = row[x];
				}
			}
		}
		SetInkRows(glyph);
		return glyph;
	}

	const SystemFontFamilies m_families;
	std::mutex m_lock;  // the preview and the preferences window draw text on different threads
	FT_Library m_library = nullptr;
	std::array<Face, kFaceCount> m_faces{};
	std::unordered_map<uint64_t, Glyph> m_glyphs;
	std::unordered_map<uint64_t, AsciiGlyphs> m_ascii;  // pointers into m_glyphs
	std::atomic<AsciiGlyphs*> m_lastAscii{nullptr};     // the table asked for last, in m_ascii
	// Each open face's metrics in m_faces, published once it is open.
	std::array<std::atomic<const FaceMetrics*>, kFaceCount> m_metrics{};
};

}  // namespace

std::shared_ptr<FontEngine>
MakeFreeTypeFontEngine(SystemFontFamilies families)
{
	return std::make_shared<FreeTypeFontEngine>(std::move(families));
}

FontFile
SystemFontFile(const BFont& font, const SystemFontFamilies& families)
{
	const FaceRequest request = RequestFor(FaceFor(font), families);
	FT_Library library = nullptr;
	if (FT_Init_FreeType(&library) != 0)
		ThrowMissing(request, "FreeType could not be initialised");
	FontFile file;
	try {
		FT_Done_Face(OpenFace(library, request, families.folders, &file));
	} catch (...) {
		FT_Done_FreeType(library);
		throw;
	}
	FT_Done_FreeType(library);
	return file;
}

}  // namespace kit
