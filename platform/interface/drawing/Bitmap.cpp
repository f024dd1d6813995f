// Off-screen bitmaps: plain pixel storage, rows padded to 4 bytes.
#include <Bitmap.h>
#include <kit/Testing.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<int> g_failingAllocations{0};

// Claims one injected failure, if any are left.
bool
TakeInjectedFailure()
{
	int left = g_failingAllocations.load();
	while (left > 0) {
		if (g_failingAllocations.compare_exchange_weak(left, left - 1))
			return true;
	}
	return false;
}

int32
BytesPerPixel(color_space space)
{
	switch (space) {
		case B_CMAP8:
			return 1;
		case B_RGB32:
		case B_RGBA32:
			return 4;
		default:
			return 0;
	}
}

}  // namespace

namespace kit {

void
FailNextBitmapAllocations(int count)
{
	g_failingAllocations.store(std::max(count, 0));
}

}  // namespace kit

BBitmap::BBitmap(BRect bounds, color_space space, bool /*acceptsViews*/, bool /*needContiguous*/)
	: m_bounds(bounds), m_space(space), m_bytesPerRow(0), m_status(B_OK)
{
	const int32 bytesPerPixel = BytesPerPixel(space);
	if (bytesPerPixel == 0 || !bounds.IsValid()) {
		m_status = B_BAD_VALUE;
		return;
	}
	if (TakeInjectedFailure()) {
		m_status = B_NO_MEMORY;
		return;
	}
	const int64 width = int64(bounds.IntegerWidth()) + 1;
	const int64 height = int64(bounds.IntegerHeight()) + 1;
	const int64 bytesPerRow = (width * bytesPerPixel + 3) & ~int64(3);
	if (bytesPerRow * height > INT32_MAX) {
		m_status = B_NO_MEMORY;
		return;
	}
	try {
		m_bits.assign(size_t(bytesPerRow * height), 0);
	} catch (const std::bad_alloc&) {
		m_status = B_NO_MEMORY;
		return;
	}
	m_bytesPerRow = int32(bytesPerRow);
}

BBitmap::~BBitmap() = default;

status_t
BBitmap::InitCheck() const
{
	return m_status;
}
bool
BBitmap::IsValid() const
{
	return m_status == B_OK;
}
BRect
BBitmap::Bounds() const
{
	return m_bounds;
}
color_space
BBitmap::ColorSpace() const
{
	return m_space;
}
int32
BBitmap::BytesPerRow() const
{
	return m_bytesPerRow;
}
int32
BBitmap::BitsLength() const
{
	return int32(m_bits.size());
}
void*
BBitmap::Bits()
{
	return m_bits.empty() ? nullptr : m_bits.data();
}
const void*
BBitmap::Bits() const
{
	return m_bits.empty() ? nullptr : m_bits.data();
}

void
BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (data == nullptr || length <= 0 || offset != 0 || space != m_space || m_bits.empty())
		return;
	std::memcpy(m_bits.data(), data, size_t(std::min(length, BitsLength())));
}
