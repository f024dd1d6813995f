#include "export/PaletteBuilder.h"

namespace host {

namespace {

constexpr uint32_t kEmpty = 0xffffffff;
constexpr size_t kTableSize = 1024;  // four times the most colours kept: short probes

uint32_t
Key(const uint8_t* pixel)
{
	return uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
}

size_t
Slot(uint32_t key)
{
	return (key * 2654435761u) >> 22;
}  // top 10 bits: 0..1023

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

int
Palette::MapSize() const
{
	int size = 2;
	while (size < int(colours.size()))
		size *= 2;
	return size;
}

void
Palette::MapRow(const uint8_t* rgba, int32_t count, uint8_t* indices) const
{
	for (int32_t i = 0; i < count; ++i, rgba += 4) {
		if (m_cube) {
			indices[i] =
				uint8_t((Level(rgba[0], kCubeRed) * kCubeGreen + Level(rgba[1], kCubeGreen)) * kCubeBlue +
						Level(rgba[2], kCubeBlue));
			continue;
		}
		const uint32_t key = Key(rgba);
		if (key == m_cacheKey) {
			indices[i] = m_cacheValue;
			continue;
		}
		size_t slot = Slot(key);
		while (m_keys[slot] != key)
			slot = (slot + 1) % kTableSize;
		m_cacheKey = key;
		m_cacheValue = m_values[slot];
		indices[i] = m_cacheValue;
	}
}

Palette
BuildPalette(const PixelRef& pixels, const kit::IntRect& rect)
{
	Palette palette;
	palette.m_keys.assign(kTableSize, kEmpty);
	palette.m_values.assign(kTableSize, 0);
	bool tooMany = false;
	for (int32_t y = rect.top; y <= rect.bottom && !tooMany; ++y) {
		const uint8_t* pixel = pixels.data + size_t(y) * pixels.stride + size_t(rect.left) * 4;
		uint32_t previous = kEmpty;
		for (int32_t x = rect.left; x <= rect.right; ++x, pixel += 4) {
			const uint32_t key = Key(pixel);
			if (key == previous)
				continue;  // runs of one colour are the common case
			previous = key;
			size_t slot = Slot(key);
			while (palette.m_keys[slot] != kEmpty && palette.m_keys[slot] != key)
				slot = (slot + 1) % kTableSize;
			if (palette.m_keys[slot] == key)
				continue;
			if (palette.colours.size() == 256) {
				tooMany = true;
				break;
			}
			palette.m_keys[slot] = key;
			palette.m_values[slot] = uint8_t(palette.colours.size());
			palette.colours.push_back(rgb_color{pixel[0], pixel[1], pixel[2], 255});
		}
	}
	if (!tooMany)
		return palette;

	palette = Palette();
	palette.m_cube = true;
	for (int r = 0; r < kCubeRed; ++r) {
		for (int g = 0; g < kCubeGreen; ++g) {
			for (int b = 0; b < kCubeBlue; ++b) {
				palette.colours.push_back(rgb_color{
					LevelValue(r, kCubeRed), LevelValue(g, kCubeGreen), LevelValue(b, kCubeBlue), 255});
			}
		}
	}
	return palette;
}

}  // namespace host
