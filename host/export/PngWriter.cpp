// PNG frames. The crash screens have a handful of colours, so a frame with at
// most 256 is written as palette indices packed to the bit depth its palette
// needs (1 bit for two colours): a 1080p Windows screen is then 260 kB to
// compress instead of 6.2 MB of RGB. Those PNGs are put together here and
// their image data compressed in one piece by libdeflate, which gives zlib's
// level 6 sizes in half its time on these pictures. Other frames are written
// as 8-bit RGB by libpng, row by row.
#include <libdeflate.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "export/ImageWriters.h"
#include "export/OutputFile.h"
#include "export/PaletteBuilder.h"

namespace host {

namespace {

// libdeflate's level for the indexed image data, chosen by measuring every
// crash screen, complete, at 640x480 and 1920x1080 against optipng -o2 of the
// same frame: level 6 comes within 1.26 times its size on every one, in at
// most a quarter of the time libpng takes for the RGB frame. Level 7 brings
// the worst to 1.21 in 1.25 times level 6's time, level 9 to 1.18 in 3 times.
constexpr int kDeflateLevel = 6;

// --- Indexed PNGs ------------------------------------------------------------

// The smallest PNG bit depth whose indices cover `colours`.
int
BitDepthFor(size_t colours)
{
	if (colours <= 2)
		return 1;
	if (colours <= 4)
		return 2;
	if (colours <= 16)
		return 4;
	return 8;
}

// Packs one index per byte into `depth` bits each, leftmost pixel in the high
// bits, as PNG rows hold them. `packed` may be `indices` itself: each byte is
// written after the indices it holds have been read.
template <int depth>
void
PackIndices(const uint8_t* indices, int32 count, uint8_t* packed)
{
	constexpr int kPerByte = 8 / depth;
	int32 x = 0;
	// Eight indices at a time, as one little-endian word of a byte each.
	for (; x + 8 <= count; x += 8) {
		uint64_t eight;
		std::memcpy(&eight, indices + x, 8);
		if constexpr (std::endian::native == std::endian::big)
			eight = __builtin_bswap64(eight);
		if constexpr (depth == 1) {
			// One multiply: byte i lands on bit 63 - i, and no two products share a bit.
			*packed++ = uint8_t((eight * 0x8040201008040201ull) >> 56);
		} else if constexpr (depth == 2) {
			// Pairs of indices to nibbles in the low byte of each 16-bit lane,
			// then pairs of nibbles to bytes in the low byte of each 32-bit lane.
			const uint64_t nibbles = ((eight << 2) | (eight >> 8)) & 0x00ff00ff00ff00ffull;
			const uint64_t bytes = ((nibbles << 4) | (nibbles >> 16)) & 0x000000ff000000ffull;
			*packed++ = uint8_t(bytes);
			*packed++ = uint8_t(bytes >> 32);
		} else {
			// Pairs of indices to bytes in the low byte of each 16-bit lane.
			const uint64_t bytes = ((eight << 4) | (eight >> 8)) & 0x00ff00ff00ff00ffull;
			*packed++ = uint8_t(bytes);
			*packed++ = uint8_t(bytes >> 16);
			*packed++ = uint8_t(bytes >> 32);
			*packed++ = uint8_t(bytes >> 48);
		}
	}
	for (; x + kPerByte <= count; x += kPerByte) {
		unsigned byte = 0;
		for (int i = 0; i < kPerByte; ++i)
			byte = byte << depth | indices[x + i];
		*packed++ = uint8_t(byte);
	}
	if (x < count) {
		unsigned byte = 0;
		int used = 0;
		for (; x < count; ++x, ++used)
			byte = byte << depth | indices[x];
		*packed = uint8_t(byte << (depth * (kPerByte - used)));
	}
}

void
PackRow(const uint8_t* indices, int32 count, int depth, uint8_t* packed)
{
	switch (depth) {
		case 1:
			return PackIndices<1>(indices, count, packed);
		case 2:
			return PackIndices<2>(indices, count, packed);
		case 4:
			return PackIndices<4>(indices, count, packed);
		default:
			std::memmove(packed, indices, size_t(count));
	}
}

void
PutBigEndian(uint8_t* at, uint32_t value)
{
	at[0] = uint8_t(value >> 24);
	at[1] = uint8_t(value >> 16);
	at[2] = uint8_t(value >> 8);
	at[3] = uint8_t(value);
}

// Writes one chunk: its length, type, data and the CRC of type and data.
bool
PutChunk(FILE* file, const char (&type)[5], const uint8_t* data, size_t size)
{
	uint8_t head[8];
	PutBigEndian(head, uint32_t(size));
	std::memcpy(head + 4, type, 4);
	uint8_t tail[4];
	uint32_t crc = libdeflate_crc32(0, head + 4, 4);
	if (size > 0)
		crc = libdeflate_crc32(crc, data, size);  // (given no data, libdeflate answers 0, not the CRC so far)
	PutBigEndian(tail, crc);
	return std::fwrite(head, 1, 8, file) == 8 && (size == 0 || std::fwrite(data, 1, size, file) == size) &&
		   std::fwrite(tail, 1, 4, file) == 4;
}

struct CompressorDeleter {
	void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Writes the picture whose pixels are `image`: each row a filter byte (none:
// palette indices do not gain from PNG's filters) and the row's indices, one
// per byte, which are packed here in place to `depth` bits.
bool
EncodeIndexed(FILE* file, int32 width, int32 height, const std::vector<rgb_color>& colours,
	std::vector<uint8_t>& image, std::string& error)
{
	const int depth = BitDepthFor(colours.size());
	const size_t rowIn = size_t(width) + 1;
	const size_t rowOut = (size_t(width) * size_t(depth) + 7) / 8 + 1;
	for (int32 y = 0; y < height; ++y) {
		uint8_t* packed = &image[size_t(y) * rowOut];
		const uint8_t* indices = &image[size_t(y) * rowIn + 1];
		packed[0] = 0;
		PackRow(indices, width, depth, packed + 1);
	}
	const size_t rawSize = rowOut * size_t(height);

	// One compressor for each thread, kept from frame to frame: making one
	// costs more than compressing a small screen (its tables, some hundreds
	// of kilobytes, are fresh pages every time).
	thread_local const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
		libdeflate_alloc_compressor(kDeflateLevel));
	if (!compressor) {
		error = "out of memory";
		return false;
	}
	// Room for the worst case, left uninitialised: the pages the compressed
	// data does not reach are never touched, so they cost no memory.
	const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawSize);
	const std::unique_ptr<uint8_t[]> compressed(new uint8_t[bound]);
	const size_t compressedSize =
		libdeflate_zlib_compress(compressor.get(), image.data(), rawSize, compressed.get(), bound);
	if (compressedSize == 0) {
		error = "the image data did not compress";
		return false;
	}

