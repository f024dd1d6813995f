// The Sad Mac screen: where the picture and the code stand, the low view that
// pins the picture to the top, the frames that do nothing, and its pixels.
#include <Bitmap.h>
#include <gtest/gtest.h>
#include <kit/FontEngine.h>
#include <kit/Testing.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PictureScreen.h"
#include "Pictures.h"

namespace {

using testing_support::AllPixels;
using testing_support::kBlack;
using testing_support::RectIs;
using testing_support::SameRgb;
using testing_support::Screen;
using testing_support::ShowsPicture;

constexpr testing_support::Renderer kMac = &Crashmime::Mac;
constexpr rgb_color kCyan{187, 255, 255, 255};

// Ascent 11 and descent 3: two line heights are 28 pixels.
class SadMacLayoutTest : public ::testing::Test {
protected:
	kit::ScopedFontEngine m_fonts{std::make_shared<kit::FixedMetricsFontEngine>(8, 11, 3)};
};

struct PlacementCase {
	int32_t width, height;
	float left, top, right, bottom;  // the picture's rectangle
};

TEST_F(SadMacLayoutTest, PictureStandsTwoLinesAboveTheCentre)
{
	const PlacementCase kCases[] = {
		// y = (479 + 99) / 2 - 99 - 28
		{640, 480, 282, 162, 356, 261},
		// y = (767 + 159) / 2 - 159 - 28
		{1024, 768, 452, 276, 571, 435},
		// (59 + 12) / 2 - 12 - 28 is below 0
		{640, 60, 282, 0, 356, 12},
	};
	for (const PlacementCase& c : kCases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
		Screen screen(c.width, c.height);
		for (int32 frame : {0, 1}) {
			screen.Frame(kMac, frame);
			const std::vector<kit::DrawRecord> drawn = screen.Of(kit::DrawOp::DrawBitmap);
			ASSERT_EQ(drawn.size(), 1u) << "frame " << frame;
			EXPECT_TRUE(RectIs(drawn[0].rect, c.left, c.top, c.right, c.bottom));
			EXPECT_TRUE(RectIs(drawn[0].source, 0, 0, 74, 99));
		}
	}
}

TEST_F(SadMacLayoutTest, CodeLinesInCyanCentredBelowThePicture)
{
	Screen screen(640, 480);
	screen.Frame(kMac, 0);
	const std::vector<kit::DrawRecord> lines = screen.Of(kit::DrawOp::DrawString);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].text, "0 0 0 0 0 0 0 F");
	EXPECT_EQ(lines[1].text, "0 0 0 0 0 0 0 3");
	for (const kit::DrawRecord& line : lines) {
		EXPECT_TRUE(SameRgb(line.color, kCyan));
		EXPECT_TRUE(SameRgb(line.low, kBlack));
		EXPECT_NEAR(line.start.x + 15 * 8 / 2.0, 319.5, 8);
		// Below the picture's bottom edge (261), within a few lines of it.
		EXPECT_GT(line.start.y - 11, 261);
		EXPECT_LT(line.start.y, 261 + 4 * 14);
	}
	BFont font;
	screen.view.GetFont(&font);
	EXPECT_FLOAT_EQ(font.Size(), 639 * 0.015625f);
	EXPECT_EQ(font.Family(), kit::FontFamily::Fixed);
	EXPECT_EQ(font.Face(), B_BOLD_FACE);
	EXPECT_EQ(font.Flags(), uint32(B_DISABLE_ANTIALIASING));
	EXPECT_EQ(font.Spacing(), B_FIXED_SPACING);
}

