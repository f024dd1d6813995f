// Text and fills at every column and clip, against a reference worked out pixel
// by pixel: the raster writes 1-bit glyphs and narrow fills in groups of pixels,
// and a group must never reach a pixel outside the glyph's ink or the clip.
#include <View.h>
#include <gtest/gtest.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>
#include <kit/Testing.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DrawTestSupport.h"

using testing_support::kBlack;
using testing_support::kRed;
using testing_support::RootView;

namespace {

// The shape of a test glyph: 1-bit, with a scattered pattern whose corners are
// inked so that an off-by-one at either edge shows.
struct GlyphShape {
	int32_t width;
	int32_t height;
	int32_t left;
	int32_t rise = 0;  // rows its bottom stands above the baseline
	// Drawing from coverage alone, as for a glyph whose coverage was not found
	// to be all 0 and 255: the same pixels by the slower way.
	bool binary = true;
};

kit::Glyph
MakeGlyph(const GlyphShape& shape, int32_t advance)
{
	kit::Glyph glyph;
	glyph.width = shape.width;
	glyph.height = shape.height;
	glyph.left = shape.left;
	glyph.top = shape.height + shape.rise;
	glyph.advance = advance;
	glyph.binary = shape.binary;
	uint32_t state = 0x9e3779b9u * uint32_t(shape.width * 31 + shape.height);
	for (int32_t i = 0; i < shape.width * shape.height; ++i) {
		state = state * 1664525u + 1013904223u;
		glyph.coverage.push_back((state >> 28) < 9 ? 255 : 0);
	}
	glyph.coverage.front() = 255;
	glyph.coverage.back() = 255;
	glyph.coverage[size_t(shape.width - 1)] = 255;
	kit::SetInkRows(glyph);
	return glyph;
}

// Characters from 'a' on are the glyphs it is given, in order.
class PatternEngine : public kit::FontEngine {
public:
	explicit PatternEngine(std::vector<kit::Glyph> glyphs) : m_glyphs(std::move(glyphs)) {}
	font_height Height(const BFont&) override { return {float(m_glyphs.front().height), 0, 0}; }
	const kit::Glyph& GetGlyph(const BFont&, uint32_t codePoint) override { return Glyph(codePoint); }
	const kit::Glyph& Glyph(uint32_t codePoint) const
	{
		return m_glyphs[std::min(size_t(codePoint - 'a'), m_glyphs.size() - 1)];
	}

private:
	std::vector<kit::Glyph> m_glyphs;
};

struct Clip {
	const char* name;
	BRect frame;  // of the view drawn in, in the root's coordinates
};

// Not a whole number of pixel groups wide, so that a group reaching past the
// right end of the last row would leave the pixels.
constexpr int32_t kWidth = 45;
constexpr int32_t kHeight = 10;

const Clip kClips[] = {
	{"whole surface", BRect(0, 0, kWidth - 1, kHeight - 1)},
	{"inner box", BRect(5, 2, 40, 7)},
	{"three columns", BRect(20, 0, 22, kHeight - 1)},
};
// The second baseline puts a glyph's last row on the surface's last row, where
// a group reaching past the row's end would leave the pixels.
const int32_t kBaselines[] = {7, kHeight - 1};

// Where `text` drawn with the first pen at `pen` and its baseline on `baseline`
// puts ink, within `clip`.
std::vector<bool>
ExpectedInk(
	const PatternEngine& engine, const std::string& text, int32_t pen, int32_t baseline, const BRect& clip)
{
	std::vector<bool> ink(size_t(kWidth * kHeight), false);
	for (const char c : text) {
		const kit::Glyph& glyph = engine.Glyph(uint32_t(c));
		for (int32_t gy = 0; gy < glyph.height; ++gy) {
			for (int32_t gx = 0; gx < glyph.width; ++gx) {
				if (glyph.coverage[size_t(gy * glyph.width + gx)] != 255)
					continue;
				const int32_t x = pen + glyph.left + gx;
				const int32_t y = baseline - glyph.top + 1 + gy;
				if (x < int32_t(clip.left) || x > int32_t(clip.right) || y < int32_t(clip.top) ||
					y > int32_t(clip.bottom)) {
					continue;
				}
				ink[size_t(y * kWidth + x)] = true;
			}
		}
		pen += glyph.advance;
	}
	return ink;
}

bool
InDamage(const std::vector<kit::IntRect>& damage, int32_t x, int32_t y)
{
	for (const kit::IntRect& r : damage) {
		if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
			return true;
	}
	return false;
}

// What drawing `text` (one glyph per byte) in a view over `clip` with the first
// pen on (pen, baseline) got wrong: pixels that differ from the reference, and
// inked pixels left out of the damage.
struct Mistakes {
	int32_t wrongPixels = 0;
	int32_t undamagedInk = 0;
};

Mistakes
DrawAndCompare(
	const PatternEngine& engine, const std::string& text, const BRect& clip, int32_t pen, int32_t baseline)
{
	RootView root(kWidth, kHeight);
	BView* view = new BView(clip, "clip", 0, 0);
	root.view.AddChild(view);
	view->SetHighColor(kRed);
	root.surface.TakeDamage();
	view->DrawString(text.c_str(), BPoint(float(pen) - clip.left, float(baseline) - clip.top));

	const std::vector<bool> ink = ExpectedInk(engine, text, pen, baseline, clip);
	const std::vector<kit::IntRect> damage = root.surface.TakeDamage();
	Mistakes mistakes;
	for (int32_t y = 0; y < kHeight; ++y) {
		for (int32_t x = 0; x < kWidth; ++x) {
			const bool inked = ink[size_t(y * kWidth + x)];
			if (!(root.surface.PixelAt(x, y) == (inked ? kRed : kBlack)))
				++mistakes.wrongPixels;
			if (inked && !InDamage(damage, x, y))
				++mistakes.undamagedInk;
		}
	}
	return mistakes;
}

// Every glyph size, clip, baseline and pen column, with neighbours or alone.
void
CheckGlyphsAtEveryColumnAndClip(const char* writer)
{
	struct Size {
		int32_t width;
		int32_t height;
		int32_t left;
	};
	// Across one, two and several groups of pixels, up to the widest glyph
	// drawn from ink rows and one past it.
	const Size sizes[] = {{1, 3, 0}, {3, 4, 1}, {5, 7, 1}, {8, 5, 0}, {9, 6, -2}, {15, 4, 3}, {17, 5, 0},
		{28, 6, -1}, {29, 4, 0}};
	for (const Size& size : sizes) {
		// Neighbours that overlap: each glyph's pixels are shared with the next.
		const int32_t advance = std::max(1, size.width - 2);
		auto engine = std::make_shared<PatternEngine>(
			std::vector<kit::Glyph>{MakeGlyph({size.width, size.height, size.left}, advance)});
		kit::ScopedFontEngine scoped(engine);
		EXPECT_EQ(!engine->Glyph('a').inkRows.empty(), size.width <= kit::kMaxInkRowWidth);
		for (const Clip& clip : kClips) {
			for (const std::string text : {"a", "aa"}) {
				for (const int32_t baseline : kBaselines) {
					for (int32_t pen = -32; pen <= kWidth + 2; ++pen) {
						const Mistakes m = DrawAndCompare(*engine, text, clip.frame, pen, baseline);
						EXPECT_EQ(m.wrongPixels, 0)
							<< writer << ", " << size.width << "x" << size.height << " left " << size.left
							<< ", " << clip.name << ", \"" << text << "\" at pen " << pen << ", baseline "
							<< baseline;
						EXPECT_EQ(m.undamagedInk, 0)
							<< writer << ", " << size.width << "x" << size.height << ", " << clip.name
							<< ", \"" << text << "\" at pen " << pen;
					}
				}
			}
		}
	}
}

// Lines mixing glyphs of different widths, heights and heights above the
// baseline, some of them with a glyph that is drawn from its coverage: each
// glyph lands as it would alone, and the damage holds all the ink.
void
CheckMixedLinesAtEveryColumnAndClip(const char* writer)
{
	auto engine = std::make_shared<PatternEngine>(std::vector<kit::Glyph>{MakeGlyph({5, 7, 1}, 4),
		MakeGlyph({11, 4, -2, 3}, 9), MakeGlyph({2, 5, 0, -1}, 3), MakeGlyph({6, 6, 0, 0, false}, 5)});
	kit::ScopedFontEngine scoped(engine);
	for (const Clip& clip : kClips) {
		for (const std::string text : {"abc", "cabbac", "abdca"}) {
			for (const int32_t baseline : kBaselines) {
				for (int32_t pen = -24; pen <= kWidth + 2; ++pen) {
					const Mistakes m = DrawAndCompare(*engine, text, clip.frame, pen, baseline);
					EXPECT_EQ(m.wrongPixels, 0) << writer << ", " << clip.name << ", \"" << text
												<< "\" at pen " << pen << ", baseline " << baseline;
					EXPECT_EQ(m.undamagedInk, 0)
						<< writer << ", " << clip.name << ", \"" << text << "\" at pen " << pen;
				}
			}
		}
	}
}

TEST(RasterTest, GlyphsLandExactlyOnTheirInkAtEveryColumnAndClip)
{
	CheckGlyphsAtEveryColumnAndClip("the processor's widest vectors");
	// The writer of processors without AVX2, whatever this one has.
	kit::UseVectorCode(kit::VectorCode::Baseline);
	CheckGlyphsAtEveryColumnAndClip("SSE2 alone");
	kit::UseVectorCode(kit::VectorCode::Best);
}

TEST(RasterTest, LinesOfMixedGlyphsLandAsEachGlyphAlone)
{
	CheckMixedLinesAtEveryColumnAndClip("the processor's widest vectors");
	kit::UseVectorCode(kit::VectorCode::Baseline);
	CheckMixedLinesAtEveryColumnAndClip("SSE2 alone");
	kit::UseVectorCode(kit::VectorCode::Best);
}

TEST(RasterTest, FillsOfEveryNarrowWidthCoverTheirColumnsOnly)
{
	constexpr int32_t kFillWidth = 64;
	for (int32_t width = 1; width <= 40; ++width) {
		for (int32_t left = 0; left + width <= kFillWidth; left += 5) {
			RootView root(kFillWidth, 3);
			root.view.SetHighColor(kRed);
			root.view.FillRect(BRect(float(left), 1, float(left + width - 1), 1));
			std::string expected = std::string(kFillWidth, '.') + "|" + std::string(size_t(left), '.') +
								   std::string(size_t(width), '#') +
								   std::string(size_t(kFillWidth - left - width), '.') + "|" +
								   std::string(kFillWidth, '.') + "|";
			EXPECT_EQ(testing_support::InkMap(root.surface, kRed), expected)
				<< width << " wide from " << left;
		}
	}
}

}  // namespace
