#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>

#include "export/GifLzw.h"
#include "export/ImageWriters.h"
#include "export/OutputFile.h"
#include "export/PaletteBuilder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xf9;
constexpr uint8_t kApplicationLabel = 0xff;
constexpr uint8_t kImageSeparator = 0x2c;
constexpr uint8_t kTrailer = 0x3b;
constexpr uint8_t kDisposeNot = 1;                                   // each frame stays under the next
constexpr int kCubeTransparent = kCubeRed * kCubeGreen * kCubeBlue;  // the index after the cube's 252

void
PutLittle16(std::vector<uint8_t>& out, uint32_t value)
{
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

// The fewest bits that hold every index below `span`, at least 1.
int
BitsFor(int span)
{
	int bits = 1;
	while ((1 << bits) < span)
		++bits;
	return bits;
}

bool
SamePixel(const uint8_t* a, const uint8_t* b)
{
	return std::memcmp(a, b, 4) == 0;
}

// From `x` on, the first pixel where the rows `a` and `b` differ (`same` true)
// or agree (`same` false), or `count`.
int32_t
ComparedRunEnd(const uint8_t* a, const uint8_t* b, int32_t x, int32_t count, bool same)
{
#if defined(__SSE2__)
	for (; x + 4 <= count; x += 4) {
		const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + size_t(x) * 4));
		const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + size_t(x) * 4));
		const unsigned equal = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(left, right))));
		const unsigned stop = same ? ~equal & 0xf : equal;
		if (stop != 0)
			return x + __builtin_ctz(stop);
	}
#endif
	while (x < count && SamePixel(a + size_t(x) * 4, b + size_t(x) * 4) == same)
		++x;
	return x;
}

// Walks a row of `count` pixels in runs: `unchanged(x, n)` for each run of
// pixels equal to those of `before`, `colour(x, n, key)` for each run of one
// colour among the others. Without `before` every pixel is among the others.
// Stops, returning false, when `colour` does.
template <typename Unchanged, typename Colour>
bool
ForEachRun(const uint8_t* row, const uint8_t* before, int32_t count, Unchanged unchanged, Colour colour)
{
	// Whole rows as they were are common (most of a changed rectangle's width
	// often lies in a few rows), and the library's compare is quickest at them.
	if (before != nullptr && std::memcmp(row, before, size_t(count) * 4) == 0) {
		unchanged(0, count);
		return true;
	}
	for (int32_t x = 0; x < count;) {
		int32_t changedEnd = count;
		if (before != nullptr) {
			const int32_t sameEnd = ComparedRunEnd(row, before, x, count, true);
			if (sameEnd > x) {
				unchanged(x, sameEnd - x);
				x = sameEnd;
				continue;
			}
			changedEnd = ComparedRunEnd(row, before, x + 1, count, false);
		}
		while (x < changedEnd) {
			const uint32_t key = ColourTable::KeyOf(row + size_t(x) * 4);
			const int32_t end = RunEnd(row, x + 1, changedEnd, key);
			if (!colour(x, end - x, key))
				return false;
			x = end;
		}
	}
	return true;
}

// How a frame's pixels become indices.
struct FramePalette {
	enum class Kind { Shared, Own, Cube };
	Kind kind = Kind::Shared;
	ColourTable own;       // for Kind::Own
	int transparent = -1;  // the index of unchanged pixels; -1 when every pixel is written
	int span = 0;          // every index of the frame is below this
};

struct Scan {
	bool fits = true;
	bool hasUnchanged = false;
	std::bitset<ColourTable::kMaxColours> used;
};

// Adds the colours of the pixels of `rect` that differ from `before` (all of
// them without it) to `table`, noting which indices they use.
Scan
ScanColours(const PixelRef& pixels, const PixelRef& before, const kit::IntRect& rect, ColourTable& table)
{
	Scan scan;
	const int32_t width = rect.right - rect.left + 1;
	for (int32_t y = rect.top; y <= rect.bottom && scan.fits; ++y) {
		const size_t offset = size_t(rect.left) * 4;
		const uint8_t* row = pixels.data + size_t(y) * pixels.stride + offset;
		const uint8_t* rowBefore =
			before.data != nullptr ? before.data + size_t(y) * before.stride + offset : nullptr;
		scan.fits = ForEachRun(
			row, rowBefore, width, [&](int32_t, int32_t) { scan.hasUnchanged = true; },
			[&](int32_t, int32_t, uint32_t key) {
				const int index = table.IndexOf(key);
				if (index < 0)
					return false;
				scan.used.set(size_t(index));
				return true;
			});
	}
	return scan;
}

}  // namespace

