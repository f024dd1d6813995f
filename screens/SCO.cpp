// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::SCO(BView*, int32) {}
