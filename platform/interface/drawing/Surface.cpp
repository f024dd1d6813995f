// The software framebuffer behind every view, with its damage list and record.
#include <kit/Surface.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Raster.h"

namespace kit {

namespace {

// Beyond this many separate rectangles the damage collapses into their bounding
// box: presenting a little too much is cheaper than tracking many small pieces.
constexpr size_t kMaxDamageRects = 32;

bool
Touches(const IntRect& a, const IntRect& b)
{
	return a.left <= b.right + 1 && b.left <= a.right + 1 && a.top <= b.bottom + 1 && b.top <= a.bottom + 1;
}

bool
Contains(const IntRect& outer, const IntRect& inner)
{
	return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
		   outer.bottom >= inner.bottom;
}

IntRect
Union(const IntRect& a, const IntRect& b)
{
	return IntRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
		std::max(a.bottom, b.bottom)};
}

// Two touching rectangles merge when their union wastes little area over the two
// of them (rows of text, stacked lines, adjacent fills).
bool
WorthMerging(const IntRect& a, const IntRect& b)
{
	if (!Touches(a, b))
		return false;
	const int64_t joined = Union(a, b).Area();
	return joined * 4 <= (a.Area() + b.Area()) * 5;
}

}  // namespace

namespace {

constexpr size_t kCacheLine = 64;
constexpr size_t kPage = 4096;
// From this size on, pixels get pages of their own, mapped before the fill.
constexpr size_t kPrefaultFrom = size_t(1) << 20;

}  // namespace

void*
Surface::AllocatePixels(size_t bytes)
{
	if (bytes < kPrefaultFrom)
		return ::operator new (bytes, std::align_val_t{kCacheLine});
	const size_t rounded = (bytes + kPage - 1) / kPage * kPage;
	void* pixels = std::aligned_alloc(kPage, rounded);
	if (pixels == nullptr)
		throw std::bad_alloc();
#ifdef MADV_POPULATE_WRITE
	// Only advice: a kernel without it takes the faults on the first writes.
	::madvise(pixels, rounded, MADV_POPULATE_WRITE);
#endif
	return pixels;
}

void
Surface::FreePixels(void* pixels, size_t bytes)
{
	if (bytes < kPrefaultFrom) {
		::operator delete (pixels, std::align_val_t{kCacheLine});
	} else {
		std::free(pixels);
	}
}

Surface::Surface(int32_t width, int32_t height)
	: m_width(std::max<int32_t>(width, 0)),
	  m_height(std::max<int32_t>(height, 0)),
	  m_pixels(size_t(m_width) * size_t(m_height) * 4),  // filled below
	  m_lock(std::make_unique<std::mutex>())
{
	// Opaque black: only the alpha bytes differ from zero.
	raster::FillPixels(*this, Bounds(), raster::Pack(rgb_color{0, 0, 0, 255}));
}

rgb_color
Surface::PixelAt(int32_t x, int32_t y) const
{
	if (x < 0 || y < 0 || x >= m_width || y >= m_height)
		return rgb_color{0, 0, 0, 0};
	const uint8_t* p = m_pixels.data() + size_t(y) * Stride() + size_t(x) * 4;
	return rgb_color{p[0], p[1], p[2], p[3]};
}

void
Surface::SetPixel(int32_t x, int32_t y, rgb_color color)
{
	if (x < 0 || y < 0 || x >= m_width || y >= m_height)
		return;
	uint8_t* p = m_pixels.data() + size_t(y) * Stride() + size_t(x) * 4;
	p[0] = color.red;
	p[1] = color.green;
	p[2] = color.blue;
	p[3] = 255;
}

void
Surface::FillRect(IntRect rect, rgb_color color)
{
	color.alpha = 255;
	const IntRect clipped = raster::Intersect(rect, Bounds());
	if (clipped.IsEmpty())
		return;
	raster::FillPixels(*this, clipped, raster::Pack(color));
	AddDamage(clipped);
}

void
Surface::AddDamage(IntRect rect)
{
	IntRect added = raster::Intersect(rect, Bounds());
	if (added.IsEmpty())
		return;
	std::lock_guard<std::mutex> guard(*m_lock);
	if (Contains(added, Bounds())) {
		m_damage.assign(1, Bounds());
		return;
	}
	for (const IntRect& existing : m_damage) {
		if (Contains(existing, added))
			return;
	}
	// Absorb every rectangle the new one covers or merges well with; a merge can
	// make the new rectangle reach further, so repeat until nothing changes.
	bool merged = true;
	while (merged) {
		merged = false;
		for (size_t i = 0; i < m_damage.size();) {
			if (Contains(added, m_damage[i]) || WorthMerging(added, m_damage[i])) {
				added = Union(added, m_damage[i]);
				m_damage[i] = m_damage.back();
				m_damage.pop_back();
				merged = true;
			} else {
				++i;
			}
		}
	}
	m_damage.push_back(added);
	if (m_damage.size() > kMaxDamageRects) {
		IntRect all = m_damage.front();
		for (const IntRect& r : m_damage)
			all = Union(all, r);
		m_damage.assign(1, all);
	}
}

std::vector<IntRect>
Surface::TakeDamage()
{
	std::vector<IntRect> taken;
	TakeDamage(taken);
	return taken;
}

void
Surface::TakeDamage(std::vector<IntRect>& into)
{
	into.clear();
	std::lock_guard<std::mutex> guard(*m_lock);
	into.swap(m_damage);
}

void
Surface::MarkAllDamaged()
{
	AddDamage(Bounds());
}

void
Surface::Sync()
{
	if (m_presenter == nullptr)
		return;
	// The presenter runs outside the lock: it may read pixels for a while, and
	// other threads may keep adding damage meanwhile. Each thread keeps the
	// buffer of its last Sync, so that a tick's Sync does not allocate; a Sync
	// from inside a Present finds it taken and starts a new one.
	thread_local std::vector<IntRect> spare;
	std::vector<IntRect> damage = std::move(spare);
	TakeDamage(damage);
	if (!damage.empty())
		m_presenter->Present(*this, damage);
	spare = std::move(damage);
}

void
Surface::Record(DrawRecord record)
{
	if (m_recording != Recording::On)
		return;
	std::lock_guard<std::mutex> guard(*m_lock);
	m_records.push_back(std::move(record));
}

}  // namespace kit
