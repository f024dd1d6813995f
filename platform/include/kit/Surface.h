// The software surface that views draw into: an opaque RGBA8888 framebuffer
// with the damage since the host last presented, an optional presenter that Sync
// hands the damage to, and an optional record of the drawing calls received.
// Host-side code (host/, tests/) uses this; the module never does.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

class BView;

namespace kit {

// A pixel rectangle, both edges inside.
struct IntRect {
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = -1;
	int32_t bottom = -1;

	bool IsEmpty() const { return right < left || bottom < top; }
	int64_t Area() const { return IsEmpty() ? 0 : int64_t(right - left + 1) * (bottom - top + 1); }
	bool operator==(const IntRect&) const = default;
};

class Surface;

// Told when a surface's root view (the view given to AttachSurface) has its
// view colour set: a host that shows the view on part of a larger picture
// paints the rest of the picture in it. Called on the thread that set it.
class ViewColorListener {
public:
	virtual ~ViewColorListener() = default;
	virtual void ViewColorSet(rgb_color color) = 0;
};

// Shows a surface somewhere (a window, an image file). Present gets the surface
// and the damaged rectangles, all within the surface.
class Presenter {
public:
	virtual ~Presenter() = default;
	virtual void Present(const Surface& surface, const std::vector<IntRect>& damage) = 0;
};

enum class DrawOp : int {
	SetViewColor,
	Invalidate,
	SetHighColor,
	SetLowColor,
	SetFont,
	SetDrawingMode,
	FillRect,
	StrokeLine,
	StrokeRect,
	FillTriangle,
	DrawString,
	DrawBitmap,
	Sync
};

// One drawing call as a view received it, in surface coordinates.
struct DrawRecord {
	DrawOp op;
	const BView* view = nullptr;
	BRect rect;         // FillRect, StrokeRect, DrawBitmap destination, Invalidate
	BRect source;       // DrawBitmap source
	BPoint start;       // StrokeLine start, DrawString baseline start, FillTriangle a
	BPoint end;         // StrokeLine end, FillTriangle b
	BPoint third;       // FillTriangle c
	std::string text;   // DrawString bytes
	rgb_color color{};  // the colour the call draws in (or the colour set)
	rgb_color high{};
	rgb_color low{};
	bool lowPattern = false;  // B_SOLID_LOW
	drawing_mode mode = B_OP_COPY;
	float fontSize = 0;
};

enum class Recording { Off, On };

class Surface {
public:
	Surface(int32_t width, int32_t height);  // black

	int32_t Width() const { return m_width; }
	int32_t Height() const { return m_height; }
	IntRect Bounds() const { return IntRect{0, 0, m_width - 1, m_height - 1}; }
	// Row-major pixels, 4 bytes each in memory order R, G, B, A (A always 255).
	uint8_t* Data() { return m_pixels.data(); }
	const uint8_t* Data() const { return m_pixels.data(); }
	size_t Stride() const { return size_t(m_width) * 4; }
	rgb_color PixelAt(int32_t x, int32_t y) const;
	void SetPixel(int32_t x, int32_t y, rgb_color color);  // clipped, no damage

	// Fills a rectangle clipped to the surface and adds it to the damage.
	void FillRect(IntRect rect, rgb_color color);
	void AddDamage(IntRect rect);  // clipped to the surface
	const std::vector<IntRect>& Damage() const { return m_damage; }
	std::vector<IntRect> TakeDamage();
	// The same into `into`, whose old buffer the surface keeps, emptied, for the
	// damage to come: a caller taking the damage on every tick stops allocating
	// once both buffers have grown.
	void TakeDamage(std::vector<IntRect>& into);
	void MarkAllDamaged();

	void SetPresenter(Presenter* presenter) { m_presenter = presenter; }
	Presenter* GetPresenter() const { return m_presenter; }
	// Hands the damage to the presenter and clears it; without a presenter the
	// damage is kept for the host's next TakeDamage.
	void Sync();

	void SetViewColorListener(ViewColorListener* listener) { m_viewColorListener = listener; }
	ViewColorListener* GetViewColorListener() const { return m_viewColorListener; }

	void SetRecording(Recording recording) { m_recording = recording; }
	bool IsRecording() const { return m_recording == Recording::On; }
	void Record(DrawRecord record);
	const std::vector<DrawRecord>& Records() const { return m_records; }
	void ClearRecords() { m_records.clear(); }

private:
	// The pixels' memory (PixelMemory), left uninitialised: the surface
	// fills it itself, in one pass.
	template <typename T>
	struct CacheLineAllocator {
		using value_type = T;
		CacheLineAllocator() = default;
		template <typename U>
		CacheLineAllocator(const CacheLineAllocator<U>&)
		{}
		T* allocate(size_t count) { return static_cast<T*>(AllocatePixels(count * sizeof(T))); }
		void deallocate(T* p, size_t count) { FreePixels(p, count * sizeof(T)); }
		template <typename U>
		void construct(U* p) noexcept
		{
			::new (static_cast<void*>(p)) U;
		}
		bool operator==(const CacheLineAllocator&) const = default;
	};
	// Pixels start on a cache line, so that at the usual screen widths no
	// group of eight pixels the raster writes at once straddles two lines.
	// A frame of a megabyte or more has its pages mapped in one call before
	// it is filled: page by page, its first writes would take a fault each
	// (2,025 for a 1080p frame, 8,100 at 4K), which cost more than the fill.
	static void* AllocatePixels(size_t bytes);
	static void FreePixels(void* pixels, size_t bytes);

	int32_t m_width;
	int32_t m_height;
	std::vector<uint8_t, CacheLineAllocator<uint8_t>> m_pixels;
	std::vector<IntRect> m_damage;
	Presenter* m_presenter = nullptr;
	ViewColorListener* m_viewColorListener = nullptr;
	Recording m_recording = Recording::Off;
	std::vector<DrawRecord> m_records;
	// Guards the damage and the record: a window's views and a preview may draw
	// from different threads. Held by pointer so that a surface stays movable.
	std::unique_ptr<std::mutex> m_lock;
};

// Makes `view` a root view drawing into `surface` (or detaches it with nullptr).
// The view's frame is where it lies on the surface, in whole pixels: all of it,
// or a part (a host's stage), outside which the view draws nothing.
void AttachSurface(BView& view, Surface* surface);

}  // namespace kit
