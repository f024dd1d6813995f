// The SCO UNIX panic screen: a console that has scrolled after a kernel trap,
// white bold fixed-width text on black. Over 90 ticks it shows the register
// dump, a line of dots growing one dot per tick while pages are dumped, the
// "dumped" message and the power-off prompt, and then stays as it is.
#include "ConsoleFont.h"
#include "Crashmime.h"
#include "SCOTexts.h"

#include <cstdlib>
#include <cstring>

static const bigtime_t kSCOTick = 100000;      // microseconds
static const float kFontPerWidth = 0.015625f;  // 1/64 of the bounds width
static const rgb_color kSCOBlack = {0, 0, 0, 255};
static const rgb_color kSCOWhite = {255, 255, 255, 255};


static int32
count_newlines(const char* text)
{
	int32 count = 0;
	for (; *text != '\0'; text++) {
		if (*text == '\n')
			count++;
	}
	return count;
}


// The top of a block whose own newlines and those of every block below it add
// up to `lines`: the console's line slots are counted up from the bottom.
static int
block_top(float viewHeight, float pitch, int32 lines)
{
	return (int)(viewHeight - pitch * (lines + 1));
}


void
Crashmime::SCO(BView* view, int32 frame)
{
	if (frame == 0) {
		view->SetViewColor(kSCOBlack);
		view->Invalidate();
		SetTickSize(kSCOTick);
	}

	// Every threshold follows from the dots line's length L (80): dots up to
	// frame L, the dumped message from L + 3, the prompt at L + 9.
	const int32 dotsLength = (int32)strlen(sco_dots_line);
	if (frame > dotsLength + 9)
		return;

	const int32 trapLines = count_newlines(sco_trap_text);
	const int32 dotsLines = count_newlines(sco_dots_line);
	const int32 dumpedLines = count_newlines(sco_dumped_text);
	const int32 powerOffLines = count_newlines(sco_power_off_text);

	const BRect bounds = view->Bounds();
	BFont font = console_font((bounds.right - bounds.left) * kFontPerWidth);
	view->SetFont(&font, B_FONT_ALL);
	view->SetLowColor(kSCOBlack);
	view->SetHighColor(kSCOWhite);

	font_height height;
	font.GetHeight(&height);
	// Kept unrounded: the blocks stand in slots of this pitch counted up from
	// the bottom, while draw_string steps by its own whole-pixel line height.
	const float pitch = height.ascent + height.descent + 1;
	const float viewHeight = bounds.bottom - bounds.top;

	if (frame == 1) {
		const int y = block_top(viewHeight, pitch, trapLines + dotsLines + dumpedLines + powerOffLines);
		draw_string(view, &font, 10, y, 10, 10, sco_trap_text, 0);
		view->Sync();
	} else if (frame >= 2 && frame <= dotsLength) {
		char* dots = strdup(sco_dots_line);
		if (dots != NULL) {
			dots[frame] = '\0';
			const int y = block_top(viewHeight, pitch, dotsLines + dumpedLines + powerOffLines);
			draw_string(view, &font, 10, y, 10, 10, dots, 0);
			view->Sync();
			free(dots);
		}
	} else {
		if (frame > dotsLength + 2) {
			const int y = block_top(viewHeight, pitch, dumpedLines + powerOffLines);
			draw_string(view, &font, 10, y, 10, 10, sco_dumped_text, 0);
			view->Sync();
		}
		if (frame > dotsLength + 8) {
			const int y = block_top(viewHeight, pitch, powerOffLines);
			draw_string(view, &font, 10, y, 10, 10, sco_power_off_text, 0);
			view->Sync();
		}
	}
}
