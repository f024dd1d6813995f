// The system colour map: the 256-entry palette behind every B_CMAP8 index.
//
//   0 … 31    grey ramp, 8 levels a step (0 black, 31 near-white 248)
//   32 … 62   blue-grey tints, from slate to almost white
//   63        white
//   64 … 95   warm ramp, from cream (64) down to dark brown
//   96 … 127  reds, dark to bright
//   128 … 159 greens, dark to bright
//   160 … 191 blues, dark to light; 172 to 174 are the floppy disk's own blues
//   192 … 254 a 4 × 4 × 4 colour cube without its white corner
//   255       the transparent index (B_TRANSPARENT_MAGIC_CMAP8), alpha 0
//
// The built-in pictures lean on a few of these: 1 and 2 (near-black) and 25, 26
// and 31 (light greys) soften black strokes on white, 41 is the mid tone of the
// disk's outline edges, 173 is the disk's body with 172 and 174 as lighter
// tints of it for grooves and lettering, and 64 is the Sad Mac's case.
#include <GraphicsDefs.h>

namespace {

constexpr rgb_color
Lerp(rgb_color from, rgb_color to, int step, int steps)
{
	return rgb_color{uint8(from.red + (to.red - from.red) * step / steps),
		uint8(from.green + (to.green - from.green) * step / steps),
		uint8(from.blue + (to.blue - from.blue) * step / steps), 255};
}

void
FillRamp(color_map& map, int first, int last, rgb_color from, rgb_color to)
{
	for (int i = first; i <= last; ++i)
		map.color_list[i] = Lerp(from, to, i - first, last - first);
}

color_map
MakeColorMap()
{
	color_map map{};
	map.id = 1;

	for (int i = 0; i < 32; ++i) {
		const uint8 level = uint8(i * 8);
		map.color_list[i] = rgb_color{level, level, level, 255};
	}
	FillRamp(map, 32, 62, rgb_color{96, 104, 136, 255}, rgb_color{236, 240, 252, 255});
	map.color_list[63] = rgb_color{255, 255, 255, 255};
	FillRamp(map, 64, 95, rgb_color{236, 232, 220, 255}, rgb_color{48, 32, 16, 255});
	FillRamp(map, 96, 127, rgb_color{40, 0, 0, 255}, rgb_color{255, 96, 88, 255});
	FillRamp(map, 128, 159, rgb_color{0, 40, 0, 255}, rgb_color{136, 255, 136, 255});
	FillRamp(map, 160, 191, rgb_color{0, 0, 48, 255}, rgb_color{176, 204, 255, 255});
	// The disk: a mid blue body, and two tints between it and white, far
	// enough apart that alternating columns read as grooves.
	map.color_list[172] = rgb_color{104, 120, 192, 255};
	map.color_list[173] = rgb_color{56, 72, 160, 255};
	map.color_list[174] = rgb_color{148, 164, 216, 255};

	static const uint8 kCubeLevels[4] = {0, 85, 170, 255};
	int index = 192;
	for (int r = 0; r < 4; ++r) {
		for (int g = 0; g < 4; ++g) {
			for (int b = 0; b < 4; ++b) {
				if (index == 255)
					break;
				map.color_list[index++] = rgb_color{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b], 255};
			}
		}
	}
	map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = rgb_color{119, 116, 119, 0};
	return map;
}

const color_map kSystemColors = MakeColorMap();

}  // namespace

const color_map*
system_colors()
{
	return &kSystemColors;
}
