// The SPARC Linux oops screen: a console that has scrolled after a kernel oops,
// white bold fixed-width text on black standing at the bottom of the view. It
// has no animation and runs at whatever tick is in force when it starts.
#include "ConsoleFont.h"
#include "Crashmime.h"
#include "SparcLinuxTexts.h"

static const float kFontPerWidth = 0.015625f;  // 1/64 of the bounds width
static const rgb_color kSparcBlack = {0, 0, 0, 255};
static const rgb_color kSparcWhite = {255, 255, 255, 255};


void
Crashmime::SparcLinux(BView* view, int32 frame)
{
	if (frame == 0) {
		view->SetViewColor(kSparcBlack);
		view->Invalidate();
	}

	// Drawn twice, the second time over the first at the same place; after
	// that the screen is complete.
	if (frame > 1)
		return;

	int32 lines = 1;
	for (const char* c = sparc_oops_text; *c != '\0'; c++) {
		if (*c == '\n')
			lines++;
	}

	const BRect bounds = view->Bounds();
	BFont font = console_font((bounds.right - bounds.left) * kFontPerWidth);
	view->SetFont(&font, B_FONT_ALL);
	view->SetLowColor(kSparcBlack);
	view->SetHighColor(kSparcWhite);

	font_height height;
	font.GetHeight(&height);
	// Unrounded, so that the text's slots of this pitch end at the bottom of
	// the view; on a short view y is negative and the top is clipped.
	const float pitch = height.ascent + height.descent + 1;
	const int y = (int)((bounds.bottom - bounds.top) - pitch * lines);

	draw_string(view, &font, 10, y, 10, 10, sparc_oops_text, 0);
}
