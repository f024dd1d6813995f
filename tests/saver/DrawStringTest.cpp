// The text block renderer: where the block and each line land, reverse-video
// and centred lines, and when the view is synced and the thread waits. A font
// with a cell of 8, ascent 11 and descent 3 (line height 15) gives exact numbers.
#include <Font.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <memory>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "DrawTestSupport.h"
#include "WindowsTexts.h"

namespace {

constexpr int kCell = 8;
constexpr float kAscent = 11;
constexpr float kDescent = 3;
constexpr int kLineHeight = 15;

constexpr rgb_color kText{255, 255, 255, 255};
constexpr rgb_color kBackground{0, 0, 165, 255};
constexpr rgb_color kViewBlack{0, 0, 0, 255};

bool
SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

struct Text {
	std::string text;
	BPoint baseline;
	rgb_color color;
};

class DrawStringTest : public ::testing::Test {
protected:
	DrawStringTest()
		: m_fonts(std::make_shared<kit::FixedMetricsFontEngine>(kCell, kAscent, kDescent)),
		  m_root(640, 480),
		  m_saver(&m_settings, -1),
		  m_font(be_fixed_font)
	{
		kit::UseSimulatedClock(0);
		m_root.view.SetFont(&m_font, B_FONT_ALL);
		m_root.view.SetHighColor(kText);
		m_root.view.SetLowColor(kBackground);
		m_root.surface.SetRecording(kit::Recording::On);
	}
	~DrawStringTest() override { kit::UseRealClock(); }

	void Draw(int x, int y, int width, int height, const char* text, int delay = 0)
	{
		m_saver.draw_string(&m_root.view, &m_font, x, y, width, height, text, delay);
	}

	std::vector<kit::DrawRecord> Ops(kit::DrawOp op) const
	{
		std::vector<kit::DrawRecord> found;
		for (const kit::DrawRecord& record : m_root.surface.Records())
			if (record.op == op)
				found.push_back(record);
		return found;
	}
	std::vector<Text> Texts() const
	{
		std::vector<Text> texts;
		for (const kit::DrawRecord& record : Ops(kit::DrawOp::DrawString))
			texts.push_back({record.text, record.start, record.color});
		return texts;
	}

	kit::ScopedFontEngine m_fonts;
	testing_support::RootView m_root;
	BMessage m_settings;
	Crashmime m_saver;
	BFont m_font;
};

void
ExpectRect(const BRect& rect, float left, float top, float right, float bottom)
{
	EXPECT_FLOAT_EQ(rect.left, left);
	EXPECT_FLOAT_EQ(rect.top, top);
	EXPECT_FLOAT_EQ(rect.right, right);
	EXPECT_FLOAT_EQ(rect.bottom, bottom);
}

void
ExpectPoint(const BPoint& point, float x, float y)
{
	EXPECT_FLOAT_EQ(point.x, x);
	EXPECT_FLOAT_EQ(point.y, y);
}

// --- The worked example: the 9x text in a 639 x 479 box ---------------------

TEST_F(DrawStringTest, WorkedExamplePlacesEveryLine)
{
	Draw(0, 0, 639, 479, windows_9x_text);

	// bx = (639 - 67 * 8) / 2 = 51, by = (479 - 11 * 15) / 2 = 157.
	const std::vector<kit::DrawRecord> fills = Ops(kit::DrawOp::FillRect);
	ASSERT_EQ(fills.size(), 1u);
	ExpectRect(fills[0].rect, 282, 173, 355, 184);
	EXPECT_TRUE(fills[0].lowPattern);
	EXPECT_TRUE(SameColor(fills[0].color, kText)) << "the reverse box is filled in the text colour";

	const std::vector<Text> texts = Texts();
	// Empty lines draw nothing: 11 lines, 4 of them empty.
	ASSERT_EQ(texts.size(), 7u);
	EXPECT_EQ(texts[0].text, " Windows ");
	ExpectPoint(texts[0].baseline, 283, 183);
	EXPECT_TRUE(SameColor(texts[0].color, kBackground)) << "reverse text is drawn in the background colour";

	EXPECT_EQ(texts[1].text, "A fatal exception 0E has occured at 0028:C004D86F in VXD VFAT(01) +");
	ExpectPoint(texts[1].baseline, 51, 213);
	EXPECT_TRUE(SameColor(texts[1].color, kText));

	// The remaining left-aligned lines stand one line height apart from line 4's
	// baseline, with line 6 (empty) leaving a gap.
	const float lineTops[] = {5, 7, 8, 9};
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE(texts[2 + i].text);
		ExpectPoint(texts[2 + i].baseline, 51, 157 + (lineTops[i] - 1) * kLineHeight + kAscent);
	}

	EXPECT_EQ(texts[6].text, "Press any key to continue _");
	ExpectPoint(texts[6].baseline, 211, 318);
	EXPECT_TRUE(SameColor(texts[6].color, kText));

