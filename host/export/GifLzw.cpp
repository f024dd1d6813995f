#include "export/GifLzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
	for (uint32_t pixel = 0; pixel < m_clear; ++pixel)
		m_runs[pixel].assign(1, uint16_t(pixel));  // each pixel alone is a string of its own
	m_runPixel = -1;
}

namespace {

// How many of the first `count` bytes equal `value`.
size_t
RunLength(const uint8_t* bytes, size_t count, uint8_t value)
{
	const uint64_t all = 0x0101010101010101ull * value;
	size_t n = 0;
	for (; n + 8 <= count; n += 8) {
		uint64_t eight;
		std::memcpy(&eight, bytes + n, 8);
		const uint64_t differ = eight ^ all;
		if (differ != 0) {
			if constexpr (std::endian::native == std::endian::little)
				return n + size_t(std::countr_zero(differ)) / 8;
			return n + size_t(std::countl_zero(differ)) / 8;
		}
	}
	while (n < count && bytes[n] == value)
		++n;
	return n;
}

}  // namespace

void
GifLzw::Add(const uint8_t* pixels, size_t count)
{
	const uint8_t mask = uint8_t(m_clear - 1);  // pixels are below 2^minCodeSize
	size_t i = 0;
	if (m_prefix < 0 && count > 0) {
		m_prefix = pixels[i++] & mask;
		m_runPixel = m_prefix;
		m_runLength = 1;
	}
	while (i < count) {
		const uint8_t pixel = pixels[i] & mask;
		if (m_runPixel == pixel) {
			// The string so far is this pixel m_runLength times over, and the
			// strings of one pixel repeated are made one longer at a time: so
			// the longest match over the run ahead is found without walking it.
			const std::vector<uint16_t>& run = m_runs[pixel];
			const size_t target = m_runLength + RunLength(pixels + i, count - i, pixel);
			if (target <= run.size()) {
				i += target - m_runLength;
				m_runLength = target;
				m_prefix = run[target - 1];
				continue;
			}
			i += run.size() - m_runLength;
			m_runLength = run.size();
			m_prefix = run.back();
			// The next pixel is the same one again, and no string is longer.
		}
		uint32_t& string = m_strings[size_t(m_prefix) << m_minCodeSize | pixel];
		const uint32_t current = m_generation << kMaxBits;
		if ((string & ~(kCodeLimit - 1)) == current) {
			m_prefix = int32_t(string & (kCodeLimit - 1));
			m_runPixel = -1;
			++i;
			continue;
		}
		Put(uint32_t(m_prefix));
		if (m_next < kCodeLimit - 1) {
			if (m_runPixel == pixel)
				m_runs[pixel].push_back(uint16_t(m_next));
			string = current | m_next++;
		} else {
			// The table is full: start it again, as the decoder will on the clear code.
			Put(m_clear);
			Reset();
		}
		m_prefix = pixel;
		m_runPixel = pixel;
		m_runLength = 1;
		++i;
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
