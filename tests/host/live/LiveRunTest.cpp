// The pieces of a live run that need no display: the tick schedule, a saver
// instance ticking on the real clock, the scaled conversion into a window's
// pixel format, and reading window ids as daemons write them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "LiveRun.h"
#include "ModuleLoader.h"
#include "ScaledBlit.h"
#include "TestSupport.h"
#include "X11Embed.h"

namespace host {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

LiveClock::time_point
At(long long micros)
{
	return LiveClock::time_point(microseconds(micros));
}

struct ScheduleStep {
	long long started;  // when the tick began, µs
	bigtime_t tick;     // length in force after it, µs
	long long nextDue;  // expected due time of the next tick, µs
};

struct ScheduleCase {
	const char* name;
	long long firstDue;
	std::vector<ScheduleStep> steps;
};

TEST(LiveRunTickScheduleTest, KeepsCadenceAndDropsTicksMissedDuringAPause)
{
	const ScheduleCase cases[] = {
		{"on time keeps the cadence", 0,
			{{0, 100000, 100000}, {100300, 100000, 200000}, {200100, 100000, 300000}}},
		{"a Draw that ran long does not stretch the next tick", 0,
			{{0, 50000, 50000}, {70000, 50000, 100000}}},
		{"a new tick length counts from the tick that set it", 0,
			{{0, 100000, 100000}, {100000, 300000, 400000}, {400000, 50000, 450000}}},
		// Stopped for ten seconds (SIGSTOP) with a 50 ms tick: one tick on
		// resume, the next one tick later, not two hundred at once.
		{"a pause drops the missed ticks", 0,
			{{0, 50000, 50000}, {10050000, 50000, 10100000}, {10100000, 50000, 10150000}}},
		{"exactly one tick late counts as a pause", 0, {{100000, 100000, 200000}}},
		{"a zero tick is held at the shortest tick", 0,
			{{0, 0, kMinLiveTick}, {kMinLiveTick, -5, 2 * kMinLiveTick}}},
	};
	for (const ScheduleCase& c : cases) {
		SCOPED_TRACE(c.name);
		TickSchedule schedule(At(c.firstDue));
		for (const ScheduleStep& step : c.steps) {
			ASSERT_TRUE(schedule.IsDue(At(step.started)));
			schedule.Ran(At(step.started), step.tick);
			EXPECT_EQ(schedule.Due(), At(step.nextDue)) << "after the tick started at " << step.started;
			EXPECT_FALSE(schedule.IsDue(At(step.nextDue - 1)));
		}
	}
}

TEST(LiveRunTickScheduleTest, WaitsAreRoundedUpToWholeMilliseconds)
{
	const struct {
		long long due, now;
		int expected;
	} cases[] = {{1000, 0, 1}, {1001, 0, 2}, {999, 0, 1}, {0, 0, 0}, {0, 5000, 0}, {100000, 40000, 60}};
	for (const auto& c : cases) {
		EXPECT_EQ(MillisecondsUntil(At(c.due), At(c.now)), c.expected) << c.due << " from " << c.now;
	}
}

// Counts what a live screen shows.
class CountingPresenter : public kit::Presenter {
public:
	void Present(const kit::Surface&, const std::vector<kit::IntRect>& damage) override
	{
		++presents;
		for (const kit::IntRect& rect : damage)
			area += rect.Area();
		if (presents == 1)
			first = damage;
	}
	int presents = 0;
	int64_t area = 0;
	std::vector<kit::IntRect> first;  // the damage of the first present
};

class LiveRunScreenTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string error;
		m_module = LoadedModule::Load(testing_support::R5ModulePath(), error);
		ASSERT_NE(m_module, nullptr) << error;
		m_settings.AddInt32("type", 0);  // Windows 9x: frame 0 sets a 50 ms tick
	}
	std::unique_ptr<LoadedModule> m_module;
	BMessage m_settings;
	CountingPresenter m_presenter;
};

