// The font of the text-console screens: the system fixed-width font in bold,
// one bit per pixel, every character one cell wide.
#ifndef CONSOLE_FONT_H
#define CONSOLE_FONT_H

#include <Font.h>

// `size` in points; the screens pass a fixed fraction of the view's width.
BFont console_font(float size);

#endif  // CONSOLE_FONT_H
