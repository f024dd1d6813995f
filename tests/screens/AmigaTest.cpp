// The Amiga Guru Meditation screen: where the picture, the box and the border
// stand at each frame, what it does without a bitmap, and its pixels.
#include <Bitmap.h>
#include <gtest/gtest.h>
#include <kit/FontEngine.h>
#include <kit/Testing.h>

#include <cstring>
#include <memory>

#include "PictureScreen.h"
#include "Pictures.h"

namespace {

using testing_support::AllPixels;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::RectIs;
using testing_support::SameRgb;
using testing_support::Screen;
using testing_support::ShowsPicture;

constexpr testing_support::Renderer kAmiga = &Crashmime::Amiga;

// Ascent 11 and descent 3: L = 14, the box Bh = 84 high, the border 11 wide.
constexpr float kAscent = 11;
constexpr int32_t kBoxHeight = 84;

class AmigaLayoutTest : public ::testing::Test {
protected:
	kit::ScopedFontEngine m_fonts{std::make_shared<kit::FixedMetricsFontEngine>(8, kAscent, 3)};
};

TEST_F(AmigaLayoutTest, FrameZeroTurnsWhiteSetsTheTickAndLoadsThePicture)
{
	Screen screen(640, 480);
	screen.saver.SetTickSize(100000);
	screen.Frame(kAmiga, 0);

	EXPECT_TRUE(SameRgb(screen.view.ViewColor(), kWhite));
	EXPECT_EQ(screen.Of(kit::DrawOp::Invalidate).size(), 1u);
	EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
	EXPECT_EQ(screen.saver.TickSize(), 300000);

	ASSERT_NE(screen.saver.bitmap, nullptr);
	EXPECT_TRUE(RectIs(screen.saver.bitmap->Bounds(), 0, 0, 207, 256));
	EXPECT_EQ(screen.saver.bitmap->ColorSpace(), B_CMAP8);
	ASSERT_EQ(screen.saver.bitmap->BitsLength(), int32(sizeof(amiga_hand_bits)));
	EXPECT_EQ(std::memcmp(screen.saver.bitmap->Bits(), amiga_hand_bits, sizeof(amiga_hand_bits)), 0);
}

TEST_F(AmigaLayoutTest, ABitmapAlreadyThereIsKept)
{
	Screen screen(640, 480);
	BBitmap* existing = new BBitmap(BRect(0, 0, 3, 3), B_CMAP8);
	screen.saver.bitmap = existing;
	screen.Frame(kAmiga, 0);
	EXPECT_EQ(screen.saver.bitmap, existing);
}

struct PictureCase {
	int32_t width, height;
	float left, top, right, bottom;  // the picture's rectangle on frame 1
};

TEST_F(AmigaLayoutTest, PictureIsCentredThenMovesDownByTheBox)
{
	const PictureCase kCases[] = {
		{640, 480, 216, 111, 423, 367},
		{1024, 768, 345, 178, 677, 588},
	};
	for (const PictureCase& c : kCases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
		Screen screen(c.width, c.height);
		screen.Frame(kAmiga, 0);
		screen.Frame(kAmiga, 1);
		std::vector<kit::DrawRecord> drawn = screen.Of(kit::DrawOp::DrawBitmap);
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_TRUE(RectIs(drawn[0].rect, c.left, c.top, c.right, c.bottom));
		EXPECT_TRUE(RectIs(drawn[0].source, 0, 0, 207, 256));

		for (int32 frame : {2, 3}) {
			screen.Frame(kAmiga, frame);
			EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
			EXPECT_TRUE(screen.Of(kit::DrawOp::FillRect).empty());
			EXPECT_TRUE(screen.Of(kit::DrawOp::DrawString).empty());
		}

		screen.Frame(kAmiga, 4);
		// The old place erased in white first, then the picture Bh lower.
		std::vector<kit::DrawRecord> fills = screen.Of(kit::DrawOp::FillRect);
		ASSERT_FALSE(fills.empty());
		EXPECT_TRUE(RectIs(fills[0].rect, c.left, c.top, c.right, c.bottom));
		EXPECT_TRUE(SameRgb(fills[0].color, kWhite));
		drawn = screen.Of(kit::DrawOp::DrawBitmap);
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_TRUE(RectIs(drawn[0].rect, c.left, c.top + kBoxHeight, c.right, c.bottom + kBoxHeight));

		for (int32 frame : {5, 6, 41}) {
			screen.Frame(kAmiga, frame);
			EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
		}
	}
}

TEST_F(AmigaLayoutTest, FrameFourDrawsTheBoxAndTheAlertInRed)
{
	Screen screen(640, 480);
	screen.Frames(kAmiga, 0, 4);

	const std::vector<kit::DrawRecord> fills = screen.Of(kit::DrawOp::FillRect);
	// Erase, box, four bars.
	ASSERT_EQ(fills.size(), 6u);
	EXPECT_TRUE(RectIs(fills[1].rect, 0, 0, 639, kBoxHeight));
	EXPECT_TRUE(SameRgb(fills[1].color, kBlack));

	const std::vector<kit::DrawRecord> lines = screen.Of(kit::DrawOp::DrawString);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].text, "Software failure.  Press left mouse button to continue.");
	EXPECT_EQ(lines[1].text, "Guru Meditation #00000003.00C01570");
	for (const kit::DrawRecord& line : lines) {
		EXPECT_TRUE(SameRgb(line.color, kRed));
		EXPECT_TRUE(SameRgb(line.low, kBlack));
		// Inside the box.
		EXPECT_GT(line.start.y, 0);
		EXPECT_LT(line.start.y, kBoxHeight);
	}
	// Each line centred across the view: 8-pixel cells.
	EXPECT_NEAR(lines[0].start.x + 55 * 8 / 2.0, 319.5, 8);
	EXPECT_NEAR(lines[1].start.x + 34 * 8 / 2.0, 319.5, 8);

	BFont font;
	screen.view.GetFont(&font);
	EXPECT_FLOAT_EQ(font.Size(), 639 * 0.01875f);
	EXPECT_EQ(font.Family(), kit::FontFamily::Fixed);
	EXPECT_EQ(font.Face(), B_BOLD_FACE);
	EXPECT_EQ(font.Flags(), uint32(B_DISABLE_ANTIALIASING));
	EXPECT_EQ(font.Spacing(), B_FIXED_SPACING);
}