TEST_F(LiveRunScreenTest, ShowsTheFirstDrawWholeThenTicksOnlyWhenDueAtTheTickTheSaverSet)
{
	LiveScreen screen(*m_module, m_settings, m_presenter);
	const LiveClock::time_point start = At(1000000);
	screen.Start(Size{64, 48}, Aspect::FourToThree, start);
	EXPECT_EQ(m_presenter.presents, 0) << "nothing goes up before the first Draw";
	EXPECT_FALSE(screen.TickIfDue(start - microseconds(1)));
	EXPECT_EQ(screen.Frame(), 0);

	ASSERT_TRUE(screen.TickIfDue(start));
	EXPECT_EQ(screen.Frame(), 1);
	ASSERT_GE(m_presenter.presents, 1);
	EXPECT_EQ(m_presenter.first, (std::vector<kit::IntRect>{{0, 0, 63, 47}}))
		<< "the first present carries the whole surface, the Draw's picture on it";
	EXPECT_EQ(screen.Due(), start + milliseconds(50));
	EXPECT_FALSE(screen.TickIfDue(start + milliseconds(49)));
	EXPECT_TRUE(screen.TickIfDue(start + milliseconds(50)));
	EXPECT_EQ(screen.Frame(), 2);
}

TEST_F(LiveRunScreenTest, StartingAgainBeginsANewRunAtTheNewSizeFromFrameZero)
{
	LiveScreen screen(*m_module, m_settings, m_presenter);
	screen.Start(Size{64, 48}, Aspect::FourToThree, At(0));
	screen.TickIfDue(At(0));
	screen.TickIfDue(At(50000));
	ASSERT_EQ(screen.Frame(), 2);
	screen.Start(Size{80, 60}, Aspect::FourToThree, At(60000));
	EXPECT_EQ(screen.Frame(), 0);
	EXPECT_EQ(screen.RunSize(), (Size{80, 60}));
	EXPECT_EQ(screen.Surface().Width(), 80);
	EXPECT_EQ(screen.Due(), At(60000));
	screen.Stop();
	EXPECT_FALSE(screen.Running());
	EXPECT_FALSE(screen.TickIfDue(At(100000)));
}

TEST(LiveRunPlacementTest, ShowsTheWholeRenderByTheLargestWholeFactorThatFitsCentred)
{
	const struct {
		Size render, window;
		int32_t factor, divisor, left, top;
	} cases[] = {
		{{640, 480}, {1920, 1080}, 2, 1, 320, 60},
		{{640, 480}, {2560, 1440}, 3, 1, 320, 0},
		{{640, 480}, {640, 480}, 1, 1, 0, 0},
		{{320, 240}, {1279, 960}, 3, 1, 159, 120},
		{{100, 100}, {1000, 250}, 2, 1, 400, 25},
		// Larger than the window: every divisor-th pixel, all of it, never cropped.
		{{800, 600}, {400, 300}, 1, 2, 0, 0},
		{{800, 600}, {640, 480}, 1, 2, 120, 90},
		{{641, 480}, {640, 480}, 1, 2, 159, 120},
		{{1000, 10}, {100, 100}, 1, 10, 0, 49},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.render.width) + "x" + std::to_string(c.render.height) + " in " +
					 std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
		const Placement placement = PlaceRender(c.render, c.window);
		EXPECT_EQ(placement.factor, c.factor);
		EXPECT_EQ(placement.divisor, c.divisor);
		EXPECT_EQ(placement.left, c.left);
		EXPECT_EQ(placement.top, c.top);
	}
}

TEST(LiveRunPlacementTest, MapsRenderRectanglesToWindowPixelsClipped)
{
	const Placement placement{3, 10, 20};
	EXPECT_EQ(placement.ToWindow({1, 2, 1, 2}, Size{100, 100}), (kit::IntRect{13, 26, 15, 28}));
	EXPECT_EQ(placement.ToWindow({0, 0, 99, 99}, Size{100, 100}), (kit::IntRect{10, 20, 99, 99}));
	EXPECT_TRUE(placement.ToWindow(kit::IntRect{}, Size{100, 100}).IsEmpty());
	const Placement cropped{1, -5, -5};
	EXPECT_EQ(cropped.ToWindow({0, 0, 9, 9}, Size{4, 4}), (kit::IntRect{0, 0, 3, 3}));
	// Scaled down, the window pixels whose sample (every other render pixel) lies inside.
	const Placement halved{1, 10, 20, 2};
	EXPECT_EQ(halved.ToWindow({2, 2, 5, 5}, Size{100, 100}), (kit::IntRect{11, 21, 12, 22}));
	EXPECT_EQ(halved.ToWindow({1, 3, 2, 4}, Size{100, 100}), (kit::IntRect{11, 22, 11, 22}));
	EXPECT_TRUE(halved.ToWindow({1, 1, 1, 1}, Size{100, 100}).IsEmpty()) << "no sample falls there";
}

