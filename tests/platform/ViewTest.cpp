// BView drawing on tiny surfaces: the pixel rule, patterns, lines, clipping to
// child views, invalidation, bitmaps and the call record.
#include <Bitmap.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>
#include <kit/Testing.h>

#include <memory>

#include "DrawTestSupport.h"

using testing_support::InkMap;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::RootView;

namespace {

class ViewTest : public ::testing::Test {
protected:
	ViewTest() : m_root(8, 4) { View().SetHighColor(kRed); }
	BView& View() { return m_root.view; }
	kit::Surface& Surface() { return m_root.surface; }
	std::string Red() { return InkMap(m_root.surface, kRed); }

	RootView m_root;
};

// A B_CMAP8 bitmap filled row by row from `indices`.
std::unique_ptr<BBitmap>
MakeBitmap(int32 width, int32 height, std::vector<uint8> indices)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, float(width - 1), float(height - 1)), B_CMAP8);
	auto* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y < height; ++y) {
		for (int32 x = 0; x < width; ++x)
			bits[y * bitmap->BytesPerRow() + x] = indices[size_t(y * width + x)];
	}
	return bitmap;
}

constexpr uint8 kIndexBlack = 0;
constexpr uint8 kIndexWhite = 63;
constexpr uint8 kClear = B_TRANSPARENT_MAGIC_CMAP8;

}  // namespace

TEST_F(ViewTest, NewViewHasTheKitDefaults)
{
	BView view(BRect(0, 0, 9, 4), "fresh", 0, 0);
	EXPECT_EQ(view.HighColor(), kBlack);
	EXPECT_EQ(view.LowColor(), kWhite);
	EXPECT_EQ(view.ViewColor(), kWhite);
	EXPECT_EQ(view.DrawingMode(), B_OP_COPY);
	BFont font;
	view.GetFont(&font);
	EXPECT_TRUE(font == *be_plain_font);
	EXPECT_EQ(view.Bounds(), BRect(0, 0, 9, 4));
}

TEST_F(ViewTest, FillRectCoversFromTheLeftTopPixelToTheRightBottomPixel)
{
	struct Case {
		BRect rect;
		const char* pixels;
	};
	const Case cases[] = {
		{BRect(0, 0, 2, 1), "###.....|###.....|........|........|"},
		{BRect(0.4f, 0, 0.6f, 0), "##......|........|........|........|"},
		{BRect(0.5f, 0.5f, 2.49f, 1.49f), "........|.##.....|........|........|"},
		{BRect(1.2f, 0.2f, 1.3f, 0.3f), ".#......|........|........|........|"},
		{BRect(-0.5f, -0.5f, 0.49f, 0.49f), "#.......|........|........|........|"},
		{BRect(6, 2, 20, 20), "........|........|......##|......##|"},
		{BRect(-5, -5, -1, -1), "........|........|........|........|"},
		{BRect(3, 0, 2.9f, 0), "........|........|........|........|"},  // right < left: nothing
		{BRect(0, 0, 7, 3), "########|########|########|########|"},
	};
	for (const Case& c : cases) {
		Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kBlack);
		View().FillRect(c.rect);
		EXPECT_EQ(Red(), c.pixels) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
								   << c.rect.bottom;
	}
}

TEST_F(ViewTest, PatternsChooseBetweenHighAndLowColours)
{
	View().SetLowColor(kBlue);
	View().FillRect(BRect(0, 0, 3, 1), B_SOLID_LOW);
	EXPECT_EQ(InkMap(Surface(), kBlue), "####....|####....|........|........|");
	View().FillRect(BRect(0, 0, 3, 1), B_MIXED_COLORS);
	EXPECT_EQ(Red(), "#.#.....|.#.#....|........|........|");
	EXPECT_EQ(InkMap(Surface(), kBlue), ".#.#....|#.#.....|........|........|");
}

