// A run on a screen of any shape: the screens on the 4:3 stage keep all of
// their text and the shape of their pictures, and the bars around the stage
// hold the view colour of the running screen, following each switch.
#include <Bitmap.h>
#include <Message.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/Surface.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ConsoleFont.h"
#include "Crashmime.h"
#include "DrawTestSupport.h"
#include "MacDebuggerTexts.h"
#include "Pictures.h"
#include "SaverRun.h"
#include "TestSupport.h"
#include "WindowsTexts.h"

namespace host {
namespace {

using testing_support::SameRgb;

// The screens users have: 4:3, the laptop, full HD, ultra-wide, a portrait
// monitor and a wide, low window.
const Size kScreens[] = {{640, 480}, {1366, 768}, {1920, 1080}, {2560, 1080}, {1080, 1920}, {1200, 500}};

std::string
Name(Size size)
{
	return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A full run of one crash type through the host's SaverRun, on the simulated
// clock, recording the drawing calls.
class StagedRun {
public:
	StagedRun(int32 type, Size screen, Aspect aspect = Aspect::FourToThree, int32 interval = 10)
	{
		kit::UseSimulatedClock(int64_t(1000000000) * 1000000);
		m_settings.AddInt32("type", type);
		m_settings.AddInt32("interval", interval);
		m_saver = std::make_unique<Crashmime>(&m_settings, -1);
		m_run = std::make_unique<SaverRun>(*m_saver, screen, aspect);
		m_run->Surface().SetRecording(kit::Recording::On);
		EXPECT_EQ(m_run->Start(RunMode::Full), B_OK);
	}
	~StagedRun()
	{
		m_run.reset();
		kit::UseRealClock();
	}
	StagedRun(const StagedRun&) = delete;
	StagedRun& operator=(const StagedRun&) = delete;

	// One tick, then the clock moves on by the tick length in force.
	void Tick()
	{
		m_run->Tick();
		kit::AdvanceSimulatedClock(m_run->TickSize());
	}
	void RunTo(int32 lastFrame)
	{
		while (m_run->Frame() <= lastFrame)
			Tick();
	}

	SaverRun& Run() { return *m_run; }
	const kit::Surface& Surface() const { return m_run->Surface(); }
	const kit::IntRect& Stage() const { return m_run->Stage(); }
	std::vector<kit::DrawRecord> Of(kit::DrawOp op) const
	{
		std::vector<kit::DrawRecord> found;
		for (const kit::DrawRecord& record : Surface().Records()) {
			if (record.op == op)
				found.push_back(record);
		}
		return found;
	}

private:
	BMessage m_settings;
	std::unique_ptr<Crashmime> m_saver;
	std::unique_ptr<SaverRun> m_run;
};

bool
Inside(const kit::IntRect& outer, float left, float top, float right, float bottom)
{
	return left >= float(outer.left) && top >= float(outer.top) && right <= float(outer.right + 1) &&
		   bottom <= float(outer.bottom + 1);
}

// Every line of text the run drew lies on the stage: its cells across, its
// ascent and descent up and down (the console font both screens use).
::testing::AssertionResult
TextOnTheStage(const StagedRun& run)
{
	for (const kit::DrawRecord& line : run.Of(kit::DrawOp::DrawString)) {
		const BFont font = console_font(line.fontSize);
		font_height height;
		font.GetHeight(&height);
		const float right = line.start.x + float(line.text.size()) * font.StringWidth("W");
		if (!Inside(run.Stage(), line.start.x, line.start.y - height.ascent, right,
				line.start.y + height.descent)) {
			return ::testing::AssertionFailure() << "'" << line.text << "' at (" << line.start.x << ", "
												 << line.start.y << ") leaves the stage, which ends at ("
												 << run.Stage().right << ", " << run.Stage().bottom << ")";
		}
	}
	return ::testing::AssertionSuccess();
}

// Each non-empty line of `text` was drawn.
::testing::AssertionResult
EveryLineDrawn(const StagedRun& run, const char* text)
{
	std::multiset<std::string> drawn;
	for (const kit::DrawRecord& line : run.Of(kit::DrawOp::DrawString))
		drawn.insert(line.text);
	for (const std::string& line : testing_support::SplitLines(text)) {
		if (line.empty())
			continue;
		const auto found = drawn.find(line);
		if (found == drawn.end())
			return ::testing::AssertionFailure() << "'" << line << "' was not drawn";
		drawn.erase(found);
	}
	return ::testing::AssertionSuccess();
}

TEST(SaverRunScreensTest, EveryLineOfTheNTScreenLiesOnTheStage)
{
	for (const Size screen : kScreens) {
		SCOPED_TRACE(Name(screen));
		StagedRun run(kCrashWindowsNT, screen);
		run.RunTo(1);
		EXPECT_TRUE(EveryLineDrawn(run, windows_nt_text));
		EXPECT_TRUE(TextOnTheStage(run));
	}
	// Stretched to a wide screen, the last lines fall below its bottom edge.
	StagedRun filled(kCrashWindowsNT, Size{1920, 1080}, Aspect::Fill);
	filled.RunTo(1);
	EXPECT_FALSE(TextOnTheStage(filled));
}

TEST(SaverRunScreensTest, EveryRegisterRowAndTheWholeBoxOfTheMacDebuggerLieOnTheStage)
{
	for (const Size screen : kScreens) {
		SCOPED_TRACE(Name(screen));
		StagedRun run(kCrashMacsBug, screen);
		run.RunTo(1);
		EXPECT_TRUE(EveryLineDrawn(run, macsbug_registers_text));
		EXPECT_TRUE(TextOnTheStage(run));
		const std::vector<kit::DrawRecord> frames = run.Of(kit::DrawOp::StrokeRect);
		ASSERT_EQ(frames.size(), 1u);
		const BRect box = frames[0].rect;
		EXPECT_TRUE(Inside(run.Stage(), box.left, box.top, box.right, box.bottom))
			<< "the box's top and bottom edges are on the screen";
	}
}

// The drawn size of a picture against its own size: the same scale both ways,
// to within a pixel of the drawn height.
::testing::AssertionResult
KeepsItsShape(const kit::DrawRecord& picture)
{
	const float ownWidth = picture.source.Width() + 1;
	const float ownHeight = picture.source.Height() + 1;
	const float width = picture.rect.Width() + 1;
	const float height = picture.rect.Height() + 1;
	const float shapeHeight = width * ownHeight / ownWidth;
	if (std::fabs(height - shapeHeight) <= 1)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "drawn " << width << " x " << height << ", where its shape wants "
										 << width << " x " << shapeHeight;
}

TEST(SaverRunScreensTest, ThePicturesKeepTheirShapeAndStayOnTheStage)
{
	const struct {
		int32 type;
		int32 lastFrame;  // when the screen is complete
	} screens[] = {{kCrashAmiga, 5}, {kCrashAtari, 10}, {kCrashSadMac, 1}};
	for (const Size screen : kScreens) {
		for (const auto& c : screens) {
			SCOPED_TRACE(Name(screen) + ", type " + std::to_string(c.type));
			StagedRun run(c.type, screen);
			run.RunTo(c.lastFrame);
			const std::vector<kit::DrawRecord> pictures = run.Of(kit::DrawOp::DrawBitmap);
			ASSERT_FALSE(pictures.empty());
			for (const kit::DrawRecord& picture : pictures) {
				EXPECT_TRUE(KeepsItsShape(picture));
				const BRect& at = picture.rect;
				EXPECT_TRUE(Inside(run.Stage(), at.left, at.top, at.right, at.bottom))
					<< "at (" << at.left << ", " << at.top << ")-(" << at.right << ", " << at.bottom << ")";
			}
		}
	}
}

// The disk's body: the picture's pixels of that colour, as drawn.
constexpr uint8 kDiskBody = 173;

kit::IntRect
BoundsOfColour(const kit::Surface& surface, rgb_color colour)
{
	kit::IntRect found{surface.Width(), surface.Height(), -1, -1};
	for (int32 y = 0; y < surface.Height(); ++y) {
		for (int32 x = 0; x < surface.Width(); ++x) {
			if (SameRgb(surface.PixelAt(x, y), colour)) {
				found.left = std::min(found.left, x);
				found.top = std::min(found.top, y);
				found.right = std::max(found.right, x);
				found.bottom = std::max(found.bottom, y);
			}
		}
	}
	return found;
}

TEST(SaverRunScreensTest, TheAmigaDiskKeepsTheShapeItHasOnA640x480Screen)
{
	// The disk as the picture holds it.
	kit::IntRect own{208, 257, -1, -1};
	for (int32 y = 0; y < 257; ++y) {
		for (int32 x = 0; x < 208; ++x) {
			if (amiga_hand_bits[y * 208 + x] == kDiskBody) {
				own.left = std::min(own.left, x);
				own.top = std::min(own.top, y);
				own.right = std::max(own.right, x);
				own.bottom = std::max(own.bottom, y);
			}
		}
	}
	ASSERT_FALSE(own.IsEmpty());
	const rgb_color body = system_colors()->color_list[kDiskBody];
	for (const Size screen : kScreens) {
		SCOPED_TRACE(Name(screen));
		StagedRun run(kCrashAmiga, screen);
		run.RunTo(1);
		const kit::IntRect disk = BoundsOfColour(run.Surface(), body);
		ASSERT_FALSE(disk.IsEmpty());
		const double width = disk.right - disk.left + 1;
		const double height = disk.bottom - disk.top + 1;
		const double shapeHeight =
			width * double(own.bottom - own.top + 1) / double(own.right - own.left + 1);
		EXPECT_LE(std::fabs(height - shapeHeight), 1.0) << "the disk is " << width << " x " << height;
	}
}

// Every pixel around the stage has this colour.
::testing::AssertionResult
BarsHold(const SaverRun& run, rgb_color colour)
{
	for (const kit::IntRect& bar : Surround(run.Surface().Bounds(), run.Stage())) {
		for (int32 y = bar.top; y <= bar.bottom; ++y) {
			for (int32 x = bar.left; x <= bar.right; ++x) {
				const rgb_color got = run.Surface().PixelAt(x, y);
				if (!SameRgb(got, colour)) {
					return ::testing::AssertionFailure()
						   << "bar pixel (" << x << ", " << y << ") is " << int(got.red) << ","
						   << int(got.green) << "," << int(got.blue) << ", not " << int(colour.red) << ","
						   << int(colour.green) << "," << int(colour.blue);
				}
			}
		}
	}
	return ::testing::AssertionSuccess();
}

TEST(SaverRunBarsTest, HoldTheViewColourOfEachScreenAndAreBlackBeforeIt)
{
	for (const Size screen : kScreens) {
		for (int32 type = 0; type < kScreenTypeCount; ++type) {
			SCOPED_TRACE(Name(screen) + ", type " + std::to_string(type));
			StagedRun run(type, screen);
			EXPECT_TRUE(BarsHold(run.Run(), testing_support::kBlack)) << "before the first Draw";
			run.RunTo(1);
			EXPECT_TRUE(BarsHold(run.Run(), run.Run().View().ViewColor()));
			EXPECT_TRUE(SameRgb(run.Run().SurroundColor(), run.Run().View().ViewColor()));
		}
	}
}

TEST(SaverRunBarsTest, FollowTheViewColourWhenRandomCyclingSwitchesScreens)
{
	// Small screens, wide and tall, so that every bar pixel can be read on every tick.
	for (const Size screen : {Size{120, 30}, Size{30, 120}}) {
		SCOPED_TRACE(Name(screen));
		StagedRun run(kCrashRandomCycle, screen, Aspect::FourToThree, 10);
		std::set<uint32> colours;
		// Ten minutes of simulated time: sixty switches.
		for (int32 tick = 0; tick < 20000 && kit::SimulatedNow() < int64_t(1000000600) * 1000000; ++tick) {
			run.Tick();
			const rgb_color colour = run.Run().View().ViewColor();
			ASSERT_TRUE(BarsHold(run.Run(), colour)) << "after frame " << run.Run().Frame() - 1;
			colours.insert(uint32(colour.red) << 16 | uint32(colour.green) << 8 | colour.blue);
		}
		EXPECT_GE(colours.size(), 3u) << "the run switched between screens of different colours";
	}
}

TEST(SaverRunBarsTest, AScreenExactly4To3IsTheSameInBothAspects)
{
	const auto pixels = [](int32 type, Aspect aspect) {
		StagedRun run(type, Size{800, 600}, aspect);
		run.RunTo(5);
		EXPECT_EQ(run.Stage(), (kit::IntRect{0, 0, 799, 599}));
		return std::vector<uint8>(run.Surface().Data(), run.Surface().Data() + run.Surface().Stride() * 600);
	};
	for (int32 type = 0; type < kScreenTypeCount; ++type) {
		SCOPED_TRACE(type);
		EXPECT_TRUE(pixels(type, Aspect::FourToThree) == pixels(type, Aspect::Fill));
	}
}

}  // namespace
}  // namespace host
