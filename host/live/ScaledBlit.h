// Copying parts of the RGBA surface into a window's own pixel format, scaled up
// by a whole factor with sharp pixels (each surface pixel becomes a factor x
// factor block) or down by a whole divisor (every divisor-th pixel of every
// divisor-th row). Used by both live presenters: SDL's window surface and the X
// image of a screen saver daemon's window.
#pragma once

#include <kit/Surface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Geometry.h"

namespace host {

enum class ByteOrder { LsbFirst, MsbFirst };

// A true-colour pixel: each channel in its mask's bits, stored in
// bytesPerPixel bytes (2, 3 or 4) in the given byte order.
struct PixelLayout {
	uint32_t redMask = 0;
	uint32_t greenMask = 0;
	uint32_t blueMask = 0;
	// Set in every pixel: the alpha bits of a window with an alpha channel, so
	// that a compositor shows it opaque.
	uint32_t opaqueMask = 0;
	int bytesPerPixel = 4;
	ByteOrder byteOrder = ByteOrder::LsbFirst;
};

// A destination of width x height pixels in memory, rows `stride` bytes apart.
struct PixelTarget {
	uint8_t* data = nullptr;
	int32_t width = 0;
	int32_t height = 0;
	size_t stride = 0;
	PixelLayout layout;
};

// Where a render sits in a window: window pixel (x, y) shows render pixel
// ((x - left) / factor * divisor, (y - top) / factor * divisor). One of factor
// and divisor is 1.
struct Placement {
	int32_t factor = 1;
	int32_t left = 0;  // of the scaled render in the window
	int32_t top = 0;
	int32_t divisor = 1;

	// A rectangle of the render in window pixels, clipped to the window: the
	// window pixels that show any of it.
	kit::IntRect ToWindow(const kit::IntRect& rect, Size windowSize) const;
	// The other way: the render pixels that a rectangle of window pixels
	// shows, within a render of renderSize.
	kit::IntRect ToRender(const kit::IntRect& rect, Size renderSize) const;
};

// The pixels two rectangles share; empty if none.
kit::IntRect Intersect(const kit::IntRect& a, const kit::IntRect& b);

// A render of renderSize shown whole in a window of windowSize, centred:
// scaled up by the largest whole factor at which it fits, or, when it is
// larger than the window, down by the smallest whole divisor at which it fits.
Placement PlaceRender(Size renderSize, Size windowSize);

// The window pixels around a render of renderSize shown at `placement`: where
// the presenter shows the run's surround colour.
std::vector<kit::IntRect> BorderAround(const Placement& placement, Size renderSize, Size windowSize);

// The pixel value of a colour in `layout`.
uint32_t PackPixel(const PixelLayout& layout, uint8_t red, uint8_t green, uint8_t blue);

// Copies `rect` of the surface to the target at `placement`, converting each
// pixel to the target's layout; what falls outside the target is cut off.
void BlitScaled(const kit::Surface& surface, const kit::IntRect& rect, const Placement& placement,
	const PixelTarget& target);

// Fills the whole target with black.
void ClearTarget(const PixelTarget& target);
// Fills rectangles of the target (clipped to it) with a colour: the border
// around a scaled render.
void FillTarget(const PixelTarget& target, const std::vector<kit::IntRect>& rects, rgb_color color);

}  // namespace host
