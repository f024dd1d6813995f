// The frame driver on simulated time: which screen each tick goes to and with
// which frame number, for fixed types, random once and random cycle, and when
// the saver's lock is taken.
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <OS.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/Surface.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Crashmime.h"
#include "DispatchHook.h"

namespace {

constexpr int64_t kSecond = 1000000;  // microseconds
constexpr int64_t kStartSeconds = 1000000000;

struct Dispatch {
	int32 screen;
	int32 frame;
	bool lockedDuringRender;
};

// A full-screen view, a saver and a record of what Draw dispatched. The hook
// stands in for the renderers, so their own ticks and pauses cannot move the
// simulated clock under the cycle tests.
class FrameDriverTest : public ::testing::Test {
protected:
	FrameDriverTest() : m_surface(640, 480), m_view(BRect(0, 0, 639, 479), "", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		kit::AttachSurface(m_view, &m_surface);
	}
	~FrameDriverTest() override { kit::AttachSurface(m_view, nullptr); }

	void SetUp() override { set_dispatch_hook(&FrameDriverTest::Record, this); }
	void TearDown() override
	{
		set_dispatch_hook(nullptr, nullptr);
		m_saver.StopSaver();
		kit::UseRealClock();
	}

	// A full start with the clock at `startMicroseconds`.
	void Start(int32 type, int32 interval, int64_t startMicroseconds = kStartSeconds * kSecond)
	{
		kit::UseSimulatedClock(startMicroseconds);
		m_saver.type = type;
		m_saver.interval = interval;
		ASSERT_EQ(m_saver.StartSaver(&m_view, false), B_OK);
	}

	// One tick: the host frame, then the clock moves on by `tick`. Returns what
	// was dispatched, or nothing.
	std::vector<Dispatch> Tick(int32 frame, int64_t tick)
	{
		m_dispatches.clear();
		m_saver.Draw(&m_view, frame);
		kit::AdvanceSimulatedClock(tick);
		return m_dispatches;
	}

	// The settings view's way of writing the type during a run.
	void SetTypeAsTheSettingsViewDoes(int32 type)
	{
		m_saver.Lock();
		std::atomic_ref<int32>(m_saver.type).store(type, std::memory_order_relaxed);
		m_saver.Unlock();
	}

	static void Record(void* cookie, int32 screen, int32 frame)
	{
		auto* self = static_cast<FrameDriverTest*>(cookie);
		self->m_dispatches.push_back({screen, frame, self->m_saver.IsLocked()});
	}