TEST_F(SadMacLayoutTest, FrameZeroTurnsBlackAndLoadsThePictureButLeavesTheTick)
{
	Screen screen(640, 480);
	screen.saver.SetTickSize(250000);
	screen.Frame(kMac, 0);
	EXPECT_TRUE(SameRgb(screen.view.ViewColor(), kBlack));
	EXPECT_EQ(screen.Of(kit::DrawOp::Invalidate).size(), 1u);
	ASSERT_NE(screen.saver.bitmap, nullptr);
	EXPECT_TRUE(RectIs(screen.saver.bitmap->Bounds(), 0, 0, 74, 99));
	ASSERT_EQ(screen.saver.bitmap->BitsLength(), int32(sizeof(mac_bits)));
	EXPECT_EQ(std::memcmp(screen.saver.bitmap->Bits(), mac_bits, sizeof(mac_bits)), 0);
	screen.Frames(kMac, 1, 5);
	EXPECT_EQ(screen.saver.TickSize(), 250000);
}

TEST_F(SadMacLayoutTest, FramesAfterOneChangeNothing)
{
	Screen screen(640, 480);
	screen.Frames(kMac, 0, 1);
	const rgb_color high = {10, 20, 30, 255};
	for (int32 frame : {2, 3, 400}) {
		SCOPED_TRACE(frame);
		screen.view.SetHighColor(high);
		screen.view.SetFont(be_plain_font);
		screen.Frame(kMac, frame);
		EXPECT_TRUE(screen.surface.Records().empty());
		EXPECT_TRUE(SameRgb(screen.view.HighColor(), high));
		BFont font;
		screen.view.GetFont(&font);
		EXPECT_EQ(font.Family(), kit::FontFamily::Plain);
	}
}

TEST_F(SadMacLayoutTest, WithoutItsBitmapTheCodeStillShows)
{
	Screen screen(640, 480);
	kit::FailNextBitmapAllocations(1);
	screen.Frame(kMac, 0);
	kit::FailNextBitmapAllocations(0);
	EXPECT_EQ(screen.saver.bitmap, nullptr);
	EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
	EXPECT_EQ(screen.Of(kit::DrawOp::DrawString).size(), 2u);
	screen.Frame(kMac, 1);
	EXPECT_EQ(screen.Of(kit::DrawOp::DrawString).size(), 2u);
	EXPECT_EQ(screen.saver.bitmap, nullptr);
}

// --- Pixels, with the real fonts ---------------------------------------------

TEST(SadMacPixelsTest, PictureAtItsOwnSizeAndCyanCodeOnBlack)
{
	Screen screen(640, 480);
	screen.Frame(kMac, 0);
	BFont font;
	screen.view.GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	const int32_t top = int32_t(289.0f - 99 - 2 * (height.ascent + height.descent));

	EXPECT_TRUE(ShowsPicture(screen.surface, 282, top, mac_bits, 75, 100, 76));
	// Black round it: the padding column is not drawn.
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, top - 1, kBlack));
	EXPECT_TRUE(AllPixels(screen.surface, 0, top, 281, top + 99, kBlack));
	EXPECT_TRUE(AllPixels(screen.surface, 357, top, 639, top + 99, kBlack));

	// The code, in cyan only, below the picture and across the centre.
	int64_t cyan = 0;
	int32_t firstRow = 480, leftmost = 640, rightmost = -1;
	for (int32_t y = top + 100; y < 480; ++y) {
		for (int32_t x = 0; x < 640; ++x) {
			const rgb_color pixel = screen.surface.PixelAt(x, y);
			if (SameRgb(pixel, kBlack))
				continue;
			ASSERT_TRUE(SameRgb(pixel, kCyan)) << "(" << x << ", " << y << ")";
			++cyan;
			firstRow = std::min(firstRow, y);
			leftmost = std::min(leftmost, x);
			rightmost = std::max(rightmost, x);
		}
	}
	EXPECT_GT(cyan, 100);
	EXPECT_NEAR((leftmost + rightmost) / 2.0, 319.5, 6);
	EXPECT_LT(firstRow, top + 100 + 3 * int32_t(height.ascent + height.descent));

	// Frame 1 draws the same again.
	std::vector<uint8_t> before(screen.surface.Data(), screen.surface.Data() + screen.surface.Stride() * 480);
	screen.Frame(kMac, 1);
	EXPECT_EQ(std::memcmp(before.data(), screen.surface.Data(), before.size()), 0);
}

}  // namespace
