// The Amiga's Guru Meditation alert: the hand-and-disk picture on white, then
// a black alert box with two red lines and a blinking red border.
#include "ConsoleFont.h"
#include "Crashmime.h"
#include "Pictures.h"

static const char kAmigaAlert[] =
	"_Software failure.  Press left mouse button to continue.\n"
	"_Guru Meditation #00000003.00C01570";

static const bigtime_t kAmigaTick = 300000;  // microseconds
static const int32 kAmigaAlertFrame = 4;

static const rgb_color kAmigaWhite = {255, 255, 255, 255};
static const rgb_color kAmigaBlack = {0, 0, 0, 255};
static const rgb_color kAmigaRed = {255, 0, 0, 255};

// Fractions of the view's width and height that give the design sizes on a
// 640 x 480 screen.
static const float kAmigaFontScale = 0.01875f;                    // 12 / 640
static const float kAmigaImageWidthScale = 0.325f;                // 208 / 640
static const float kAmigaImageHeightScale = 0.5354166666666667f;  // 257 / 480
static const int32 kAmigaBoxLines = 6;


void
Crashmime::Amiga(BView* view, int32 frame)
{
	if (frame == 0) {
		if (bitmap == NULL)
			bitmap = make_image_bitmap(BRect(0, 0, 207, 256), amiga_hand_bits);
		view->SetViewColor(kAmigaWhite);
		view->Invalidate();
		SetTickSize(kAmigaTick);
	}

	const BRect bounds = view->Bounds();
	const float width = bounds.right - bounds.left;
	const float height = bounds.bottom - bounds.top;

	BFont font = console_font(width * kAmigaFontScale);
	view->SetFont(&font, B_FONT_ALL);
	font_height fontHeight;
	font.GetHeight(&fontHeight);

	const int32 lineHeight = (int32)(fontHeight.ascent + fontHeight.descent);
	const int32 boxHeight = kAmigaBoxLines * lineHeight;
	const float border = fontHeight.ascent;
	const int32 w = (int32)(width * kAmigaImageWidthScale);
	const int32 h = (int32)(height * kAmigaImageHeightScale);

	if (bitmap != NULL) {
		const int32 x = (int32)((width - w) * 0.5f);
		const int32 y = (int32)((height - h) * 0.5f);
		if (frame == 1)
			view->DrawBitmap(bitmap, bitmap->Bounds(), BRect(x, y, x + w, y + h));
		if (frame == kAmigaAlertFrame) {
			view->SetHighColor(kAmigaWhite);
			view->FillRect(BRect(x, y, x + w, y + h));
			view->DrawBitmap(bitmap, bitmap->Bounds(), BRect(x, y + boxHeight, x + w, y + boxHeight + h));
		}
	}
	view->Sync();

	view->SetLowColor(kAmigaBlack);
	view->SetHighColor(kAmigaRed);

	if (frame == kAmigaAlertFrame) {
		view->FillRect(BRect(0, 0, width, boxHeight), B_SOLID_LOW);
		draw_string(view, &font, 0, 0, (int)width, boxHeight, kAmigaAlert, 0);
	}

	if (frame < kAmigaAlertFrame)
		return;

	// Red on even frames, black (the box's own colour) on odd ones.
	const pattern bars = frame % 2 == 0 ? B_SOLID_HIGH : B_SOLID_LOW;
	view->FillRect(BRect(0, 0, width, border), bars);
	view->FillRect(BRect(0, 0, border, boxHeight), bars);
	view->FillRect(BRect(width - border, 0, width, boxHeight), bars);
	view->FillRect(BRect(0, boxHeight - border, width, boxHeight), bars);
}
