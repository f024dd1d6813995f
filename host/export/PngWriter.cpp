#include <png.h>

#include <csetjmp>
#include <cstring>

#include "export/ImageWriters.h"
#include "export/OutputFile.h"

namespace host {

namespace {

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
EncodePng(FILE* file, const PixelRef& pixels, PngErrorState& state)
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
	// The screens are large flat areas: fast compression loses little here.
	png_set_compression_level(png, 1);
	png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
	png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8, PNG_COLOR_TYPE_RGB,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
	png_write_info(png, info);
	// The rows are RGBA; the alpha byte is dropped as filler.
	png_set_filler(png, 0, PNG_FILLER_AFTER);
	for (int32 y = 0; y < pixels.height; ++y) {
		png_write_row(png, pixels.data + size_t(y) * pixels.stride);
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

}  // namespace

bool
WritePng(const std::string& path, const PixelRef& pixels, std::string& error)
{
	TempFile file;
	if (!file.Open(path, error))
		return false;
	PngErrorState state;
	if (!EncodePng(file.File(), pixels, state)) {
		error = "cannot write " + path + ": " + state.message;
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