// The other way, for putting part of a window anew: the render pixels that
// window pixels show, and so the ones to convert for them.
TEST(LiveRunPlacementTest, MapsWindowRectanglesBackToTheRenderPixelsTheyShow)
{
	const struct {
		const char* name;
		Placement placement;
		Size render;
		kit::IntRect window, expected;
	} cases[] = {
		{"at its own size, offset", {1, 10, 20}, {50, 40}, {12, 25, 14, 30}, {2, 5, 4, 10}},
		{"scaled up by 3: the blocks the rectangle touches", {3, 10, 20}, {20, 20}, {13, 26, 17, 28},
			{1, 2, 2, 2}},
		{"in the border only", {2, 10, 20}, {20, 20}, {0, 0, 9, 19}, {}},
		{"over the border and the render", {2, 10, 20}, {20, 20}, {0, 0, 99, 99}, {0, 0, 19, 19}},
		{"scaled down by 2: each window pixel's sample", {1, 10, 20, 2}, {40, 40}, {11, 21, 12, 22},
			{2, 2, 5, 5}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const kit::IntRect render = c.placement.ToRender(c.window, c.render);
		if (c.expected.IsEmpty()) {
			EXPECT_TRUE(render.IsEmpty());
			continue;
		}
		EXPECT_EQ(render, c.expected);
		// Those render pixels cover the window rectangle where it shows the render.
		const kit::IntRect shown = c.placement.ToWindow(render, Size{1000, 1000});
		EXPECT_EQ(Intersect(shown, c.window),
			Intersect(
				c.window, c.placement.ToWindow(kit::IntRect{0, 0, c.render.width - 1, c.render.height - 1},
							  Size{1000, 1000})));
	}
}

TEST(LiveRunPlacementTest, TheBorderIsTheWindowAroundTheShownRender)
{
	EXPECT_EQ(BorderAround(Placement{2, 320, 60}, Size{640, 480}, Size{1920, 1080}),
		(std::vector<kit::IntRect>{
			{0, 0, 1919, 59}, {0, 1020, 1919, 1079}, {0, 60, 319, 1019}, {1600, 60, 1919, 1019}}));
	EXPECT_TRUE(BorderAround(Placement{}, Size{64, 48}, Size{64, 48}).empty());
	EXPECT_EQ(BorderAround(Placement{1, 0, 49, 10}, Size{1000, 10}, Size{100, 100}),
		(std::vector<kit::IntRect>{{0, 0, 99, 48}, {0, 50, 99, 99}}));
}

// A 2 x 2 surface of four colours, converted into a small target.
class LiveRunBlitTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		m_surface.SetPixel(0, 0, rgb_color{255, 0, 0, 255});
		m_surface.SetPixel(1, 0, rgb_color{0, 255, 0, 255});
		m_surface.SetPixel(0, 1, rgb_color{0, 0, 255, 255});
		m_surface.SetPixel(1, 1, rgb_color{0x12, 0x34, 0x56, 255});
	}
	PixelTarget Target(int32_t width, int32_t height, const PixelLayout& layout)
	{
		m_bytes.assign(size_t(width * height * layout.bytesPerPixel), 0xAA);
		return PixelTarget{m_bytes.data(), width, height, size_t(width * layout.bytesPerPixel), layout};
	}
	uint32_t ValueAt(const PixelTarget& target, int32_t x, int32_t y) const
	{
		const uint8_t* at =
			m_bytes.data() + size_t(y) * target.stride + size_t(x * target.layout.bytesPerPixel);
		uint32_t value = 0;
		const int n = target.layout.bytesPerPixel;
		for (int i = 0; i < n; ++i) {
			const int shift = target.layout.byteOrder == ByteOrder::LsbFirst ? 8 * i : 8 * (n - 1 - i);
			value |= uint32_t(at[i]) << shift;
		}
		return value;
	}
	kit::Surface m_surface{2, 2};
	std::vector<uint8_t> m_bytes;
};

