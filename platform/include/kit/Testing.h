// Fault injection for tests.
#pragma once

namespace kit {

// The next `count` BBitmap constructions fail as if out of memory: InitCheck
// gives B_NO_MEMORY and Bits() is NULL.
void FailNextBitmapAllocations(int count);

}  // namespace kit
