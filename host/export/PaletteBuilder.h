// Palettes for GIF frames: the exact colours of a region when it has at most
// 256 of them, else a fixed 6 x 7 x 6 cube (the crash screens use a handful of
// colours, so the cube serves only unusual frames).
#pragma once

#include <GraphicsDefs.h>

#include <cstdint>
#include <vector>

#include "export/ImageWriters.h"

namespace host {

class Palette {
public:
	std::vector<rgb_color> colours;  // at most 256

	// A power of two >= colours.size() and >= 2, as a GIF colour table needs.
	int MapSize() const;
	bool IsCube() const { return m_cube; }
	// Indices of `count` RGBA pixels.
	void MapRow(const uint8_t* rgba, int32_t count, uint8_t* indices) const;

private:
	friend Palette BuildPalette(const PixelRef& pixels, const kit::IntRect& rect);
	bool m_cube = false;
	// Open-addressed table from 0xRRGGBB to index for the exact palette.
	std::vector<uint32_t> m_keys;
	std::vector<uint8_t> m_values;
	mutable uint32_t m_cacheKey = 0xffffffff;
	mutable uint8_t m_cacheValue = 0;
};

// Builds the palette of `rect` (inside the pixels).
Palette BuildPalette(const PixelRef& pixels, const kit::IntRect& rect);

// The 6 x 7 x 6 cube (green gets the extra level: the eye is most sensitive to it).
constexpr int kCubeRed = 6;
constexpr int kCubeGreen = 7;
constexpr int kCubeBlue = 6;

}  // namespace host