// The files a GIF is written through, and what is kept between frames.
struct GifWriter::State {
	TempFile target;
	ScratchFile frames;  // the frames, until the colour table before them is known
	bool writeFailed = false;
	ColourTable shared;
	int sharedSpan = 1;  // every index a frame on the shared table uses is below this
	// The pending frame from its image descriptor on, and its transparent index.
	std::vector<uint8_t> pending;
	int pendingTransparent = -1;
	GifLzw lzw;

	void Write(const uint8_t* bytes, size_t size)
	{
		if (!writeFailed && std::fwrite(bytes, 1, size, frames.File()) != size)
			writeFailed = true;
	}

	void WriteControl(bigtime_t units, int transparent)
	{
		const uint8_t control[8] = {kExtensionIntroducer, kGraphicControlLabel, 4,
			uint8_t(kDisposeNot << 2 | (transparent >= 0 ? 1 : 0)), uint8_t(units), uint8_t(units >> 8),
			uint8_t(std::max(transparent, 0)), 0};
		Write(control, sizeof control);
	}

	// A 1 x 1 frame at (0, 0) whose one pixel is transparent: shows nothing
	// new, and carries delay beyond what one frame's delay field can hold.
	void WriteHoldFrame(bigtime_t units)
	{
		WriteControl(units, 0);
		std::vector<uint8_t> frame = {kImageSeparator, 0, 0, 0, 0, 1, 0, 1, 0, 0};
		const uint8_t pixel = 0;
		lzw.Start(2, frame);
		lzw.Add(&pixel, 1);
		lzw.Finish();
		Write(frame.data(), frame.size());
	}

	// Chooses how the pixels of `rect` that differ from `before` are indexed:
	// on the shared table when their colours fit it, with an index of the table
	// that none of them uses left for the unchanged pixels; else on a table of
	// the frame's own; else on the cube.
	FramePalette ChoosePalette(const PixelRef& pixels, const PixelRef& before, const kit::IntRect& rect)
	{
		FramePalette palette;
		ColourTable trial = shared;
		const Scan scan = ScanColours(pixels, before, rect, trial);
		if (scan.fits) {
			int transparent = -1;
			if (scan.hasUnchanged) {
				transparent = 0;
				while (transparent < int(scan.used.size()) && scan.used[size_t(transparent)])
					++transparent;
			}
			if (transparent < int(ColourTable::kMaxColours)) {
				shared = trial;
				palette.kind = FramePalette::Kind::Shared;
				palette.transparent = transparent;
				int highest = transparent;
				for (int i = int(scan.used.size()) - 1; i > highest; --i) {
					if (scan.used[size_t(i)]) {
						highest = i;
						break;
					}
				}
				palette.span = highest + 1;
				sharedSpan = std::max(sharedSpan, palette.span);
				return palette;
			}
		}
		// The frame's own colours, leaving room for the unchanged pixels' index;
		// or, with every one of 256 colours changed, all of the rectangle's.
		for (const bool transparency : {true, false}) {
			if (!transparency && before.data == nullptr)
				break;
			palette.own = ColourTable();
			const Scan own = ScanColours(pixels, transparency ? before : PixelRef{}, rect, palette.own);
			const size_t size = palette.own.Size();
			if (own.fits && (!transparency || !own.hasUnchanged || size < ColourTable::kMaxColours)) {
				palette.kind = FramePalette::Kind::Own;
				palette.transparent = transparency && own.hasUnchanged ? int(size) : -1;
				palette.span = std::max(int(size), palette.transparent + 1);
				return palette;
			}
		}
		palette.kind = FramePalette::Kind::Cube;
		palette.transparent = before.data != nullptr ? kCubeTransparent : -1;
		palette.span = kCubeTransparent + 1;
		return palette;
	}