	kit::Surface m_surface;
	BView m_view;
	Crashmime m_saver{nullptr, -1};
	std::vector<Dispatch> m_dispatches;
};

TEST_F(FrameDriverTest, FullStartResetsTheRun)
{
	m_saver.preview = true;
	m_saver.bitmap = new BBitmap(BRect(0, 0, 7, 7), B_CMAP8);
	m_saver.cycle_frames = 77;
	Start(kCrashSCO, 30, kStartSeconds * kSecond + 700000);
	EXPECT_FALSE(m_saver.preview);
	EXPECT_EQ(m_saver.bitmap, nullptr);
	EXPECT_EQ(m_saver.current, kCrashSCO);
	EXPECT_EQ(m_saver.last_switch, kStartSeconds);
	EXPECT_EQ(m_saver.cycle_frames, -1);
	EXPECT_EQ(m_saver.TickSize(), 100000);
}

// Screen types and random once hand every host frame on unchanged to the one
// screen of the run, however much time passes.
TEST_F(FrameDriverTest, FixedAndRandomOnceKeepOneScreenAndTheHostFrame)
{
	for (int32 type = 0; type <= kCrashRandom; ++type) {
		SCOPED_TRACE(type);
		Start(type, 1);
		const int32 screen = m_saver.current;
		if (type == kCrashRandom) {
			EXPECT_GE(screen, 0);
			EXPECT_LT(screen, 8);
		} else {
			EXPECT_EQ(screen, type);
		}
		for (int32 frame = 0; frame < 40; ++frame) {
			const std::vector<Dispatch> got = Tick(frame, 3 * kSecond);
			ASSERT_EQ(got.size(), 1u) << "frame " << frame;
			EXPECT_EQ(got[0].screen, screen);
			EXPECT_EQ(got[0].frame, frame);
		}
		m_saver.StopSaver();
	}
}

TEST_F(FrameDriverTest, NegativeTypeDrawsNothing)
{
	Start(-1, 30);
	for (int32 frame = 0; frame < 20; ++frame)
		EXPECT_TRUE(Tick(frame, kSecond).empty());

	// Nor do the real renderers get a call.
	set_dispatch_hook(nullptr, nullptr);
	m_surface.SetRecording(kit::Recording::On);
	for (int32 frame = 0; frame < 20; ++frame)
		Tick(frame, kSecond);
	EXPECT_TRUE(m_surface.Records().empty());
}

// Draw runs while another thread holds the saver's lock; true when it returned.
bool
DrawReturnsWhileLockIsHeld(Crashmime& saver, BView& view, int32 frame, std::chrono::milliseconds patience)
{
	std::promise<void> locked;
	std::promise<void> release;
	std::thread holder([&] {
		saver.Lock();
		locked.set_value();
		release.get_future().wait();
		saver.Unlock();
	});
	locked.get_future().wait();
	auto drawn = std::async(std::launch::async, [&] { saver.Draw(&view, frame); });
	const bool returned = drawn.wait_for(patience) == std::future_status::ready;
	release.set_value();
	holder.join();
	drawn.wait();
	return returned;
}

TEST_F(FrameDriverTest, OnlyRandomCycleTakesTheLock)
{
	for (int32 type : {kCrashWindows9x, kCrashMacsBug, kCrashRandom}) {
		SCOPED_TRACE(type);
		Start(type, 30);
		EXPECT_TRUE(DrawReturnsWhileLockIsHeld(m_saver, m_view, 0, std::chrono::seconds(10)));
		EXPECT_TRUE(DrawReturnsWhileLockIsHeld(m_saver, m_view, 1, std::chrono::seconds(10)));
	}
	// The same probe does see the cycle step wait for the lock.
	Start(kCrashRandomCycle, 30);
	EXPECT_FALSE(DrawReturnsWhileLockIsHeld(m_saver, m_view, 0, std::chrono::milliseconds(200)));
}

TEST_F(FrameDriverTest, RandomCycleChoosesAScreenOnTheFirstDraw)
{
	Start(kCrashRandomCycle, 30);
	EXPECT_EQ(m_saver.current, kCrashRandomCycle);
	m_saver.bitmap = new BBitmap(BRect(0, 0, 7, 7), B_CMAP8);
	const std::vector<Dispatch> got = Tick(0, 0);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_GE(got[0].screen, 0);
	EXPECT_LT(got[0].screen, 8);
	EXPECT_EQ(got[0].frame, 0);
	EXPECT_EQ(m_saver.bitmap, nullptr);
	// No time has passed, so this was no time-triggered switch.
	EXPECT_EQ(m_saver.cycle_frames, -1);
	EXPECT_EQ(m_saver.last_switch, kStartSeconds);
	// The renderer runs after the cycle step has let go of the lock.
	EXPECT_FALSE(got[0].lockedDuringRender);
}

// The clock seeds the choices, so a run from the same start time shows the same
// screens in the same order.
TEST_F(FrameDriverTest, RandomCycleIsReproducibleFromTheStartTime)
{
	auto screensOfARun = [this] {
		Start(kCrashRandomCycle, -1);
		std::vector<int32> screens;
		for (int32 frame = 0; frame < 30; ++frame)
			screens.push_back(Tick(frame, kSecond).at(0).screen);
		m_saver.StopSaver();
		return screens;
	};
	const std::vector<int32> first = screensOfARun();
	srand(12345);
	EXPECT_EQ(screensOfARun(), first);
	EXPECT_GT(std::set<int32>(first.begin(), first.end()).size(), 1u);
}

// Random once is chosen from the clock's first reading alone, whatever state
// the generator was in: each run is a new process, whose generator starts from
// the C library's default seed (1).
TEST_F(FrameDriverTest, RandomOnceFollowsTheStartTime)
{
	const auto screenFrom = [this](int64_t startSeconds, unsigned int earlierSeed) {
		srand(earlierSeed);
		Start(kCrashRandom, 30, startSeconds * kSecond);
		const int32 screen = m_saver.current;
		m_saver.StopSaver();
		return screen;
	};
	const int64_t kStartTimes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
		100, 1000, 100000, 1766000000};
	std::set<int32> screens;
	for (const int64_t start : kStartTimes) {
		SCOPED_TRACE(start);
		const int32 screen = screenFrom(start, 1);
		EXPECT_GE(screen, 0);
		EXPECT_LT(screen, kScreenTypeCount);
		EXPECT_EQ(screenFrom(start, 777), screen);
		screens.insert(screen);
	}
	EXPECT_EQ(screens.size(), size_t(kScreenTypeCount));
}