	EXPECT_TRUE(SameColor(m_root.view.HighColor(), kText));
	EXPECT_TRUE(SameColor(m_root.view.LowColor(), kBackground));
}

TEST_F(DrawStringTest, WorkedExampleReverseBoxPixels)
{
	Draw(0, 0, 639, 479, windows_9x_text);
	const kit::Surface& surface = m_root.surface;

	// The box spans x 282..355 and y 173..184 in the text colour; around it the
	// surface is untouched.
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(282, 173), kText));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(355, 184), kText));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(281, 178), kViewBlack));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(356, 178), kViewBlack));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(300, 172), kViewBlack));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(300, 185), kViewBlack));
	// The test font draws each glyph as a block cell - 1 wide from the pen and
	// rows baseline - ascent + 1 to the baseline: "W" (second cell, x 291..297)
	// in the background colour, the gap column after it in the text colour.
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(291, 173), kBackground));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(297, 183), kBackground));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(298, 178), kText));
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(291, 184), kText)) << "the row below the baseline";
	// The leading blank of " Windows " leaves its cell in the box colour.
	EXPECT_TRUE(testing_support::SameRgb(surface.PixelAt(285, 178), kText));
}

// --- Where the block goes when it does not fit ------------------------------

struct FitCase {
	const char* name;
	int width;
	int height;
	float left;      // expected first baseline x
	float baseline;  // expected first baseline y
};

// One line "AB" measures 16 x 15. The box is at (100, 50).
const FitCase kFitCases[] = {
	{"fits with room", 26, 25, 100 + 5, 50 + 5 + kAscent},
	{"exact fit", 16, 15, 100, 50 + kAscent},
	{"one pixel too narrow and too low", 15, 14, 100, 50 + kAscent},
	{"two pixels too narrow and too low", 14, 13, 102, 52 + kAscent},
	{"far too small", 10, 10, 102, 52 + kAscent},
	{"only one pixel too narrow", 15, 25, 100, 55 + kAscent},
	{"only two pixels too low", 26, 13, 105, 52 + kAscent},
};

TEST_F(DrawStringTest, OverflowStartsAtTheBoxOrTwoPixelsIn)
{
	for (const FitCase& fit : kFitCases) {
		SCOPED_TRACE(fit.name);
		m_root.surface.ClearRecords();
		Draw(100, 50, fit.width, fit.height, "AB");
		const std::vector<Text> texts = Texts();
		ASSERT_EQ(texts.size(), 1u);
		ExpectPoint(texts[0].baseline, fit.left, fit.baseline);
	}
}

TEST_F(DrawStringTest, NTBoxPutsTheBlockAtTwoTwo)
{
	Draw(0, 0, 10, 10, windows_nt_text);
	const std::vector<Text> texts = Texts();
	ASSERT_FALSE(texts.empty());
	ExpectPoint(texts[0].baseline, 2, 2 + kAscent);
}

// --- Markers ----------------------------------------------------------------

TEST_F(DrawStringTest, MarkerOnlyLines)
{
	// Widest line 4 bytes, so the block's centre is 16 px in from bx.
	// bx = (640 - 32) / 2 = 304, by = (480 - 45) / 2 = 217.
	Draw(0, 0, 640, 480, "ABCD\n@\n_");

	const std::vector<kit::DrawRecord> fills = Ops(kit::DrawOp::FillRect);
	ASSERT_EQ(fills.size(), 1u);
	// A 2-pixel box at the centre: left bx + 16 - 1, right bx + 16.
	ExpectRect(fills[0].rect, 319, 217 + 15 + 1, 320, 217 + 15 + kAscent + 1);
	const std::vector<Text> texts = Texts();
	ASSERT_EQ(texts.size(), 1u) << "marker-only lines draw no text";
	EXPECT_EQ(texts[0].text, "ABCD");

	EXPECT_TRUE(testing_support::SameRgb(m_root.surface.PixelAt(319, 240), kText));
	EXPECT_TRUE(testing_support::SameRgb(m_root.surface.PixelAt(320, 240), kText));
	EXPECT_TRUE(testing_support::SameRgb(m_root.surface.PixelAt(318, 240), kViewBlack));
	EXPECT_TRUE(testing_support::SameRgb(m_root.surface.PixelAt(321, 240), kViewBlack));
}

TEST_F(DrawStringTest, MarkersCentreOnlyFromTheFirstByte)
{
	// bx = (640 - 32) / 2 = 304. A widest-length marker line is indented by
	// C / 2 because its marker counts in the widest line but is not drawn.
	Draw(0, 0, 640, 480, "@ABC\n_DEF\nG@_H\n");
	const std::vector<Text> texts = Texts();
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_EQ(texts[0].text, "ABC");
	EXPECT_FLOAT_EQ(texts[0].baseline.x, 304 + 4);
	EXPECT_EQ(texts[1].text, "DEF");
	EXPECT_FLOAT_EQ(texts[1].baseline.x, 304 + 4);
	EXPECT_EQ(texts[2].text, "G@_H");
	EXPECT_FLOAT_EQ(texts[2].baseline.x, 304);
	EXPECT_EQ(Ops(kit::DrawOp::FillRect).size(), 1u) << "only the '@' line is reversed";
}

