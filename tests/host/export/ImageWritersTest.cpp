#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "FrameChanges.h"
#include "ImageWriters.h"
#include "PaletteBuilder.h"
#include "TestSupport.h"

namespace host {
namespace {

using testing_support::Image;
using testing_support::ReadGif;
using testing_support::ReadPng;
using testing_support::TempDir;

constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 170, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kRed{255, 0, 0, 255};

// A surface with a few flat areas, like a crash screen.
kit::Surface
ScreenLike(int32_t width, int32_t height)
{
	kit::Surface surface(width, height);
	surface.FillRect(surface.Bounds(), kBlue);
	surface.FillRect(kit::IntRect{2, 3, width / 2, height / 2}, kWhite);
	surface.SetPixel(width - 1, height - 1, kRed);
	return surface;
}

// A surface with every pixel a different colour: far more than 256.
kit::Surface
Gradient(int32_t width, int32_t height)
{
	kit::Surface surface(width, height);
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			surface.SetPixel(x, y,
				rgb_color{uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)),
					uint8_t((x + y) & 0xff), 255});
		}
	}
	return surface;
}

Image
Snapshot(const kit::Surface& surface)
{
	Image image;
	image.width = surface.Width();
	image.height = surface.Height();
	image.rgba.assign(surface.Data(), surface.Data() + surface.Stride() * size_t(surface.Height()));
	return image;
}

void
ExpectSameAs(const Image& image, const Image& wanted, int tolerance = 0)
{
	ASSERT_EQ(image.width, wanted.width);
	ASSERT_EQ(image.height, wanted.height);
	int64_t mismatches = 0;
	for (int32_t y = 0; y < wanted.height; ++y) {
		for (int32_t x = 0; x < wanted.width; ++x) {
			const rgb_color want = wanted.At(x, y);
			const rgb_color got = image.At(x, y);
			if (std::abs(want.red - got.red) > tolerance || std::abs(want.green - got.green) > tolerance ||
				std::abs(want.blue - got.blue) > tolerance) {
				++mismatches;
			}
		}
	}
	EXPECT_EQ(mismatches, 0);
}

void
ExpectSameAsSurface(const Image& image, const kit::Surface& surface, int tolerance = 0)
{
	ExpectSameAs(image, Snapshot(surface), tolerance);
}

// `colours` distinct colours in diagonal stripes; each pair of rows alike.
kit::Surface
Stripes(int colours, int32_t width, int32_t height)
{
	kit::Surface surface(width, height);
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			const int i = (x + y / 2) % colours;
			surface.SetPixel(x, y, rgb_color{uint8_t(i * 37), uint8_t(i), uint8_t(255 - i / 2), 255});
		}
	}
	return surface;
}

// Every chunk of a PNG file whole, with a good CRC, and IEND last: readers
// that stop at the image data do not look at what follows it.
void
ExpectWellFormedPng(const std::string& file)
{
	ASSERT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
	size_t at = 8;
	std::string last;
	while (at + 12 <= file.size()) {
		const auto byte = [&](size_t i) { return uint32_t(uint8_t(file[i])); };
		const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
		ASSERT_LE(at + 12 + length, file.size());
		last = file.substr(at + 4, 4);
		const size_t end = at + 8 + length;
		const uint32_t stored = byte(end) << 24 | byte(end + 1) << 16 | byte(end + 2) << 8 | byte(end + 3);
		const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), uInt(length + 4));
		EXPECT_EQ(stored, uint32_t(crc)) << last;
		at = end + 4;
	}
	EXPECT_EQ(at, file.size());
	EXPECT_EQ(last, "IEND");
}