class FrameDriverCycleTest : public FrameDriverTest {
protected:
	struct Step {
		int32 hostFrame;
		int32 screen;
		int32 rendererFrame;
		bool released;
	};

	// Runs host frames [first, last]; each tick gets an image if it has none,
	// and the frames whose image was freed are collected.
	std::vector<Step> Run(int32 first, int32 last, int64_t tick)
	{
		std::vector<Step> steps;
		for (int32 frame = first; frame <= last; ++frame) {
			if (m_saver.bitmap == nullptr)
				m_saver.bitmap = new BBitmap(BRect(0, 0, 7, 7), B_CMAP8);
			const std::vector<Dispatch> got = Tick(frame, tick);
			EXPECT_EQ(got.size(), 1u) << "frame " << frame;
			if (got.empty())
				break;
			EXPECT_GE(got[0].screen, 0);
			EXPECT_LT(got[0].screen, 8);
			steps.push_back({frame, got[0].screen, got[0].frame, m_saver.bitmap == nullptr});
		}
		return steps;
	}

	static std::set<int32> SwitchFrames(const std::vector<Step>& steps)
	{
		std::set<int32> frames;
		for (const Step& step : steps) {
			if (step.rendererFrame == 0)
				frames.insert(step.hostFrame);
		}
		return frames;
	}
	static std::set<int32> ReleaseFrames(const std::vector<Step>& steps)
	{
		std::set<int32> frames;
		for (const Step& step : steps) {
			if (step.released)
				frames.insert(step.hostFrame);
		}
		return frames;
	}
};

// 51 ms ticks from 0.4 s into the start second put the first reading of 31
// seconds (the first past last_switch + 30) at host frame 600, and the next
// reading past 31 + 30 at host frame 1208.
constexpr int64_t kFrame600Start = kStartSeconds * kSecond + 400000;
constexpr int64_t kFrame600Tick = 51000;

TEST_F(FrameDriverCycleTest, FramesAreReducedFromTheTimeTriggeredSwitch)
{
	Start(kCrashRandomCycle, 30, kFrame600Start);
	const std::vector<Step> steps = Run(0, 1210, kFrame600Tick);
	ASSERT_EQ(steps.size(), 1211u);

	const struct {
		int32 hostFrame;
		int32 rendererFrame;
	} kTelling[] = {
		{1, 1},
		{599, 599},
		{600, 0},
		{601, 1},
		{1199, 599},
		{1200, 0},
		{1201, 1},
		{1207, 7},
		{1208, 0},
		{1209, 1},
	};
	for (const auto& row : kTelling) {
		EXPECT_EQ(steps[row.hostFrame].rendererFrame, row.rendererFrame) << "host frame " << row.hostFrame;
	}
	// Every renderer frame 0 is a switch with the image freed, and no other
	// frame frees it.
	const std::set<int32> expected = {0, 600, 1200, 1208};
	EXPECT_EQ(SwitchFrames(steps), expected);
	EXPECT_EQ(ReleaseFrames(steps), expected);
	// Only the time-triggered switch at 1208 moved the clock mark.
	EXPECT_EQ(m_saver.cycle_frames, 1208);
	EXPECT_EQ(m_saver.last_switch, kStartSeconds + 62);
}

TEST_F(FrameDriverCycleTest, TheIntervalTestIsStrict)
{
	// 100 ms ticks from a whole second: 30.9 s at frame 309, 31 s at 310.
	Start(kCrashRandomCycle, 30);
	const std::vector<Step> steps = Run(0, 320, kSecond / 10);
	EXPECT_EQ(SwitchFrames(steps), (std::set<int32>{0, 310}));
	EXPECT_EQ(m_saver.last_switch, kStartSeconds + 31);
}

