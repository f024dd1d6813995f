#include "export/ImageWriters.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "export/PaletteBuilder.h"

namespace host {

namespace {

std::string
ErrnoText()
{
	return std::strerror(errno);
}

// A temporary file beside `path`, opened for writing; renamed into place by
// Commit or removed when abandoned.
class TempFile {
public:
	bool Open(const std::string& path, std::string& error)
	{
		m_target = path;
		m_temp = path + ".XXXXXX";
		const int fd = ::mkstemp(m_temp.data());
		if (fd < 0) {
			error = "cannot write " + path + ": " + ErrnoText();
			m_temp.clear();
			return false;
		}
		::fchmod(fd, 0644);
		m_file = ::fdopen(fd, "wb");
		if (m_file == nullptr) {
			error = "cannot write " + path + ": " + ErrnoText();
			::close(fd);
			Abandon();
			return false;
		}
		return true;
	}
	~TempFile() { Abandon(); }

	FILE* File() const { return m_file; }
	const std::string& TempPath() const { return m_temp; }

	bool Commit(std::string& error)
	{
		const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
		const int flushError = errno;
		const bool closed = std::fclose(m_file) == 0;
		m_file = nullptr;
		if (!flushed || !closed) {
			errno = flushed ? errno : flushError;
			error = "cannot write " + m_target + ": " + ErrnoText();
			Abandon();
			return false;
		}
		if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
			error = "cannot write " + m_target + ": " + ErrnoText();
			Abandon();
			return false;
		}
		m_temp.clear();
		return true;
	}

	void Abandon()
	{
		if (m_file != nullptr)
			std::fclose(m_file);
		m_file = nullptr;
		if (!m_temp.empty())
			::unlink(m_temp.c_str());
		m_temp.clear();
	}

private:
	std::string m_target;
	std::string m_temp;
	FILE* m_file = nullptr;
};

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

bool
CopyOrLinkFile(const std::string& from, const std::string& path, std::string& error)
{
	// Link under a temporary name, then rename over the target: the target's
	// old contents (perhaps a link shared with another frame) are never written to.
	std::string temp = path + ".XXXXXX";
	const int probe = ::mkstemp(temp.data());
	if (probe < 0) {
		error = "cannot write " + path + ": " + ErrnoText();
		return false;
	}
	::close(probe);
	::unlink(temp.c_str());
	if (::link(from.c_str(), temp.c_str()) == 0) {
		if (::rename(temp.c_str(), path.c_str()) == 0)
			return true;
		error = "cannot write " + path + ": " + ErrnoText();
		::unlink(temp.c_str());
		return false;
	}
	// No hard links here (some file systems have none): copy the bytes.
	const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0) {
		error = "cannot read " + from + ": " + ErrnoText();
		return false;
	}
	TempFile out;
	if (!out.Open(path, error)) {
		::close(in);
		return false;
	}
	std::array<char, 65536> buffer;
	for (;;) {
		const ssize_t got = ::read(in, buffer.data(), buffer.size());
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0) {
			error = "cannot read " + from + ": " + ErrnoText();
			::close(in);
			return false;
		}
		if (got == 0)
			break;
		if (std::fwrite(buffer.data(), 1, size_t(got), out.File()) != size_t(got)) {
			error = "cannot write " + path + ": " + ErrnoText();
			::close(in);
			return false;
		}
	}
	::close(in);
	return out.Commit(error);
}

// The giflib encoder, with its output routed either to the file or into the
// buffer that holds the last frame until its delay is known.
struct GifWriter::Encoder {
	TempFile file;
	GifFileType* gif = nullptr;
	bool capture = false;
	std::vector<GifByteType> pending;
	bool writeFailed = false;

	static int Output(GifFileType* gif, const GifByteType* bytes, int length)
	{
		auto* self = static_cast<Encoder*>(gif->UserData);
		if (self->capture) {
			self->pending.insert(self->pending.end(), bytes, bytes + length);
			return length;
		}
		const size_t written = std::fwrite(bytes, 1, size_t(length), self->file.File());
		if (written != size_t(length))
			self->writeFailed = true;
		return int(written);
	}

	~Encoder()
	{
		if (gif != nullptr) {
			int ignored = 0;
			EGifCloseFile(gif, &ignored);
		}
	}