TEST_F(ViewTest, FillsWriteTheColourInCopyAndOverAndBlendOnlyInAlpha)
{
	const rgb_color halfRed{255, 0, 0, 128};
	View().SetHighColor(halfRed);
	View().FillRect(BRect(0, 0, 0, 0));
	View().SetDrawingMode(B_OP_OVER);
	View().FillRect(BRect(1, 0, 1, 0));
	View().SetDrawingMode(B_OP_ALPHA);
	View().FillRect(BRect(2, 0, 2, 0));
	EXPECT_EQ(Surface().PixelAt(0, 0), kRed) << "the surface is opaque; alpha ignored in copy";
	EXPECT_EQ(Surface().PixelAt(1, 0), kRed);
	EXPECT_EQ(Surface().PixelAt(2, 0), (rgb_color{128, 0, 0, 255}));
}

TEST_F(ViewTest, LinesIncludeBothEndPoints)
{
	struct Case {
		BPoint start;
		BPoint end;
		const char* pixels;
	};
	const Case cases[] = {
		{BPoint(1, 1), BPoint(5, 1), "........|.#####..|........|........|"},
		{BPoint(5, 1), BPoint(1, 1), "........|.#####..|........|........|"},
		{BPoint(2, 0), BPoint(2, 3), "..#.....|..#.....|..#.....|..#.....|"},
		{BPoint(0, 0), BPoint(3, 3), "#.......|.#......|..#.....|...#....|"},
		{BPoint(7, 0), BPoint(1, 3), ".......#|.....##.|...##...|.##.....|"},
		{BPoint(3.5f, 2.4f), BPoint(3.5f, 2.4f), "........|........|....#...|........|"},
		{BPoint(-3, 2), BPoint(20, 2), "........|........|########|........|"},
	};
	for (const Case& c : cases) {
		Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kBlack);
		View().StrokeLine(c.start, c.end);
		EXPECT_EQ(Red(), c.pixels) << c.start.x << "," << c.start.y << " to " << c.end.x << "," << c.end.y;
		EXPECT_EQ(View().PenLocation(), c.end);
	}
}

TEST_F(ViewTest, StrokeRectDrawsTheOutlineWithItsEdgesAndInvertsEachPixelOnce)
{
	View().StrokeRect(BRect(1, 0, 5, 3));
	EXPECT_EQ(Red(), ".#####..|.#...#..|.#...#..|.#####..|");
	Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kBlack);
	View().SetDrawingMode(B_OP_INVERT);
	View().StrokeRect(BRect(0, 0, 2, 2));
	EXPECT_EQ(InkMap(Surface(), kWhite), "###.....|#.#.....|###.....|........|");
}

TEST_F(ViewTest, FillTriangleCoversItsCornersAndInside)
{
	View().FillTriangle(BPoint(0, 0), BPoint(6, 0), BPoint(0, 3));
	EXPECT_EQ(Red(), "#######.|#####...|###.....|#.......|");
}

TEST_F(ViewTest, ChildViewsDrawInTheirOwnCoordinatesClippedToThemAndTheirParents)
{
	// A child at (2, 1) of 3 x 2 pixels, and a grandchild that sticks out of it.
	auto* child = new BView(BRect(2, 1, 4, 2), "child", 0, 0);
	View().AddChild(child);
	auto* grandchild = new BView(BRect(1, 0, 10, 10), "grandchild", 0, 0);
	child->AddChild(grandchild);
	EXPECT_EQ(child->Parent(), &View());
	EXPECT_EQ(View().FindView("grandchild"), grandchild);

	child->SetHighColor(kRed);
	child->FillRect(BRect(-10, -10, 100, 100));
	EXPECT_EQ(Red(), "........|..###...|..###...|........|");

	Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kBlack);
	grandchild->SetHighColor(kRed);
	grandchild->FillRect(BRect(0, 0, 0, 0));
	grandchild->StrokeLine(BPoint(0, 1), BPoint(9, 1));
	EXPECT_EQ(Red(), "........|...#....|...##...|........|");
}

