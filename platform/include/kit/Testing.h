// Fault injection for tests.
#pragma once

namespace kit {

// The next `count` BBitmap constructions fail as if out of memory: InitCheck
// gives B_NO_MEMORY and Bits() is NULL.
void FailNextBitmapAllocations(int count);

// The vector instructions that text drawing uses: the widest the processor has
// (the default), or SSE2 alone, as on a processor without AVX2, so that tests
// can check both ways on any machine.
enum class VectorCode { Best, Baseline };
void UseVectorCode(VectorCode code);

}  // namespace kit
