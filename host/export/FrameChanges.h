// Finds what changed between successive frames of a render, so that an
// unchanged frame is not encoded again and a changed one only where it changed.
// Keeps a copy of the last frame kept; compares all of it rather than trusting
// the surface's damage, which also counts drawing that left pixels as they were.
#pragma once

#include <kit/Surface.h>

#include <cstdint>
#include <vector>

#include "export/ImageWriters.h"

namespace host {

class FrameChanges {
public:
	FrameChanges(int32_t width, int32_t height);

	// The smallest rectangle holding every pixel of `frame` that differs from
	// the frame kept last (all of the frame when none is kept yet; empty when
	// nothing changed). The frame must be as large as given to the constructor.
	kit::IntRect Compare(const kit::Surface& frame) const;
	// The frame kept last, rows of width * 4 bytes; no data when none is.
	PixelRef Kept() const;
	// Keeps `frame` to compare the next one with; `changed` is what Compare
	// gave for it, the only part copied. The copy is made on the first Keep,
	// so that a render of one frame never holds a second.
	void Keep(const kit::Surface& frame, const kit::IntRect& changed);
	// Compare, then Keep.
	kit::IntRect Update(const kit::Surface& frame);

private:
	int32_t m_width;
	int32_t m_height;
	std::vector<uint8_t> m_kept;  // RGBA, rows of m_width * 4 bytes; empty until the first Keep
};

}  // namespace host