TEST_F(FrameDriverCycleTest, NegativeIntervalSwitchesOnEveryTick)
{
	Start(kCrashRandomCycle, -5);
	const std::vector<Step> steps = Run(0, 30, kSecond / 10);
	for (const Step& step : steps) {
		EXPECT_EQ(step.rendererFrame, 0) << "host frame " << step.hostFrame;
		EXPECT_TRUE(step.released) << "host frame " << step.hostFrame;
	}
	EXPECT_EQ(m_saver.cycle_frames, 30);
}

TEST_F(FrameDriverCycleTest, ZeroIntervalSwitchesOnTheFirstTickOfEachSecond)
{
	Start(kCrashRandomCycle, 0);
	const std::vector<Step> steps = Run(0, 45, kSecond / 10);
	EXPECT_EQ(SwitchFrames(steps), (std::set<int32>{0, 10, 20, 30, 40}));
	EXPECT_EQ(steps[25].rendererFrame, 5);
	EXPECT_EQ(m_saver.cycle_frames, 40);
	EXPECT_EQ(m_saver.last_switch, kStartSeconds + 4);
}

// last_switch + interval past the int32 range must read as "not yet", never
// wrap round into a switch on every tick.
TEST_F(FrameDriverCycleTest, HugeIntervalsNeverSwitch)
{
	const struct {
		const char* label;
		int64_t startSeconds;
		int32 interval;
	} kCases[] = {
		{"the largest interval", kStartSeconds, INT32_MAX},
		{"a clock near the end of the int32 range", INT32_MAX - 20, 30},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.label);
		Start(kCrashRandomCycle, c.interval, c.startSeconds * kSecond);
		const std::vector<Step> steps = Run(0, 15, kSecond);
		EXPECT_EQ(SwitchFrames(steps), (std::set<int32>{0}));
		EXPECT_EQ(steps.back().rendererFrame, 15);
		EXPECT_EQ(m_saver.cycle_frames, -1);
		m_saver.StopSaver();
	}
}

// The type is read on every tick: the cycle step starts or stops with the next
// tick, and the screen changes only at a switch.
TEST_F(FrameDriverCycleTest, SwitchingToRandomCycleDuringARun)
{
	Start(kCrashAtari, 30);
	Run(0, 4, kSecond / 10);
	SetTypeAsTheSettingsViewDoes(kCrashRandomCycle);

	std::vector<Step> steps = Run(5, 320, kSecond / 10);
	ASSERT_FALSE(steps.empty());
	EXPECT_EQ(steps.front().rendererFrame, 5);
	// Until the time-triggered switch at 31 s the Atari screen goes on.
	for (const Step& step : steps) {
		if (step.hostFrame >= 310)
			break;
		EXPECT_EQ(step.screen, kCrashAtari) << "host frame " << step.hostFrame;
		EXPECT_EQ(step.rendererFrame, step.hostFrame);
	}
	EXPECT_EQ(SwitchFrames(steps), (std::set<int32>{310}));
	EXPECT_EQ(steps.back().rendererFrame, 10);
}

TEST_F(FrameDriverCycleTest, SwitchingAwayFromRandomCycleDuringARun)
{
	Start(kCrashRandomCycle, 30, kFrame600Start);
	Run(0, 699, kFrame600Tick);
	const int32 screen = m_saver.current;
	SetTypeAsTheSettingsViewDoes(kCrashSCO);

	const std::vector<Step> steps = Run(700, 1250, kFrame600Tick);
	// No more reduction, no more switches, and the screen chosen last goes on.
	for (const Step& step : steps) {
		EXPECT_EQ(step.screen, screen);
		EXPECT_EQ(step.rendererFrame, step.hostFrame);
	}
	EXPECT_TRUE(ReleaseFrames(steps).empty());
	EXPECT_EQ(m_saver.current, screen);
}

TEST_F(FrameDriverTest, ChangesBetweenOtherTypesDoNotAffectARun)
{
	Start(kCrashSparcLinux, 30);
	Tick(0, kSecond);
	SetTypeAsTheSettingsViewDoes(kCrashAmiga);
	const std::vector<Dispatch> got = Tick(1, kSecond);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].screen, kCrashSparcLinux);
	EXPECT_EQ(got[0].frame, 1);
}

