// Finds what changed between successive frames of a render, so that an
// unchanged frame is not encoded again and a changed one only where it changed.
// Keeps one copy of the last frame; compares all of it rather than trusting the
// surface's damage, which also counts drawing that left pixels as they were.
#pragma once

#include <kit/Surface.h>

#include <cstdint>
#include <vector>

namespace host {

class FrameChanges {
public:
	FrameChanges(int32_t width, int32_t height);

	// The smallest rectangle holding every pixel that differs from the frame
	// given last (all of the frame the first time; empty when nothing changed).
	// The frame must be as large as given to the constructor.
	kit::IntRect Update(const kit::Surface& frame);

private:
	int32_t m_width;
	int32_t m_height;
	bool m_first = true;
	std::vector<uint8_t> m_previous;  // RGBA, rows of m_width * 4 bytes
};

}  // namespace host