	// The image descriptor, colour table and image data of a frame, into `pending`.
	void EncodeFrame(const PixelRef& pixels, const PixelRef& before, const kit::IntRect& rect)
	{
		FramePalette palette = ChoosePalette(pixels, before, rect);
		const int32_t width = rect.right - rect.left + 1;
		const int32_t height = rect.bottom - rect.top + 1;
		const int bits = BitsFor(palette.span);
		pending.clear();
		pending.push_back(kImageSeparator);
		PutLittle16(pending, uint32_t(rect.left));
		PutLittle16(pending, uint32_t(rect.top));
		PutLittle16(pending, uint32_t(width));
		PutLittle16(pending, uint32_t(height));
		if (palette.kind == FramePalette::Kind::Shared) {
			pending.push_back(0);
		} else {
			pending.push_back(uint8_t(0x80 | (bits - 1)));
			const std::vector<rgb_color> colours =
				palette.kind == FramePalette::Kind::Own ? palette.own.Colours() : CubeColours();
			for (size_t i = 0; i < (size_t(1) << bits); ++i) {
				const rgb_color colour = i < colours.size() ? colours[i] : rgb_color{0, 0, 0, 255};
				pending.insert(pending.end(), {colour.red, colour.green, colour.blue});
			}
		}
		pendingTransparent = palette.transparent;

		const bool transparency = palette.transparent >= 0;
		ColourTable& table = palette.kind == FramePalette::Kind::Shared ? shared : palette.own;
		std::vector<uint8_t> indices(static_cast<size_t>(width));
		lzw.Start(std::max(bits, 2), pending);
		int last = -1;  // the index written last, across rows as the codes run on
		for (int32_t y = rect.top; y <= rect.bottom; ++y) {
			const size_t offset = size_t(rect.left) * 4;
			const uint8_t* row = pixels.data + size_t(y) * pixels.stride + offset;
			const uint8_t* rowBefore = transparency && before.data != nullptr
										   ? before.data + size_t(y) * before.stride + offset
										   : nullptr;
			if (palette.kind == FramePalette::Kind::Cube) {
				CubeIndexRow(row, width, indices.data());
				if (rowBefore != nullptr) {
					for (int32_t x = 0; x < width; ++x) {
						if (SamePixel(row + size_t(x) * 4, rowBefore + size_t(x) * 4))
							indices[size_t(x)] = uint8_t(kCubeTransparent);
					}
				}
				lzw.Add(indices.data(), indices.size());
				continue;
			}
			// Changed pixels get their colour's index. A run of unchanged ones is
			// transparent, unless it is all one colour that a pixel just before or
			// after it has as well: that colour's index then keeps the run of it
			// whole, so that a screen that turns to a plain background, say,
			// compresses as well as a picture of its own.
			ForEachRun(
				row, rowBefore, width,
				[&](int32_t x, int32_t n) {
					int index = palette.transparent;
					const uint32_t key = ColourTable::KeyOf(row + size_t(x) * 4);
					const int own = table.Lookup(key);
					if (own >= 0 && own < palette.span && RunEnd(row, x + 1, x + n, key) == x + n) {
						const int next =
							x + n < width ? table.Lookup(ColourTable::KeyOf(row + size_t(x + n) * 4)) : -1;
						if (own == last || own == next)
							index = own;
					}
					std::memset(&indices[size_t(x)], index, size_t(n));
					last = index;
				},
				[&](int32_t x, int32_t n, uint32_t key) {
					last = table.IndexOf(key);
					std::memset(&indices[size_t(x)], last, size_t(n));
					return true;
				});
			lzw.Add(indices.data(), indices.size());
		}
		lzw.Finish();
	}
};

GifWriter::GifWriter() = default;
GifWriter::~GifWriter() = default;

bool
GifWriter::IsOpen() const
{
	return m_state != nullptr;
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
	auto state = std::make_unique<State>();
	if (!state->target.Open(path, error) || !state->frames.Open(path, error))
		return false;
	m_state = std::move(state);
	m_path = path;
	m_width = width;
	m_height = height;
	m_plays = plays;
	m_hasPending = false;
	m_pendingStart = 0;
	m_pendingEnd = 0;
	m_framesWritten = 0;
	return true;
}