TEST_F(AmigaLayoutTest, BorderIsRedOnEvenFramesAndBlackOnOddOnes)
{
	Screen screen(640, 480);
	screen.Frames(kAmiga, 0, 3);
	for (int32 frame = 4; frame <= 11; ++frame) {
		SCOPED_TRACE(frame);
		screen.Frame(kAmiga, frame);
		std::vector<kit::DrawRecord> bars = screen.Of(kit::DrawOp::FillRect);
		ASSERT_GE(bars.size(), 4u);
		bars.erase(bars.begin(), bars.end() - 4);
		EXPECT_TRUE(RectIs(bars[0].rect, 0, 0, 639, kAscent));
		EXPECT_TRUE(RectIs(bars[1].rect, 0, 0, kAscent, kBoxHeight));
		EXPECT_TRUE(RectIs(bars[2].rect, 639 - kAscent, 0, 639, kBoxHeight));
		EXPECT_TRUE(RectIs(bars[3].rect, 0, kBoxHeight - kAscent, 639, kBoxHeight));
		for (const kit::DrawRecord& bar : bars)
			EXPECT_TRUE(SameRgb(bar.color, frame % 2 == 0 ? kRed : kBlack));
		if (frame > 4) {
			EXPECT_EQ(screen.Of(kit::DrawOp::FillRect).size(), 4u);
		}
	}
}

