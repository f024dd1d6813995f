// The Atari ST bombs screen: where each bomb lands, which frame adds which,
// its two ticks, the frames that do nothing, and its pixels.
#include <Bitmap.h>
#include <gtest/gtest.h>
#include <kit/Testing.h>

#include <cstring>
#include <iterator>

#include "PictureScreen.h"
#include "Pictures.h"

namespace {

using testing_support::AllPixels;
using testing_support::kWhite;
using testing_support::RectIs;
using testing_support::SameRgb;
using testing_support::Screen;
using testing_support::ShowsPicture;

constexpr testing_support::Renderer kAtari = &Crashmime::Atari;

struct BombRow {
	int32_t width, height;
	float w, h, step, top;
};

const BombRow kRows[] = {
	{640, 480, 33, 27, 35, 383},
	{1024, 768, 54, 44, 56, 613},
	// So small that the bombs shrink to single pixels.
	{20, 20, 1, 1, 3, 15},
};

// Bombs first..last (inclusive) as the frame drew them.
void
ExpectBombs(const Screen& screen, const BombRow& row, int32_t first, int32_t last)
{
	const std::vector<kit::DrawRecord> drawn = screen.Of(kit::DrawOp::DrawBitmap);
	ASSERT_EQ(drawn.size(), size_t(last - first + 1));
	for (int32_t k = first; k <= last; ++k) {
		SCOPED_TRACE(testing::Message() << "bomb " << k);
		const kit::DrawRecord& bomb = drawn[k - first];
		const float left = 5 + k * row.step;
		EXPECT_TRUE(RectIs(bomb.rect, left, row.top, left + row.w, row.top + row.h));
		EXPECT_TRUE(RectIs(bomb.source, 0, 0, 33, 27));
	}
}

TEST(AtariLayoutTest, SevenBombsThenOneMorePerFrameUpToTen)
{
	for (const BombRow& row : kRows) {
		SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
		Screen screen(row.width, row.height);
		screen.Frame(kAtari, 0);
		EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
		screen.Frame(kAtari, 1);
		ExpectBombs(screen, row, 0, 6);
		for (int32 frame = 2; frame <= 7; ++frame) {
			screen.Frame(kAtari, frame);
			EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty()) << "frame " << frame;
		}
		// Each frame draws again the bombs after the first seven and adds one.
		for (int32 frame = 8; frame <= 10; ++frame) {
			SCOPED_TRACE(frame);
			screen.Frame(kAtari, frame);
			ExpectBombs(screen, row, 7, frame - 1);
		}
	}
}

TEST(AtariLayoutTest, TenthBombOn1024By768StartsAtColumn509)
{
	Screen screen(1024, 768);
	screen.Frames(kAtari, 0, 10);
	const std::vector<kit::DrawRecord> drawn = screen.Of(kit::DrawOp::DrawBitmap);
	ASSERT_FALSE(drawn.empty());
	EXPECT_EQ(drawn.back().rect.left, 509);
}

TEST(AtariLayoutTest, FrameZeroTurnsWhiteAndLoadsTheBomb)
{
	Screen screen(640, 480);
	screen.Frame(kAtari, 0);
	EXPECT_TRUE(SameRgb(screen.view.ViewColor(), kWhite));
	EXPECT_EQ(screen.Of(kit::DrawOp::Invalidate).size(), 1u);
	ASSERT_NE(screen.saver.bitmap, nullptr);
	EXPECT_TRUE(RectIs(screen.saver.bitmap->Bounds(), 0, 0, 33, 27));
	ASSERT_EQ(screen.saver.bitmap->BitsLength(), int32(sizeof(atari_bits)));
	EXPECT_EQ(std::memcmp(screen.saver.bitmap->Bits(), atari_bits, sizeof(atari_bits)), 0);

	// Later frame 0s (a new showing) keep the bitmap there is.
	BBitmap* first = screen.saver.bitmap;
	screen.Frame(kAtari, 0);
	EXPECT_EQ(screen.saver.bitmap, first);
}

TEST(AtariLayoutTest, TickIsFastUntilFrameSevenThenSlowForGood)
{
	Screen screen(640, 480);
	screen.saver.SetTickSize(1);
	const bigtime_t kAfter[] = {100000, 100000, 100000, 100000, 100000, 100000, 100000, 400000, 400000,
		400000, 400000, 400000, 400000, 400000};
	for (int32 frame = 0; frame < int32(std::size(kAfter)); ++frame) {
		screen.Frame(kAtari, frame);
		EXPECT_EQ(screen.saver.TickSize(), kAfter[frame]) << "frame " << frame;
	}
}

TEST(AtariLayoutTest, FramesAfterTenChangeNothing)
{
	Screen screen(640, 480);
	screen.Frames(kAtari, 0, 10);
	const rgb_color high = {10, 20, 30, 255};
	const rgb_color low = {40, 50, 60, 255};
	for (int32 frame : {11, 12, 500}) {
		SCOPED_TRACE(frame);
		screen.view.SetHighColor(high);
		screen.view.SetLowColor(low);
		screen.saver.SetTickSize(123);
		screen.Frame(kAtari, frame);
		EXPECT_TRUE(screen.surface.Records().empty());
		EXPECT_TRUE(SameRgb(screen.view.HighColor(), high));
		EXPECT_TRUE(SameRgb(screen.view.LowColor(), low));
		EXPECT_EQ(screen.saver.TickSize(), 123);
	}
}

TEST(AtariLayoutTest, WithoutItsBitmapTheScreenStaysWhite)
{
	Screen screen(640, 480);
	kit::FailNextBitmapAllocations(1);
	screen.Frame(kAtari, 0);
	kit::FailNextBitmapAllocations(0);
	EXPECT_EQ(screen.saver.bitmap, nullptr);
	for (int32 frame = 1; frame <= 12; ++frame) {
		screen.Frame(kAtari, frame);
		EXPECT_TRUE(screen.Of(kit::DrawOp::DrawBitmap).empty());
	}
	EXPECT_EQ(screen.saver.TickSize(), 400000);
	EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, 479, kWhite));
}

// --- Pixels --------------------------------------------------------------

TEST(AtariPixelsTest, BombsAtTheirOwnSizeTwoPixelsApart)
{
	Screen screen(640, 480);
	for (int32 frame = 0; frame <= 10; ++frame) {
		screen.Frame(kAtari, frame);
		const int32_t shown = frame == 0 ? 0 : frame < 8 ? 7 : frame;
		SCOPED_TRACE(testing::Message() << "frame " << frame << ", " << shown << " bombs");
		for (int32_t k = 0; k < 10; ++k) {
			const int32_t left = 5 + 35 * k;
			if (k < shown) {
				EXPECT_TRUE(ShowsPicture(screen.surface, left, 383, atari_bits, 34, 28, 36)) << "bomb " << k;
				// The gap to the next bomb, and the rows above and below.
				EXPECT_TRUE(AllPixels(screen.surface, left + 34, 383, left + 34, 410, kWhite));
			} else {
				EXPECT_TRUE(AllPixels(screen.surface, left, 383, left + 33, 410, kWhite)) << "bomb " << k;
			}
		}
		EXPECT_TRUE(AllPixels(screen.surface, 0, 0, 639, 382, kWhite));
		EXPECT_TRUE(AllPixels(screen.surface, 0, 411, 639, 479, kWhite));
		EXPECT_TRUE(AllPixels(screen.surface, 0, 383, 4, 410, kWhite));
		EXPECT_TRUE(AllPixels(screen.surface, 355, 383, 639, 410, kWhite));
	}
}

}  // namespace
