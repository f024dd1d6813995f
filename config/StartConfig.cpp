// Placeholder until the settings view is written.
#include "Crashmime.h"

void Crashmime::StartConfig(BView*) {}
