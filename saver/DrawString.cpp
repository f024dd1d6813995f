// The text block renderer shared by the crash screens: a block of fixed-width
// cells centred in a box, drawn line by line, with optional per-line pauses.
#include "Crashmime.h"

#include <OS.h>

// Where the block goes when it does not fit its box: this many pixels in from
// the box's left or top edge.
static const int kOverflowInset = 2;


void
Crashmime::draw_string(BView* view, BFont* font, int x, int y, int width, int height,
	const char* text, int delay)
{
	const rgb_color high = view->HighColor();
	const rgb_color low = view->LowColor();

	const int cell = (int)font->StringWidth("W");
	font_height fontHeight;
	font->GetHeight(&fontHeight);
	const int lineHeight = (int)(fontHeight.ascent + fontHeight.descent + 1);
	// Kept as a float: the baselines and reverse boxes sit at fractional
	// offsets, and the view's pixel rule places them.
	const float ascent = fontHeight.ascent;

	// Line count and widest line, marker bytes included.
	int lines = 1;
	int widest = 0;
	int length = 0;
	for (const char* p = text; *p != '\0'; p++) {
		if (*p == '\n') {
			lines++;
			length = 0;
		} else if (++length > widest)
			widest = length;
	}

	int bx = (width - widest * cell) / 2;
	int by = (height - lines * lineHeight) / 2;
	if (bx < 0)
		bx = kOverflowInset;
	if (by < 0)
		by = kOverflowInset;
	bx += x;
	by += y;

	int top = by;
	const char* line = text;
	for (;;) {
		const char* end = line;
		while (*end != '\0' && *end != '\n')
			end++;

		const char marker = *line;
		const bool centred = marker == '@' || marker == '_';
		const char* start = centred ? line + 1 : line;
		const int count = (int)(end - start);
		const int indent = centred ? ((widest - count) * cell) / 2 : 0;
		const int left = bx + indent;

		if (marker == '@') {
			view->SetHighColor(low);
			view->SetLowColor(high);
			view->FillRect(BRect(left - 1, top + 1, left + count * cell, top + ascent + 1),
				B_SOLID_LOW);
		}
		if (count > 0)
			view->DrawString(start, count, BPoint(left, top + ascent));
		if (marker == '@') {
			view->SetHighColor(high);
			view->SetLowColor(low);
		}
		top += lineHeight;

		if (*end == '\0') {
			view->Sync();
			return;
		}
		if (delay > 0) {
			view->Sync();
			snooze(delay);
		}
		line = end + 1;
	}
}
