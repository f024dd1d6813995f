// The classic Macintosh's Sad Mac: the sad compact Mac above the centre of a
// black screen, with two lines of error code below it.
#include "ConsoleFont.h"
#include "Crashmime.h"
#include "Pictures.h"

static const char kSadMacCode[] = "0 0 0 0 0 0 0 F\n0 0 0 0 0 0 0 3";

static const rgb_color kSadMacBlack = {0, 0, 0, 255};
static const rgb_color kSadMacCyan = {187, 255, 255, 255};

// Fractions of the view's width and height that give the design sizes on a
// 640 x 480 screen.
static const float kSadMacFontScale = 0.015625f;                    // 10 / 640
static const float kSadMacImageWidthScale = 0.1171875f;             // 75 / 640
static const float kSadMacImageHeightScale = 0.20833333333333334f;  // 100 / 480
static const int32 kSadMacLastFrame = 1;


void
Crashmime::Mac(BView* view, int32 frame)
{
	if (frame == 0) {
		if (bitmap == NULL)
			bitmap = make_image_bitmap(BRect(0, 0, 74, 99), mac_bits);
		view->SetViewColor(kSadMacBlack);
		view->Invalidate();
	}

	if (frame > kSadMacLastFrame)
		return;

	view->SetHighColor(kSadMacCyan);
	view->SetLowColor(kSadMacBlack);

	const BRect bounds = view->Bounds();
	const float width = bounds.right - bounds.left;
	const float height = bounds.bottom - bounds.top;

	BFont font = console_font(width * kSadMacFontScale);
	view->SetFont(&font, B_FONT_ALL);
	font_height fontHeight;
	font.GetHeight(&fontHeight);

	const int32 w = (int32)(width * kSadMacImageWidthScale);
	const int32 h = (int32)(height * kSadMacImageHeightScale);
	const int32 x = (int32)(width - w) / 2;
	// Two line heights above the vertically centred position.
	int32 y = (int32)((height + h) * 0.5f - h - 2 * (fontHeight.ascent + fontHeight.descent));
	if (y < 0)
		y = 0;

	if (bitmap != NULL)
		view->DrawBitmap(bitmap, bitmap->Bounds(), BRect(x, y, x + w, y + h));

	draw_string(view, &font, 0, 0, (int)width, (int)(height + h), kSadMacCode, 0);
}