// A root view keeps its clip between calls; whatever it was worked out from
// may change in between, and the next call must clip to the new geometry.
TEST(ViewRootClipTest, FollowsTheFrameAndTheSurfaceBetweenCalls)
{
	using Change = void (*)(RootView & root, kit::Surface & other);
	struct Case {
		const char* name;
		Change before;  // before the clip is first worked out, if anything
		Change change;  // between that and the call checked
		bool drawsOnOther;
		const char* pixels;
		kit::IntRect damage;
	};
	const Change shrink = [](RootView& root, kit::Surface&) { root.surface = kit::Surface(3, 2); };
	const Case cases[] = {
		{"resized", nullptr, [](RootView& root, kit::Surface&) { root.view.ResizeTo(3, 1); }, false,
			"####....|####....|........|........|", kit::IntRect{0, 0, 3, 1}},
		{"moved", nullptr, [](RootView& root, kit::Surface&) { root.view.MoveTo(2, 1); }, false,
			"........|..######|..######|..######|", kit::IntRect{2, 1, 7, 3}},
		// The same surface object, smaller (a kept clip would write past it)
		// or larger than when the clip was worked out.
		{"surface shrunk in place", nullptr, shrink, false, "###|###|", kit::IntRect{0, 0, 2, 1}},
		{"surface grown in place", shrink,
			[](RootView& root, kit::Surface&) { root.surface = kit::Surface(6, 3); }, false,
			"######|######|######|", kit::IntRect{0, 0, 5, 2}},
		{"attached elsewhere", nullptr,
			[](RootView& root, kit::Surface& other) { kit::AttachSurface(root.view, &other); }, true,
			"#####|#####|", kit::IntRect{0, 0, 4, 1}},
	};
	for (const Case& c : cases) {
		RootView root(8, 4);
		kit::Surface other(5, 2);
		root.view.SetHighColor(kRed);
		if (c.before != nullptr)
			c.before(root, other);
		root.view.FillRect(BRect(0, 0, 0, 0));  // works the clip out
		c.change(root, other);
		kit::Surface& drawn = c.drawsOnOther ? other : root.surface;
		drawn.FillRect(drawn.Bounds(), kBlack);
		drawn.TakeDamage();
		root.view.FillRect(BRect(-100, -100, 100, 100));
		EXPECT_EQ(InkMap(drawn, kRed), c.pixels) << c.name;
		EXPECT_EQ(drawn.TakeDamage(), std::vector<kit::IntRect>{c.damage}) << c.name;
		kit::AttachSurface(root.view, &root.surface);
	}
}

// Fills a few pixels wide take their own path; in every mode and pattern they
// must leave the pixels a wider fill leaves in the same columns, and damage
// exactly what they cover.
TEST(ViewNarrowFillsTest, MatchTheSameColumnsOfAWideFill)
{
	const drawing_mode modes[] = {B_OP_COPY, B_OP_OVER, B_OP_SELECT, B_OP_ERASE, B_OP_INVERT, B_OP_ALPHA};
	const pattern patterns[] = {B_SOLID_HIGH, B_SOLID_LOW, B_MIXED_COLORS};
	constexpr int32 kLeft = 3, kTop = 1, kBottom = 5;
	const auto paint = [](RootView& root, drawing_mode mode) {
		for (int32 y = 0; y < root.surface.Height(); ++y) {
			for (int32 x = 0; x < root.surface.Width(); ++x)
				root.surface.SetPixel(x, y, rgb_color{uint8(20 * x), uint8(40 * y), 90, 255});
		}
		root.surface.TakeDamage();
		root.view.SetHighColor(rgb_color{200, 10, 60, 128});
		root.view.SetLowColor(rgb_color{5, 220, 30, 255});
		root.view.SetDrawingMode(mode);
	};
	RootView before(12, 7);
	paint(before, B_OP_COPY);
	for (int32 width = 1; width <= 4; ++width) {
		for (drawing_mode mode : modes) {
			for (size_t p = 0; p < std::size(patterns); ++p) {
				RootView wide(12, 7), narrow(12, 7);
				paint(wide, mode);
				paint(narrow, mode);
				wide.view.FillRect(BRect(kLeft, kTop, 11, kBottom), patterns[p]);
				narrow.view.FillRect(BRect(kLeft, kTop, kLeft + width - 1, kBottom), patterns[p]);
				for (int32 y = 0; y < 7; ++y) {
					for (int32 x = 0; x < 12; ++x) {
						const bool inside = x >= kLeft && x < kLeft + width && y >= kTop && y <= kBottom;
						const rgb_color expected =
							inside ? wide.surface.PixelAt(x, y) : before.surface.PixelAt(x, y);
						EXPECT_EQ(narrow.surface.PixelAt(x, y), expected)
							<< "width " << width << " mode " << mode << " pattern " << p << " at " << x << ","
							<< y;
					}
				}
				const std::vector<kit::IntRect> damage{kit::IntRect{kLeft, kTop, kLeft + width - 1, kBottom}};
				EXPECT_EQ(narrow.surface.TakeDamage(), damage)
					<< "width " << width << " mode " << mode << " pattern " << p;
			}
		}
	}
}

