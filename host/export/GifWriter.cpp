#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "export/ImageWriters.h"
#include "export/OutputFile.h"
#include "export/PaletteBuilder.h"

namespace host {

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
	// The exact colours when the rectangle has at most 256, else the cube.
	std::vector<GifPixelType> indices(size_t(width) * size_t(height));
	ColourTable table;
	std::vector<rgb_color> colours;
	if (IndexPixels(pixels, rect, table, indices.data(), size_t(width))) {
		colours = table.Colours();
	} else {
		colours = CubeColours();
		for (int32 y = rect.top; y <= rect.bottom; ++y) {
			CubeIndexRow(pixels.data + size_t(y) * pixels.stride + size_t(rect.left) * 4, width,
				&indices[size_t(y - rect.top) * size_t(width)]);
		}
	}
	int mapSize = 2;
	while (mapSize < int(colours.size()))
		mapSize *= 2;
	ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
	if (map == nullptr) {
		error = "cannot write " + m_path + ": out of memory";
		return false;
	}
	for (int i = 0; i < mapSize; ++i) {
		const rgb_color colour = i < int(colours.size()) ? colours[size_t(i)] : rgb_color{0, 0, 0, 255};
		map->Colors[i] = GifColorType{colour.red, colour.green, colour.blue};
	}
	Encoder& encoder = *m_encoder;
	encoder.pending.clear();
	encoder.capture = true;
	bool ok = EGifPutImageDesc(encoder.gif, rect.left, rect.top, width, height, false, map) == GIF_OK;
	GifFreeMapObject(map);
	for (int32 y = 0; ok && y < height; ++y)
		ok = EGifPutLine(encoder.gif, &indices[size_t(y) * size_t(width)], width) == GIF_OK;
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
