// The Mac debugger screen: a white box 100 columns wide on grey, with the
// register column on the left, a thick bar, the exception and calling chain at
// the top right, four instruction lines between two rules and an empty command
// line with a blinking cursor. The box is drawn once, on frame 1; after that
// only the cursor changes, shown on odd frames and hidden on even ones.
#include "ConsoleFont.h"
#include "Crashmime.h"
#include "MacDebuggerTexts.h"

static const bigtime_t kMacsBugTick = 200000;  // microseconds
static const float kFontPerWidth = 0.0125f;    // 1/80 of the bounds width
static const int kChainLineDelay = 500;        // microseconds after each chain line

static const rgb_color kMacsBugGrey = {170, 170, 170, 255};
static const rgb_color kMacsBugBlack = {0, 0, 0, 255};
static const rgb_color kMacsBugWhite = {255, 255, 255, 255};

static const int kBoxColumns = 100;
static const int kRegisterColumns = 12;  // left of the divider bar
static const int kRegisterLines = 47;    // the register column's height, in lines
static const int kLowerLines = 5;        // instructions and command line, in lines
static const int kMaxChainOffset = 4;    // pixels below the box's top edge
static const int kBarWidth = 3;          // pixels, both edges included
// Every draw_string box is smaller than its text, so each text starts 2
// pixels right of and below the given point.
static const int kTextBoxSize = 10;


static int
count_lines(const char* text)
{
	int lines = 1;
	for (; *text != '\0'; text++) {
		if (*text == '\n')
			lines++;
	}
	return lines;
}


void
Crashmime::MacsBug(BView* view, int32 frame)
{
	if (frame == 0) {
		view->SetViewColor(kMacsBugGrey);
		view->Invalidate();
		SetTickSize(kMacsBugTick);
	}

	const BRect bounds = view->Bounds();
	const float width = bounds.right - bounds.left;
	const float height = bounds.bottom - bounds.top;

	BFont font = console_font(width * kFontPerWidth);
	view->SetFont(&font, B_FONT_ALL);

	font_height fontHeight;
	font.GetHeight(&fontHeight);
	// One pixel wider than draw_string's cell: the columns of the box, not of
	// its texts.
	const int column = (int)font.StringWidth("W") + 1;
	const int lineHeight = (int)(fontHeight.ascent + fontHeight.descent + 1);

	// On a view too low for the register column the box takes the view's
	// height and everything above the rules moves up with it.
	int textHeight = kRegisterLines * lineHeight;
	if (height < textHeight)
		textHeight = (int)height;

	int left = (int)(width - kBoxColumns * column) / 2;
	if (left < 0)
		left = 0;
	int top = (int)(height - (textHeight + 2)) / 2;
	if (top < 0)
		top = 0;
	const int right = left + kBoxColumns * column;
	const int bottom = top + textHeight + 2;

	const int divider = left + kRegisterColumns * column;
	const int upperRule = top + textHeight - kLowerLines * lineHeight;
	const int lowerRule = top + textHeight - lineHeight + 2;

	if (frame == 1) {
		// Only the box's frame needs the chain's length; the cursor's ticks
		// do not scan the text.
		const int chainLines = count_lines(macsbug_chain_text);
		int chainOffset = textHeight - (kLowerLines + chainLines) * lineHeight - 4;
		if (chainOffset > kMaxChainOffset)
			chainOffset = kMaxChainOffset;

		view->SetHighColor(kMacsBugBlack);
		view->SetLowColor(kMacsBugWhite);
		const BRect box(left, top, right, bottom);
		view->FillRect(box, B_SOLID_LOW);
		draw_string(view, &font, left, top, kTextBoxSize, kTextBoxSize, macsbug_registers_text, 0);
		draw_string(
			view, &font, divider, upperRule, kTextBoxSize, kTextBoxSize, macsbug_instructions_text, 0);
		view->FillRect(BRect(divider, top, divider + kBarWidth - 1, bottom), B_SOLID_HIGH);
		view->StrokeLine(BPoint(divider, upperRule), BPoint(right, upperRule), B_SOLID_HIGH);
		view->StrokeLine(BPoint(divider, lowerRule), BPoint(right, lowerRule), B_SOLID_HIGH);
		view->StrokeRect(box, B_SOLID_HIGH);
		draw_string(view, &font, divider + column, top + chainOffset, kTextBoxSize, kTextBoxSize,
			macsbug_chain_text, kChainLineDelay);
	}

	// Drawn on every frame and at once erased again on even ones, so that it
	// blinks with a period of two ticks.
	const float cursorX = divider + column / 2 + 2;
	const BPoint cursorTop(cursorX, lowerRule + 3);
	const BPoint cursorBottom(cursorX, top + textHeight - 1);
	view->StrokeLine(cursorTop, cursorBottom, B_SOLID_HIGH);
	view->Sync();
	if (frame % 2 == 0) {
		view->StrokeLine(cursorTop, cursorBottom, B_SOLID_LOW);
		view->Sync();
	}
}