TEST_F(ViewTest, InvalidateErasesToTheViewColourThenRedrawsTheTree)
{
	struct DrawingView : BView {
		DrawingView(BRect frame, std::vector<std::string>& log, const char* name)
			: BView(frame, name, 0, 0), m_log(log)
		{}
		void Draw(BRect update) override
		{
			m_log.push_back(Name());
			// Drawn after the erase, so it must show.
			SetHighColor(kRed);
			FillRect(BRect(update.left, update.top, update.left, update.top));
		}
		std::vector<std::string>& m_log;
	};
	std::vector<std::string> log;
	RootView root(8, 4);
	auto* parent = new DrawingView(BRect(0, 0, 7, 3), log, "parent");
	root.view.AddChild(parent);
	auto* child = new DrawingView(BRect(4, 2, 7, 3), log, "child");
	parent->AddChild(child);
	parent->SetViewColor(kBlue);
	child->SetViewColor(kWhite);
	root.surface.TakeDamage();

	parent->Invalidate();
	EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
	EXPECT_EQ(InkMap(root.surface, kBlue), ".#######|########|####....|####....|");
	EXPECT_EQ(InkMap(root.surface, kWhite), "........|........|.....###|....####|");
	EXPECT_EQ(InkMap(root.surface, kRed), "#.......|........|....#...|........|");
	EXPECT_EQ(root.surface.TakeDamage(), (std::vector<kit::IntRect>{{0, 0, 7, 3}}));
}

// A host's stage: the root view on part of the surface erases only its own
// frame, and the surface's listener hears each view colour the root view is
// given (not its children's), so that the host can paint the rest.
TEST(ViewOnPartOfASurfaceTest, ErasesItsFrameAndTellsTheListenerItsViewColour)
{
	struct Colours : kit::ViewColorListener {
		void ViewColorSet(rgb_color color) override { heard.push_back(color); }
		std::vector<rgb_color> heard;
	};
	RootView root(8, 4);
	Colours colours;
	root.surface.SetViewColorListener(&colours);
	root.view.MoveTo(2, 1);
	root.view.ResizeTo(3, 1);
	auto* child = new BView(BRect(0, 0, 1, 1), "child", 0, 0);
	root.view.AddChild(child);

	root.view.SetViewColor(kBlue);
	child->SetViewColor(kBlue);
	root.view.Invalidate();
	EXPECT_EQ(InkMap(root.surface, kBlue), "........|..####..|..####..|........|");
	root.view.SetViewColor(kRed);
	root.surface.SetViewColorListener(nullptr);
	root.view.SetViewColor(kWhite);
	ASSERT_EQ(colours.heard.size(), 2u);
	EXPECT_TRUE(testing_support::SameRgb(colours.heard[0], kBlue));
	EXPECT_TRUE(testing_support::SameRgb(colours.heard[1], kRed));
}

