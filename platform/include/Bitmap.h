// Off-screen bitmaps. Only B_CMAP8 is needed by the module: one byte per pixel,
// rows padded to a multiple of 4 bytes.
#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

class BBitmap {
public:
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needContiguous = false);
	virtual ~BBitmap();

	// B_OK, or B_NO_MEMORY when the pixels could not be allocated (then Bits() is NULL).
	status_t InitCheck() const;
	bool IsValid() const;

	BRect Bounds() const;
	color_space ColorSpace() const;
	int32 BytesPerRow() const;
	int32 BitsLength() const;
	void* Bits();
	const void* Bits() const;

	// Copies `length` bytes of rows top to bottom into the bitmap from `offset`.
	// Only offset 0 and the bitmap's own colour space are supported.
	void SetBits(const void* data, int32 length, int32 offset, color_space space);

private:
	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	BRect m_bounds;
	color_space m_space;
	int32 m_bytesPerRow;
	std::vector<uint8> m_bits;
	status_t m_status;
};

#endif  // _BITMAP_H
