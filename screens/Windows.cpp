// The two Windows crash screens: the 9x "fatal exception" screen, centred
// white text on blue, and the NT "STOP" screen, grey bold text from the top
// left coming up line by line. Each is one text block, drawn on frames 0 and 1.
#include "Crashmime.h"
#include "WindowsTexts.h"

static const bigtime_t kWindowsTick = 50000;  // microseconds

static const rgb_color k9xBlue = {0, 0, 165, 255};
static const rgb_color k9xText = {255, 255, 255, 255};
static const float k9xFontPerWidth = 0.021875f;  // about 14 points on a 640-wide screen

static const rgb_color kNTBlue = {0, 0, 128, 255};
static const rgb_color kNTText = {192, 192, 192, 255};
static const float kNTFontPerWidth = 0.015625f;  // about 10 points on a 640-wide screen
static const int kNTLineDelay = 750;             // microseconds after each line
// A box smaller than any block, so that draw_string puts the block 2 pixels
// in from the view's top left.
static const int kNTBoxSize = 10;


void
Crashmime::Windows(BView* view, bool win9x, int32 frame)
{
	if (frame == 0) {
		view->SetViewColor(win9x ? k9xBlue : kNTBlue);
		view->Invalidate();
		SetTickSize(kWindowsTick);
	}

	// The text stays as drawn on frame 1.
	if (frame > 1)
		return;

	const BRect bounds = view->Bounds();
	const float width = bounds.right - bounds.left;
	const float height = bounds.bottom - bounds.top;

	BFont font(be_fixed_font);
	font.SetFlags(B_DISABLE_ANTIALIASING);

	if (win9x) {
		font.SetSize(width * k9xFontPerWidth);
		view->SetFont(&font, B_FONT_ALL);
		view->SetLowColor(k9xBlue);
		view->SetHighColor(k9xText);
		draw_string(view, &font, 0, 0, (int)width, (int)height, windows_9x_text, 0);
	} else {
		font.SetSize(width * kNTFontPerWidth);
		font.SetFace(B_BOLD_FACE);
		font.SetSpacing(B_FIXED_SPACING);
		view->SetFont(&font, B_FONT_ALL);
		view->SetLowColor(kNTBlue);
		view->SetHighColor(kNTText);
		draw_string(view, &font, 0, 0, kNTBoxSize, kNTBoxSize, windows_nt_text, kNTLineDelay);
	}
}