TEST_F(ViewTest, ChildrenAreOwnedAndRemovable)
{
	static int destroyed = 0;
	struct CountedView : BView {
		CountedView() : BView(BRect(0, 0, 1, 1), "counted", 0, 0) {}
		~CountedView() override { ++destroyed; }
	};
	destroyed = 0;
	{
		BView parent(BRect(0, 0, 9, 9), "parent", 0, 0);
		auto* kept = new CountedView;
		auto* removed = new CountedView;
		parent.AddChild(kept);
		parent.AddChild(removed, kept);
		EXPECT_EQ(parent.ChildAt(0), removed) << "put before `before`";
		EXPECT_TRUE(parent.RemoveChild(removed));
		EXPECT_EQ(removed->Parent(), nullptr);
		EXPECT_EQ(parent.CountChildren(), 1);
		delete removed;
		EXPECT_EQ(destroyed, 1);
		auto* deletedEarly = new CountedView;
		parent.AddChild(deletedEarly);
		delete deletedEarly;  // leaves its parent on the way out
		EXPECT_EQ(parent.CountChildren(), 1);
	}
	EXPECT_EQ(destroyed, 3);
}

TEST_F(ViewTest, SetFontTakesThePropertiesTheMaskNames)
{
	BFont big(be_fixed_font);
	big.SetSize(31);
	big.SetFace(B_BOLD_FACE);
	big.SetSpacing(B_FIXED_SPACING);
	big.SetFlags(B_DISABLE_ANTIALIASING);
	struct Case {
		uint32 mask;
		bool family, size, face, spacing, flags;
	};
	const Case cases[] = {
		{B_FONT_ALL, true, true, true, true, true},
		{B_FONT_SIZE, false, true, false, false, false},
		{B_FONT_FACE | B_FONT_FLAGS, false, false, true, false, true},
		{B_FONT_SPACING, false, false, false, true, false},
		{B_FONT_FAMILY_AND_STYLE, true, false, true, false, false},
	};
	for (const Case& c : cases) {
		BView view(BRect(0, 0, 1, 1), "v", 0, 0);
		BFont before;
		view.GetFont(&before);
		view.SetFont(&big, c.mask);
		BFont after;
		view.GetFont(&after);
		EXPECT_EQ(after.Family(), (c.family ? big : before).Family()) << c.mask;
		EXPECT_EQ(after.Size(), (c.size ? big : before).Size()) << c.mask;
		EXPECT_EQ(after.Face(), (c.face ? big : before).Face()) << c.mask;
		EXPECT_EQ(after.Spacing(), (c.spacing ? big : before).Spacing()) << c.mask;
		EXPECT_EQ(after.Flags(), (c.flags ? big : before).Flags()) << c.mask;
	}
}

TEST_F(ViewTest, DrawStringPlacesGlyphsOnTheBaselineAndMovesThePen)
{
	// Blocks one pixel wide and two high whose bottom row is the baseline's row.
	kit::ScopedFontEngine engine(std::make_shared<kit::FixedMetricsFontEngine>(2, 2.0f, 1.0f));
	View().DrawString("a bc", 3, BPoint(0.4f, 2.6f));  // pen pixel 0, baseline row 3
	EXPECT_EQ(Red(), "........|........|#...#...|#...#...|");
	EXPECT_EQ(View().PenLocation(), BPoint(0.4f + 6, 2.6f));
	View().DrawString("x", 1);
	EXPECT_EQ(Red(), "........|........|#...#.#.|#...#.#.|") << "continues at the pen";
	EXPECT_FLOAT_EQ(View().StringWidth("ab c"), 8);
}

TEST_F(ViewTest, DrawStringStopsAtTheByteCountOrNulAndSurvivesBadUtf8)
{
	kit::ScopedFontEngine engine(std::make_shared<kit::FixedMetricsFontEngine>(2, 1.0f, 0.0f));
	struct Case {
		const char* bytes;
		int32 length;
		float width;
	};
	const Case cases[] = {
		{"abc", 2, 4},
		{"ab\0cd", 5, 4},
		{"\xc3\xa9", 2, 2},          // one code point
		{"\xff\xfe", 2, 4},          // two stray bytes, one cell each
		{"\xe2\x82", 2, 4},          // a sequence cut short
		{"\xed\xa0\x80", 3, 6},      // a surrogate is not a character
		{"\xf0\x9f\x98\x80", 4, 2},  // beyond the basic plane
		{"a", -1, 0},
	};
	for (const Case& c : cases) {
		View().DrawString(c.bytes, c.length, BPoint(0, 0));
		EXPECT_FLOAT_EQ(View().PenLocation().x, c.width) << c.bytes;
		EXPECT_FLOAT_EQ(be_plain_font->StringWidth(c.bytes, c.length), c.width) << c.bytes;
	}
}

