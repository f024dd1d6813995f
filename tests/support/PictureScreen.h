// A fixture for the screens that show a built-in picture (Amiga, Atari ST, Sad
// Mac): a root view over a recording surface, a saver to call the renderer on,
// and helpers to pick records out and to compare drawn pixels with a picture.
#pragma once

#include <GraphicsDefs.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "DrawTestSupport.h"

namespace testing_support {

using Renderer = void (Crashmime::*)(BView*, int32);

struct Screen {
	Screen(int32_t width, int32_t height)
		: surface(width, height),
		  view(BRect(0, 0, float(width - 1), float(height - 1)), "screen", B_FOLLOW_ALL, B_WILL_DRAW),
		  saver(&settings, -1)
	{
		kit::AttachSurface(view, &surface);
		surface.SetRecording(kit::Recording::On);
	}
	~Screen()
	{
		saver.StopSaver();
		kit::AttachSurface(view, nullptr);
	}

	// Calls the renderer for one frame, keeping only that frame's records.
	void Frame(Renderer renderer, int32 frame)
	{
		surface.ClearRecords();
		(saver.*renderer)(&view, frame);
	}
	// Frames first..last in order, as the frame driver calls them.
	void Frames(Renderer renderer, int32 first, int32 last)
	{
		for (int32 frame = first; frame <= last; ++frame)
			Frame(renderer, frame);
	}

	std::vector<kit::DrawRecord> Of(kit::DrawOp op) const
	{
		std::vector<kit::DrawRecord> found;
		for (const kit::DrawRecord& record : surface.Records()) {
			if (record.op == op)
				found.push_back(record);
		}
		return found;
	}
	// Records that put pixels on the screen.
	size_t Marks() const
	{
		return Of(kit::DrawOp::FillRect).size() + Of(kit::DrawOp::DrawBitmap).size() +
			   Of(kit::DrawOp::DrawString).size() + Of(kit::DrawOp::StrokeLine).size() +
			   Of(kit::DrawOp::Invalidate).size();
	}

	kit::Surface surface;
	BView view;
	BMessage settings;
	Crashmime saver;
};

inline ::testing::AssertionResult
RectIs(const BRect& actual, float left, float top, float right, float bottom)
{
	if (actual.left == left && actual.top == top && actual.right == right && actual.bottom == bottom)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure()
		   << "rect (" << actual.left << ", " << actual.top << ")-(" << actual.right << ", " << actual.bottom
		   << "), expected (" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
}

// Compares a screen at (left, top) with a picture drawn at its own size: every
// pixel must have the system colour of its index. `pixelAt(x, y)` reads the
// screen. Reports the first pixel that differs and how many do.
template <typename PixelAt>
::testing::AssertionResult
ShowsPictureAt(PixelAt pixelAt, int32_t left, int32_t top, const uint8* bits, int32_t width, int32_t height,
	int32_t stride)
{
	const color_map* map = system_colors();
	int64_t wrong = 0;
	std::string first;
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			const rgb_color want = map->color_list[bits[y * stride + x]];
			const rgb_color got = pixelAt(left + x, top + y);
			if (!SameRgb(want, got)) {
				if (wrong++ == 0)
					first = "picture pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") index " +
							std::to_string(bits[y * stride + x]) + " shows " + std::to_string(got.red) + "," +
							std::to_string(got.green) + "," + std::to_string(got.blue);
			}
		}
	}
	if (wrong == 0)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << wrong << " pixels differ; first: " << first;
}

inline ::testing::AssertionResult
ShowsPicture(const kit::Surface& surface, int32_t left, int32_t top, const uint8* bits, int32_t width,
	int32_t height, int32_t stride)
{
	return ShowsPictureAt(
		[&](int32_t x, int32_t y) { return surface.PixelAt(x, y); }, left, top, bits, width, height, stride);
}

// Every pixel of the rectangle (both edges inside) has this colour.
inline ::testing::AssertionResult
AllPixels(
	const kit::Surface& surface, int32_t left, int32_t top, int32_t right, int32_t bottom, rgb_color colour)
{
	for (int32_t y = top; y <= bottom; ++y) {
		for (int32_t x = left; x <= right; ++x) {
			const rgb_color got = surface.PixelAt(x, y);
			if (!SameRgb(got, colour))
				return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(got.red)
													 << "," << int(got.green) << "," << int(got.blue);
		}
	}
	return ::testing::AssertionSuccess();
}

}  // namespace testing_support
