// Palettes for PNG and GIF frames: the exact colours of a picture when it has
// at most 256 of them, with each pixel's index among them found in the same
// pass; else a fixed 6 x 7 x 6 cube (the crash screens use a handful of
// colours, so the cube serves only unusual frames).
#pragma once

#include <GraphicsDefs.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "export/ImageWriters.h"

namespace host {

// Colours in the order they were first seen, each with its index, up to 256.
class ColourTable {
public:
	static constexpr size_t kMaxColours = 256;

	ColourTable();

	// Writes the index of each of `count` RGBA pixels, adding their colours as
	// they appear. Returns false when the row holds more colours than the table
	// has room for; the indices and the colours added are then unspecified.
	bool IndexRow(const uint8_t* rgba, int32_t count, uint8_t* indices);
	// The index of a colour, or of a colour key (KeyOf), added if new; -1 when
	// the table is full.
	int IndexOf(rgb_color colour);
	int IndexOf(uint32_t key)
	{
		if (key == m_lastKey)
			return m_lastIndex;
		if (key == m_otherKey) {
			std::swap(m_lastKey, m_otherKey);
			std::swap(m_lastIndex, m_otherIndex);
			return m_lastIndex;
		}
		return Find(key);
	}
	// The index of a colour key already in the table; -1 when it is not.
	int Lookup(uint32_t key) const;

	const std::vector<rgb_color>& Colours() const { return m_colours; }
	size_t Size() const { return m_colours.size(); }

	// A pixel's colour as the table keys it: its red, green and blue bytes read
	// as one word, alpha masked off (the surface is opaque).
	static uint32_t KeyOf(const uint8_t* rgba)
	{
		uint32_t word;
		std::memcpy(&word, rgba, 4);
		return word & kColourMask;
	}
	static constexpr uint32_t kColourMask =
		std::endian::native == std::endian::little ? 0x00ffffff : 0xffffff00;

private:
	static constexpr size_t kSlots = 1024;  // four times the most colours kept: short probes
	int Find(uint32_t key);                 // IndexOf past the colours looked up last

	std::array<uint32_t, kSlots> m_keys;
	std::array<uint8_t, kSlots> m_values;
	std::vector<rgb_color> m_colours;
	// The two colours looked up last, with their indices: runs of one colour,
	// and text in one colour on another, are the common cases.
	uint32_t m_lastKey;
	uint8_t m_lastIndex = 0;
	uint32_t m_otherKey;
	uint8_t m_otherIndex = 0;
};

// Writes the index of each pixel of `rect` into `indices`, one byte per pixel,
// its rows `indexStride` bytes apart, adding the colours to `table`. Returns
// false when `rect` holds more colours than the table has room for.
bool IndexPixels(const PixelRef& pixels, const kit::IntRect& rect, ColourTable& table, uint8_t* indices,
	size_t indexStride);

// The first pixel from `x` on whose colour key differs from `key`, or `count`.
int32_t RunEnd(const uint8_t* rgba, int32_t x, int32_t count, uint32_t key);

// The 6 x 7 x 6 cube (green gets the extra level: the eye is most sensitive to it).
constexpr int kCubeRed = 6;
constexpr int kCubeGreen = 7;
constexpr int kCubeBlue = 6;

// The cube's 252 colours, and the index of each pixel's nearest cube colour.
std::vector<rgb_color> CubeColours();
void CubeIndexRow(const uint8_t* rgba, int32_t count, uint8_t* indices);

}  // namespace host
