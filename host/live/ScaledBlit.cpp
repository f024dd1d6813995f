#include "live/ScaledBlit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "common/Stage.h"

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

// Where each channel's byte goes in a 32-bit pixel whose channels are whole
// bytes, as the usual X11 and SDL formats are.
struct ByteShifts {
	int red = 0;
	int green = 0;
	int blue = 0;
};

std::optional<ByteShifts>
ByteChannels(const PixelLayout& layout)
{
	const auto shift = [](uint32_t mask) {
		return std::popcount(mask) == 8 && std::countr_zero(mask) % 8 == 0 ? std::countr_zero(mask) : -1;
	};
	const ByteShifts shifts{shift(layout.redMask), shift(layout.greenMask), shift(layout.blueMask)};
	if (layout.bytesPerPixel != 4 || shifts.red < 0 || shifts.green < 0 || shifts.blue < 0)
		return std::nullopt;
	return shifts;
}

// RGBA surface words into such pixels: a shift of each byte. For one word,
// or for a vector of them.
template <typename Words>
Words
Convert(Words rgba, ByteShifts shifts, uint32_t opaque)
{
	return ((rgba & 0xff) << shifts.red) | (((rgba >> 8) & 0xff) << shifts.green) |
		   (((rgba >> 16) & 0xff) << shifts.blue) | opaque;
}

// One row at the run's own size, stored as the machine's own words; four
// pixels at a time in vector registers, which the compiler's vectoriser does
// not do for this loop at -O2.
void
ConvertRow(const uint8_t* from, uint8_t* to, int32_t count, ByteShifts shifts, uint32_t opaque)
{
	using FourWords = uint32_t __attribute__((vector_size(16)));
	int32_t i = 0;
	for (; i + 4 <= count; i += 4) {
		FourWords rgba;
		std::memcpy(&rgba, from + size_t(i) * 4, sizeof rgba);
		const FourWords pixels = Convert(rgba, shifts, opaque);
		std::memcpy(to + size_t(i) * 4, &pixels, sizeof pixels);
	}
	for (; i < count; ++i) {
		uint32_t rgba;
		std::memcpy(&rgba, from + size_t(i) * 4, 4);
		const uint32_t pixel = Convert(rgba, shifts, opaque);
		std::memcpy(to + size_t(i) * 4, &pixel, 4);
	}
}

int32_t
CeilDivide(int32_t a, int32_t b)
{
	return (a + b - 1) / b;
}

}  // namespace

kit::IntRect
Intersect(const kit::IntRect& a, const kit::IntRect& b)
{
	return kit::IntRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom)};
}

Placement
PlaceRender(Size renderSize, Size windowSize)
{
	Placement placement;
	const int32_t width = windowSize.width;
	const int32_t height = windowSize.height;
	if (renderSize.width <= 0 || renderSize.height <= 0 || width <= 0 || height <= 0)
		return placement;
	placement.factor = std::min(width / renderSize.width, height / renderSize.height);
	if (placement.factor < 1) {
		placement.factor = 1;
		placement.divisor =
			std::max(CeilDivide(renderSize.width, width), CeilDivide(renderSize.height, height));
	}
	// Shown, every divisor-th pixel from the first: ceil(size / divisor) of them.
	const int32_t shownWidth = CeilDivide(renderSize.width, placement.divisor) * placement.factor;
	const int32_t shownHeight = CeilDivide(renderSize.height, placement.divisor) * placement.factor;
	// Halves toward zero: an odd pixel left over goes to the right or bottom.
	placement.left = (width - shownWidth) / 2;
	placement.top = (height - shownHeight) / 2;
	return placement;
}

kit::IntRect
Placement::ToWindow(const kit::IntRect& rect, Size windowSize) const
{
	if (rect.IsEmpty())
		return kit::IntRect{};
	// Scaled down, the window pixels whose sample falls in the rectangle.
	const kit::IntRect sampled{CeilDivide(rect.left, divisor), CeilDivide(rect.top, divisor),
		rect.right / divisor, rect.bottom / divisor};
	if (sampled.IsEmpty())
		return kit::IntRect{};
	const kit::IntRect scaled{left + sampled.left * factor, top + sampled.top * factor,
		left + (sampled.right + 1) * factor - 1, top + (sampled.bottom + 1) * factor - 1};
	return Intersect(scaled, kit::IntRect{0, 0, windowSize.width - 1, windowSize.height - 1});
}