// Out of memory for the picture: no bitmap, no crash, and the alert still
// comes up with its blinking border.
TEST_F(AmigaLayoutTest, WithoutItsBitmapTheScreenDrawsEverythingElse)
{
	Screen screen(640, 480);
	kit::FailNextBitmapAllocations(1);
	screen.Frame(kAmiga, 0);
	kit::FailNextBitmapAllocations(0);
	EXPECT_EQ(screen.saver.bitmap, nullptr);
	EXPECT_EQ(screen.saver.TickSize(), 300000);
	EXPECT_EQ(screen.Of(kit::DrawOp::Invalidate).size(), 1u);

	screen.Frames(kAmiga, 1, 3);
	screen.Frame(kAmiga, 4);
	EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
	EXPECT_EQ(screen.Of(kit::DrawOp::DrawString).size(), 2u);
	const std::vector<kit::DrawRecord> fills = screen.Of(kit::DrawOp::FillRect);
	ASSERT_EQ(fills.size(), 5u);  // box and bars
	EXPECT_TRUE(RectIs(fills[0].rect, 0, 0, 639, kBoxHeight));
	EXPECT_TRUE(SameRgb(fills[1].color, kRed));
	screen.Frame(kAmiga, 5);
	EXPECT_EQ(screen.Of(kit::DrawOp::FillRect).size(), 4u);
	EXPECT_EQ(screen.saver.bitmap, nullptr);
}

// --- Pixels, with the real fonts ---------------------------------------------

TEST(AmigaPixelsTest, PictureAtItsOwnSizeThenTheAlert)
{
	Screen screen(640, 480);
	screen.Frames(kAmiga, 0, 1);
	EXPECT_TRUE(ShowsPicture(screen.surface, 216, 111, amiga_hand_bits, 208, 257, 208));
	// White all round it.
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, 110, kWhite));
	EXPECT_TRUE(AllPixels(screen.surface, 0, 368, 639, 479, kWhite));
	EXPECT_TRUE(AllPixels(screen.surface, 0, 111, 215, 367, kWhite));
	EXPECT_TRUE(AllPixels(screen.surface, 424, 111, 639, 367, kWhite));

	screen.Frames(kAmiga, 2, 4);
	BFont font;
	screen.view.GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	const int32_t box = 6 * int32_t(height.ascent + height.descent);
	const int32_t border = int32_t(height.ascent);
	ASSERT_GT(box, 2 * border + 20);

	EXPECT_TRUE(ShowsPicture(screen.surface, 216, 111 + box, amiga_hand_bits, 208, 257, 208));
	// Nothing of the picture is left above its new place.
	EXPECT_TRUE(AllPixels(screen.surface, 0, box + 1, 639, 110 + box, kWhite));
	// The border, red, round the black box.
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, border - 1, kRed));
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, border - 1, box, kRed));
	EXPECT_TRUE(AllPixels(screen.surface, 640 - border, 0, 639, box, kRed));
	EXPECT_TRUE(AllPixels(screen.surface, 0, box - border + 1, 639, box, kRed));
	EXPECT_TRUE(AllPixels(screen.surface, border + 1, border + 1, border + 8, box - border - 1, kBlack));

	// The text: red on black, between the bars.
	auto redInside = [&] {
		int64_t red = 0;
		for (int32_t y = border + 1; y < box - border; ++y)
			for (int32_t x = border + 1; x < 639 - border; ++x)
				red += SameRgb(screen.surface.PixelAt(x, y), kRed);
		return red;
	};
	const int64_t textPixels = redInside();
	EXPECT_GT(textPixels, 300);

	// Odd frames hide the border; the text stays.
	screen.Frame(kAmiga, 5);
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, border - 1, kBlack));
	EXPECT_TRUE(AllPixels(screen.surface, 0, box - border + 1, 639, box, kBlack));
	EXPECT_TRUE(SameRgb(screen.surface.PixelAt(639, box), kBlack));
	EXPECT_EQ(redInside(), textPixels);
	screen.Frame(kAmiga, 6);
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, border - 1, kRed));
	EXPECT_TRUE(ShowsPicture(screen.surface, 216, 111 + box, amiga_hand_bits, 208, 257, 208));
}

}  // namespace
