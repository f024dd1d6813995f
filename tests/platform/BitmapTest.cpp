// B_CMAP8 bitmaps: row padding, SetBits, injected allocation failures and the
// fixed entries of the system colour map.
#include <Bitmap.h>
#include <gtest/gtest.h>
#include <kit/Testing.h>

#include <numeric>

TEST(BitmapTest, RowsArePaddedToFourBytes)
{
	struct Case {
		int32 width;
		int32 height;
		int32 bytesPerRow;
	};
	const Case cases[] = {{1, 1, 4}, {3, 2, 4}, {4, 3, 4}, {5, 1, 8}, {32, 32, 32}, {161, 2, 164}};
	for (const Case& c : cases) {
		BBitmap bitmap(BRect(0, 0, float(c.width - 1), float(c.height - 1)), B_CMAP8);
		ASSERT_EQ(bitmap.InitCheck(), B_OK) << c.width;
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow) << c.width;
		EXPECT_EQ(bitmap.BitsLength(), c.bytesPerRow * c.height) << c.width;
		EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, float(c.width - 1), float(c.height - 1)));
		EXPECT_EQ(bitmap.ColorSpace(), B_CMAP8);
		ASSERT_NE(bitmap.Bits(), nullptr);
	}
}

TEST(BitmapTest, SetBitsCopiesAtMostTheBitmapFromOffsetZero)
{
	BBitmap bitmap(BRect(0, 0, 2, 1), B_CMAP8);  // 3 x 2: 8 bytes with padding
	std::vector<uint8> data(20);
	std::iota(data.begin(), data.end(), uint8(1));
	const auto* bits = static_cast<const uint8*>(bitmap.Bits());

	bitmap.SetBits(data.data(), 3, 0, B_CMAP8);
	EXPECT_EQ(std::vector<uint8>(bits, bits + 8), (std::vector<uint8>{1, 2, 3, 0, 0, 0, 0, 0}));
	bitmap.SetBits(data.data(), int32(data.size()), 0, B_CMAP8);  // longer than the bitmap
	EXPECT_EQ(std::vector<uint8>(bits, bits + 8), (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8}));

	std::vector<uint8> zeros(8, 0);
	bitmap.SetBits(zeros.data(), 8, 4, B_CMAP8);  // offsets other than 0 are not supported
	bitmap.SetBits(zeros.data(), 8, 0, B_RGB32);  // nor other colour spaces
	bitmap.SetBits(nullptr, 8, 0, B_CMAP8);
	EXPECT_EQ(std::vector<uint8>(bits, bits + 8), (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(BitmapTest, InjectedFailuresHitTheNextConstructionsOnly)
{
	kit::FailNextBitmapAllocations(2);
	BBitmap first(BRect(0, 0, 7, 7), B_CMAP8);
	BBitmap second(BRect(0, 0, 7, 7), B_CMAP8);
	BBitmap third(BRect(0, 0, 7, 7), B_CMAP8);
	for (BBitmap* failed : {&first, &second}) {
		EXPECT_EQ(failed->InitCheck(), B_NO_MEMORY);
		EXPECT_FALSE(failed->IsValid());
		EXPECT_EQ(failed->Bits(), nullptr);
		const uint8 data[4] = {1, 2, 3, 4};
		failed->SetBits(data, 4, 0, B_CMAP8);  // must not write anywhere
	}
	EXPECT_EQ(third.InitCheck(), B_OK);
	EXPECT_NE(third.Bits(), nullptr);
}

TEST(BitmapTest, SystemColourMapHasBlackWhiteAndTheTransparentIndex)
{
	const color_map* map = system_colors();
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(map->color_list[0], (rgb_color{0, 0, 0, 255}));
	EXPECT_EQ(map->color_list[63], (rgb_color{255, 255, 255, 255}));
	EXPECT_EQ(int(B_TRANSPARENT_MAGIC_CMAP8), 255);
}
