#include "export/PaletteBuilder.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr uint32_t kEmpty = 0xffffffff;  // never a key: keys have no alpha bits
constexpr uint32_t kColourMask = ColourTable::kColourMask;

size_t
Slot(uint32_t key)
{
	return (key * 2654435761u) >> 22;  // top 10 bits: 0..1023
}

// The nearest of `levels` evenly spaced values from 0 to 255.
uint8_t
Level(uint8_t value, int levels)
{
	return uint8_t((value * (levels - 1) + 127) / 255);
}

uint8_t
LevelValue(int level, int levels)
{
	return uint8_t(level * 255 / (levels - 1));
}

}  // namespace

ColourTable::ColourTable() : m_lastKey(kEmpty), m_otherKey(kEmpty)
{
	m_keys.fill(kEmpty);
	m_colours.reserve(kMaxColours);
}

int
ColourTable::Find(uint32_t key)
{
	size_t slot = Slot(key);
	while (m_keys[slot] != kEmpty && m_keys[slot] != key)
		slot = (slot + 1) % kSlots;
	if (m_keys[slot] == kEmpty) {
		if (m_colours.size() == kMaxColours)
			return -1;
		uint8_t bytes[4];
		std::memcpy(bytes, &key, 4);
		m_keys[slot] = key;
		m_values[slot] = uint8_t(m_colours.size());
		m_colours.push_back(rgb_color{bytes[0], bytes[1], bytes[2], 255});
	}
	m_otherKey = m_lastKey;
	m_otherIndex = m_lastIndex;
	m_lastKey = key;
	m_lastIndex = m_values[slot];
	return m_lastIndex;
}

int
ColourTable::Lookup(uint32_t key) const
{
	size_t slot = Slot(key);
	while (m_keys[slot] != kEmpty && m_keys[slot] != key)
		slot = (slot + 1) % kSlots;
	return m_keys[slot] == key ? m_values[slot] : -1;
}

int
ColourTable::IndexOf(rgb_color colour)
{
	const uint8_t rgba[4] = {colour.red, colour.green, colour.blue, 255};
	return IndexOf(KeyOf(rgba));
}

bool
ColourTable::IndexRow(const uint8_t* rgba, int32_t count, uint8_t* indices)
{
	int32_t x = 0;
#if defined(__SSE2__)
	// Four pixels at a time while each is one of the two colours looked up
	// last: a background, or text on it. A pixel of another colour is looked
	// up on its own, which makes it one of the two.
	const __m128i mask = _mm_set1_epi32(int32_t(kColourMask));
	while (x + 4 <= count) {
		const __m128i four =
			_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + size_t(x) * 4)), mask);
		const __m128i isLast = _mm_cmpeq_epi32(four, _mm_set1_epi32(int32_t(m_lastKey)));
		const __m128i isOther = _mm_cmpeq_epi32(four, _mm_set1_epi32(int32_t(m_otherKey)));
		if (_mm_movemask_epi8(_mm_or_si128(isLast, isOther)) == 0xffff) {
			// A byte of all ones for each pixel of the last colour.
			const __m128i last = _mm_packs_epi16(_mm_packs_epi32(isLast, isLast), _mm_setzero_si128());
			const __m128i bytes = _mm_or_si128(_mm_and_si128(last, _mm_set1_epi8(char(m_lastIndex))),
				_mm_andnot_si128(last, _mm_set1_epi8(char(m_otherIndex))));
			const int32_t packed = _mm_cvtsi128_si32(bytes);
			std::memcpy(indices + x, &packed, 4);
			x += 4;
			continue;
		}
		const int index = IndexOf(KeyOf(rgba + size_t(x) * 4));
		if (index < 0)
			return false;
		indices[x++] = uint8_t(index);
	}
#endif
	for (; x < count; ++x) {
		const int index = IndexOf(KeyOf(rgba + size_t(x) * 4));
		if (index < 0)
			return false;
		indices[x] = uint8_t(index);
	}
	return true;
}

int32_t
RunEnd(const uint8_t* rgba, int32_t x, int32_t count, uint32_t key)
{
#if defined(__SSE2__)
	const __m128i mask = _mm_set1_epi32(int32_t(kColourMask));
	const __m128i wanted = _mm_set1_epi32(int32_t(key));
	for (; x + 4 <= count; x += 4) {
		const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + size_t(x) * 4));
		const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, mask), wanted));
		if (same != 0xffff)
			return x + std::countr_one(unsigned(same)) / 4;
	}
#endif
	while (x < count && ColourTable::KeyOf(rgba + size_t(x) * 4) == key)
		++x;
	return x;
}

bool
IndexPixels(const PixelRef& pixels, const kit::IntRect& rect, ColourTable& table, uint8_t* indices,
	size_t indexStride)
{
	const int32_t width = rect.right - rect.left + 1;
	const uint8_t* previousRow = nullptr;
	for (int32_t y = rect.top; y <= rect.bottom; ++y, indices += indexStride) {
		const uint8_t* row = pixels.data + size_t(y) * pixels.stride + size_t(rect.left) * 4;
		// Rows like the one above (blank lines, the inside of a box) are common.
		if (previousRow != nullptr && std::memcmp(row, previousRow, size_t(width) * 4) == 0) {
			std::memcpy(indices, indices - indexStride, size_t(width));
		} else if (!table.IndexRow(row, width, indices)) {
			return false;
		}
		previousRow = row;
	}
	return true;
}

std::vector<rgb_color>
CubeColours()
{
	std::vector<rgb_color> colours;
	for (int r = 0; r < kCubeRed; ++r) {
		for (int g = 0; g < kCubeGreen; ++g) {
			for (int b = 0; b < kCubeBlue; ++b) {
				colours.push_back(rgb_color{
					LevelValue(r, kCubeRed), LevelValue(g, kCubeGreen), LevelValue(b, kCubeBlue), 255});
			}
		}
	}
	return colours;
}

void
CubeIndexRow(const uint8_t* rgba, int32_t count, uint8_t* indices)
{
	for (int32_t i = 0; i < count; ++i, rgba += 4) {
		indices[i] =
			uint8_t((Level(rgba[0], kCubeRed) * kCubeGreen + Level(rgba[1], kCubeGreen)) * kCubeBlue +
					Level(rgba[2], kCubeBlue));
	}
}

}  // namespace host
