#include "live/ScaledBlit.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host {

namespace {

// One channel's place in a pixel: where its top bits go.
struct ChannelPlace {
	uint32_t mask = 0;
	int shift = 0;  // of the mask's lowest bit
	int bits = 0;   // width of the mask
};

ChannelPlace
PlaceOf(uint32_t mask)
{
	if (mask == 0)
		return ChannelPlace{};
	return ChannelPlace{mask, __builtin_ctz(mask), __builtin_popcount(mask)};
}

// Places the top bits of an 8-bit channel in a mask of any width and position.
uint32_t
PackChannel(const ChannelPlace& place, uint8_t value)
{
	if (place.mask == 0)
		return 0;
	const uint32_t scaled =
		place.bits >= 8 ? uint32_t(value) << (place.bits - 8) : uint32_t(value) >> (8 - place.bits);
	return (scaled << place.shift) & place.mask;
}

// A layout's channel places, worked out once per blit rather than per pixel.
class Packer {
public:
	explicit Packer(const PixelLayout& layout)
		: m_red(PlaceOf(layout.redMask)),
		  m_green(PlaceOf(layout.greenMask)),
		  m_blue(PlaceOf(layout.blueMask)),
		  m_opaque(layout.opaqueMask)
	{}

	uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue) const
	{
		return PackChannel(m_red, red) | PackChannel(m_green, green) | PackChannel(m_blue, blue) | m_opaque;
	}

private:
	ChannelPlace m_red, m_green, m_blue;
	uint32_t m_opaque;
};

void
StorePixel(uint8_t* at, uint32_t pixel, int bytesPerPixel, ByteOrder order)
{
	if (order == ByteOrder::LsbFirst) {
		for (int i = 0; i < bytesPerPixel; ++i)
			at[i] = uint8_t(pixel >> (8 * i));
	} else {
		for (int i = 0; i < bytesPerPixel; ++i)
			at[i] = uint8_t(pixel >> (8 * (bytesPerPixel - 1 - i)));
	}
}

kit::IntRect
Intersect(const kit::IntRect& a, const kit::IntRect& b)
{
	return kit::IntRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom)};
}

}  // namespace

Placement
PlaceRender(Size renderSize, Size windowSize)
{
	Placement placement;
	if (renderSize.width > 0 && renderSize.height > 0) {
		placement.factor = std::max<int32_t>(
			1, std::min(windowSize.width / renderSize.width, windowSize.height / renderSize.height));
	}
	// Halves toward zero, so a cropped render loses its extra column on the right.
	placement.left = (windowSize.width - renderSize.width * placement.factor) / 2;
	placement.top = (windowSize.height - renderSize.height * placement.factor) / 2;
	return placement;
}

kit::IntRect
Placement::ToWindow(const kit::IntRect& rect, Size windowSize) const
{
	if (rect.IsEmpty())
		return kit::IntRect{};
	const kit::IntRect scaled{left + rect.left * factor, top + rect.top * factor,
		left + (rect.right + 1) * factor - 1, top + (rect.bottom + 1) * factor - 1};
	return Intersect(scaled, kit::IntRect{0, 0, windowSize.width - 1, windowSize.height - 1});
}

uint32_t
PackPixel(const PixelLayout& layout, uint8_t red, uint8_t green, uint8_t blue)
{
	return Packer(layout).Pack(red, green, blue);
}

void
BlitScaled(const kit::Surface& surface, const kit::IntRect& rect, const Placement& placement,
	const PixelTarget& target)
{
	const kit::IntRect source = Intersect(rect, surface.Bounds());
	const kit::IntRect window = placement.ToWindow(source, Size{target.width, target.height});
	if (window.IsEmpty())
		return;
	const PixelLayout& layout = target.layout;
	const int bytes = layout.bytesPerPixel;
	const int32_t factor = placement.factor;
	const Packer packer(layout);
	// The common window format: stored as the machine's own 32-bit word.
	const bool fourBytesLsb =
		bytes == 4 && layout.byteOrder == ByteOrder::LsbFirst && std::endian::native == std::endian::little;

	// Each window row is made from one surface row; the first window row of
	// every block is converted, the others of the block are copies of it.
	for (int32_t y = window.top; y <= window.bottom; ++y) {
		uint8_t* row = target.data + size_t(y) * target.stride;
		const int32_t sourceY = (y - placement.top) / factor;
		const bool firstOfBlock = (y - placement.top) % factor == 0 || y == window.top;
		if (!firstOfBlock) {
			std::memcpy(row + size_t(window.left) * bytes, row - target.stride + size_t(window.left) * bytes,
				size_t(window.right - window.left + 1) * bytes);
			continue;
		}
		const uint8_t* sourceRow = surface.Data() + size_t(sourceY) * surface.Stride();
		int32_t lastX = -1;
		uint32_t lastRgba = 0;
		uint32_t pixel = packer.Pack(0, 0, 0);
		bool packed = false;
		for (int32_t x = window.left; x <= window.right; ++x) {
			const int32_t sourceX = (x - placement.left) / factor;
			if (sourceX != lastX) {
				// Runs of one colour are the rule on these screens: convert once per run.
				uint32_t rgba;
				std::memcpy(&rgba, sourceRow + size_t(sourceX) * 4, 4);
				if (!packed || rgba != lastRgba) {
					const uint8_t* channels = sourceRow + size_t(sourceX) * 4;
					pixel = packer.Pack(channels[0], channels[1], channels[2]);
					lastRgba = rgba;
					packed = true;
				}
				lastX = sourceX;
			}
			uint8_t* at = row + size_t(x) * bytes;
			if (fourBytesLsb) {
				std::memcpy(at, &pixel, 4);
			} else {
				StorePixel(at, pixel, bytes, layout.byteOrder);
			}
		}
	}
}

void
ClearTarget(const PixelTarget& target)
{
	const uint32_t black = PackPixel(target.layout, 0, 0, 0);
	const int bytes = target.layout.bytesPerPixel;
	for (int32_t y = 0; y < target.height; ++y) {
		uint8_t* row = target.data + size_t(y) * target.stride;
		if (black == 0) {
			std::memset(row, 0, size_t(target.width) * bytes);
			continue;
		}
		for (int32_t x = 0; x < target.width; ++x)
			StorePixel(row + size_t(x) * bytes, black, bytes, target.layout.byteOrder);
	}
}

}  // namespace host
