#include "export/GifLzw.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint32_t kLastGeneration = (1u << 20) - 1;  // 20 bits above the 12 of a code

}  // namespace

void
GifLzw::Start(int minCodeSize, std::vector<uint8_t>& out)
{
	m_out = &out;
	m_minCodeSize = std::clamp(minCodeSize, 2, 8);
	m_clear = 1u << m_minCodeSize;
	m_bitBuffer = 0;
	m_bitCount = 0;
	m_blockSize = 0;
	m_prefix = -1;
	out.push_back(uint8_t(m_minCodeSize));
	const size_t size = size_t(kCodeLimit) << m_minCodeSize;
	if (m_strings.size() < size) {
		m_strings.assign(size, 0);
		m_generation = 0;
	}
	m_bits = m_minCodeSize + 1;
	Put(m_clear);
	Reset();
}

void
GifLzw::Reset()
{
	if (m_generation == kLastGeneration) {
		std::fill(m_strings.begin(), m_strings.end(), 0);
		m_generation = 0;
	}
	++m_generation;        // generation 0 is never current: a zeroed entry holds no string
	m_next = m_clear + 2;  // after the clear and end codes
	m_bits = m_minCodeSize + 1;
}

void
GifLzw::Add(const uint8_t* pixels, size_t count)
{
	size_t i = 0;
	if (m_prefix < 0 && count > 0)
		m_prefix = pixels[i++] & ((1 << m_minCodeSize) - 1);
	const uint8_t mask = uint8_t((1u << m_minCodeSize) - 1);  // pixels are below 2^minCodeSize
	for (; i < count; ++i) {
		const uint8_t pixel = pixels[i] & mask;
		uint32_t& string = m_strings[size_t(m_prefix) << m_minCodeSize | pixel];
		const uint32_t current = m_generation << kMaxBits;
		if ((string & ~(kCodeLimit - 1)) == current) {
			m_prefix = int32_t(string & (kCodeLimit - 1));
			continue;
		}
		Put(uint32_t(m_prefix));
		if (m_next < kCodeLimit - 1) {
			string = current | m_next++;
		} else {
			// The table is full: start it again, as the decoder will on the clear code.
			Put(m_clear);
			Reset();
		}
		m_prefix = pixel;
	}
}

void
GifLzw::Put(uint32_t code)
{
	m_bitBuffer |= uint64_t(code) << m_bitCount;
	m_bitCount += m_bits;
	while (m_bitCount >= 8) {
		m_block[m_blockSize++] = uint8_t(m_bitBuffer);
		m_bitBuffer >>= 8;
		m_bitCount -= 8;
		if (m_blockSize == m_block.size())
			FlushBlock();
	}
	// The decoder adds a string for each code after the first and widens its
	// codes once the next string's code no longer fits: so widen here as it will.
	if (m_next >= (1u << m_bits) && m_bits < kMaxBits)
		++m_bits;
}

void
GifLzw::FlushBlock()
{
	if (m_blockSize == 0)
		return;
	m_out->push_back(uint8_t(m_blockSize));
	m_out->insert(m_out->end(), m_block.begin(), m_block.begin() + m_blockSize);
	m_blockSize = 0;
}

void
GifLzw::Finish()
{
	if (m_prefix >= 0)
		Put(uint32_t(m_prefix));
	Put(m_clear + 1);  // the end code
	if (m_bitCount > 0) {
		m_block[m_blockSize++] = uint8_t(m_bitBuffer);
		m_bitBuffer = 0;
		m_bitCount = 0;
	}
	FlushBlock();
	m_out->push_back(0);
	m_out = nullptr;
}

}  // namespace host
