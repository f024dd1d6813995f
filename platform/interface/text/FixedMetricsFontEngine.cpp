// A font engine with chosen metrics, so that text layout can be checked to the
// pixel without depending on a real face.
#include <kit/FontEngine.h>

#include <algorithm>

namespace kit {

FixedMetricsFontEngine::FixedMetricsFontEngine(int32_t cell, float ascent, float descent)
	: m_cell(cell), m_ascent(ascent), m_descent(descent)
{
	m_block.width = std::max<int32_t>(cell - 1, 0);
	m_block.height = std::max<int32_t>(int32_t(ascent), 0);
	m_block.left = 0;
	m_block.top = m_block.height;  // standing on the baseline
	m_block.advance = cell;
	m_block.coverage.assign(size_t(m_block.width) * size_t(m_block.height), 255);
	m_block.binary = true;
	SetInkRows(m_block);
	m_blank.advance = cell;
	m_blank.binary = true;
}

font_height
FixedMetricsFontEngine::Height(const BFont&)
{
	return font_height{m_ascent, m_descent, 0.0f};
}

const Glyph&
FixedMetricsFontEngine::GetGlyph(const BFont&, uint32_t codePoint)
{
	return codePoint == ' ' ? m_blank : m_block;
}

}  // namespace kit
