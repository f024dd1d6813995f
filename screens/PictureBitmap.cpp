// Turning a built-in picture into the bitmap that a screen keeps in `bitmap`.
#include "Pictures.h"

#include <Bitmap.h>


BBitmap*
make_image_bitmap(BRect bounds, const uint8* bits)
{
	BBitmap* bitmap = new BBitmap(bounds, B_CMAP8, false, false);
	if (bitmap->InitCheck() != B_OK) {
		// Out of memory: the screen goes on without its picture rather than
		// keeping a bitmap that has no pixels.
		delete bitmap;
		return NULL;
	}

	// B_CMAP8 rows are padded to a multiple of 4 bytes, as the arrays are.
	const int32 rowBytes = ((int32)(bounds.right - bounds.left + 1) + 3) & ~3;
	const int32 rows = (int32)(bounds.bottom - bounds.top + 1);
	bitmap->SetBits(bits, rowBytes * rows, 0, B_CMAP8);
	return bitmap;
}
