// The system fonts against FreeType's own numbers for the same faces, and the
// engines' contracts: fixed cells, glyph caching, missing families, swapping.
#include <Font.h>
#include <View.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <cmath>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>

#include "DrawTestSupport.h"
#include "TestSupport.h"

namespace {

// The face the kit uses for a font, opened straight through FreeType.
class FreeTypeFace {
public:
	explicit FreeTypeFace(const BFont& font)
	{
		const kit::FontFile file = kit::SystemFontFile(font);
		if (FT_Init_FreeType(&m_library) != 0)
			throw std::runtime_error("FreeType");
		if (FT_New_Face(m_library, file.path.c_str(), file.index, &m_face) != 0) {
			throw std::runtime_error("cannot open " + file.path);
		}
	}
	~FreeTypeFace()
	{
		FT_Done_Face(m_face);
		FT_Done_FreeType(m_library);
	}
	FreeTypeFace(const FreeTypeFace&) = delete;
	FreeTypeFace& operator=(const FreeTypeFace&) = delete;

	FT_Face Face() const { return m_face; }

	// The size FreeType is actually set to: the points in 26.6 fixed point.
	static double SetSize(float points) { return double(std::lround(double(points) * 64.0)) / 64.0; }

	void Load(float points, bool mono, uint32_t codePoint, bool render)
	{
		FT_Set_Char_Size(m_face, 0, FT_F26Dot6(std::lround(double(points) * 64.0)), 72, 72);
		FT_Load_Char(m_face, codePoint, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
		if (render)
			FT_Render_Glyph(m_face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
	}

	int32_t Advance(float points, bool mono, uint32_t codePoint)
	{
		Load(points, mono, codePoint, false);
		return int32_t((m_face->glyph->advance.x + 32) >> 6);
	}

private:
	FT_Library m_library = nullptr;
	FT_Face m_face = nullptr;
};

BFont
Styled(const BFont* base, uint16 face, uint32 flags, float size)
{
	BFont font(base);
	font.SetFace(face);
	font.SetFlags(flags);
	font.SetSize(size);
	return font;
}

struct NamedFont {
	const char* name;
	const BFont* base;
	uint16 face;
	const char* family;
	const char* style;
};

const NamedFont kFonts[] = {
	{"fixed", be_fixed_font, B_REGULAR_FACE, "DejaVu Sans Mono", "Book"},
	{"fixed bold", be_fixed_font, B_BOLD_FACE, "DejaVu Sans Mono", "Bold"},
	{"plain", be_plain_font, B_REGULAR_FACE, "DejaVu Sans", "Book"},
	{"plain bold face", be_plain_font, B_BOLD_FACE, "DejaVu Sans", "Bold"},
	{"bold", be_bold_font, B_BOLD_FACE, "DejaVu Sans", "Bold"},
};
const float kSizes[] = {7.5f, 9.98f, 10.0f, 12.0f, 30.0f};
const uint32 kModes[] = {0, B_DISABLE_ANTIALIASING};

}  // namespace

TEST(FontTest, SystemFontsUseTheirFamiliesAndFaces)
{
	for (const NamedFont& f : kFonts) {
		FreeTypeFace face(Styled(f.base, f.face, 0, 12));
		EXPECT_STREQ(face.Face()->family_name, f.family) << f.name;
		EXPECT_STREQ(face.Face()->style_name, f.style) << f.name;
	}
}

TEST(FontTest, HeightIsTheFacesOwnMetricsScaledToTheSizeUnrounded)
{
	for (const NamedFont& f : kFonts) {
		for (float size : kSizes) {
			for (uint32 mode : kModes) {
				const BFont font = Styled(f.base, f.face, mode, size);
				FreeTypeFace face(font);
				const double scale = FreeTypeFace::SetSize(size) / face.Face()->units_per_EM;
				font_height height{};
				font.GetHeight(&height);
				EXPECT_FLOAT_EQ(height.ascent, float(face.Face()->ascender * scale)) << f.name << " " << size;
				EXPECT_FLOAT_EQ(height.descent, float(-face.Face()->descender * scale))
					<< f.name << " " << size;
				EXPECT_GE(height.leading, 0.0f);
			}
		}
	}
}

// Asked for in turn, two fonts that differ in one property each get their own
// height. The serif family stands in for the sans one because its bold face
// is taller than its book face and than the mono faces, which the default
// families' faces are not.
TEST(FontTest, HeightFollowsEachChangeOfFaceFamilyAndSize)
{
	const kit::SystemFontFamilies families{"DejaVu Serif", "DejaVu Sans Mono"};
	const std::shared_ptr<kit::FontEngine> engine = kit::MakeFreeTypeFontEngine(families);
	struct Case {
		const char* name;
		BFont a;
		BFont b;
	};
	const Case cases[] = {
		{"face", Styled(be_plain_font, B_REGULAR_FACE, 0, 12), Styled(be_plain_font, B_BOLD_FACE, 0, 12)},
		{"family", Styled(be_fixed_font, B_BOLD_FACE, 0, 12), Styled(be_plain_font, B_BOLD_FACE, 0, 12)},
		{"a 64th of a point", Styled(be_fixed_font, B_BOLD_FACE, 0, 12),
			Styled(be_fixed_font, B_BOLD_FACE, 0, 12 + 1.0f / 64)},
	};
	for (const Case& c : cases) {
		ASSERT_NE(kit::MakeFreeTypeFontEngine(families)->Height(c.a).ascent,
			kit::MakeFreeTypeFontEngine(families)->Height(c.b).ascent)
			<< c.name << ": the two fonts must differ in height for the case to tell anything";
		for (const BFont* font : {&c.a, &c.b, &c.a, &c.b}) {
			const font_height expected = kit::MakeFreeTypeFontEngine(families)->Height(*font);
			const font_height height = engine->Height(*font);
			EXPECT_EQ(height.ascent, expected.ascent) << c.name;
			EXPECT_EQ(height.descent, expected.descent) << c.name;
			EXPECT_EQ(height.leading, expected.leading) << c.name;
		}
	}
}

TEST(FontTest, SizesRoundToTheNearest64thOfAPointWithHalvesUp)
{
	const float kSizes[] = {
		10 + 1.0f / 128,                        // half a 64th: up
		std::nextafter(10 + 3.0f / 128, 0.0f),  // just under half: down
		10 + 3.0f / 128,                        // half again
		1.0f / 128,                             // half of the smallest size: up to it
		1.0f / 256,                             // below: the smallest size all the same
		1000.0f + 5.0f / 128,
	};
	for (float size : kSizes) {
		const BFont font = Styled(be_fixed_font, B_REGULAR_FACE, 0, size);
		FreeTypeFace face(font);
		// At least 1/64 point, as FreeType takes sizes.
		const double scale = std::max(FreeTypeFace::SetSize(size), 1.0 / 64) / face.Face()->units_per_EM;
		font_height height{};
		font.GetHeight(&height);
		EXPECT_FLOAT_EQ(height.ascent, float(face.Face()->ascender * scale)) << size;
		EXPECT_FLOAT_EQ(height.descent, float(-face.Face()->descender * scale)) << size;
	}
}

TEST(FontTest, FixedFontAtTheNtScreenSizeGivesTheKnownHeight)
{
	BFont font(be_fixed_font);
	font.SetSize(9.98f);
	font_height height{};
	font.GetHeight(&height);
	EXPECT_NEAR(height.ascent, 9.27, 0.005);
	EXPECT_NEAR(height.descent, 2.35, 0.005);
	EXPECT_EQ(int(height.ascent + height.descent + 1), 12);
}

TEST(FontTest, WidthsSumFreeTypesHintedAdvancesAndDrawStringMovesTheSame)
{
	const std::string text = "Hello, World! 0x8001";
	for (const NamedFont& f : kFonts) {
		for (float size : kSizes) {
			for (uint32 mode : kModes) {
				const BFont font = Styled(f.base, f.face, mode, size);
				FreeTypeFace face(font);
				int32_t expected = 0;
				for (char c : text)
					expected += face.Advance(size, mode != 0, uint32_t(c));
				EXPECT_FLOAT_EQ(font.StringWidth(text.c_str()), float(expected)) << f.name << " " << size;

				testing_support::RootView root(4, 4);
				root.view.SetFont(&font);
				root.view.DrawString(text.c_str(), int32(text.size()), BPoint(1, 2));
				EXPECT_FLOAT_EQ(root.view.PenLocation().x, 1.0f + float(expected)) << f.name << " " << size;
			}
		}
	}
}

TEST(FontTest, EveryPrintableByteOfTheFixedFontIsOneCellWide)
{
	for (float size : {7.5f, 9.98f, 12.5f, 16.9f, 30.0f}) {
		for (uint32 mode : kModes) {
			for (uint16 face : {uint16(B_REGULAR_FACE), uint16(B_BOLD_FACE)}) {
				const BFont font = Styled(be_fixed_font, face, mode, size);
				const float cell = font.StringWidth("W");
				ASSERT_GT(cell, 0);
				std::string line;
				for (char c = ' '; c <= '~'; ++c) {
					EXPECT_FLOAT_EQ(font.StringWidth(&c, 1), cell) << size << " '" << c << "'";
					line += c;
				}
				EXPECT_FLOAT_EQ(font.StringWidth(line.c_str()), cell * float(line.size()));
			}
		}
	}
}

TEST(FontTest, FixedSpacingMakesAProportionalFontOneCellPerCharacter)
{
	BFont font(be_plain_font);
	font.SetSize(14);
	const float proportional = font.StringWidth("il");
	font.SetSpacing(B_FIXED_SPACING);
	EXPECT_FLOAT_EQ(font.StringWidth("il"), 2 * font.StringWidth("W"));
	EXPECT_LT(proportional, font.StringWidth("il"));
}

TEST(FontTest, FixedSpacingHoldsForTextsOfAnyLength)
{
	BFont font(be_plain_font);
	font.SetSize(14);
	font.SetSpacing(B_FIXED_SPACING);
	const float cell = font.StringWidth("W");
	for (size_t length : {1, 127, 128, 129, 300}) {
		std::string text;
		for (size_t i = 0; i < length; ++i)
			text += "il W."[i % 5];
		EXPECT_FLOAT_EQ(font.StringWidth(text.c_str()), cell * float(length)) << length;
		testing_support::RootView root(4, 4);
		root.view.SetFont(&font);
		root.view.DrawString(text.c_str(), BPoint(0, 2));
		EXPECT_FLOAT_EQ(root.view.PenLocation().x, cell * float(length)) << length;
	}
}

TEST(FontTest, GlyphsMatchFreeTypesRenderingInBothModes)
{
	for (uint32 mode : kModes) {
		const bool mono = mode != 0;
		const BFont font = Styled(be_fixed_font, B_BOLD_FACE, mode, 20);
		testing_support::RootView root(40, 40);
		root.view.SetFont(&font);
		root.view.SetHighColor(testing_support::kWhite);
		root.view.DrawString("W", BPoint(5, 30));

		FreeTypeFace face(font);
		face.Load(20, mono, 'W', true);
		const FT_GlyphSlot slot = face.Face()->glyph;
		const FT_Bitmap& bitmap = slot->bitmap;
		const int32_t left = 5 + slot->bitmap_left;
		const int32_t top = 30 - slot->bitmap_top + 1;
		bool sawGrey = false;
		int32_t lit = 0;
		for (int32_t y = 0; y < root.surface.Height(); ++y) {
			for (int32_t x = 0; x < root.surface.Width(); ++x) {
				const int32_t gx = x - left, gy = y - top;
				int expected = 0;
				if (gx >= 0 && gy >= 0 && gx < int32_t(bitmap.width) && gy < int32_t(bitmap.rows)) {
					const unsigned char* row = bitmap.buffer + gy * bitmap.pitch;
					expected = mono ? ((row[gx >> 3] >> (7 - (gx & 7))) & 1) * 255 : row[gx];
				}
				const rgb_color pixel = root.surface.PixelAt(x, y);
				ASSERT_EQ(int(pixel.red), expected) << (mono ? "mono" : "grey") << " at " << x << "," << y;
				sawGrey |= pixel.red != 0 && pixel.red != 255;
				lit += pixel.red != 0;
			}
		}
		EXPECT_GT(lit, 20) << "the glyph was drawn";
		EXPECT_EQ(sawGrey, !mono) << "1-bit glyphs without antialiasing, coverage with it";
	}
}

TEST(FontTest, GlyphsAreCachedPerFaceSizeAndMode)
{
	kit::FontEngine& engine = kit::CurrentFontEngine();
	const BFont font = Styled(be_fixed_font, B_REGULAR_FACE, 0, 11);
	const kit::Glyph* first = &engine.GetGlyph(font, 'A');
	EXPECT_EQ(&engine.GetGlyph(font, 'A'), first);
	for (const BFont& other : {Styled(be_fixed_font, B_REGULAR_FACE, 0, 11.5f),
			 Styled(be_fixed_font, B_REGULAR_FACE, B_DISABLE_ANTIALIASING, 11),
			 Styled(be_fixed_font, B_BOLD_FACE, 0, 11), Styled(be_plain_font, 0, 0, 11)}) {
		EXPECT_NE(&engine.GetGlyph(other, 'A'), first);
	}
	EXPECT_EQ(&engine.GetGlyph(font, 'A'), first) << "still valid after the cache grew";
}

TEST(FontTest, TextDrawsTheSameFromSeveralThreads)
{
	const auto render = [](float size) {
		BFont font(be_fixed_font);
		font.SetSize(size);
		testing_support::RootView root(200, 30);
		root.view.SetFont(&font);
		root.view.SetHighColor(testing_support::kWhite);
		root.view.DrawString("The quick brown fox 0123456789", BPoint(2, 20));
		return std::vector<uint8_t>(root.surface.Data(), root.surface.Data() + root.surface.Stride() * 30);
	};
	std::vector<std::vector<uint8_t>> threaded(4);
	{
		std::vector<std::thread> threads;
		for (size_t i = 0; i < threaded.size(); ++i) {
			threads.emplace_back([&, i] { threaded[i] = render(13.25f + float(i)); });
		}
		for (std::thread& t : threads)
			t.join();
	}
	for (size_t i = 0; i < threaded.size(); ++i)
		EXPECT_EQ(threaded[i], render(13.25f + float(i))) << i;
}

// Measures and glyphs are read without the engine's lock once a face is open
// and a font's glyphs rendered. Threads that start together and take the same
// fonts in turn open faces and render glyphs while others read them, and must
// all see what one thread alone sees.
TEST(FontThreadsTest, MeasuresAgreeWhenTakenFirstOnSeveralThreadsAtOnce)
{
	struct Measures {
		std::vector<float> heights;
		std::vector<int32_t> advances;
		bool operator==(const Measures&) const = default;
	};
	std::vector<BFont> fonts;
	for (const NamedFont& f : kFonts) {
		for (float size : {9.98f, 12.0f, 16.5f})
			fonts.push_back(Styled(f.base, f.face, B_DISABLE_ANTIALIASING, size));
	}
	// ASCII, which the engine keeps per font in a table it reads without the
	// lock, and beyond.
	const std::u32string texts[] = {U"Wide: 0123 W", U"W\u00e9\u263a"};
	const auto measure = [&](kit::FontEngine& engine, const BFont& font) {
		Measures measures;
		const font_height height = engine.Height(font);
		measures.heights = {height.ascent, height.descent, height.leading};
		for (const std::u32string& text : texts) {
			std::vector<const kit::Glyph*> glyphs(text.size());
			engine.GetGlyphs(
				font, reinterpret_cast<const uint32_t*>(text.data()), text.size(), glyphs.data());
			for (const kit::Glyph* glyph : glyphs)
				measures.advances.push_back(glyph->advance);
		}
		measures.advances.push_back(engine.GetGlyph(font, 'W').advance);
		return measures;
	};
	constexpr size_t kThreads = 4;
	const std::shared_ptr<kit::FontEngine> shared = kit::MakeFreeTypeFontEngine();
	std::vector<std::vector<Measures>> seen(kThreads, std::vector<Measures>(fonts.size()));
	{
		std::latch start(kThreads);
		std::vector<std::thread> threads;
		for (size_t t = 0; t < kThreads; ++t) {
			threads.emplace_back([&, t] {
				start.arrive_and_wait();
				for (int round = 0; round < 10; ++round) {
					for (size_t n = 0; n < fonts.size(); ++n) {
						seen[t][n] = measure(*shared, fonts[n]);
					}
				}
			});
		}
		for (std::thread& thread : threads)
			thread.join();
	}
	const std::shared_ptr<kit::FontEngine> alone = kit::MakeFreeTypeFontEngine();
	for (size_t i = 0; i < fonts.size(); ++i) {
		const Measures expected = measure(*alone, fonts[i]);
		for (size_t t = 0; t < kThreads; ++t)
			EXPECT_TRUE(seen[t][i] == expected) << "thread " << t << " font " << i;
	}
}

// A face is taken from its folder by file name only when the file says it is
// that family and weight; otherwise, and with no folder, fontconfig finds it.
TEST(FontTest, FacesAreFoundByFileNameAndElseThroughFontconfig)
{
	const std::string debian = "/usr/share/fonts/truetype/dejavu";
	if (!std::filesystem::exists(debian + "/DejaVuSans.ttf"))
		GTEST_SKIP() << "fonts-dejavu-core is not where Debian puts it";
	testing_support::TempDir genuine;
	std::filesystem::create_symlink(debian + "/DejaVuSans-Bold.ttf", genuine / "DejaVuSans-Bold.ttf");
	testing_support::TempDir impostor;  // the mono face under the sans face's name
	std::filesystem::create_symlink(debian + "/DejaVuSansMono-Bold.ttf", impostor / "DejaVuSans-Bold.ttf");
	const BFont bold(be_bold_font);
	const std::string fromFontconfig = kit::SystemFontFile(bold, kit::SystemFontFamilies{.folders = {}}).path;
	EXPECT_NE(fromFontconfig, "");
	struct Case {
		const char* what;
		std::vector<std::string> folders;
		std::string expected;
	} cases[] = {
		{"where Debian puts it", {debian}, debian + "/DejaVuSans-Bold.ttf"},
		{"the first folder that has it", {"/nonexistent", genuine.Path(), debian},
			genuine / "DejaVuSans-Bold.ttf"},
		{"not a file that names another face", {impostor.Path()}, fromFontconfig},
		{"no folder", {}, fromFontconfig},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		kit::SystemFontFamilies families;
		families.folders = c.folders;
		EXPECT_EQ(kit::SystemFontFile(bold, families).path, c.expected);
		// And the engine draws with that face: the sans bold's narrow i, not the mono's.
		EXPECT_EQ(kit::MakeFreeTypeFontEngine(families)->GetGlyph(bold, 'i').advance,
			kit::MakeFreeTypeFontEngine()->GetGlyph(bold, 'i').advance);
	}
	EXPECT_NE(kit::MakeFreeTypeFontEngine()->GetGlyph(bold, 'i').advance,
		kit::MakeFreeTypeFontEngine()
			->GetGlyph(Styled(be_fixed_font, B_BOLD_FACE, 0, bold.Size()), 'i')
			.advance)
		<< "the impostor's i must differ for the case to tell anything";
}

TEST(FontTest, MissingFamilyIsAClearErrorNamingItAndItsPackage)
{
	auto engine = kit::MakeFreeTypeFontEngine({"Crashmime Absent Sans", "Crashmime Absent Mono"});
	struct Case {
		const BFont* font;
		const char* family;
	};
	for (const Case& c :
		{Case{be_plain_font, "Crashmime Absent Sans"}, Case{be_fixed_font, "Crashmime Absent Mono"}}) {
		try {
			engine->Height(*c.font);
			ADD_FAILURE() << "no error for " << c.family;
		} catch (const kit::MissingFontError& error) {
			const std::string message = error.what();
			EXPECT_NE(message.find(c.family), std::string::npos) << message;
			EXPECT_NE(message.find("fonts-dejavu-core"), std::string::npos) << message;
		}
		EXPECT_THROW(engine->GetGlyph(*c.font, 'A'), kit::MissingFontError);
	}
}

TEST(FontTest, FixedMetricsEngineServesChosenNumbersWhileInPlace)
{
	BFont font(be_fixed_font);
	font.SetSize(9.98f);
	{
		kit::ScopedFontEngine engine(std::make_shared<kit::FixedMetricsFontEngine>(8, 11.0f, 3.0f));
		font_height height{};
		font.GetHeight(&height);
		EXPECT_EQ(height.ascent, 11.0f);
		EXPECT_EQ(height.descent, 3.0f);
		EXPECT_EQ(height.leading, 0.0f);
		EXPECT_EQ(font.StringWidth("W"), 8.0f);
		EXPECT_EQ(be_plain_font->StringWidth("a b"), 24.0f);
		const kit::Glyph& block = kit::CurrentFontEngine().GetGlyph(font, 'W');
		EXPECT_EQ(block.width, 7);
		EXPECT_EQ(block.height, 11);
		EXPECT_EQ(block.top, 11);
		EXPECT_EQ(kit::CurrentFontEngine().GetGlyph(font, ' ').width, 0);
	}
	font_height height{};
	font.GetHeight(&height);
	EXPECT_NEAR(height.ascent, 9.27, 0.005) << "the FreeType engine is back";
}