// The settings view's thread writes the type and interval under the lock while
// the drawing thread ticks; run under the thread sanitizer this shows the two
// meet only through the lock and the atomic accesses of `type`.
TEST_F(FrameDriverTest, SettingsWrittenDuringARunMeetTheCycleStepSafely)
{
	Start(kCrashRandomCycle, 0);
	// The first tick chooses the run's first screen; from then on there is
	// always one to go on with, whichever way the type is turned.
	ASSERT_EQ(Tick(0, kSecond / 10).size(), 1u);

	std::atomic<bool> done{false};
	std::thread settings([&] {
		for (int32 i = 0; !done.load(); ++i) {
			m_saver.Lock();
			std::atomic_ref<int32>(m_saver.type)
				.store(i % 2 ? kCrashRandomCycle : kCrashSCO, std::memory_order_relaxed);
			m_saver.interval = i % 3 - 1;
			m_saver.Unlock();
			std::this_thread::yield();
		}
	});
	int32 bad = 0;
	for (int32 frame = 1; frame < 2000; ++frame) {
		const std::vector<Dispatch> got = Tick(frame, kSecond / 10);
		if (got.size() != 1 || got[0].screen < 0 || got[0].screen >= 8 || got[0].frame < 0 ||
			got[0].frame > frame) {
			++bad;
		}
	}
	done = true;
	settings.join();
	EXPECT_EQ(bad, 0);
}

// Without the seam, each screen type reaches its own renderer: Draw at host
// frame 0 draws exactly what that renderer draws when called directly.
std::string
Describe(const kit::DrawRecord& r)
{
	std::ostringstream out;
	auto colour = [&](rgb_color c) {
		out << int(c.red) << ',' << int(c.green) << ',' << int(c.blue) << ',' << int(c.alpha) << ' ';
	};
	out << int(r.op) << " [" << r.rect.left << ',' << r.rect.top << ',' << r.rect.right << ','
		<< r.rect.bottom << "] [" << r.source.left << ',' << r.source.top << ',' << r.source.right << ','
		<< r.source.bottom << "] " << r.start.x << ',' << r.start.y << ' ' << r.end.x << ',' << r.end.y << ' '
		<< r.third.x << ',' << r.third.y << " '" << r.text << "' ";
	colour(r.color);
	colour(r.high);
	colour(r.low);
	out << r.lowPattern << ' ' << int(r.mode) << ' ' << r.fontSize;
	return out.str();
}

std::vector<std::string>
RecordsOf(const kit::Surface& surface)
{
	std::vector<std::string> described;
	for (const kit::DrawRecord& record : surface.Records())
		described.push_back(Describe(record));
	return described;
}

TEST(FrameDriverDispatchTest, EachScreenTypeReachesItsRenderer)
{
	using Renderer = void (*)(Crashmime&, BView*);
	const Renderer kRenderers[8] = {
		[](Crashmime& s, BView* v) { s.Windows(v, true, 0); },
		[](Crashmime& s, BView* v) { s.Windows(v, false, 0); },
		[](Crashmime& s, BView* v) { s.SCO(v, 0); },
		[](Crashmime& s, BView* v) { s.SparcLinux(v, 0); },
		[](Crashmime& s, BView* v) { s.Amiga(v, 0); },
		[](Crashmime& s, BView* v) { s.Atari(v, 0); },
		[](Crashmime& s, BView* v) { s.Mac(v, 0); },
		[](Crashmime& s, BView* v) { s.MacsBug(v, 0); },
	};
	for (int32 type = 0; type < 8; ++type) {
		SCOPED_TRACE(type);
		std::vector<std::string> drawn[2];
		for (int way = 0; way < 2; ++way) {
			kit::UseSimulatedClock(kStartSeconds * kSecond);
			kit::Surface surface(640, 480);
			BView view(BRect(0, 0, 639, 479), "", B_FOLLOW_NONE, B_WILL_DRAW);
			kit::AttachSurface(view, &surface);
			BMessage settings;
			settings.AddInt32("type", type);
			Crashmime saver(&settings, -1);
			ASSERT_EQ(saver.StartSaver(&view, false), B_OK);
			surface.SetRecording(kit::Recording::On);
			srand(4321);
			if (way == 0) {
				saver.Draw(&view, 0);
			} else {
				kRenderers[type](saver, &view);
			}
			drawn[way] = RecordsOf(surface);
			saver.StopSaver();
			kit::AttachSurface(view, nullptr);
		}
		EXPECT_EQ(drawn[0], drawn[1]);
	}
	kit::UseRealClock();
}

}  // namespace
