// Placeholder until the screen is written.
#include "Crashmime.h"

void Crashmime::SparcLinux(BView*, int32) {}
