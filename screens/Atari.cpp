// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::Atari(BView*, int32) {}
