// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::Windows(BView*, bool, int32) {}