	std::string GifError(const std::string& path) const
	{
		if (writeFailed)
			return "cannot write " + path + ": " + ErrnoText();
		const char* text = GifErrorString(gif != nullptr ? gif->Error : 0);
		return "cannot write " + path + ": " + (text != nullptr ? text : "GIF encoder error");
	}

	bool PutControl(bigtime_t units, int transparentIndex)
	{
		GraphicsControlBlock control{};
		control.DisposalMode = DISPOSE_DO_NOT;
		control.UserInputFlag = false;
		control.DelayTime = int(units);
		control.TransparentColor = transparentIndex;
		GifByteType bytes[4];
		EGifGCBToExtension(&control, bytes);
		return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
	}

	// The application extension that browsers and viewers read as the number
	// of times to play the animation again after the first: 0 for ever.
	bool PutLoop(int32 plays)
	{
		const int32 repeats = plays == kPlayForever ? 0 : plays - 1;
		static const char kNetscape[] = "NETSCAPE2.0";
		const GifByteType count[3] = {1, GifByteType(repeats & 0xff), GifByteType((repeats >> 8) & 0xff)};
		return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
			   EGifPutExtensionBlock(gif, sizeof kNetscape - 1, kNetscape) == GIF_OK &&
			   EGifPutExtensionBlock(gif, sizeof count, count) == GIF_OK &&
			   EGifPutExtensionTrailer(gif) == GIF_OK;
	}

	// A 1 x 1 frame of the transparent colour: shows nothing new, and carries
	// delay beyond what one frame's delay field can hold.
	bool PutHoldFrame(bigtime_t units)
	{
		if (!PutControl(units, 0))
			return false;
		GifColorType colours[2] = {{0, 0, 0}, {0, 0, 0}};
		ColorMapObject* map = GifMakeMapObject(2, colours);
		if (map == nullptr)
			return false;
		const bool described = EGifPutImageDesc(gif, 0, 0, 1, 1, false, map) == GIF_OK;
		GifFreeMapObject(map);
		GifPixelType pixel = 0;
		return described && EGifPutLine(gif, &pixel, 1) == GIF_OK;
	}
};

GifWriter::GifWriter() = default;
GifWriter::~GifWriter() = default;

bool
GifWriter::IsOpen() const
{
	return m_encoder != nullptr;
}

bool
GifWriter::Open(const std::string& path, int32 width, int32 height, std::string& error, int32 plays)
{
	if (width < 1 || height < 1 || width > 65535 || height > 65535) {
		error = "cannot write " + path + ": a GIF cannot be " + std::to_string(width) + "x" +
				std::to_string(height);
		return false;
	}
	if (plays < 0 || plays > kMaxPlays) {
		error = "cannot write " + path + ": a GIF cannot play " + std::to_string(plays) + " times";
		return false;
	}
	auto encoder = std::make_unique<Encoder>();
	if (!encoder->file.Open(path, error))
		return false;
	int code = 0;
	encoder->gif = EGifOpen(encoder.get(), &Encoder::Output, &code);
	if (encoder->gif == nullptr) {
		const char* text = GifErrorString(code);
		error = "cannot write " + path + ": " + (text != nullptr ? text : "GIF encoder error");
		return false;
	}
	EGifSetGifVersion(encoder->gif, true);
	if (EGifPutScreenDesc(encoder->gif, width, height, 8, 0, nullptr) != GIF_OK ||
		(plays != 1 && !encoder->PutLoop(plays))) {
		error = encoder->GifError(path);
		return false;
	}
	m_encoder = std::move(encoder);
	m_path = path;
	m_width = width;
	m_height = height;
	m_hasPending = false;
	m_pendingStart = 0;
	m_pendingEnd = 0;
	m_framesWritten = 0;
	return true;
}

