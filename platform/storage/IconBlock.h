// The icons of a file, as the build embeds them: a block of little-endian
// records in the ELF section kIconSectionName of a module file.
//
//   "KICN"  uint32 version (1)  uint32 count
//   count times: uint32 size (16 or 32)  uint32 colour space (B_CMAP8)
//                uint32 length (size * size)  length bytes, rows top to bottom
//
// The build's icon tool writes the block; BNodeInfo reads it back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kit {

inline constexpr const char* kIconSectionName = ".kit.icons";
inline constexpr uint32_t kIconBlockVersion = 1;

struct IconImage {
	uint32_t size = 0;            // width and height in pixels
	uint32_t colorSpace = 0;      // a color_space value
	std::vector<uint8_t> pixels;  // size * size bytes, unpadded rows
};

std::vector<uint8_t> EncodeIconBlock(const std::vector<IconImage>& icons);

enum class IconLookup { Found, NotFound, Malformed };

// Finds the icon of `size` pixels in `block`; Malformed when the block is
// truncated or its records do not add up.
IconLookup FindIcon(std::span<const uint8_t> block, uint32_t size, IconImage* icon);

}  // namespace kit