TEST(ImageWritersTest, PngHoldsTheSurfaceExactly)
{
	TempDir dir;
	// Widths that end each kind of row in a partly filled byte, and every depth.
	struct Case {
		const char* what;
		kit::Surface surface;
		int depth;
		int colourType;  // 3 palette, 2 RGB
	} cases[] = {
		{"screen-like", ScreenLike(37, 21), 2, 3},
		{"one colour", Stripes(1, 1, 1), 1, 3},
		{"two colours", Stripes(2, 9, 6), 1, 3},
		{"two colours, whole bytes", Stripes(2, 16, 4), 1, 3},
		{"three colours", Stripes(3, 13, 5), 2, 3},
		{"four colours", Stripes(4, 7, 9), 2, 3},
		{"five colours", Stripes(5, 17, 6), 4, 3},
		{"sixteen colours", Stripes(16, 33, 20), 4, 3},
		{"seventeen colours", Stripes(17, 19, 7), 8, 3},
		{"256 colours", Stripes(256, 259, 3), 8, 3},
		{"gradient", Gradient(64, 48), 8, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string error;
		ASSERT_TRUE(WritePng(dir / "frame.png", c.surface, error)) << error;
		const auto image = ReadPng(dir / "frame.png", &error);
		ASSERT_TRUE(image) << error;
		ExpectSameAsSurface(*image, c.surface);
		// The bit depth and colour type of the header (IHDR's data starts at byte 16).
		const std::string file = testing_support::ReadFile(dir / "frame.png");
		ExpectWellFormedPng(file);
		ASSERT_GT(file.size(), 26u);
		EXPECT_EQ(int(uint8_t(file[24])), c.depth);
		EXPECT_EQ(int(uint8_t(file[25])), c.colourType);
	}
}

TEST(ImageWritersTest, PngCanBeWrittenAsRgbWhateverItsColours)
{
	TempDir dir;
	const kit::Surface surface = ScreenLike(23, 9);
	FILE* file = std::fopen((dir / "rgb.png").c_str(), "wb");
	ASSERT_NE(file, nullptr);
	std::string error;
	EXPECT_TRUE(EncodePng(file, PixelRef::Of(surface), PngColours::Rgb, error)) << error;
	std::fclose(file);
	const auto image = ReadPng(dir / "rgb.png", &error);
	ASSERT_TRUE(image) << error;
	ExpectSameAsSurface(*image, surface);
	const std::string written = testing_support::ReadFile(dir / "rgb.png");
	ExpectWellFormedPng(written);
	EXPECT_EQ(int(uint8_t(written[25])), 2);
}

TEST(ImageWritersTest, PngFailureNamesTheFileAndLeavesNothingBehind)
{
	TempDir dir;
	std::string error;
	EXPECT_FALSE(WritePng(dir / "missing/frame.png", ScreenLike(4, 4), error));
	EXPECT_NE(error.find(dir / "missing/frame.png"), std::string::npos) << error;
	EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(ImageWritersTest, WritingOverALinkedFrameLeavesItsTwinAlone)
{
	TempDir dir;
	std::string error;
	const kit::Surface first = ScreenLike(8, 8);
	ASSERT_TRUE(WritePng(dir / "a.png", first, error)) << error;
	ASSERT_TRUE(CopyOrLinkFile(dir / "a.png", dir / "b.png", error)) << error;
	ASSERT_TRUE(ReadPng(dir / "b.png"));
	ExpectSameAsSurface(*ReadPng(dir / "b.png"), first);

	// A second render into the same folder writes b.png anew: a.png must keep its picture.
	const kit::Surface second = Gradient(8, 8);
	ASSERT_TRUE(WritePng(dir / "b.png", second, error)) << error;
	ExpectSameAsSurface(*ReadPng(dir / "a.png"), first);
	ExpectSameAsSurface(*ReadPng(dir / "b.png"), second);
	// And linking over a file that exists replaces it.
	ASSERT_TRUE(CopyOrLinkFile(dir / "a.png", dir / "b.png", error)) << error;
	ExpectSameAsSurface(*ReadPng(dir / "b.png"), first);
}

TEST(ImageWritersTest, GifFramesComposeToEachSurfaceWithTheirDelays)
{
	// Given the frame before, the unchanged pixels of each changed rectangle
	// are left transparent; without it every pixel of the rectangle is written.
	for (const bool withBefore : {false, true}) {
		SCOPED_TRACE(withBefore ? "with the frame before" : "without the frame before");
		TempDir dir;
		const std::string path = dir / "run.gif";
		GifWriter gif;
		std::string error;
		ASSERT_TRUE(gif.Open(path, 40, 30, error)) << error;

		kit::Surface surface(40, 30);  // black
		FrameChanges changes(40, 30);
		std::vector<Image> expected;
		std::vector<int> expectedDelays;
		struct Fill {
			kit::IntRect rect;
			rgb_color colour;
		};
		// Each step: what to draw, then the tick length in force.
		struct Step {
			const char* what;
			std::vector<Fill> fills;
			bigtime_t tick;
		} steps[] = {
			{"black start", {}, 100000},
			{"nothing drawn", {}, 100000},
			{"blue field", {{{0, 0, 39, 29}, kBlue}}, 50000},
			{"white box", {{{5, 6, 9, 8}, kWhite}}, 50000},
			{"same white box again", {{{5, 6, 9, 8}, kWhite}}, 300000},
			{"red corner", {{{39, 29, 39, 29}, kRed}}, 400000},
			{"two far corners, the box between them as it was",
				{{{0, 0, 0, 0}, kRed}, {{39, 29, 39, 29}, kWhite}}, 100000},
			{"the box's edge red around its white middle",
				{{{4, 5, 10, 9}, kRed}, {{5, 6, 9, 8}, kWhite}, {{0, 0, 0, 0}, kBlue}}, 100000},
			{"back to plain blue but for a stripe", {{{0, 0, 39, 29}, kBlue}, {{0, 15, 39, 15}, kWhite}},
				100000},
			{"two black dots far apart: black cannot be the transparent index",
				{{{3, 3, 3, 3}, kBlack}, {{30, 25, 30, 25}, kBlack}}, 100000},
		};
		for (const Step& step : steps) {
			SCOPED_TRACE(step.what);
			for (const Fill& fill : step.fills)
				surface.FillRect(fill.rect, fill.colour);
			const kit::IntRect changed = changes.Compare(surface);
			const PixelRef before = withBefore ? changes.Kept() : PixelRef{};
			ASSERT_TRUE(gif.AddFrame(PixelRef::Of(surface), before, changed, step.tick, error)) << error;
			changes.Keep(surface, changed);
			if (changed.IsEmpty() && !expected.empty()) {
				expectedDelays.back() += int(step.tick / 10000);
			} else {
				expected.push_back(Snapshot(surface));
				expectedDelays.push_back(int(step.tick / 10000));
			}
		}
		ASSERT_TRUE(gif.Close(error)) << error;
		EXPECT_FALSE(gif.IsOpen());

		const auto frames = ReadGif(path, &error);
		ASSERT_TRUE(frames) << error;
		ASSERT_EQ(frames->size(), expected.size());
		EXPECT_EQ(expectedDelays, (std::vector<int>{20, 5, 35, 40, 10, 10, 10, 10}));
		for (size_t i = 0; i < expected.size(); ++i) {
			SCOPED_TRACE(i);
			EXPECT_EQ((*frames)[i].delayUnits, expectedDelays[i]);
			ExpectSameAs((*frames)[i].image, expected[i]);
		}
		EXPECT_EQ(testing_support::ReadFile(path).substr(0, 6), "GIF89a");
	}
}

// The layout of a GIF file, read from its bytes: the shared colour table's
// size and, for each image, where it is, whether it carries its own table, its
// codes' least width and its transparent index (-1 for none).
struct GifLayout {
	int sharedColours = 0;
	struct Frame {
		kit::IntRect rect;
		bool ownTable = false;
		int minCodeSize = 0;
		int transparent = -1;
	};
	std::vector<Frame> frames;
};

GifLayout
ReadLayout(const std::string& bytes)
{
	GifLayout layout;
	const auto byte = [&](size_t at) { return at < bytes.size() ? int(uint8_t(bytes[at])) : -1; };
	const auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
	const auto skipBlocks = [&](size_t at) {
		while (byte(at) > 0)
			at += size_t(byte(at)) + 1;
		return at + 1;
	};
	size_t at = 13;
	if (byte(10) & 0x80) {
		layout.sharedColours = 2 << (byte(10) & 7);
		at += size_t(layout.sharedColours) * 3;
	}
	int transparent = -1;
	while (at < bytes.size() && byte(at) != 0x3b) {
		if (byte(at) == 0x21) {
			if (byte(at + 1) == 0xf9)
				transparent = (byte(at + 3) & 1) ? byte(at + 6) : -1;
			at = skipBlocks(at + 2);
		} else if (byte(at) == 0x2c) {
			GifLayout::Frame frame;
			frame.rect = kit::IntRect{
				word(at + 1), word(at + 3), word(at + 1) + word(at + 5) - 1, word(at + 3) + word(at + 7) - 1};
			frame.ownTable = (byte(at + 9) & 0x80) != 0;
			at += 10 + (frame.ownTable ? size_t(2 << (byte(at + 9) & 7)) * 3 : 0);
			frame.minCodeSize = byte(at);
			frame.transparent = transparent;
			transparent = -1;
			layout.frames.push_back(frame);
			at = skipBlocks(at + 1);
		} else {
			ADD_FAILURE() << "unknown block " << byte(at) << " at " << at;
			break;
		}
	}
	return layout;
}

TEST(ImageWritersTest, GifFramesShareOneTableAndUseTheNarrowestCodes)
{
	TempDir dir;
	const std::string path = dir / "shared.gif";
	constexpr rgb_color kColours[] = {
		{0, 0, 0, 255}, {255, 255, 255, 255}, {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}};
	GifWriter gif;
	std::string error;
	ASSERT_TRUE(gif.Open(path, 30, 20, error)) << error;
	kit::Surface surface(30, 20);
	surface.FillRect(kit::IntRect{0, 10, 29, 19}, kColours[1]);  // black and white
	FrameChanges changes(30, 20);
	std::vector<Image> expected;
	const auto add = [&] {
		const kit::IntRect changed = changes.Compare(surface);
		ASSERT_TRUE(gif.AddFrame(PixelRef::Of(surface), changes.Kept(), changed, 100000, error)) << error;
		changes.Keep(surface, changed);
		expected.push_back(Snapshot(surface));
	};
	add();
	// Three new colours at the ends of a row: between them the row stays as it was.
	surface.FillRect(kit::IntRect{2, 3, 2, 3}, kColours[2]);
	surface.FillRect(kit::IntRect{15, 3, 15, 3}, kColours[3]);
	surface.FillRect(kit::IntRect{27, 3, 27, 3}, kColours[4]);
	add();
	// One pixel back to white: index 1 of the shared table.
	surface.FillRect(kit::IntRect{15, 3, 15, 3}, kColours[1]);
	add();
	ASSERT_TRUE(gif.Close(error)) << error;

	const GifLayout layout = ReadLayout(testing_support::ReadFile(path));
	EXPECT_EQ(layout.sharedColours, 8);  // five colours
	ASSERT_EQ(layout.frames.size(), 3u);
	// Two colours; indices 2 to 4 and 0 for the unchanged pixels; index 1 alone.
	const int wantedCodeSizes[] = {2, 3, 2};
	const int wantedTransparent[] = {-1, 0, -1};
	const kit::IntRect wantedRects[] = {{0, 0, 29, 19}, {2, 3, 27, 3}, {15, 3, 15, 3}};
	for (size_t i = 0; i < layout.frames.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_FALSE(layout.frames[i].ownTable);
		EXPECT_EQ(layout.frames[i].minCodeSize, wantedCodeSizes[i]);
		EXPECT_EQ(layout.frames[i].transparent, wantedTransparent[i]);
		EXPECT_EQ(layout.frames[i].rect, wantedRects[i]);
	}
	const auto frames = ReadGif(path, &error);
	ASSERT_TRUE(frames) << error;
	ASSERT_EQ(frames->size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i)
		ExpectSameAs((*frames)[i].image, expected[i]);
}

TEST(ImageWritersTest, GifFrameBeyondTheSharedTableCarriesItsOwn)
{
	TempDir dir;
	const std::string path = dir / "own.gif";
	GifWriter gif;
	std::string error;
	ASSERT_TRUE(gif.Open(path, 256, 4, error)) << error;
	kit::Surface surface = Stripes(256, 256, 4);  // fills the shared table
	FrameChanges changes(256, 4);
	std::vector<Image> expected;
	struct Step {
		const char* what;
		kit::IntRect rect;
		bool ownTable;
	} steps[] = {
		{"all 256", {}, false},
		{"a new colour in the middle of a row", {100, 1, 140, 1}, true},
		{"a new colour over a whole row", {0, 2, 255, 2}, true},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		if (!step.rect.IsEmpty())
			surface.FillRect(step.rect, rgb_color{1, 2, uint8_t(3 + expected.size()), 255});
		const kit::IntRect changed = changes.Compare(surface);
		ASSERT_TRUE(gif.AddFrame(PixelRef::Of(surface), changes.Kept(), changed, 100000, error)) << error;
		changes.Keep(surface, changed);
		expected.push_back(Snapshot(surface));
	}
	ASSERT_TRUE(gif.Close(error)) << error;
	const GifLayout layout = ReadLayout(testing_support::ReadFile(path));
	EXPECT_EQ(layout.sharedColours, 256);
	ASSERT_EQ(layout.frames.size(), std::size(steps));
	for (size_t i = 0; i < std::size(steps); ++i)
		EXPECT_EQ(layout.frames[i].ownTable, steps[i].ownTable) << steps[i].what;
	const auto frames = ReadGif(path, &error);
	ASSERT_TRUE(frames) << error;
	ASSERT_EQ(frames->size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i)
		ExpectSameAs((*frames)[i].image, expected[i]);
}

// Pixels no run or string repeats: every code a new string, so the code table
// fills and starts again many times over.
kit::Surface
Noise(int colours, int32_t width, int32_t height, uint32_t seed)
{
	kit::Surface surface(width, height);
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			seed = seed * 1664525u + 1013904223u;
			const int i = int((seed >> 16) % uint32_t(colours));
			surface.SetPixel(x, y, rgb_color{uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), 255});
		}
	}
	return surface;
}