TEST_F(ViewTest, AntialiasedCoverageBlendsOverTheDestination)
{
	struct HalfEngine : kit::FontEngine {
		HalfEngine()
		{
			glyph.width = 2, glyph.height = 1, glyph.top = 1, glyph.advance = 2;
			glyph.coverage = {255, 128};
		}
		font_height Height(const BFont&) override { return {1, 0, 0}; }
		const kit::Glyph& GetGlyph(const BFont&, uint32_t) override { return glyph; }
		kit::Glyph glyph;
	};
	kit::ScopedFontEngine engine(std::make_shared<HalfEngine>());
	View().SetHighColor(kWhite);
	View().DrawString("a", BPoint(0, 0));
	EXPECT_EQ(Surface().PixelAt(0, 0), kWhite);
	EXPECT_EQ(Surface().PixelAt(1, 0), (rgb_color{128, 128, 128, 255}));
	EXPECT_EQ(Surface().PixelAt(2, 0), kBlack);
}

TEST_F(ViewTest, ScaledBitmapFillsTheDestinationSpanWithNearestPixels)
{
	// 2 x 2: white, black / black, white.
	auto bitmap = MakeBitmap(2, 2, {kIndexWhite, kIndexBlack, kIndexBlack, kIndexWhite});
	struct Case {
		BRect destination;
		const char* white;
	};
	const Case cases[] = {
		{BRect(0, 0, 3, 3), "##......|##......|..##....|..##....|"},
		{BRect(2, 0, 7, 1), "..###...|.....###|........|........|"},
		{BRect(0.5f, 0.5f, 3.4f, 2.4f), "........|.#......|..##....|........|"},
		{BRect(0, 0, 0, 0), "#.......|........|........|........|"},
		{BRect(-2, -2, 5, 5), "##......|##......|..####..|..####..|"},
	};
	for (const Case& c : cases) {
		Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kRed);
		View().DrawBitmap(bitmap.get(), bitmap->Bounds(), c.destination);
		EXPECT_EQ(InkMap(Surface(), kWhite), c.white) << c.destination.left << "," << c.destination.top;
	}
}

TEST_F(ViewTest, ScaledBitmapCoversExactlyItsDestination)
{
	auto bitmap = MakeBitmap(3, 1, {kIndexWhite, kIndexWhite, kIndexWhite});
	View().DrawBitmap(bitmap.get(), BRect(1, 1, 6, 2));
	EXPECT_EQ(InkMap(Surface(), kWhite), "........|.######.|.######.|........|");
	auto part = MakeBitmap(4, 1, {kIndexBlack, kIndexWhite, kIndexWhite, kIndexBlack});
	Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kRed);
	View().DrawBitmap(part.get(), BRect(1, 0, 2, 0), BRect(0, 0, 3, 0));
	EXPECT_EQ(InkMap(Surface(), kWhite), "####....|........|........|........|") << "only the source rect";
}

TEST_F(ViewTest, UnscaledBitmapPutsItsTopLeftOnThePointsPixel)
{
	auto bitmap = MakeBitmap(2, 1, {kIndexWhite, kIndexWhite});
	View().DrawBitmap(bitmap.get(), BPoint(2.5f, 1.5f));
	EXPECT_EQ(InkMap(Surface(), kWhite), "........|........|...##...|........|");
}