bool
GifWriter::AddFrame(const PixelRef& pixels, const kit::IntRect& changed, bigtime_t delay, std::string& error)
{
	if (m_encoder == nullptr) {
		error = "GIF not open";
		return false;
	}
	kit::IntRect rect{std::max(changed.left, 0), std::max(changed.top, 0),
		std::min(changed.right, m_width - 1), std::min(changed.bottom, m_height - 1)};
	if (!m_hasPending) {
		// The first frame covers the canvas: nothing lies under it.
		rect = kit::IntRect{0, 0, m_width - 1, m_height - 1};
	}
	if (rect.IsEmpty() || pixels.width < m_width || pixels.height < m_height) {
		if (rect.IsEmpty()) {
			ExtendLastFrame(delay);
			return true;
		}
		error = "cannot write " + m_path + ": frame smaller than the GIF";
		return false;
	}
	if (m_hasPending && !FlushPending(error))
		return false;

	const int32 width = rect.right - rect.left + 1;
	const int32 height = rect.bottom - rect.top + 1;
	const Palette palette = BuildPalette(pixels, rect);
	ColorMapObject* map = GifMakeMapObject(palette.MapSize(), nullptr);
	if (map == nullptr) {
		error = "cannot write " + m_path + ": out of memory";
		return false;
	}
	for (int i = 0; i < palette.MapSize(); ++i) {
		const rgb_color colour =
			i < int(palette.colours.size()) ? palette.colours[size_t(i)] : rgb_color{0, 0, 0, 255};
		map->Colors[i] = GifColorType{colour.red, colour.green, colour.blue};
	}
	Encoder& encoder = *m_encoder;
	encoder.pending.clear();
	encoder.capture = true;
	bool ok = EGifPutImageDesc(encoder.gif, rect.left, rect.top, width, height, false, map) == GIF_OK;
	GifFreeMapObject(map);
	std::vector<GifPixelType> row(static_cast<size_t>(width));
	for (int32 y = rect.top; ok && y <= rect.bottom; ++y) {
		palette.MapRow(pixels.data + size_t(y) * pixels.stride + size_t(rect.left) * 4, width, row.data());
		ok = EGifPutLine(encoder.gif, row.data(), width) == GIF_OK;
	}
	encoder.capture = false;
	if (!ok) {
		error = encoder.GifError(m_path);
		return false;
	}
	m_hasPending = true;
	m_pendingStart = m_pendingEnd;
	m_pendingEnd = m_pendingStart + std::max<bigtime_t>(delay, 0);
	return true;
}

void
GifWriter::ExtendLastFrame(bigtime_t delay)
{
	if (m_hasPending)
		m_pendingEnd += std::max<bigtime_t>(delay, 0);
}

bool
GifWriter::FlushPending(std::string& error)
{
	if (!m_hasPending)
		return true;
	const auto units = [](bigtime_t time) { return (time + kDelayUnit / 2) / kDelayUnit; };
	bigtime_t remaining = units(m_pendingEnd) - units(m_pendingStart);
	Encoder& encoder = *m_encoder;
	const bigtime_t first = std::min<bigtime_t>(remaining, kMaxDelayUnits);
	bool ok = encoder.PutControl(first, NO_TRANSPARENT_COLOR);
	if (ok && std::fwrite(encoder.pending.data(), 1, encoder.pending.size(), encoder.file.File()) !=
				  encoder.pending.size()) {
		encoder.writeFailed = true;
		ok = false;
	}
	remaining -= first;
	while (ok && remaining > 0) {
		const bigtime_t part = std::min<bigtime_t>(remaining, kMaxDelayUnits);
		ok = encoder.PutHoldFrame(part);
		remaining -= part;
	}
	encoder.pending.clear();
	encoder.pending.shrink_to_fit();
	m_hasPending = false;
	if (!ok) {
		error = encoder.GifError(m_path);
		return false;
	}
	++m_framesWritten;
	return true;
}

bool
GifWriter::Close(std::string& error)
{
	if (m_encoder == nullptr) {
		error = "GIF not open";
		return false;
	}
	const bool flushed = FlushPending(error);
	// From here the writer is closed, whatever happens; a failed file is removed.
	std::unique_ptr<Encoder> encoder = std::move(m_encoder);
	if (!flushed)
		return false;
	int code = 0;
	const int closed = EGifCloseFile(encoder->gif, &code);
	encoder->gif = nullptr;
	if (closed != GIF_OK || encoder->writeFailed) {
		const char* text = GifErrorString(code);
		error = encoder->writeFailed
					? "cannot write " + m_path + ": " + ErrnoText()
					: "cannot write " + m_path + ": " + (text != nullptr ? text : "GIF error");
		return false;
	}
	return encoder->file.Commit(error);
}

}  // namespace host
