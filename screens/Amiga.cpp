// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::Amiga(BView*, int32) {}
