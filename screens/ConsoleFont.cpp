#include "ConsoleFont.h"

BFont
console_font(float size)
{
	BFont font(be_fixed_font);
	font.SetSize(size);
	font.SetFlags(B_DISABLE_ANTIALIASING);
	font.SetFace(B_BOLD_FACE);
	font.SetSpacing(B_FIXED_SPACING);
	return font;
}
