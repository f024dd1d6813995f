// Small helpers for pixel-exact drawing tests on tiny surfaces.
#pragma once

#include <GraphicsDefs.h>
#include <View.h>
#include <kit/Surface.h>

#include <string>

namespace testing_support {

constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};

inline bool
SameRgb(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The surface as rows of text, '#' where the pixel is `ink`, '.' elsewhere,
// rows separated by '|': "##..|#...|" and so on.
inline std::string
InkMap(const kit::Surface& surface, rgb_color ink)
{
	std::string map;
	for (int32_t y = 0; y < surface.Height(); ++y) {
		for (int32_t x = 0; x < surface.Width(); ++x)
			map += SameRgb(surface.PixelAt(x, y), ink) ? '#' : '.';
		map += '|';
	}
	return map;
}

// A root view over a black surface of the given size, as a host sets it up.
struct RootView {
	kit::Surface surface;
	BView view;

	RootView(int32_t width, int32_t height)
		: surface(width, height), view(BRect(0, 0, float(width - 1), float(height - 1)), "root", 0, 0)
	{
		kit::AttachSurface(view, &surface);
	}
	~RootView() { kit::AttachSurface(view, nullptr); }
};

}  // namespace testing_support
