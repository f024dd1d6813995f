// A line of glyphs at once. Console text is a couple of thousand small 1-bit
// glyphs per frame, so the common glyph is drawn here straight from its ink
// rows, a group of pixels at a time, without DrawGlyph's set-up per glyph.
//
// In a DrawString: BView::DrawString (interface/drawing/ViewDrawing.cpp) hands
// it the glyphs that the font engine gave, a batch at a time. A glyph it cannot
// draw from ink rows goes on to kit::raster::DrawGlyph
// (interface/drawing/Raster.cpp).
#include <kit/Testing.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <type_traits>

#include "interface/drawing/Raster.h"

// The helpers below pass pixel vectors by value. They are all inlined into the
// two writers and never called across the library's interface, so the calling
// convention that the warning is about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kit::raster {

namespace {

// A group of pixels and the same number of signed lanes: eight for AVX2, four
// for SSE2, which every x86-64 processor has.
template <int N>
struct Group {
	typedef uint32_t Pixels __attribute__((vector_size(N * 4)));
	typedef int32_t Lanes __attribute__((vector_size(N * 4)));
	static constexpr int kSize = N;
};

// Writes `colour` over the pixels of `at` whose lane of `mask` is all ones.
template <typename G>
[[gnu::always_inline]] inline void
WriteGroup(uint32_t* at, typename G::Lanes mask, typename G::Pixels colour)
{
	typename G::Pixels pixels;
	std::memcpy(&pixels, at, sizeof pixels);
	pixels = mask != 0 ? colour : pixels;
	std::memcpy(at, &pixels, sizeof pixels);
}

// The most groups a glyph of kMaxInkRowWidth columns can span.
template <typename G>
constexpr int kMaxGroups = (G::kSize - 1 + kMaxInkRowWidth + G::kSize - 1) / G::kSize;

// Per glyph position in its first group (`shift`) and group: per pixel, the
// left shift that moves the one ink bit that sets it into the sign bit, which
// picks the pixel in a single blend. A pixel left of the glyph is not shifted,
// so its sign is bit 31, which no ink row has; the columns past a glyph's width
// have their bits clear.
struct GroupTests {
	static constexpr int kLanes = 8;
	static constexpr int kGroups = kMaxGroups<Group<kLanes>>;
	alignas(32) int32_t lanes[kLanes][kGroups][kLanes];
	constexpr GroupTests() : lanes{}
	{
		for (int shift = 0; shift < kLanes; ++shift) {
			for (int g = 0; g < kGroups; ++g) {
				for (int i = 0; i < kLanes; ++i) {
					const int column = g * kLanes + i - shift;
					lanes[shift][g][i] = column >= 0 && column < 31 ? 31 - column : 0;
				}
			}
		}
	}
};
constexpr GroupTests kGroupTests;

// The lane masks of each four bits of ink, lowest bit leftmost, for the SSE2
// writer, which has no shift by a count per lane to work them out.
struct NibbleMasks {
	alignas(16) int32_t lanes[16][4];
	constexpr NibbleMasks() : lanes{}
	{
		for (int bits = 0; bits < 16; ++bits) {
			for (int lane = 0; lane < 4; ++lane)
				lanes[bits][lane] = ((bits >> lane) & 1) != 0 ? -1 : 0;
		}
	}
};
constexpr NibbleMasks kNibbleMasks;

// Writes the glyph rows from `ink` into `rows` rows from `out`, in `Groups`
// groups per row, the first `shift` columns left of the glyph.
template <typename G, int Groups>
[[gnu::always_inline]] inline void
WriteRows(uint32_t* out, size_t stride, const uint32_t* ink, int32_t rows, uint32_t inClip, int32_t shift,
	typename G::Pixels colour)
{
	if constexpr (G::kSize == 4) {
		for (int32_t y = 0; y < rows; ++y, ++ink, out += stride) {
			const uint64_t bits = uint64_t(*ink & inClip) << shift;
			for (int g = 0; g < Groups; ++g) {
				typename G::Lanes mask;
				std::memcpy(&mask, kNibbleMasks.lanes[(bits >> (4 * g)) & 15], sizeof mask);
				WriteGroup<G>(out + g * 4, mask, colour);
			}
		}
	} else {
		static_assert(G::kSize == GroupTests::kLanes && Groups <= GroupTests::kGroups);
		typename G::Lanes tests[Groups];
		std::memcpy(tests, kGroupTests.lanes[shift], sizeof tests);
		const auto writeRows = [&](auto clipped) {
			for (int32_t y = 0; y < rows; ++y, ++ink, out += stride) {
				const typename G::Lanes bits = typename G::Lanes{} + int32_t(clipped(*ink));
				// Unrolled for every group count: left as a loop from three
				// groups on, larger text took about a fifth longer.
#pragma GCC unroll 8
				for (int g = 0; g < Groups; ++g) {
					WriteGroup<G>(out + g * G::kSize, (bits << tests[g]) < 0, colour);
				}
			}
		};
		// Most glyphs show whole; only those the clip cuts pay for the mask.
		if (inClip == ~0u) {
			writeRows([](uint32_t bits) { return bits; });
		} else {
			writeRows([inClip](uint32_t bits) { return bits & inClip; });
		}
	}
}

// Calls write(std::integral_constant<int, N>) with N = `groups`, so that the
// group loop is unrolled for the count at hand.
template <typename G, int Groups = 1, typename Write>
[[gnu::always_inline]] inline void
WithGroups(int32_t groups, Write&& write)
{
	if constexpr (Groups < kMaxGroups<G>) {
		if (groups != Groups)
			return WithGroups<G, Groups + 1>(groups, write);
	}
	write(std::integral_constant<int, Groups>{});
}

// As many groups as a glyph `width` columns wide needs at its worst column,
// wherever it is. Among glyphs drawn one by one, each with its own clip, the
// count is then the same for every glyph of a console font, where one that
// followed the column switched between one and two groups in a pattern the
// branch predictor did not follow.
template <typename G>
constexpr int32_t
GroupsFor(int32_t width)
{
	return (G::kSize - 1 + width + G::kSize - 1) / G::kSize;
}

// The common run: every glyph has its ink rows and the clip holds them all, so
// that the run's box is its damage and no glyph needs a clip of its own. Found
// out in a pass of its own: the glyph loop after it then has no decisions but
// the group count, which measured faster on console text than testing each
// glyph as it is drawn. False, with nothing drawn, for any other run.
template <typename G>
[[gnu::always_inline]] inline bool
DrawWholeRun(Surface& surface, const IntRect& clip, int32_t baselineY, const PlacedGlyph* glyphs,
	size_t count, typename G::Pixels colour, IntRect& damage)
{
	if (count == 0)
		return false;
	IntRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
	bool inked = true;
	for (size_t i = 0; i < count; ++i) {
		const Glyph& glyph = *glyphs[i].glyph;
		const int32_t x0 = glyphs[i].penX + glyph.left;
		const int32_t y0 = GlyphTopRow(baselineY, glyph);
		box.left = std::min(box.left, x0);
		box.top = std::min(box.top, y0);
		box.right = std::max(box.right, x0 + glyph.width - 1);
		box.bottom = std::max(box.bottom, y0 + glyph.height - 1);
		inked &= glyph.binary & (glyph.width > 0) & (glyph.height > 0) &
				 (glyph.inkRows.size() == size_t(glyph.height));
	}
	// Each glyph's groups end on the first group boundary past its right
	// column, so the rightmost boundary past the box must be inside the row.
	if (!inked || Intersect(box, clip) != box || Intersect(box, surface.Bounds()) != box ||
		((box.right + G::kSize) & ~(G::kSize - 1)) > surface.Width()) {
		return false;
	}
	const size_t stride = size_t(surface.Width());  // in pixels
	uint32_t* const pixels = Row(surface, 0);
	for (size_t i = 0; i < count; ++i) {
		const Glyph& glyph = *glyphs[i].glyph;
		const int32_t x0 = glyphs[i].penX + glyph.left;
		const int32_t shift = x0 & (G::kSize - 1);
		uint32_t* const out = pixels + size_t(GlyphTopRow(baselineY, glyph)) * stride + size_t(x0 - shift);
		// Only the groups the glyph's columns reach. Here, with no other
		// decisions in the loop, that measured faster on console text at small
		// and large sizes than the count for the glyph's worst column, though
		// it changes from glyph to glyph.
		WithGroups<G>((shift + glyph.width + G::kSize - 1) / G::kSize, [&](auto groupCount) {
			WriteRows<G, groupCount>(out, stride, glyph.inkRows.data(), glyph.height, ~0u, shift, colour);
		});
	}
	damage = box;
	return true;
}

template <typename G>
[[gnu::always_inline]] inline IntRect
DrawRun(Surface& surface, const IntRect& clip, int32_t baselineY, const PlacedGlyph* glyphs, size_t count,
	const Paint& paint)
{
	IntRect damage;
	const bool copies = WritesColour(paint.mode);
	const typename G::Pixels colour = typename G::Pixels{} + Pack(paint.high);
	if (copies && DrawWholeRun<G>(surface, clip, baselineY, glyphs, count, colour, damage))
		return damage;
	const size_t stride = size_t(surface.Width());  // in pixels
	for (size_t i = 0; i < count; ++i) {
		const Glyph& glyph = *glyphs[i].glyph;
		if (glyph.width <= 0 || glyph.height <= 0)
			continue;
		const int32_t x0 = glyphs[i].penX + glyph.left;
		const int32_t y0 = GlyphTopRow(baselineY, glyph);
		const IntRect area = Intersect(IntRect{x0, y0, x0 + glyph.width - 1, y0 + glyph.height - 1}, clip);
		if (area.IsEmpty())
			continue;
		damage = Join(damage, area);
		// Groups start on surface columns divisible by the group's size: a
		// group then never straddles two cache lines at the usual widths, and
		// neighbouring glyphs read and write the pixels they share with the
		// same access, which the processor can forward from store to load.
		// Groups from each glyph's own column measured slower.
		const int32_t shift = x0 & (G::kSize - 1);
		const int32_t groupLeft = x0 - shift;
		const int32_t groups = GroupsFor<G>(glyph.width);
		const bool fromInk = copies && glyph.binary && glyph.inkRows.size() == size_t(glyph.height) &&
							 groupLeft >= 0 && groupLeft + groups * G::kSize <= surface.Width();
		if (!fromInk) {
			DrawGlyph(surface, clip, glyphs[i].penX, baselineY, glyph, paint);
			continue;
		}
		// The glyph's columns inside the clip; a glyph is at most
		// kMaxInkRowWidth wide, so the shifts stay inside 32 bits.
		const int32_t first = area.left - x0;
		const int32_t last = area.right - x0;
		const uint32_t inClip =
			first == 0 && last == glyph.width - 1 ? ~0u : ((2u << last) - 1) & ~((1u << first) - 1);
		WithGroups<G>(groups, [&](auto groupCount) {
			WriteRows<G, groupCount>(Row(surface, area.top) + groupLeft, stride,
				glyph.inkRows.data() + (area.top - y0), area.bottom - area.top + 1, inClip, shift, colour);
		});
	}
	return damage;
}

IntRect
DrawRunSse2(Surface& surface, const IntRect& clip, int32_t baselineY, const PlacedGlyph* glyphs, size_t count,
	const Paint& paint)
{
	return DrawRun<Group<4>>(surface, clip, baselineY, glyphs, count, paint);
}

// Twice the pixels per instruction; chosen when the processor has AVX2.
__attribute__((target("avx2"))) IntRect
DrawRunAvx2(Surface& surface, const IntRect& clip, int32_t baselineY, const PlacedGlyph* glyphs, size_t count,
	const Paint& paint)
{
	return DrawRun<Group<8>>(surface, clip, baselineY, glyphs, count, paint);
}

// Asked once, when the library loads; the processor's features are read first
// since this may run before other constructors.
const bool kHasAvx2 = [] {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<VectorCode> g_vectorCode{VectorCode::Best};

}  // namespace

IntRect
DrawGlyphRun(Surface& surface, const IntRect& clip, int32_t baselineY, const PlacedGlyph* glyphs,
	size_t count, const Paint& paint)
{
	if (kHasAvx2 && g_vectorCode.load(std::memory_order_relaxed) == VectorCode::Best) {
		return DrawRunAvx2(surface, clip, baselineY, glyphs, count, paint);
	}
	return DrawRunSse2(surface, clip, baselineY, glyphs, count, paint);
}

}  // namespace kit::raster

namespace kit {

void
UseVectorCode(VectorCode code)
{
	raster::g_vectorCode.store(code, std::memory_order_relaxed);
}

}  // namespace kit
