// The text block renderer shared by the crash screens: a block of fixed-width
// cells centred in a box, drawn line by line, with optional per-line pauses.
#include "Crashmime.h"

#include <OS.h>

#include <string.h>

// Where the block goes when it does not fit its box: this many pixels in from
// the box's left or top edge.
static const int kOverflowInset = 2;


// The end of the line that starts at `line`: its newline or the text's NUL.
// The C library's search is many bytes at a time; a text block is scanned
// twice per draw.
static const char*
line_end(const char* line)
{
	const char* newline = strchr(line, '\n');
	return newline != NULL ? newline : line + strlen(line);
}


void
Crashmime::draw_string(
	BView* view, BFont* font, int x, int y, int width, int height, const char* text, int delay)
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
	for (const char* p = text;; lines++) {
		const char* end = line_end(p);
		if (end - p > widest)
			widest = (int)(end - p);
		if (*end == '\0')
			break;
		p = end + 1;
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
		const char* end = line_end(line);

		const char marker = *line;
		const bool centred = marker == '@' || marker == '_';
		const char* start = centred ? line + 1 : line;
		const int count = (int)(end - start);
		const int indent = centred ? ((widest - count) * cell) / 2 : 0;
		const int left = bx + indent;

		if (marker == '@') {
			view->SetHighColor(low);
			view->SetLowColor(high);
			view->FillRect(BRect(left - 1, top + 1, left + count * cell, top + ascent + 1), B_SOLID_LOW);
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