// Runs of one colour of every length from 1 to 64, in an order no string
// repeats for long: the strings of one pixel repeated grow, and the code table
// still fills and starts again.
kit::Surface
Runs(int colours, int32_t width, int32_t height, uint32_t seed)
{
	kit::Surface surface(width, height);
	int left = 0;
	int colour = 0;
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			if (left == 0) {
				seed = seed * 1664525u + 1013904223u;
				left = 1 + int((seed >> 16) % 64);
				colour = int((seed >> 8) % uint32_t(colours));
			}
			--left;
			surface.SetPixel(x, y, rgb_color{uint8_t(colour * 50), 0, uint8_t(colour), 255});
		}
	}
	return surface;
}

TEST(ImageWritersTest, GifCodesDecodeAtEveryWidth)
{
	TempDir dir;
	struct Case {
		const char* what;
		kit::Surface surface;
	} cases[] = {
		{"one pixel", Noise(1, 1, 1, 1)},
		{"two colours, a few pixels", Noise(2, 3, 2, 2)},
		{"two colours, many", Noise(2, 300, 200, 3)},
		{"five colours", Noise(5, 257, 131, 4)},
		{"sixteen colours", Noise(16, 300, 200, 5)},
		{"seventeen colours", Noise(17, 199, 101, 6)},
		{"256 colours", Noise(256, 320, 240, 7)},
		{"one colour, long", Stripes(1, 1000, 300)},
		{"stripes", Stripes(9, 640, 48)},
		{"runs of two colours", Runs(2, 1000, 700, 8)},
		{"runs of five colours", Runs(5, 999, 701, 9)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		GifWriter gif;
		std::string error;
		ASSERT_TRUE(gif.Open(dir / "codes.gif", c.surface.Width(), c.surface.Height(), error)) << error;
		ASSERT_TRUE(gif.AddFrame(c.surface, 100000, error)) << error;
		ASSERT_TRUE(gif.Close(error)) << error;
		const auto frames = ReadGif(dir / "codes.gif", &error);
		ASSERT_TRUE(frames) << error;
		ASSERT_EQ(frames->size(), 1u);
		ExpectSameAsSurface(frames->front().image, c.surface);
	}
}

TEST(ImageWritersTest, GifDelaysAddUpOverTheRunAndLongOnesAreCarriedOn)
{
	TempDir dir;
	std::string error;
	struct Case {
		const char* what;
		std::vector<bigtime_t> ticks;  // one new frame each
		std::vector<int> delays;
	} cases[] = {
		// Thirds of a tenth of a second: rounded on the run's timeline, not each alone.
		{"thirds", {33333, 33333, 33334}, {3, 4, 3}},
		{"sub-unit ticks", {4000, 4000, 4000}, {0, 1, 0}},
		// Longer than the 655.35 s one frame can hold: transparent 1x1 frames carry the rest.
		{"very long", {700000000}, {65535, 4465}},
		{"longer still", {1400000000}, {65535, 65535, 8930}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		GifWriter gif;
		ASSERT_TRUE(gif.Open(dir / "delays.gif", 16, 16, error)) << error;
		kit::Surface surface = ScreenLike(16, 16);
		for (size_t i = 0; i < c.ticks.size(); ++i) {
			// Never black at (0, 0), where the 1x1 carrying frames lie: one
			// that painted its pixel would show there.
			surface.SetPixel(0, 0, rgb_color{uint8_t(40 + i * 40), 0, 0, 255});
			ASSERT_TRUE(gif.AddFrame(surface, c.ticks[i], error)) << error;
		}
		ASSERT_TRUE(gif.Close(error)) << error;
		const auto frames = ReadGif(dir / "delays.gif", &error);
		ASSERT_TRUE(frames) << error;
		std::vector<int> delays;
		for (const auto& frame : *frames)
			delays.push_back(frame.delayUnits);
		EXPECT_EQ(delays, c.delays);
		// Carrying frames change nothing on the screen.
		ExpectSameAsSurface(frames->back().image, surface);
	}
}

TEST(ImageWritersTest, GifWithManyColoursFallsBackToTheColourCube)
{
	TempDir dir;
	std::string error;
	const kit::Surface gradient = Gradient(64, 64);
	GifWriter gif;
	ASSERT_TRUE(gif.Open(dir / "cube.gif", 64, 64, error)) << error;
	ASSERT_TRUE(gif.AddFrame(gradient, 100000, error)) << error;
	ASSERT_TRUE(gif.Close(error)) << error;
	const auto frames = ReadGif(dir / "cube.gif", &error);
	ASSERT_TRUE(frames) << error;
	ASSERT_EQ(frames->size(), 1u);
	// Each channel goes to the nearest cube level; the coarsest step is 255 / 5 = 51.
	ExpectSameAsSurface(frames->front().image, gradient, 26);
}

TEST(ImageWritersTest, PaletteIsExactUpTo256Colours)
{
	for (int colours : {1, 2, 3, 255, 256, 257}) {
		SCOPED_TRACE(colours);
		// Row 0 the colours in order, row 1 in reverse, row 2 a copy of row 1.
		kit::Surface surface(colours, 3);
		for (int i = 0; i < colours; ++i) {
			const rgb_color colour{uint8_t(i), uint8_t(255 - i % 256), uint8_t(i / 256 * 100 + 7), 255};
			surface.SetPixel(i, 0, colour);
			surface.SetPixel(colours - 1 - i, 1, colour);
			surface.SetPixel(colours - 1 - i, 2, colour);
		}
		ColourTable table;
		std::vector<uint8_t> indices(size_t(colours) * 3);
		const bool exact =
			IndexPixels(PixelRef::Of(surface), surface.Bounds(), table, indices.data(), size_t(colours));
		EXPECT_EQ(exact, colours <= 256);
		if (!exact)
			continue;
		EXPECT_EQ(int(table.Size()), colours);
		for (int32_t y = 0; y < 3; ++y) {
			for (int x = 0; x < colours; ++x) {
				const rgb_color want = surface.PixelAt(x, y);
				const rgb_color got = table.Colours()[indices[size_t(y) * size_t(colours) + size_t(x)]];
				EXPECT_TRUE(want.red == got.red && want.green == got.green && want.blue == got.blue) << x;
			}
		}
	}
}

// The NETSCAPE2.0 loop extension right after the screen descriptor: the plays
// after the first, or nullopt when the file has none.
std::optional<int>
LoopRepeats(const std::string& bytes)
{
	const std::string leader = std::string("\x21\xff\x0b", 3) + "NETSCAPE2.0" + std::string("\x03\x01", 2);
	// 6 bytes of header and 7 of screen descriptor, then the shared colour table.
	const size_t table = (uint8_t(bytes[10]) & 0x80) ? size_t(2 << (uint8_t(bytes[10]) & 7)) * 3 : 0;
	if (bytes.compare(13 + table, leader.size(), leader) != 0)
		return std::nullopt;
	const size_t at = 13 + table + leader.size();
	EXPECT_EQ(bytes[at + 2], '\0') << "the block ends after its two bytes";
	return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
}

TEST(ImageWritersTest, GifLoopsForEverUnlessToldHowManyTimesToPlay)
{
	TempDir dir;
	std::string error;
	const struct {
		int32 plays;
		std::optional<int> repeats;
	} cases[] = {
		{GifWriter::kPlayForever, 0},
		{1, std::nullopt},
		{2, 1},
		{3, 2},
		{GifWriter::kMaxPlays, 65535},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.plays);
		GifWriter gif;
		ASSERT_TRUE(gif.Open(dir / "loop.gif", 8, 8, error, c.plays)) << error;
		ASSERT_TRUE(gif.AddFrame(ScreenLike(8, 8), 100000, error)) << error;
		ASSERT_TRUE(gif.Close(error)) << error;
		EXPECT_EQ(LoopRepeats(testing_support::ReadFile(dir / "loop.gif")), c.repeats);
		const auto frames = ReadGif(dir / "loop.gif", &error);
		ASSERT_TRUE(frames) << error;
		EXPECT_EQ(frames->size(), 1u);
	}
	GifWriter gif;
	EXPECT_FALSE(gif.Open(dir / "never.gif", 8, 8, error, -1));
	EXPECT_FALSE(gif.Open(dir / "never.gif", 8, 8, error, GifWriter::kMaxPlays + 1));
	EXPECT_FALSE(testing_support::FileExists(dir / "never.gif"));
}

TEST(ImageWritersTest, GifFailuresAreReported)
{
	TempDir dir;
	std::string error;
	GifWriter gif;
	EXPECT_FALSE(gif.Open(dir / "missing/run.gif", 10, 10, error));
	EXPECT_NE(error.find(dir / "missing/run.gif"), std::string::npos) << error;
	EXPECT_FALSE(gif.Open(dir / "huge.gif", 70000, 10, error));
	EXPECT_FALSE(gif.AddFrame(ScreenLike(10, 10), 1000, error));
	// An abandoned writer leaves no file behind.
	{
		GifWriter abandoned;
		ASSERT_TRUE(abandoned.Open(dir / "abandoned.gif", 10, 10, error)) << error;
		ASSERT_TRUE(abandoned.AddFrame(ScreenLike(10, 10), 1000, error)) << error;
	}
	EXPECT_FALSE(testing_support::FileExists(dir / "abandoned.gif"));
	EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ImageWritersTest, FrameChangesFindTheSmallestChangedRectangle)
{
	kit::Surface surface(20, 10);
	FrameChanges changes(20, 10);
	EXPECT_EQ(changes.Update(surface), (kit::IntRect{0, 0, 19, 9}));
	struct Step {
		const char* what;
		kit::IntRect fill;
		rgb_color colour;
		kit::IntRect expected;
	} steps[] = {
		{"nothing", {}, {}, {}},
		{"one pixel", {3, 4, 3, 4}, kWhite, {3, 4, 3, 4}},
		{"same pixel again", {3, 4, 3, 4}, kWhite, {}},
		{"a box", {5, 1, 8, 2}, kRed, {5, 1, 8, 2}},
		{"box and unchanged overlap", {3, 1, 8, 4}, kRed, {3, 1, 8, 4}},
		{"last column and row", {19, 9, 19, 9}, kBlue, {19, 9, 19, 9}},
		{"whole, same colour as part of it", {0, 0, 19, 9}, kRed, {0, 0, 19, 9}},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		if (!step.fill.IsEmpty())
			surface.FillRect(step.fill, step.colour);
		const kit::IntRect changed = changes.Update(surface);
		if (step.expected.IsEmpty()) {
			EXPECT_TRUE(changed.IsEmpty());
		} else {
			EXPECT_EQ(changed, step.expected);
		}
	}
}

}  // namespace
}  // namespace host
