// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::MacsBug(BView*, int32) {}
