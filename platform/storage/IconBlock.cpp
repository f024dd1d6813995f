#include "IconBlock.h"

#include <cstring>

namespace kit {

namespace {

constexpr char kMagic[4] = {'K', 'I', 'C', 'N'};

void
PutU32(std::vector<uint8_t>& out, uint32_t value)
{
	for (int shift = 0; shift < 32; shift += 8)
		out.push_back(uint8_t(value >> shift));
}

// Reads little-endian words from a byte range, failing at its end.
class Reader {
public:
	explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

	bool U32(uint32_t* value)
	{
		if (m_bytes.size() - m_at < 4)
			return false;
		*value = uint32_t(m_bytes[m_at]) | uint32_t(m_bytes[m_at + 1]) << 8 |
				 uint32_t(m_bytes[m_at + 2]) << 16 | uint32_t(m_bytes[m_at + 3]) << 24;
		m_at += 4;
		return true;
	}
	bool Bytes(size_t length, std::span<const uint8_t>* bytes)
	{
		if (m_bytes.size() - m_at < length)
			return false;
		*bytes = m_bytes.subspan(m_at, length);
		m_at += length;
		return true;
	}

private:
	std::span<const uint8_t> m_bytes;
	size_t m_at = 0;
};

}  // namespace

std::vector<uint8_t>
EncodeIconBlock(const std::vector<IconImage>& icons)
{
	std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
	PutU32(out, kIconBlockVersion);
	PutU32(out, uint32_t(icons.size()));
	for (const IconImage& icon : icons) {
		PutU32(out, icon.size);
		PutU32(out, icon.colorSpace);
		PutU32(out, uint32_t(icon.pixels.size()));
		out.insert(out.end(), icon.pixels.begin(), icon.pixels.end());
	}
	return out;
}

IconLookup
FindIcon(std::span<const uint8_t> block, uint32_t size, IconImage* icon)
{
	Reader reader(block);
	std::span<const uint8_t> magic;
	uint32_t version = 0;
	uint32_t count = 0;
	if (!reader.Bytes(sizeof kMagic, &magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0 ||
		!reader.U32(&version) || version != kIconBlockVersion || !reader.U32(&count)) {
		return IconLookup::Malformed;
	}
	// The whole block is checked before any icon of it is used.
	IconLookup result = IconLookup::NotFound;
	for (uint32_t i = 0; i < count; ++i) {
		uint32_t iconSize = 0;
		uint32_t colorSpace = 0;
		uint32_t length = 0;
		std::span<const uint8_t> pixels;
		if (!reader.U32(&iconSize) || !reader.U32(&colorSpace) || !reader.U32(&length) ||
			uint64_t(iconSize) * iconSize != length || !reader.Bytes(length, &pixels)) {
			return IconLookup::Malformed;
		}
		if (iconSize == size && result == IconLookup::NotFound) {
			icon->size = iconSize;
			icon->colorSpace = colorSpace;
			icon->pixels.assign(pixels.begin(), pixels.end());
			result = IconLookup::Found;
		}
	}
	return result;
}

}  // namespace kit
