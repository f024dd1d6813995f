// The LZW compression of GIF image data: codes of 3 to 12 bits, packed from
// the lowest bit up into sub-blocks of at most 255 bytes, as decoders read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class GifLzw {
public:
	// Starts the image data of one frame whose pixels are all below
	// 2^minCodeSize (2 to 8) onto the end of `out`.
	void Start(int minCodeSize, std::vector<uint8_t>& out);
	// Adds the next `count` pixels, in reading order.
	void Add(const uint8_t* pixels, size_t count);
	// Ends the frame's image data (end code, last bits, empty sub-block).
	void Finish();

private:
	static constexpr int kMaxBits = 12;
	static constexpr uint32_t kCodeLimit = 1u << kMaxBits;  // 4096 codes

	void Put(uint32_t code);
	void Reset();
	void FlushBlock();

	std::vector<uint8_t>* m_out = nullptr;
	int m_minCodeSize = 2;
	uint32_t m_clear = 0;
	uint32_t m_next = 0;    // the code the next new string gets
	int m_bits = 0;         // the width codes are written in now
	int32_t m_prefix = -1;  // the code of the string matched so far; -1 before a frame's first pixel
	// The strings, found by prefix code and pixel: at (prefix << minCodeSize |
	// pixel), the string's code in the low 12 bits under the generation it was
	// made in. A clear starts a new generation, so the table is wiped only when
	// the generations run out.
	std::vector<uint32_t> m_strings;
	uint32_t m_generation = 0;
	// For each pixel value, the codes of the strings that are it alone, twice,
	// three times...: runs[pixel][n - 1] is the code of n of it.
	std::array<std::vector<uint16_t>, 256> m_runs;
	// The pixel the string matched so far repeats, and how many times; -1 when
	// the string is not one pixel repeated.
	int m_runPixel = -1;
	size_t m_runLength = 0;
	uint64_t m_bitBuffer = 0;
	int m_bitCount = 0;
	std::array<uint8_t, 255> m_block;
	size_t m_blockSize = 0;
};

}  // namespace host
