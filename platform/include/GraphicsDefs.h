// Colours, colour spaces, patterns and drawing modes.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

typedef struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;
} rgb_color;

inline bool
operator==(const rgb_color& a, const rgb_color& b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
inline bool
operator!=(const rgb_color& a, const rgb_color& b)
{
	return !(a == b);
}

// A fill pattern: 8 rows of 8 bits; a set bit takes the high colour.
typedef struct pattern {
	uint8 data[8];
} pattern;

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

typedef enum {
	B_NO_COLOR_SPACE = 0x0000,
	B_CMAP8 = 0x0004,  // one byte per pixel, an index into the system colour map
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008
} color_space;

// Index that B_OP_OVER skips when drawing a B_CMAP8 bitmap.
enum { B_TRANSPARENT_MAGIC_CMAP8 = 0xff };

typedef enum {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA
} drawing_mode;

// The system colour map: 256 entries, 0 black, 63 white, 255 transparent.
typedef struct color_map {
	int32 id;
	rgb_color color_list[256];
} color_map;

const color_map* system_colors();

#endif  // _GRAPHICS_DEFS_H
