// The built-in pictures of the Amiga, Atari ST and Sad Mac screens: B_CMAP8
// pixels, one byte each, rows top to bottom, each row padded to a multiple of
// 4 bytes with white (63). The build draws the arrays with the programs under
// assets/images/.
#ifndef PICTURES_H
#define PICTURES_H

#include <Rect.h>
#include <SupportDefs.h>

class BBitmap;

// 208 x 257, rows of 208 bytes.
extern const uint8 amiga_hand_bits[53456];

// 34 x 28, rows of 36 bytes (2 padding bytes).
extern const uint8 atari_bits[1008];

// 75 x 100, rows of 76 bytes (1 padding byte).
extern const uint8 mac_bits[7600];

// A new B_CMAP8 bitmap of `bounds` loaded from `bits` (rows padded as above),
// owned by the caller; NULL when its pixels cannot be allocated.
BBitmap* make_image_bitmap(BRect bounds, const uint8* bits);

#endif  // PICTURES_H