	static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	uint8_t header[13];
	PutBigEndian(header, uint32_t(width));
	PutBigEndian(header + 4, uint32_t(height));
	header[8] = uint8_t(depth);
	header[9] = 3;   // colour type: palette
	header[10] = 0;  // deflate
	header[11] = 0;  // adaptive filtering, one filter byte per row
	header[12] = 0;  // not interlaced
	std::vector<uint8_t> palette;
	for (const rgb_color& colour : colours)
		palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
	const bool written = std::fwrite(kSignature, 1, sizeof kSignature, file) == sizeof kSignature &&
						 PutChunk(file, "IHDR", header, sizeof header) &&
						 PutChunk(file, "PLTE", palette.data(), palette.size()) &&
						 PutChunk(file, "IDAT", compressed.get(), compressedSize) &&
						 PutChunk(file, "IEND", nullptr, 0);
	if (!written)
		error = ErrnoText();
	return written;
}

// --- RGB PNGs ----------------------------------------------------------------

struct PngErrorState {
	std::jmp_buf jump;
	char message[256] = {};
};

void
PngError(png_structp png, png_const_charp message)
{
	auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
	std::snprintf(state->message, sizeof state->message, "%s", message);
	std::longjmp(state->jump, 1);
}

void
PngWarning(png_structp, png_const_charp)
{}

// Kept free of objects with destructors: libpng reports errors by longjmp.
bool
EncodeRgb(FILE* file, const PixelRef& pixels, PngErrorState& state)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
	if (png == nullptr) {
		std::snprintf(state.message, sizeof state.message, "out of memory");
		return false;
	}
	png_infop info = png_create_info_struct(png);
	if (info == nullptr || setjmp(state.jump) != 0) {
		png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
		if (state.message[0] == '\0')
			std::snprintf(state.message, sizeof state.message, "out of memory");
		return false;
	}
	png_init_io(png, file);
	// Many colours: fast compression, over differences from the pixel to the left.
	png_set_compression_level(png, 1);
	png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
	png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8, PNG_COLOR_TYPE_RGB,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
	png_write_info(png, info);
	// The rows are RGBA; the alpha byte is dropped as filler.
	png_set_filler(png, 0, PNG_FILLER_AFTER);
	for (int32 y = 0; y < pixels.height; ++y)
		png_write_row(png, pixels.data + size_t(y) * pixels.stride);
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

}  // namespace

bool
EncodePng(FILE* file, const PixelRef& pixels, PngColours colours, std::string& error)
{
	if (colours == PngColours::Fewest) {
		// Each row's indices one byte after its filter byte, as EncodeIndexed takes them.
		const size_t rowIn = size_t(pixels.width) + 1;
		std::vector<uint8_t> image(rowIn * size_t(pixels.height));
		ColourTable table;
		const kit::IntRect all{0, 0, pixels.width - 1, pixels.height - 1};
		if (IndexPixels(pixels, all, table, image.data() + 1, rowIn))
			return EncodeIndexed(file, pixels.width, pixels.height, table.Colours(), image, error);
	}
	PngErrorState state;
	if (!EncodeRgb(file, pixels, state)) {
		error = state.message;
		return false;
	}
	return true;
}

bool
WritePng(const std::string& path, const PixelRef& pixels, std::string& error)
{
	TempFile file;
	if (!file.Open(path, error))
		return false;
	std::string detail;
	if (!EncodePng(file.File(), pixels, PngColours::Fewest, detail)) {
		error = "cannot write " + path + ": " + detail;
		return false;
	}
	return file.Commit(error);
}

bool
WritePng(const std::string& path, const kit::Surface& surface, std::string& error)
{
	return WritePng(path, PixelRef::Of(surface), error);
}

}  // namespace host