TEST_F(ViewTest, OverSkipsTheTransparentIndexAndOtherModesCopyIt)
{
	auto bitmap = MakeBitmap(3, 1, {kIndexWhite, kClear, kIndexBlack});
	const rgb_color clearColour = system_colors()->color_list[kClear];
	struct Case {
		drawing_mode mode;
		bool skipsClear;
	};
	for (const Case c : {Case{B_OP_COPY, false}, Case{B_OP_OVER, true}}) {
		Surface().FillRect(kit::IntRect{0, 0, 7, 3}, kRed);
		View().SetDrawingMode(c.mode);
		View().DrawBitmap(bitmap.get(), BPoint(0, 0));
		EXPECT_EQ(Surface().PixelAt(0, 0), kWhite);
		EXPECT_EQ(Surface().PixelAt(2, 0), kBlack);
		const rgb_color expected =
			c.skipsClear ? kRed : rgb_color{clearColour.red, clearColour.green, clearColour.blue, 255};
		EXPECT_EQ(Surface().PixelAt(1, 0), expected) << c.mode;
	}
}

TEST_F(ViewTest, BitmapThatFailedToAllocateDrawsNothing)
{
	kit::FailNextBitmapAllocations(1);
	BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
	ASSERT_EQ(bitmap.InitCheck(), B_NO_MEMORY);
	Surface().TakeDamage();
	View().DrawBitmap(&bitmap, BPoint(0, 0));
	View().DrawBitmap(&bitmap, BRect(0, 0, 7, 3));
	EXPECT_EQ(Red(), "........|........|........|........|");
	EXPECT_TRUE(InkMap(Surface(), kBlack) == "########|########|########|########|");
	EXPECT_TRUE(Surface().TakeDamage().empty());
}

TEST_F(ViewTest, RecordsCallsInSurfaceCoordinatesWithTheColoursInForce)
{
	auto* child = new BView(BRect(2, 1, 7, 3), "child", 0, 0);
	View().AddChild(child);
	kit::ScopedFontEngine engine(std::make_shared<kit::FixedMetricsFontEngine>(2, 1.0f, 0.0f));
	Surface().SetRecording(kit::Recording::On);
	child->SetViewColor(kBlue);
	child->Invalidate();
	child->SetHighColor(kRed);
	child->SetLowColor(kWhite);
	child->FillRect(BRect(0, 0, 1, 1), B_SOLID_LOW);
	child->DrawString("hi!", 2, BPoint(1, 1));
	child->Sync();

	const auto& records = Surface().Records();
	std::vector<kit::DrawOp> ops;
	for (const auto& r : records)
		ops.push_back(r.op);
	using kit::DrawOp;
	ASSERT_EQ(ops, (std::vector<DrawOp>{DrawOp::SetViewColor, DrawOp::Invalidate, DrawOp::SetHighColor,
					   DrawOp::SetLowColor, DrawOp::FillRect, DrawOp::DrawString, DrawOp::Sync}));
	EXPECT_EQ(records[1].rect, BRect(2, 1, 7, 3));
	EXPECT_EQ(records[1].color, kBlue);
	EXPECT_EQ(records[4].rect, BRect(2, 1, 3, 2));
	EXPECT_TRUE(records[4].lowPattern);
	EXPECT_EQ(records[4].color, kWhite);
	EXPECT_EQ(records[4].high, kRed);
	EXPECT_EQ(records[5].text, "hi");
	EXPECT_EQ(records[5].start, BPoint(3, 2));
	EXPECT_EQ(records[5].view, child);
}

TEST_F(ViewTest, SyncPresentsWhatWasDrawn)
{
	struct CountingPresenter : kit::Presenter {
		void Present(const kit::Surface&, const std::vector<kit::IntRect>& damage) override { seen = damage; }
		std::vector<kit::IntRect> seen;
	} presenter;
	Surface().SetPresenter(&presenter);
	Surface().TakeDamage();
	View().FillRect(BRect(1, 1, 2, 2));
	View().Sync();
	EXPECT_EQ(presenter.seen, (std::vector<kit::IntRect>{{1, 1, 2, 2}}));
	Surface().SetPresenter(nullptr);
}