bool
GifWriter::AddFrame(const PixelRef& pixels, const PixelRef& previous, const kit::IntRect& changed,
	bigtime_t delay, std::string& error)
{
	if (m_state == nullptr) {
		error = "GIF not open";
		return false;
	}
	kit::IntRect rect{std::max(changed.left, 0), std::max(changed.top, 0),
		std::min(changed.right, m_width - 1), std::min(changed.bottom, m_height - 1)};
	PixelRef before = previous;
	if (!m_hasPending) {
		// The first frame covers the canvas: nothing lies under it.
		rect = kit::IntRect{0, 0, m_width - 1, m_height - 1};
		before = PixelRef{};
	}
	if (rect.IsEmpty()) {
		ExtendLastFrame(delay);
		return true;
	}
	if (pixels.width < m_width || pixels.height < m_height ||
		(before.data != nullptr && (before.width < m_width || before.height < m_height))) {
		error = "cannot write " + m_path + ": frame smaller than the GIF";
		return false;
	}
	if (m_hasPending && !FlushPending(error))
		return false;
	m_state->EncodeFrame(pixels, before, rect);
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
	State& state = *m_state;
	const bigtime_t first = std::min<bigtime_t>(remaining, kMaxDelayUnits);
	state.WriteControl(first, state.pendingTransparent);
	state.Write(state.pending.data(), state.pending.size());
	remaining -= first;
	while (remaining > 0) {
		const bigtime_t part = std::min<bigtime_t>(remaining, kMaxDelayUnits);
		state.WriteHoldFrame(part);
		remaining -= part;
	}
	state.pending.clear();
	state.pending.shrink_to_fit();
	m_hasPending = false;
	if (state.writeFailed) {
		error = "cannot write " + m_path + ": " + ErrnoText();
		return false;
	}
	++m_framesWritten;
	return true;
}

bool
GifWriter::Close(std::string& error)
{
	if (m_state == nullptr) {
		error = "GIF not open";
		return false;
	}
	const bool flushed = FlushPending(error);
	// From here the writer is closed, whatever happens; a failed file is removed.
	std::unique_ptr<State> state = std::move(m_state);
	if (!flushed)
		return false;

	// The header and the shared colour table, now that every colour is known.
	const std::vector<rgb_color>& colours = state->shared.Colours();
	const int bits = BitsFor(std::max({2, int(colours.size()), state->sharedSpan}));
	std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
	PutLittle16(head, uint32_t(m_width));
	PutLittle16(head, uint32_t(m_height));
	head.push_back(uint8_t(0x80 | 7 << 4 | (bits - 1)));  // a table; 8 bits per primary
	head.push_back(0);                                    // background: index 0
	head.push_back(0);                                    // square pixels
	for (size_t i = 0; i < (size_t(1) << bits); ++i) {
		const rgb_color colour = i < colours.size() ? colours[i] : rgb_color{0, 0, 0, 255};
		head.insert(head.end(), {colour.red, colour.green, colour.blue});
	}
	if (m_plays != 1) {
		// The application extension that browsers and viewers read as the
		// number of times to play the animation again after the first: 0 for ever.
		const int32 repeats = m_plays == kPlayForever ? 0 : m_plays - 1;
		const uint8_t loop[] = {kExtensionIntroducer, kApplicationLabel, 11, 'N', 'E', 'T', 'S', 'C', 'A',
			'P', 'E', '2', '.', '0', 3, 1, uint8_t(repeats & 0xff), uint8_t((repeats >> 8) & 0xff), 0};
		head.insert(head.end(), std::begin(loop), std::end(loop));
	}
	FILE* out = state->target.File();
	bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
	// Then the frames, from the scratch file.
	FILE* frames = state->frames.File();
	ok = ok && std::fflush(frames) == 0 && std::fseek(frames, 0, SEEK_SET) == 0;
	std::array<char, 65536> buffer;
	while (ok) {
		const size_t got = std::fread(buffer.data(), 1, buffer.size(), frames);
		if (got == 0) {
			ok = !std::ferror(frames);
			break;
		}
		ok = std::fwrite(buffer.data(), 1, got, out) == got;
	}
	ok = ok && std::fputc(kTrailer, out) != EOF;
	if (!ok) {
		error = "cannot write " + m_path + ": " + ErrnoText();
		return false;
	}
	return state->target.Commit(error);
}

}  // namespace host