TEST_F(LiveRunBlitTest, ConvertsToEachLayoutWithBlocksOfTheScaleFactor)
{
	const PixelLayout rgb565{0xF800, 0x07E0, 0x001F, 0, 2, ByteOrder::LsbFirst};
	const PixelLayout bgr888msb{0x0000FF, 0x00FF00, 0xFF0000, 0, 3, ByteOrder::MsbFirst};
	const PixelLayout argb32{0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, 4, ByteOrder::LsbFirst};
	const struct {
		const char* name;
		PixelLayout layout;
		uint32_t red, green, blue, mixed;
	} cases[] = {
		{"16-bit 565", rgb565, 0xF800, 0x07E0, 0x001F, (0x12u >> 3) << 11 | (0x34u >> 2) << 5 | (0x56u >> 3)},
		{"24-bit packed, blue high, MSB first", bgr888msb, 0x0000FF, 0x00FF00, 0xFF0000, 0x563412},
		{"32-bit with alpha kept opaque", argb32, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const PixelTarget target = Target(6, 5, c.layout);
		BlitScaled(m_surface, m_surface.Bounds(), Placement{2, 1, 1}, target);
		for (int y = 1; y <= 4; ++y) {
			for (int x = 1; x <= 4; ++x) {
				const bool right = x >= 3;
				const bool bottom = y >= 3;
				const uint32_t want = bottom ? (right ? c.mixed : c.blue) : (right ? c.green : c.red);
				EXPECT_EQ(ValueAt(target, x, y), want) << x << "," << y;
			}
		}
		// Outside the placed render nothing is written.
		EXPECT_EQ(m_bytes[0], 0xAA);
		EXPECT_EQ(m_bytes[m_bytes.size() - 1], 0xAA);
	}
}

TEST_F(LiveRunBlitTest, ConvertsOnlyTheRectangleGivenAndClipsToTheTarget)
{
	const PixelLayout xrgb{0xFF0000, 0x00FF00, 0x0000FF, 0, 4, ByteOrder::LsbFirst};
	PixelTarget target = Target(4, 4, xrgb);
	BlitScaled(m_surface, kit::IntRect{1, 1, 1, 1}, Placement{2, 0, 0}, target);
	EXPECT_EQ(ValueAt(target, 2, 2), 0x123456u);
	EXPECT_EQ(ValueAt(target, 3, 3), 0x123456u);
	EXPECT_EQ(ValueAt(target, 0, 0), 0xAAAAAAAAu) << "undamaged pixels stay";
	// Placed partly off the target: the visible part only, no write outside.
	target = Target(3, 3, xrgb);
	BlitScaled(m_surface, m_surface.Bounds(), Placement{2, -1, -1}, target);
	EXPECT_EQ(ValueAt(target, 0, 0), 0xFF0000u);
	EXPECT_EQ(ValueAt(target, 1, 0), 0x00FF00u);
	EXPECT_EQ(ValueAt(target, 2, 2), 0x123456u);

	ClearTarget(target);
	EXPECT_EQ(ValueAt(target, 1, 1), 0u);
	FillTarget(target, {{1, 1, 5, 1}}, rgb_color{0x12, 0x34, 0x56, 255});
	EXPECT_EQ(ValueAt(target, 1, 1), 0x123456u);
	EXPECT_EQ(ValueAt(target, 2, 1), 0x123456u) << "clipped to the target";
	EXPECT_EQ(ValueAt(target, 0, 1), 0u);
	EXPECT_EQ(ValueAt(target, 1, 2), 0u);
	const PixelLayout withAlpha{0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, 4, ByteOrder::LsbFirst};
	target = Target(2, 2, withAlpha);
	ClearTarget(target);
	EXPECT_EQ(ValueAt(target, 1, 1), 0xFF000000u) << "black, opaque";
}

// At the run's own size into 32-bit pixels of whole-byte channels, the
// conversion goes four pixels at a time; rows of 7 take the four and a tail.
TEST(LiveRunBlitAtOwnSizeTest, EveryPixelOfTheRectangleAsPackPixelGivesIt)
{
	kit::Surface surface(7, 3);
	for (int32_t y = 0; y < 3; ++y) {
		for (int32_t x = 0; x < 7; ++x)
			surface.SetPixel(
				x, y, rgb_color{uint8_t(30 * x + 1), uint8_t(70 * y + 2), uint8_t(x * y + 3), 255});
	}
	const struct {
		const char* name;
		PixelLayout layout;
	} layouts[] = {
		{"X11 TrueColor 24-bit", {0xFF0000, 0x00FF00, 0x0000FF, 0, 4, ByteOrder::LsbFirst}},
		{"with alpha kept opaque", {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, 4, ByteOrder::LsbFirst}},
		{"red low, blue high", {0x0000FF, 0x00FF00, 0xFF0000, 0, 4, ByteOrder::LsbFirst}},
		{"channels in the top three bytes",
			{0xFF000000, 0x00FF0000, 0x0000FF00, 0xFF, 4, ByteOrder::LsbFirst}},
	};
	const struct {
		const char* name;
		kit::IntRect rect;
	} rects[] = {{"the whole surface", {0, 0, 6, 2}}, {"part of it", {1, 1, 5, 2}}};
	const Placement placement{1, 2, 1};
	for (const auto& l : layouts) {
		for (const auto& r : rects) {
			SCOPED_TRACE(std::string(l.name) + ", " + r.name);
			std::vector<uint32_t> pixels(10 * 5, 0xAAAAAAAAu);
			const PixelTarget target{reinterpret_cast<uint8_t*>(pixels.data()), 10, 5, 10 * 4, l.layout};
			BlitScaled(surface, r.rect, placement, target);
			for (int32_t y = 0; y < 5; ++y) {
				for (int32_t x = 0; x < 10; ++x) {
					const int32_t sx = x - placement.left;
					const int32_t sy = y - placement.top;
					const bool inside =
						sx >= r.rect.left && sx <= r.rect.right && sy >= r.rect.top && sy <= r.rect.bottom;
					const rgb_color c = inside ? surface.PixelAt(sx, sy) : rgb_color{};
					const uint32_t want = inside ? PackPixel(l.layout, c.red, c.green, c.blue) : 0xAAAAAAAAu;
					EXPECT_EQ(pixels[size_t(y * 10 + x)], want) << x << "," << y;
				}
			}
		}
	}
}

TEST_F(LiveRunBlitTest, ScaledDownTakesEveryDivisorthPixel)
{
	const PixelLayout xrgb{0xFF0000, 0x00FF00, 0x0000FF, 0, 4, ByteOrder::LsbFirst};
	kit::Surface wide(5, 1);
	for (int32_t x = 0; x < 5; ++x)
		wide.SetPixel(x, 0, rgb_color{uint8_t(x), 0, 0, 255});
	const PixelTarget target = Target(4, 1, xrgb);
	BlitScaled(wide, wide.Bounds(), Placement{1, 1, 0, 2}, target);
	EXPECT_EQ(ValueAt(target, 0, 0), 0xAAAAAAAAu);
	EXPECT_EQ(ValueAt(target, 1, 0), 0x000000u);
	EXPECT_EQ(ValueAt(target, 2, 0), 0x020000u);
	EXPECT_EQ(ValueAt(target, 3, 0), 0x040000u);
	// A damaged pixel that is not sampled changes nothing.
	wide.SetPixel(1, 0, rgb_color{9, 9, 9, 255});
	BlitScaled(wide, kit::IntRect{1, 0, 1, 0}, Placement{1, 1, 0, 2}, target);
	EXPECT_EQ(ValueAt(target, 1, 0), 0x000000u);
	EXPECT_EQ(ValueAt(target, 2, 0), 0x020000u);
}

TEST(LiveRunWindowIdTest, ReadsHexAndDecimalAsDaemonsWriteThem)
{
	const struct {
		const char* text;
		std::optional<uint32_t> id;
	} cases[] = {
		{"0x1a00007", 0x1a00007},
		{"0X1A00007", 0x1a00007},
		{"27262983", 27262983},
		{"4294967295", 0xffffffffu},
		{"0xffffffff", 0xffffffffu},
		{"", std::nullopt},
		{"0x", std::nullopt},
		{"0", std::nullopt},
		{"4294967296", std::nullopt},
		{"0x100000000", std::nullopt},
		{"12ab", std::nullopt},
		{"-5", std::nullopt},
		{" 42", std::nullopt},
		{"42 ", std::nullopt},
		{"0x-1", std::nullopt},
		{"+42", std::nullopt},
	};
	for (const auto& c : cases)
		EXPECT_EQ(ParseWindowId(c.text), c.id) << "'" << c.text << "'";
}

}  // namespace
}  // namespace host
