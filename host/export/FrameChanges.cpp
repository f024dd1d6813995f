#include "export/FrameChanges.h"

#include <algorithm>
#include <cstring>

namespace host {

FrameChanges::FrameChanges(int32_t width, int32_t height) : m_width(width), m_height(height) {}

kit::IntRect
FrameChanges::Compare(const kit::Surface& frame) const
{
	if (m_kept.empty())
		return kit::IntRect{0, 0, m_width - 1, m_height - 1};
	const size_t rowBytes = size_t(m_width) * 4;
	kit::IntRect changed;  // empty
	for (int32_t y = 0; y < m_height; ++y) {
		const uint8_t* now = frame.Data() + size_t(y) * frame.Stride();
		const uint8_t* before = &m_kept[size_t(y) * rowBytes];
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
	}
	return changed;
}

PixelRef
FrameChanges::Kept() const
{
	if (m_kept.empty())
		return PixelRef{};
	return PixelRef{m_kept.data(), m_width, m_height, size_t(m_width) * 4};
}

void
FrameChanges::Keep(const kit::Surface& frame, const kit::IntRect& changed)
{
	if (changed.IsEmpty())
		return;
	const size_t rowBytes = size_t(m_width) * 4;
	kit::IntRect copy = changed;
	if (m_kept.empty()) {
		m_kept.resize(rowBytes * size_t(m_height));
		copy = kit::IntRect{0, 0, m_width - 1, m_height - 1};
	}
	const size_t offset = size_t(copy.left) * 4;
	const size_t bytes = size_t(copy.right - copy.left + 1) * 4;
	for (int32_t y = copy.top; y <= copy.bottom; ++y)
		std::memcpy(&m_kept[size_t(y) * rowBytes + offset],
			frame.Data() + size_t(y) * frame.Stride() + offset, bytes);
}

kit::IntRect
FrameChanges::Update(const kit::Surface& frame)
{
	const kit::IntRect changed = Compare(frame);
	Keep(frame, changed);
	return changed;
}

}  // namespace host