TEST_F(DrawStringTest, ReverseLineRestoresTheColours)
{
	Draw(0, 0, 640, 480, "@A\n@B");
	EXPECT_TRUE(SameColor(m_root.view.HighColor(), kText));
	EXPECT_TRUE(SameColor(m_root.view.LowColor(), kBackground));
	// The second reverse line again fills in the text colour: the first one
	// put the colours back in between.
	const std::vector<kit::DrawRecord> fills = Ops(kit::DrawOp::FillRect);
	ASSERT_EQ(fills.size(), 2u);
	EXPECT_TRUE(SameColor(fills[1].color, kText));
	const std::vector<Text> texts = Texts();
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_TRUE(SameColor(texts[1].color, kBackground));
}

// --- Line count, waits and syncs --------------------------------------------

struct WaitCase {
	const char* name;
	const char* text;
	int delay;
	int64_t snoozes;  // waits on the simulated clock
	size_t syncs;
	size_t drawn;  // DrawString calls
};

const WaitCase kWaitCases[] = {
	{"three lines with a delay", "A\nB\nC", 100, 2, 3, 3},
	{"trailing newline: empty last line, no wait after it", "A\nB\n", 100, 2, 3, 2},
	{"empty lines wait like others", "\n\n", 100, 2, 3, 0},
	{"empty text", "", 100, 0, 1, 0},
	{"no delay: one sync at the end", "A\nB\nC", 0, 0, 1, 3},
	{"negative delay", "A\nB\nC", -5, 0, 1, 3},
	{"9x text", windows_9x_text, 0, 0, 1, 7},
	{"NT text with 750", windows_nt_text, 750, 35, 36, 33},
};

TEST_F(DrawStringTest, WaitsAfterEveryLineButTheLast)
{
	for (const WaitCase& wait : kWaitCases) {
		SCOPED_TRACE(wait.name);
		kit::UseSimulatedClock(0);
		m_root.surface.ClearRecords();
		Draw(0, 0, 640, 480, wait.text, wait.delay);
		EXPECT_EQ(kit::SimulatedSnoozeCount(), wait.snoozes);
		EXPECT_EQ(kit::SimulatedSnoozeTotal(), wait.snoozes * (wait.delay > 0 ? wait.delay : 0));
		EXPECT_EQ(Ops(kit::DrawOp::Sync).size(), wait.syncs);
		EXPECT_EQ(Ops(kit::DrawOp::DrawString).size(), wait.drawn);
		// The sync comes last: nothing is drawn after the final one.
		ASSERT_FALSE(m_root.surface.Records().empty());
		EXPECT_EQ(m_root.surface.Records().back().op, kit::DrawOp::Sync);
	}
}

TEST_F(DrawStringTest, SyncPrecedesEachWait)
{
	// With a delay the line is synced before the thread waits, so each line is
	// on the screen during its pause: line, sync, line, sync, line, sync.
	Draw(0, 0, 640, 480, "A\nB\nC", 100);
	std::vector<kit::DrawOp> ops;
	for (const kit::DrawRecord& record : m_root.surface.Records())
		ops.push_back(record.op);
	const std::vector<kit::DrawOp> expected = {kit::DrawOp::DrawString, kit::DrawOp::Sync,
		kit::DrawOp::DrawString, kit::DrawOp::Sync, kit::DrawOp::DrawString, kit::DrawOp::Sync};
	EXPECT_EQ(ops, expected);
}

TEST_F(DrawStringTest, TrailingNewlineMovesTheBlockUpHalfALine)
{
	// "A" alone: by = (480 - 15) / 2 = 232. "A\n" has two lines: by = (480 - 30) / 2 = 225.
	Draw(0, 0, 640, 480, "A");
	Draw(0, 0, 640, 480, "A\n");
	const std::vector<Text> texts = Texts();
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_FLOAT_EQ(texts[0].baseline.y, 232 + kAscent);
	EXPECT_FLOAT_EQ(texts[1].baseline.y, 225 + kAscent);
}

TEST_F(DrawStringTest, CarriageReturnIsAnOrdinaryByte)
{
	Draw(0, 0, 640, 480, "A\r\nB");
	const std::vector<Text> texts = Texts();
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0].text, "A\r");
	// Widest line 2 bytes: bx = (640 - 16) / 2 = 312.
	EXPECT_FLOAT_EQ(texts[1].baseline.x, 312);
}

}  // namespace
