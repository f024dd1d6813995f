// Placeholder until the text block renderer is written.
#include "Crashmime.h"

void Crashmime::draw_string(BView*, BFont*, int, int, int, int, const char*, int) {}
