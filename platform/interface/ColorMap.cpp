// The system colour map. Placeholder ramp until the built-in images' entries are chosen.
#include <GraphicsDefs.h>

namespace {

color_map MakeColorMap() {
    color_map map{};
    map.id = 1;
    for (int i = 0; i < 256; ++i) {
        const uint8 level = uint8(i < 32 ? i * 8 : i);
        map.color_list[i] = rgb_color{level, level, level, 255};
    }
    map.color_list[0] = rgb_color{0, 0, 0, 255};
    map.color_list[63] = rgb_color{255, 255, 255, 255};
    map.color_list[255] = rgb_color{119, 116, 119, 0};
    return map;
}

const color_map kSystemColors = MakeColorMap();

}  // namespace

const color_map* system_colors() { return &kSystemColors; }
