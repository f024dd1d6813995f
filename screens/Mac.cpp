// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::Mac(BView*, int32) {}
