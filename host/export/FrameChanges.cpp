#include "export/FrameChanges.h"

#include <algorithm>
#include <cstring>

namespace host {

FrameChanges::FrameChanges(int32_t width, int32_t height)
	: m_width(width), m_height(height), m_previous(size_t(width) * size_t(height) * 4)
{}

kit::IntRect
FrameChanges::Update(const kit::Surface& frame)
{
	const size_t rowBytes = size_t(m_width) * 4;
	if (m_first) {
		m_first = false;
		for (int32_t y = 0; y < m_height; ++y) {
			std::memcpy(
				&m_previous[size_t(y) * rowBytes], frame.Data() + size_t(y) * frame.Stride(), rowBytes);
		}
		return kit::IntRect{0, 0, m_width - 1, m_height - 1};
	}
	kit::IntRect changed;  // empty
	for (int32_t y = 0; y < m_height; ++y) {
		const uint8_t* now = frame.Data() + size_t(y) * frame.Stride();
		uint8_t* before = &m_previous[size_t(y) * rowBytes];
		if (std::memcmp(now, before, rowBytes) == 0)
			continue;
		// The row differs: find its first and last differing pixels.
		int32_t left = 0;
		while (std::memcmp(now + size_t(left) * 4, before + size_t(left) * 4, 4) == 0)
			++left;
		int32_t right = m_width - 1;
		while (std::memcmp(now + size_t(right) * 4, before + size_t(right) * 4, 4) == 0)
			--right;
		if (changed.IsEmpty()) {
			changed = kit::IntRect{left, y, right, y};
		} else {
			changed.left = std::min(changed.left, left);
			changed.right = std::max(changed.right, right);
			changed.bottom = y;
		}
		std::memcpy(before, now, rowBytes);
	}
	return changed;
}

}  // namespace host