kit::IntRect
Placement::ToRender(const kit::IntRect& rect, Size renderSize) const
{
	const kit::IntRect render{0, 0, renderSize.width - 1, renderSize.height - 1};
	// The window pixels the render covers, every sample a factor x factor block.
	const kit::IntRect covered{left, top, left + CeilDivide(renderSize.width, divisor) * factor - 1,
		top + CeilDivide(renderSize.height, divisor) * factor - 1};
	const kit::IntRect shown = Intersect(rect, covered);
	if (shown.IsEmpty())
		return kit::IntRect{};
	// The render pixel each corner shows; scaled down, the last one's whole
	// run of divisor pixels, so that its sample is inside.
	const kit::IntRect sampled{(shown.left - left) / factor * divisor, (shown.top - top) / factor * divisor,
		(shown.right - left) / factor * divisor + divisor - 1,
		(shown.bottom - top) / factor * divisor + divisor - 1};
	return Intersect(sampled, render);
}

std::vector<kit::IntRect>
BorderAround(const Placement& placement, Size renderSize, Size windowSize)
{
	const kit::IntRect render{0, 0, renderSize.width - 1, renderSize.height - 1};
	return Surround(kit::IntRect{0, 0, windowSize.width - 1, windowSize.height - 1},
		placement.ToWindow(render, windowSize));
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
	const int32_t divisor = placement.divisor;
	const Packer packer(layout);
	// The common window format: stored as the machine's own 32-bit word.
	const bool fourBytesLsb =
		bytes == 4 && layout.byteOrder == ByteOrder::LsbFirst && std::endian::native == std::endian::little;
	const std::optional<ByteShifts> byteChannels = ByteChannels(layout);
	if (fourBytesLsb && byteChannels && factor == 1 && divisor == 1) {
		// At the run's own size a window pixel is the surface pixel under it.
		const size_t width = size_t(window.right - window.left + 1);
		for (int32_t y = window.top; y <= window.bottom; ++y) {
			const uint8_t* from = surface.Data() + size_t(y - placement.top) * surface.Stride() +
								  size_t(window.left - placement.left) * 4;
			ConvertRow(from, target.data + size_t(y) * target.stride + size_t(window.left) * 4,
				int32_t(width), *byteChannels, layout.opaqueMask);
		}
		return;
	}

	// Each window row is made from one surface row; the first window row of
	// every block is converted, the others of the block are copies of it.
	for (int32_t y = window.top; y <= window.bottom; ++y) {
		uint8_t* row = target.data + size_t(y) * target.stride;
		const int32_t sourceY = (y - placement.top) / factor * divisor;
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
			const int32_t sourceX = (x - placement.left) / factor * divisor;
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
	FillTarget(target, {kit::IntRect{0, 0, target.width - 1, target.height - 1}}, rgb_color{0, 0, 0, 255});
}

void
FillTarget(const PixelTarget& target, const std::vector<kit::IntRect>& rects, rgb_color color)
{
	const uint32_t pixel = PackPixel(target.layout, color.red, color.green, color.blue);
	const int bytes = target.layout.bytesPerPixel;
	const kit::IntRect bounds{0, 0, target.width - 1, target.height - 1};
	for (const kit::IntRect& rect : rects) {
		const kit::IntRect area = Intersect(rect, bounds);
		for (int32_t y = area.top; y <= area.bottom; ++y) {
			uint8_t* row = target.data + size_t(y) * target.stride + size_t(area.left) * bytes;
			const size_t count = size_t(area.right - area.left + 1);
			if (pixel == 0) {
				std::memset(row, 0, count * bytes);
				continue;
			}
			for (size_t x = 0; x < count; ++x)
				StorePixel(row + x * bytes, pixel, bytes, target.layout.byteOrder);
		}
	}
}

}  // namespace host
