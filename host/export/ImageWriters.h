// Writing surfaces as image files: PNG frames and an animated GIF that is
// written one frame at a time, so that a long render never holds more than the
// frame being encoded. Both write to a temporary file beside the target and
// rename it into place when complete.
#pragma once

#include <SupportDefs.h>
#include <kit/Surface.h>

#include <cstdio>
#include <memory>
#include <string>

namespace host {

// RGBA8888 pixels in memory order R, G, B, A; alpha is ignored (the surface is opaque).
struct PixelRef {
	const uint8_t* data = nullptr;
	int32 width = 0;
	int32 height = 0;
	size_t stride = 0;  // bytes per row

	static PixelRef Of(const kit::Surface& surface)
	{
		return PixelRef{surface.Data(), surface.Width(), surface.Height(), surface.Stride()};
	}
};

// The colours of a PNG: `Fewest` writes palette indices at the smallest bit
// depth that holds a frame of at most 256 colours (RGB beyond that); `Rgb`
// always writes 8-bit RGB.
enum class PngColours { Fewest, Rgb };

// Encodes the pixels as one PNG into `file`. On failure returns false with
// the encoder's reason.
bool EncodePng(FILE* file, const PixelRef& pixels, PngColours colours, std::string& error);

// Writes the pixels as a PNG with the fewest colours (EncodePng). On failure
// returns false with a one-line error naming the file; an existing file at
// `path` is then left as it was.
bool WritePng(const std::string& path, const PixelRef& pixels, std::string& error);
bool WritePng(const std::string& path, const kit::Surface& surface, std::string& error);

// Puts a copy of an existing file at `path`: a hard link where the file system
// allows one, else a byte copy. Replaces whatever was at `path` without
// touching other links to it.
bool CopyOrLinkFile(const std::string& from, const std::string& path, std::string& error);

// An animated GIF, written one frame at a time: a long render holds only the
// frame being encoded, the frames before it wait in a scratch file beside the
// target. Where a frame changes part of the picture, only the rectangle that
// changed is encoded, and in it the pixels that did not change are
// transparent. The frames share one colour table, written at the head of the
// file once every colour is known; each frame's codes are only as wide as the
// indices it uses need. A frame that would take the shared table past 256
// colours carries its own: its exact colours, or beyond those a 6 x 7 x 6
// cube. A frame's delay is known only when the next one arrives, so each
// encoded frame waits (compressed, in memory) until then.
class GifWriter {
public:
	GifWriter();
	~GifWriter();  // abandons an unfinished file (removes the temporary files)
	GifWriter(const GifWriter&) = delete;
	GifWriter& operator=(const GifWriter&) = delete;

	// `plays`: how many times a viewer plays the animation, kPlayForever (0)
	// for ever; 1 writes no loop extension, which viewers take as once.
	bool Open(
		const std::string& path, int32 width, int32 height, std::string& error, int32 plays = kPlayForever);
	// Adds a frame shown for `delay` microseconds. `changed` is the part that
	// differs from `previous`, the frame added before it; only that part is
	// encoded, over the frame before, and in it the pixels equal to those of
	// `previous` are left transparent. Without `previous` (no data) all of
	// `changed` is written. The first frame covers the canvas whatever is given.
	bool AddFrame(const PixelRef& pixels, const PixelRef& previous, const kit::IntRect& changed,
		bigtime_t delay, std::string& error);
	bool AddFrame(const kit::Surface& surface, bigtime_t delay, std::string& error)
	{
		return AddFrame(PixelRef::Of(surface), PixelRef{}, surface.Bounds(), delay, error);
	}
	// The last frame added stays up `delay` microseconds longer: for a frame
	// that did not change.
	void ExtendLastFrame(bigtime_t delay);
	// Writes the last frame, puts the header and colour table before the frames
	// and the trailer after them, and renames the file into place.
	bool Close(std::string& error);

	bool IsOpen() const;
	int32 FramesWritten() const { return m_framesWritten; }

	static constexpr int32 kPlayForever = 0;
	// The loop extension counts the plays after the first, in 16 bits.
	static constexpr int32 kMaxPlays = 65536;

	// GIF delays are in hundredths of a second.
	static constexpr bigtime_t kDelayUnit = 10000;
	static constexpr int kMaxDelayUnits = 65535;

private:
	struct State;
	bool FlushPending(std::string& error);

	std::unique_ptr<State> m_state;
	std::string m_path;
	int32 m_width = 0;
	int32 m_height = 0;
	int32 m_plays = kPlayForever;
	bool m_hasPending = false;
	// Start and end, in microseconds from the start of the animation, of the
	// pending frame; delays are rounded on this timeline so that they add up.
	bigtime_t m_pendingStart = 0;
	bigtime_t m_pendingEnd = 0;
	int32 m_framesWritten = 0;
};

}  // namespace host
