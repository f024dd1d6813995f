// The software surface: initial contents, clipped fills, damage bookkeeping,
// handing damage to a presenter, and the call record.
#include <gtest/gtest.h>
#include <kit/Surface.h>

#include <algorithm>

#include "DrawTestSupport.h"

using kit::IntRect;
using testing_support::kRed;

namespace {

std::vector<IntRect>
Sorted(std::vector<IntRect> rects)
{
	std::sort(rects.begin(), rects.end(), [](const IntRect& a, const IntRect& b) {
		return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
	});
	return rects;
}

class RecordingPresenter : public kit::Presenter {
public:
	void Present(const kit::Surface& surface, const std::vector<IntRect>& damage) override
	{
		calls.push_back(damage);
		firstPixel = surface.PixelAt(0, 0);
	}
	std::vector<std::vector<IntRect>> calls;
	rgb_color firstPixel{};
};

}  // namespace

TEST(SurfaceTest, StartsOpaqueBlackWithNoDamage)
{
	kit::Surface surface(5, 3);
	ASSERT_EQ(surface.Stride(), 20u);
	for (int32_t i = 0; i < 5 * 3; ++i) {
		const uint8_t* p = surface.Data() + i * 4;
		EXPECT_EQ(p[0] | p[1] | p[2], 0) << "pixel " << i;
		EXPECT_EQ(p[3], 255) << "pixel " << i;
	}
	EXPECT_TRUE(surface.Damage().empty());
}

TEST(SurfaceTest, PixelsAreStoredRgbaAndClipped)
{
	kit::Surface surface(4, 4);
	surface.SetPixel(1, 2, rgb_color{10, 20, 30, 0});
	surface.SetPixel(-1, 0, kRed);
	surface.SetPixel(4, 0, kRed);
	const uint8_t* p = surface.Data() + 2 * surface.Stride() + 1 * 4;
	EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{10, 20, 30, 255}));
	EXPECT_EQ(testing_support::InkMap(surface, kRed), "....|....|....|....|");
	EXPECT_TRUE(surface.Damage().empty()) << "SetPixel adds no damage";
}

TEST(SurfaceTest, FillRectClipsToTheSurfaceAndDamagesWhatItTouched)
{
	kit::Surface surface(4, 4);
	surface.FillRect(IntRect{-2, 2, 1, 9}, kRed);
	EXPECT_EQ(testing_support::InkMap(surface, kRed), "....|....|##..|##..|");
	EXPECT_EQ(surface.Damage(), (std::vector<IntRect>{{0, 2, 1, 3}}));
	surface.FillRect(IntRect{5, 5, 8, 8}, kRed);
	EXPECT_EQ(surface.Damage().size(), 1u) << "a fill outside the surface damages nothing";
}

TEST(SurfaceTest, DamageMergesTouchingPiecesAndKeepsDistantOnesApart)
{
	struct Case {
		const char* name;
		std::vector<IntRect> added;
		std::vector<IntRect> expected;
	};
	const Case cases[] = {
		{"side by side", {{0, 0, 9, 9}, {10, 0, 19, 9}}, {{0, 0, 19, 9}}},
		{"stacked rows of text", {{0, 0, 49, 9}, {0, 10, 49, 19}, {0, 20, 49, 29}}, {{0, 0, 49, 29}}},
		{"overlapping", {{0, 0, 9, 9}, {5, 5, 14, 14}}, {{0, 0, 14, 14}}},
		{"contained", {{0, 0, 49, 49}, {10, 10, 20, 20}}, {{0, 0, 49, 49}}},
		{"containing", {{10, 10, 20, 20}, {30, 30, 31, 31}, {0, 0, 49, 49}}, {{0, 0, 49, 49}}},
		{"far apart", {{0, 0, 4, 4}, {60, 60, 63, 63}}, {{0, 0, 4, 4}, {60, 60, 63, 63}}},
		{"diagonal neighbours would waste area", {{0, 0, 9, 9}, {10, 10, 19, 19}},
			{{0, 0, 9, 9}, {10, 10, 19, 19}}},
		{"merge that reaches a third", {{0, 0, 9, 9}, {20, 0, 29, 9}, {10, 0, 19, 9}}, {{0, 0, 29, 9}}},
		{"clipped to the surface", {{-10, -10, 3, 3}, {70, 0, 80, 10}}, {{0, 0, 3, 3}}},
		{"empty ignored", {{5, 5, 4, 4}}, {}},
		{"full surface absorbs all", {{0, 0, 4, 4}, {60, 60, 63, 63}, {-1, -1, 64, 64}}, {{0, 0, 63, 63}}},
	};
	for (const Case& c : cases) {
		kit::Surface surface(64, 64);
		for (const IntRect& r : c.added)
			surface.AddDamage(r);
		EXPECT_EQ(Sorted(surface.Damage()), Sorted(c.expected)) << c.name;
	}
}

