// The built-in pictures: their sizes, padding and colour indices, the parts of
// their layout the screens rely on, the colour map entries they are drawn in,
// and their bitmaps' life through a run of random cycling.
#include <Bitmap.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/Surface.h>
#include <kit/Testing.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "PictureScreen.h"
#include "Pictures.h"
#include "TestSupport.h"

namespace {

struct Picture {
	const char* name;
	const uint8* bits;
	size_t size;
	int32_t width, height, stride;
	std::set<int> indices;  // every one of them used, and no other
};

const Picture kPictures[] = {
	{"amiga_hand_bits", amiga_hand_bits, sizeof(amiga_hand_bits), 208, 257, 208,
		{0, 1, 2, 25, 26, 31, 41, 63, 172, 173, 174}},
	{"atari_bits", atari_bits, sizeof(atari_bits), 34, 28, 36, {0, 63}},
	{"mac_bits", mac_bits, sizeof(mac_bits), 75, 100, 76, {0, 64}},
};

TEST(PicturesTest, SizePaddingAndIndices)
{
	for (const Picture& picture : kPictures) {
		SCOPED_TRACE(picture.name);
		EXPECT_EQ(picture.size, size_t(picture.stride * picture.height));
		EXPECT_EQ(picture.stride % 4, 0);
		std::set<int> used;
		for (int32_t y = 0; y < picture.height; ++y) {
			const uint8* row = picture.bits + y * picture.stride;
			for (int32_t x = 0; x < picture.width; ++x)
				used.insert(row[x]);
			for (int32_t x = picture.width; x < picture.stride; ++x)
				EXPECT_EQ(row[x], 63) << "padding byte " << x << " of row " << y;
		}
		EXPECT_EQ(used, picture.indices);
	}
}

uint8
At(const Picture& picture, int32_t x, int32_t y)
{
	return picture.bits[y * picture.stride + x];
}

// Every pixel of columns left..right, rows top..bottom is one of `allowed`.
::testing::AssertionResult
Only(const Picture& picture, int32_t left, int32_t top, int32_t right, int32_t bottom, std::set<int> allowed)
{
	for (int32_t y = top; y <= bottom; ++y) {
		for (int32_t x = left; x <= right; ++x) {
			if (!allowed.count(At(picture, x, y)))
				return ::testing::AssertionFailure()
					   << "(" << x << ", " << y << ") is " << int(At(picture, x, y));
		}
	}
	return ::testing::AssertionSuccess();
}

TEST(PicturesTest, AmigaDiskLayout)
{
	const Picture& amiga = kPictures[0];
	// The disk's outline along its top left, and the cut corner's white.
	EXPECT_TRUE(Only(amiga, 39, 0, 78, 2, {0}));
	EXPECT_TRUE(Only(amiga, 39, 0, 41, 120, {0}));  // above the thumb
	EXPECT_EQ(At(amiga, 207, 0), 63);
	// The shutter's metal in alternating columns, its window onto the body.
	for (int32_t x = 90; x <= 130; ++x)
		EXPECT_TRUE(Only(amiga, x, 10, x, 40, {x % 2 ? 26 : 25}));
	EXPECT_TRUE(Only(amiga, 145, 15, 155, 30, {173}));
	// The three groove bands.
	for (int32_t left : {72, 127, 182}) {
		for (int32_t x = left; x < left + 7; ++x)
			EXPECT_TRUE(Only(amiga, x, 60, x, 80, {x % 2 ? 174 : 172}));
		EXPECT_TRUE(Only(amiga, left + 7, 60, left + 7, 80, {173}));
	}
	// White ground at the top left, away from the disk and the hand.
	EXPECT_TRUE(Only(amiga, 0, 0, 30, 90, {63}));
	// The hand's wrist reaches the bottom edge: black outline and white inside.
	std::set<int> bottom;
	for (int32_t x = 0; x < 100; ++x)
		bottom.insert(At(amiga, x, 256));
	EXPECT_EQ(bottom, (std::set<int>{0, 63}));
}

TEST(PicturesTest, AtariBombIsDrawnInTwoByTwoBlocks)
{
	const Picture& atari = kPictures[1];
	for (int32_t y = 0; y < 28; y += 2) {
		for (int32_t x = 0; x < 34; x += 2) {
			const uint8 block = At(atari, x, y);
			EXPECT_TRUE(At(atari, x + 1, y) == block && At(atari, x, y + 1) == block &&
						At(atari, x + 1, y + 1) == block)
				<< "block at (" << x << ", " << y << ")";
		}
	}
	EXPECT_TRUE(Only(atari, 12, 8, 21, 11, {0}));   // the cap
	EXPECT_TRUE(Only(atari, 30, 0, 33, 27, {63}));  // nothing right of the body
}

TEST(PicturesTest, SadMacCaseLayout)
{
	const Picture& mac = kPictures[2];
	EXPECT_TRUE(Only(mac, 0, 0, 74, 3, {0}));
	EXPECT_TRUE(Only(mac, 0, 80, 74, 83, {0}));
	EXPECT_TRUE(Only(mac, 0, 0, 3, 83, {0}));
	EXPECT_TRUE(Only(mac, 71, 0, 74, 83, {0}));
	EXPECT_TRUE(Only(mac, 0, 96, 74, 99, {0}));
	EXPECT_TRUE(Only(mac, 8, 84, 66, 95, {64}));  // the foot
	EXPECT_TRUE(Only(mac, 43, 68, 66, 71, {0}));  // the floppy slot
	EXPECT_TRUE(Only(mac, 32, 28, 42, 31, {0}));  // below the eyes
	EXPECT_TRUE(Only(mac, 4, 4, 70, 7, {64}));    // case above the screen
	EXPECT_TRUE(Only(mac, 12, 8, 62, 11, {0}));   // the screen's top edge
}

// --- The colour map entries the pictures are drawn in -------------------------

int
Luma(rgb_color c)
{
	return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
}
bool
Grey(rgb_color c)
{
	return c.red == c.green && c.green == c.blue;
}

TEST(PicturesSystemColoursTest, FixedEntriesAndThePicturesTones)
{
	const color_map* map = system_colors();
	const rgb_color* c = map->color_list;
	EXPECT_EQ(c[0], (rgb_color{0, 0, 0, 255}));
	EXPECT_EQ(c[63], (rgb_color{255, 255, 255, 255}));
	EXPECT_EQ(c[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
	for (int i = 0; i < 255; ++i)
		EXPECT_EQ(c[i].alpha, 255) << "entry " << i;

	// Near-black and light greys that soften black strokes on white.
	for (int i : {1, 2})
		EXPECT_TRUE(Grey(c[i]) && Luma(c[i]) > 0 && Luma(c[i]) < 40) << i;
	for (int i : {25, 26, 31})
		EXPECT_TRUE(Grey(c[i]) && Luma(c[i]) > 180 && Luma(c[i]) < 255) << i;
	EXPECT_LT(Luma(c[25]), Luma(c[31]));
	// The disk: a blue body, the grooves' tints between it and white, far
	// enough apart to be seen; 41 a mid tone for the outline's soft edge.
	EXPECT_GT(c[173].blue, c[173].red + 60);
	EXPECT_LT(Luma(c[173]), Luma(c[172]));
	EXPECT_LT(Luma(c[172]) + 20, Luma(c[174]));
	EXPECT_LT(Luma(c[174]), 230);
	EXPECT_GT(Luma(c[41]), 80);
	EXPECT_LT(Luma(c[41]), 200);
	// The Sad Mac's case: light, so that its black face reads on a black screen.
	EXPECT_GT(Luma(c[64]), 200);

	// No two entries alike but the white corner's stand-ins: a palette, not a ramp of repeats.
	std::set<uint32_t> distinct;
	for (int i = 0; i < 255; ++i)
		distinct.insert(uint32_t(c[i].red) << 16 | uint32_t(c[i].green) << 8 | c[i].blue);
	EXPECT_GT(distinct.size(), 240u);
}

TEST(PicturesTest, FailedAllocationGivesNoBitmap)
{
	kit::FailNextBitmapAllocations(1);
	BBitmap* bitmap = make_image_bitmap(BRect(0, 0, 33, 27), atari_bits);
	kit::FailNextBitmapAllocations(0);
	EXPECT_EQ(bitmap, nullptr);
	bitmap = make_image_bitmap(BRect(0, 0, 33, 27), atari_bits);
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(std::memcmp(bitmap->Bits(), atari_bits, sizeof(atari_bits)), 0);
	delete bitmap;
}

// --- Random cycling: each switch frees the last picture, each image screen
// makes its own (leaks show under the address sanitizer) -----------------------

struct CycleCase {
	const char* name;
	int32 interval;
	int64_t stepMicroseconds;  // simulated time per tick
};

TEST(PicturesRandomCycleTest, EachScreenHoldsItsOwnPictureOrNone)
{
	const CycleCase kCases[] = {
		{"interval 0, switch every 4th tick", 0, 300000},
		{"interval 0, switch every tick", 0, 1000000},
		{"negative interval", -5, 100000},
	};
	for (const CycleCase& c : kCases) {
		SCOPED_TRACE(c.name);
		kit::UseSimulatedClock(int64_t(1000000007) * 1000000);
		kit::Surface surface(160, 120);
		BView view(BRect(0, 0, 159, 119), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
		kit::AttachSurface(view, &surface);
		BMessage settings;
		settings.AddInt32("type", kCrashRandomCycle);
		settings.AddInt32("interval", c.interval);
		{
			Crashmime saver(&settings, -1);
			ASSERT_EQ(saver.StartSaver(&view, false), B_OK);
			std::set<int32> seen;
			for (int32 frame = 0; frame < 400; ++frame) {
				saver.Draw(&view, frame);
				kit::AdvanceSimulatedClock(c.stepMicroseconds);
				seen.insert(saver.current);
				const int32 right[] = {207, 33, 74};
				const int32 bottom[] = {256, 27, 99};
				if (saver.current >= kCrashAmiga && saver.current <= kCrashSadMac) {
					ASSERT_NE(saver.bitmap, nullptr) << "frame " << frame << ", screen " << saver.current;
					const BRect bounds = saver.bitmap->Bounds();
					EXPECT_EQ(bounds.right, right[saver.current - kCrashAmiga]) << "frame " << frame;
					EXPECT_EQ(bounds.bottom, bottom[saver.current - kCrashAmiga]) << "frame " << frame;
				} else {
					EXPECT_EQ(saver.bitmap, nullptr) << "frame " << frame << ", screen " << saver.current;
				}
			}
			for (int32 screen : {kCrashAmiga, kCrashAtari, kCrashSadMac})
				EXPECT_TRUE(seen.count(screen)) << screen;
			saver.StopSaver();
			EXPECT_EQ(saver.bitmap, nullptr);
		}
		kit::AttachSurface(view, nullptr);
		kit::UseRealClock();
	}
}

// --- Whole screens through `crashmime render` ---------------------------------

using Frames = std::vector<testing_support::Image>;

::testing::AssertionResult
Shows(const testing_support::Image& image, int32_t left, int32_t top, const uint8* bits, int32_t width,
	int32_t height, int32_t stride)
{
	return testing_support::ShowsPictureAt(
		[&](int32_t x, int32_t y) { return image.At(x, y); }, left, top, bits, width, height, stride);
}

// The real fonts' line height at a size, as the screens measure it.
float
LineHeight(float size)
{
	BFont font(*be_fixed_font);
	font.SetSize(size);
	font.SetFlags(B_DISABLE_ANTIALIASING);
	font.SetFace(B_BOLD_FACE);
	font.SetSpacing(B_FIXED_SPACING);
	font_height height;
	font.GetHeight(&height);
	return height.ascent + height.descent;
}

struct RenderCase {
	int type;
	int frames;
	std::function<void(const Frames&)> check;
};

TEST(PicturesRenderTest, TypesFourFiveAndSixAt640By480)
{
	using testing_support::kBlack;
	using testing_support::kRed;
	using testing_support::kWhite;
	using testing_support::SameRgb;
	const RenderCase kCases[] = {
		{4, 7,
			[](const Frames& f) {
				const int32_t box = 6 * int32_t(LineHeight(639 * 0.01875f));
				EXPECT_TRUE(SameRgb(f[0].At(320, 240), kWhite));
				EXPECT_TRUE(Shows(f[1], 216, 111, amiga_hand_bits, 208, 257, 208));
				EXPECT_TRUE(testing_support::SamePixels(f[1], f[3]));
				EXPECT_TRUE(Shows(f[4], 216, 111 + box, amiga_hand_bits, 208, 257, 208));
				EXPECT_TRUE(SameRgb(f[4].At(0, 0), kRed));
				EXPECT_TRUE(SameRgb(f[4].At(639, box), kRed));
				EXPECT_TRUE(SameRgb(f[4].At(320, box + 1), kWhite));
				EXPECT_TRUE(SameRgb(f[5].At(0, 0), kBlack));
				EXPECT_TRUE(SameRgb(f[5].At(639, box), kBlack));
				EXPECT_TRUE(SameRgb(f[6].At(0, 0), kRed));
				EXPECT_GT(f[4].Count(kRed), f[5].Count(kRed));
			}},
		{5, 12,
			[](const Frames& f) {
				EXPECT_EQ(f[0].Count(kWhite), 640 * 480);
				for (int k = 0; k < 10; ++k) {
					SCOPED_TRACE(testing::Message() << "bomb " << k);
					const int32_t left = 5 + 35 * k;
					// Bombs 0 to 6 from frame 1, then one more on each of 8, 9 and 10.
					const int firstFrame = k < 7 ? 1 : k + 1;
					EXPECT_TRUE(Shows(f[firstFrame], left, 383, atari_bits, 34, 28, 36));
					EXPECT_TRUE(SameRgb(f[firstFrame - 1].At(left + 20, 400), kWhite));
				}
				const int64_t ink = std::count(atari_bits, atari_bits + sizeof(atari_bits), 0);
				EXPECT_EQ(f[10].Count(kBlack), 10 * ink);
				EXPECT_TRUE(testing_support::SamePixels(f[10], f[11]));
			}},
		{6, 3,
			[](const Frames& f) {
				const int32_t top = int32_t(289.0f - 99 - 2 * LineHeight(639 * 0.015625f));
				EXPECT_TRUE(Shows(f[0], 282, top, mac_bits, 75, 100, 76));
				EXPECT_GT(f[0].Count(rgb_color{187, 255, 255, 255}), 100);
				EXPECT_TRUE(testing_support::SamePixels(f[0], f[2]));
			}},
	};
	for (const RenderCase& c : kCases) {
		SCOPED_TRACE(testing::Message() << "type " << c.type);
		testing_support::TempDir home;
		const std::string out = home / "frames";
		const testing_support::ProcessResult run =
			testing_support::RunCrashmime({"render", "--type", std::to_string(c.type), "--size", "640x480",
											  "--frames", std::to_string(c.frames), "--out", out},
				home);
		ASSERT_EQ(run.exitCode, 0) << run.err;
		Frames frames;
		for (int i = 0; i < c.frames; ++i) {
			char name[32];
			std::snprintf(name, sizeof name, "/frame-%04d.png", i);
			std::string error;
			std::optional<testing_support::Image> image = testing_support::ReadPng(out + name, &error);
			ASSERT_TRUE(image) << error;
			ASSERT_EQ(image->width, 640);
			ASSERT_EQ(image->height, 480);
			frames.push_back(std::move(*image));
		}
		c.check(frames);
	}
}

}  // namespace