TEST(SurfaceTest, ManyScatteredPiecesCollapseIntoOneCoveringRect)
{
	kit::Surface surface(400, 400);
	int64_t covered = 0;
	for (int32_t i = 0; i < 100; ++i) {
		const int32_t x = (i * 37) % 390, y = (i * 53) % 390;
		surface.AddDamage(IntRect{x, y, x + 1, y + 1});
		covered += 4;
	}
	ASSERT_FALSE(surface.Damage().empty());
	EXPECT_LE(surface.Damage().size(), 32u);
	int64_t area = 0;
	for (const IntRect& r : surface.Damage())
		area += r.Area();
	EXPECT_GE(area, covered) << "collapsing must never lose damaged pixels";
	// Every damaged pixel is still inside some rectangle.
	for (int32_t i = 0; i < 100; ++i) {
		const int32_t x = (i * 37) % 390, y = (i * 53) % 390;
		const bool inside =
			std::any_of(surface.Damage().begin(), surface.Damage().end(), [&](const IntRect& r) {
				return r.left <= x && r.right >= x + 1 && r.top <= y && r.bottom >= y + 1;
			});
		EXPECT_TRUE(inside) << i;
	}
}

TEST(SurfaceTest, SyncHandsTheDamageToThePresenterOnce)
{
	kit::Surface surface(8, 8);
	RecordingPresenter presenter;
	surface.SetPresenter(&presenter);
	surface.Sync();
	EXPECT_TRUE(presenter.calls.empty()) << "nothing to present";
	surface.FillRect(IntRect{0, 0, 1, 1}, kRed);
	surface.Sync();
	ASSERT_EQ(presenter.calls.size(), 1u);
	EXPECT_EQ(presenter.calls[0], (std::vector<IntRect>{{0, 0, 1, 1}}));
	EXPECT_TRUE(testing_support::SameRgb(presenter.firstPixel, kRed))
		<< "presented after the pixels were written";
	EXPECT_TRUE(surface.Damage().empty());
	surface.Sync();
	EXPECT_EQ(presenter.calls.size(), 1u);
}

TEST(SurfaceTest, WithoutPresenterDamageWaitsForTakeDamage)
{
	kit::Surface surface(8, 8);
	surface.FillRect(IntRect{2, 2, 3, 3}, kRed);
	surface.Sync();
	EXPECT_EQ(surface.Damage().size(), 1u);
	EXPECT_EQ(surface.TakeDamage(), (std::vector<IntRect>{{2, 2, 3, 3}}));
	EXPECT_TRUE(surface.TakeDamage().empty());
	surface.MarkAllDamaged();
	EXPECT_EQ(surface.TakeDamage(), (std::vector<IntRect>{{0, 0, 7, 7}}));
}

TEST(SurfaceTest, TakingDamageIntoABufferReplacesWhatTheBufferHeld)
{
	kit::Surface surface(8, 8);
	std::vector<IntRect> taken{{5, 5, 5, 5}, {6, 6, 7, 7}};  // a previous tick's
	surface.FillRect(IntRect{2, 2, 3, 3}, kRed);
	surface.TakeDamage(taken);
	EXPECT_EQ(taken, (std::vector<IntRect>{{2, 2, 3, 3}}));
	EXPECT_TRUE(surface.Damage().empty()) << "the buffer handed back must not bring its old rects";
	surface.FillRect(IntRect{0, 0, 0, 0}, kRed);
	surface.TakeDamage(taken);
	EXPECT_EQ(taken, (std::vector<IntRect>{{0, 0, 0, 0}}));
	surface.TakeDamage(taken);
	EXPECT_TRUE(taken.empty());
}

// Each Sync presents only what was damaged since the one before, also when a
// presenter draws and syncs again from inside Present.
TEST(SurfaceTest, SyncPresentsEachTicksDamageAloneEvenWhenPresentSyncsAgain)
{
	class NestingPresenter : public kit::Presenter {
	public:
		explicit NestingPresenter(kit::Surface& surface) : m_surface(surface) {}
		void Present(const kit::Surface&, const std::vector<IntRect>& damage) override
		{
			calls.push_back(damage);
			if (nest) {
				nest = false;
				m_surface.FillRect(IntRect{6, 6, 7, 7}, kRed);
				m_surface.Sync();
				afterNested = damage;
			}
		}
		bool nest = false;
		std::vector<std::vector<IntRect>> calls;
		std::vector<IntRect> afterNested;

	private:
		kit::Surface& m_surface;
	};
	kit::Surface surface(8, 8);
	NestingPresenter presenter(surface);
	surface.SetPresenter(&presenter);
	surface.FillRect(IntRect{0, 0, 1, 1}, kRed);
	surface.Sync();
	surface.FillRect(IntRect{4, 0, 4, 0}, kRed);
	surface.Sync();
	presenter.nest = true;
	surface.FillRect(IntRect{0, 4, 0, 4}, kRed);
	surface.Sync();
	surface.FillRect(IntRect{2, 2, 2, 2}, kRed);
	surface.Sync();
	const std::vector<std::vector<IntRect>> expected{
		{{0, 0, 1, 1}}, {{4, 0, 4, 0}}, {{0, 4, 0, 4}}, {{6, 6, 7, 7}}, {{2, 2, 2, 2}}};
	EXPECT_EQ(presenter.calls, expected);
	EXPECT_EQ(presenter.afterNested, (std::vector<IntRect>{{0, 4, 0, 4}}))
		<< "the nested Sync must not reuse the damage the outer Present is reading";
}

TEST(SurfaceTest, RecordsOnlyWhileRecording)
{
	kit::Surface surface(8, 8);
	kit::DrawRecord record;
	record.op = kit::DrawOp::Sync;
	surface.Record(record);
	EXPECT_TRUE(surface.Records().empty());
	surface.SetRecording(kit::Recording::On);
	surface.Record(record);
	ASSERT_EQ(surface.Records().size(), 1u);
	surface.ClearRecords();
	EXPECT_TRUE(surface.Records().empty());
}
