// The Mac debugger screen: its three texts, the layout of the box on tall,
// low and narrow views, what each frame draws, the chain's pauses, the blinking
// cursor in pixels, and the rendered screen at 640 x 480.
#include <Font.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "FullRun.h"
#include "MacDebuggerTexts.h"
#include "TestSupport.h"

namespace {

constexpr image_id kNoImage = -1;

using testing_support::SplitLines;

bool
IsUpperHex(const std::string& s)
{
	return std::all_of(s.begin(), s.end(),
		[](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}

// --- Texts -----------------------------------------------------------------

struct TextShape {
	const char* name;
	const char* text;
	size_t bytes;
	size_t lines;
	size_t widest;
};

TEST(MacDebuggerTextsTest, LengthsLinesAndNoMarkers)
{
	const TextShape shapes[] = {
		{"registers", macsbug_registers_text, 519, 47, 11},
		{"instructions", macsbug_instructions_text, 262, 4, 84},
		{"calling chain", macsbug_chain_text, 1152, 26, 72},
	};
	for (const TextShape& shape : shapes) {
		SCOPED_TRACE(shape.name);
		const std::string text = shape.text;
		EXPECT_EQ(text.size(), shape.bytes);
		const std::vector<std::string> lines = SplitLines(text);
		EXPECT_EQ(lines.size(), shape.lines);
		EXPECT_NE(text.back(), '\n');
		size_t widest = 0;
		for (const std::string& line : lines) {
			widest = std::max(widest, line.size());
			if (!line.empty()) {
				EXPECT_NE(line[0], '@') << line;
				EXPECT_NE(line[0], '_') << line;
			}
		}
		EXPECT_EQ(widest, shape.widest);
	}
}

TEST(MacDebuggerTextsTest, RegisterColumnRows)
{
	const std::vector<std::string> lines = SplitLines(macsbug_registers_text);
	ASSERT_EQ(lines.size(), 47u);
	for (const std::string& line : lines)
		EXPECT_TRUE(line.empty() || line.size() == 11) << '"' << line << '"';

	const std::vector<std::pair<int, std::string>> fixed = {
		{1, "    SP     "},
		{2, " 04EB0A58  "},
		{9, "68 0000027F"},
		{10, "6C 2D980035"},
		{11, "   ....-..5"},
		{24, ""},
		{25, ""},
		{26, " CurApName "},
		{27, "  Finder   "},
		{28, ""},
		{29, " 32-bit VM "},
		{30, "SR Smxnzvc0"},
		{31, "D0 04EC0062"},
		{39, ""},
		{47, "A7 04EB0A58"},
	};
	for (const auto& [number, text] : fixed)
		EXPECT_EQ(lines[number - 1], text) << "line " << number;

	// Seven groups of two stack rows and a character row, offsets 58 to 8C.
	const char* offsets[] = {
		"58", "5C", "60", "64", "68", "6C", "70", "74", "78", "7C", "80", "84", "88", "8C"};
	for (int group = 0; group < 7; ++group) {
		for (int row = 0; row < 2; ++row) {
			const std::string& line = lines[2 + group * 3 + row];
			SCOPED_TRACE(line);
			EXPECT_EQ(line.substr(0, 2), offsets[group * 2 + row]);
			EXPECT_EQ(line[2], ' ');
			EXPECT_TRUE(IsUpperHex(line.substr(3)));
		}
		const std::string& chars = lines[2 + group * 3 + 2];
		SCOPED_TRACE(chars);
		EXPECT_EQ(chars.substr(0, 3), "   ");
		for (unsigned char c : chars.substr(3))
			EXPECT_TRUE(c > 0x20 && c < 0x7f) << int(c);
	}

	// D0 to D7 on lines 31 to 38, A0 to A7 on lines 40 to 47.
	for (int i = 0; i < 8; ++i) {
		for (const auto& [letter, first] : {std::pair{'D', 31}, std::pair{'A', 40}}) {
			const std::string& line = lines[first - 1 + i];
			SCOPED_TRACE(line);
			EXPECT_EQ(line[0], letter);
			EXPECT_EQ(line[1], char('0' + i));
			EXPECT_EQ(line[2], ' ');
			EXPECT_TRUE(IsUpperHex(line.substr(3)));
		}
	}
}

TEST(MacDebuggerTextsTest, InstructionAndChainLinesReadExactly)
{
	const std::vector<std::string> instructions = {
		"  _A09D",
		"     +00884    40843714     #$0700,SR                           ; A973        | A973",
		"     +00886    40843765     *+$0400                                           | 4A1F",
		"     +00888    40843718     $0004(A7),([0,A7[)                  ; 04E8D0AE    | 66B8",
	};
	EXPECT_EQ(SplitLines(macsbug_instructions_text), instructions);

	const std::vector<std::string> chain = SplitLines(macsbug_chain_text);
	ASSERT_EQ(chain.size(), 26u);
	EXPECT_EQ(chain[0], "PowerPC unmapped memory exception at 003AFDAC BowelsOfTheMemoryMgr+04F9C");
	EXPECT_EQ(chain[1], " Calling chain using A6/R1 links");
	EXPECT_EQ(chain[2], "  Back chain  ISA  Caller");
	EXPECT_EQ(chain[3], "  00000000    PPC  28C5353C  __start+00054");
	EXPECT_EQ(chain[9], "  24DB0132    68K  00589468");
	EXPECT_EQ(chain[18], "  24DAFA30    PPC  28BE6CC0  Perl_pp_backtick+000FC");
	EXPECT_EQ(chain[25], "  24DAF780    PPC  003AA180  __DisposePtr+00010");
}

// --- Layout with a font of cell 8, ascent 11, descent 3 ----------------------
// Column c = 9, line height h = 15, 47h = 705, chain offset T - 31h - 4.

constexpr int kCell = 8;
constexpr float kAscent = 11;
constexpr float kDescent = 3;
constexpr int kColumn = kCell + 1;
constexpr int kLineHeight = 15;

struct Layout {
	const char* name;
	int width, height;               // surface size; the view's W and H are one less
	float left, top, right, bottom;  // the box
	float divider, upperRule, lowerRule;
	int chainOffset;
	float cursorX, cursorTop, cursorBottom;
};

const Layout kLayouts[] = {
	// W 999, H 799: X0 = 99 / 2 = 49, Y0 = (799 - 707) / 2 = 46, K = 236 capped at 4.
	{"tall", 1000, 800, 49, 46, 949, 753, 157, 676, 738, 4, 163, 741, 750},
	// H 705 = 47h is not short: T = 705, Y0 = (705 - 707) / 2 = -1 -> 0.
	{"exactly 47 lines high", 1000, 706, 49, 0, 949, 707, 157, 630, 692, 4, 163, 695, 704},
	// H 704 < 47h: T = 704, Y0 = (704 - 706) / 2 = -1 -> 0, K = 704 - 469 = 235 -> 4.
	{"one pixel short of 47 lines", 1000, 705, 49, 0, 949, 706, 157, 629, 691, 4, 163, 694, 703},
	// H 399: T = 399, Y0 = 0, the box's bottom 2 px below the view; K = 399 - 469 = -70.
	{"low", 1000, 400, 49, 0, 949, 401, 157, 324, 386, -70, 163, 389, 398},
	// W 499 < 100c: X0 = (499 - 900) / 2 = -200 -> 0; the box runs past the right edge.
	{"narrow", 500, 800, 0, 46, 900, 753, 108, 676, 738, 4, 114, 741, 750},
};

class MacDebuggerScreenTest : public ::testing::Test {
protected:
	MacDebuggerScreenTest()
		: m_fonts(std::make_shared<kit::FixedMetricsFontEngine>(kCell, kAscent, kDescent)),
		  m_saver(&m_settings, kNoImage)
	{
		kit::UseSimulatedClock(0);
	}
	~MacDebuggerScreenTest() override { kit::UseRealClock(); }

	kit::ScopedFontEngine m_fonts;
	BMessage m_settings;
	Crashmime m_saver;
};

std::vector<kit::DrawRecord>
Ops(const kit::Surface& surface, kit::DrawOp op)
{
	std::vector<kit::DrawRecord> found;
	for (const kit::DrawRecord& record : surface.Records())
		if (record.op == op)
			found.push_back(record);
	return found;
}

void
ExpectRect(const BRect& rect, float left, float top, float right, float bottom)
{
	EXPECT_FLOAT_EQ(rect.left, left);
	EXPECT_FLOAT_EQ(rect.top, top);
	EXPECT_FLOAT_EQ(rect.right, right);
	EXPECT_FLOAT_EQ(rect.bottom, bottom);
}

void
ExpectLine(const kit::DrawRecord& line, float x0, float y0, float x1, float y1)
{
	EXPECT_FLOAT_EQ(line.start.x, x0);
	EXPECT_FLOAT_EQ(line.start.y, y0);
	EXPECT_FLOAT_EQ(line.end.x, x1);
	EXPECT_FLOAT_EQ(line.end.y, y1);
}

// The baseline of the first line of `text` among the recorded strings.
const kit::DrawRecord*
FirstLineOf(const std::vector<kit::DrawRecord>& strings, const char* text)
{
	const std::string first = SplitLines(text)[0];
	for (const kit::DrawRecord& record : strings)
		if (record.text == first)
			return &record;
	return nullptr;
}

TEST_F(MacDebuggerScreenTest, FrameOneLayout)
{
	for (const Layout& layout : kLayouts) {
		SCOPED_TRACE(layout.name);
		kit::Surface surface(layout.width, layout.height);
		BView view(BRect(0, 0, layout.width - 1, layout.height - 1), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
		kit::AttachSurface(view, &surface);
		m_saver.MacsBug(&view, 0);
		surface.SetRecording(kit::Recording::On);
		m_saver.MacsBug(&view, 1);

		const std::vector<kit::DrawRecord> fills = Ops(surface, kit::DrawOp::FillRect);
		ASSERT_EQ(fills.size(), 2u);
		ExpectRect(fills[0].rect, layout.left, layout.top, layout.right, layout.bottom);
		EXPECT_TRUE(fills[0].lowPattern);
		// The divider bar: three pixels wide, the box's full height, in black.
		ExpectRect(fills[1].rect, layout.divider, layout.top, layout.divider + 2, layout.bottom);
		EXPECT_FALSE(fills[1].lowPattern);
		EXPECT_EQ(fills[1].color.red, 0);

		const std::vector<kit::DrawRecord> outlines = Ops(surface, kit::DrawOp::StrokeRect);
		ASSERT_EQ(outlines.size(), 1u);
		ExpectRect(outlines[0].rect, layout.left, layout.top, layout.right, layout.bottom);

		// The two rules, then the cursor (odd frame: drawn and left).
		const std::vector<kit::DrawRecord> lines = Ops(surface, kit::DrawOp::StrokeLine);
		ASSERT_EQ(lines.size(), 3u);
		ExpectLine(lines[0], layout.divider, layout.upperRule, layout.right, layout.upperRule);
		ExpectLine(lines[1], layout.divider, layout.lowerRule, layout.right, layout.lowerRule);
		ExpectLine(lines[2], layout.cursorX, layout.cursorTop, layout.cursorX, layout.cursorBottom);
		EXPECT_FALSE(lines[2].lowPattern);

		// Every text starts 2 pixels right of and below its point.
		const std::vector<kit::DrawRecord> strings = Ops(surface, kit::DrawOp::DrawString);
		const kit::DrawRecord* registers = FirstLineOf(strings, macsbug_registers_text);
		const kit::DrawRecord* instructions = FirstLineOf(strings, macsbug_instructions_text);
		const kit::DrawRecord* chain = FirstLineOf(strings, macsbug_chain_text);
		ASSERT_TRUE(registers && instructions && chain);
		EXPECT_FLOAT_EQ(registers->start.x, layout.left + 2);
		EXPECT_FLOAT_EQ(registers->start.y, layout.top + 2 + kAscent);
		EXPECT_FLOAT_EQ(instructions->start.x, layout.divider + 2);
		EXPECT_FLOAT_EQ(instructions->start.y, layout.upperRule + 2 + kAscent);
		EXPECT_FLOAT_EQ(chain->start.x, layout.divider + kColumn + 2);
		EXPECT_FLOAT_EQ(chain->start.y, layout.top + layout.chainOffset + 2 + kAscent);

		// The chain's last line ends above the upper rule, even on a low view.
		const float chainBottom = layout.top + layout.chainOffset + 2 + 26 * kLineHeight;
		EXPECT_LE(chainBottom, layout.upperRule);
		// The instructions fill the four line heights down to the lower rule.
		EXPECT_LE(layout.upperRule + 2 + 4 * kLineHeight, layout.lowerRule);

		kit::AttachSurface(view, nullptr);
	}
}

TEST_F(MacDebuggerScreenTest, FrameZeroOnlyErasesToGreyAndSetsTheTick)
{
	kit::Surface surface(640, 480);
	BView view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	surface.SetRecording(kit::Recording::On);
	m_saver.MacsBug(&view, 0);

	EXPECT_EQ(m_saver.TickSize(), 200000);
	const rgb_color grey = view.ViewColor();
	EXPECT_TRUE(grey.red == 170 && grey.green == 170 && grey.blue == 170 && grey.alpha == 255);
	EXPECT_EQ(Ops(surface, kit::DrawOp::Invalidate).size(), 1u);
	EXPECT_TRUE(Ops(surface, kit::DrawOp::FillRect).empty());
	EXPECT_TRUE(Ops(surface, kit::DrawOp::DrawString).empty());
	// The cursor step runs: drawn and erased again (frame 0 is even).
	const std::vector<kit::DrawRecord> lines = Ops(surface, kit::DrawOp::StrokeLine);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_FALSE(lines[0].lowPattern);
	EXPECT_TRUE(lines[1].lowPattern);
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 0);

	BFont font;
	view.GetFont(&font);
	EXPECT_FLOAT_EQ(font.Size(), 639 * 0.0125f);
	EXPECT_EQ(font.Face(), B_BOLD_FACE);
	EXPECT_EQ(font.Spacing(), B_FIXED_SPACING);
	EXPECT_EQ(font.Flags(), uint32(B_DISABLE_ANTIALIASING));
	kit::AttachSurface(view, nullptr);
}

TEST_F(MacDebuggerScreenTest, ChainPausesAfterEachOfItsLinesButTheLast)
{
	kit::Surface surface(640, 480);
	BView view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	m_saver.MacsBug(&view, 0);
	kit::UseSimulatedClock(0);
	m_saver.MacsBug(&view, 1);
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 25);
	EXPECT_EQ(kit::SimulatedSnoozeTotal(), 25 * 500);
	for (int32 frame = 2; frame < 6; ++frame)
		m_saver.MacsBug(&view, frame);
	EXPECT_EQ(kit::SimulatedSnoozeCount(), 25) << "later frames do not wait";
	kit::AttachSurface(view, nullptr);
}

TEST_F(MacDebuggerScreenTest, LaterFramesOnlyStrokeTheCursor)
{
	kit::Surface surface(640, 480);
	BView view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	m_saver.MacsBug(&view, 0);
	m_saver.MacsBug(&view, 1);
	surface.SetRecording(kit::Recording::On);
	for (int32 frame : {2, 3, 100, 101}) {
		SCOPED_TRACE(frame);
		surface.ClearRecords();
		m_saver.SetTickSize(7);
		m_saver.MacsBug(&view, frame);
		std::vector<kit::DrawOp> drawn;
		for (const kit::DrawRecord& record : surface.Records())
			if (record.op != kit::DrawOp::SetFont)
				drawn.push_back(record.op);
		std::vector<kit::DrawOp> expected = {kit::DrawOp::StrokeLine, kit::DrawOp::Sync};
		if (frame % 2 == 0)
			expected.insert(expected.end(), {kit::DrawOp::StrokeLine, kit::DrawOp::Sync});
		EXPECT_EQ(drawn, expected);
		EXPECT_EQ(m_saver.TickSize(), 7);
	}
	kit::AttachSurface(view, nullptr);
}

// --- Pixels with the real font ----------------------------------------------

bool
IsRgb(rgb_color c, uint8 r, uint8 g, uint8 b)
{
	return c.red == r && c.green == g && c.blue == b;
}

using testing_support::FullRun;

struct Changed {
	int x, y;
};

std::vector<Changed>
Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width)
{
	std::vector<Changed> changed;
	for (size_t i = 0; i < a.size(); i += 4)
		if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
			changed.push_back({int(i / 4 % width), int(i / 4 / width)});
	return changed;
}

TEST(MacDebuggerPixelsTest, FromFrameTwoOnlyTheCursorLineChanges)
{
	FullRun run(kCrashMacsBug, 640, 480);
	run.Next();  // 0
	run.Next();  // 1: the box, cursor shown
	std::vector<uint8_t> previous = run.Pixels();
	int cursorX = -1, cursorTop = -1, cursorBottom = -1;
	for (int i = 0; i < 6; ++i) {
		const int32 frame = run.NextFrame();
		SCOPED_TRACE(frame);
		run.Next();
		const std::vector<uint8_t> now = run.Pixels();
		const std::vector<Changed> changed = Differences(previous, now, 640);
		ASSERT_FALSE(changed.empty()) << "the cursor blinks";
		// One column, one unbroken run of rows; the same every time.
		const int x = changed.front().x;
		for (const Changed& c : changed)
			EXPECT_EQ(c.x, x);
		const int top = changed.front().y;
		const int bottom = changed.back().y;
		EXPECT_EQ(int(changed.size()), bottom - top + 1);
		if (cursorX < 0)
			cursorX = x, cursorTop = top, cursorBottom = bottom;
		EXPECT_EQ(x, cursorX);
		EXPECT_EQ(top, cursorTop);
		EXPECT_EQ(bottom, cursorBottom);
		// Shown (black) after odd frames, hidden (white) after even ones.
		const rgb_color c = run.Surface().PixelAt(x, top);
		const uint8 expected = frame % 2 == 1 ? 0 : 255;
		EXPECT_TRUE(IsRgb(c, expected, expected, expected));
		previous = now;
	}
	// The cursor stands in the command line, a few white pixels right of the
	// three-pixel divider bar.
	const kit::Surface& surface = run.Surface();
	int x = cursorX - 1;
	while (x > 0 && IsRgb(surface.PixelAt(x, cursorTop), 255, 255, 255))
		--x;
	EXPECT_GE(cursorX - x, 3);
	EXPECT_LE(cursorX - x, 6);
	for (int dx = 0; dx < 3; ++dx)
		EXPECT_TRUE(IsRgb(surface.PixelAt(x - dx, cursorTop), 0, 0, 0)) << x - dx;
	EXPECT_FALSE(IsRgb(surface.PixelAt(x - 3, cursorTop), 0, 0, 0));
	EXPECT_GT(cursorTop, 400);
	EXPECT_LT(cursorBottom, 480);
}

// --- Rendered through the host ---------------------------------------------

TEST(MacDebuggerRenderTest, GreyMarginsWhiteBoxBlackBar)
{
	testing_support::TempDir home;
	const std::string out = home / "frames";
	const testing_support::ProcessResult result = testing_support::RunCrashmime(
		{"render", "--type", "7", "--size", "640x480", "--frames", "3", "--out", out}, home);
	ASSERT_EQ(result.exitCode, 0) << result.err;
	std::string error;
	const std::optional<testing_support::Image> shown =
		testing_support::ReadPng(out + "/frame-0001.png", &error);
	ASSERT_TRUE(shown) << error;
	const std::optional<testing_support::Image> hidden =
		testing_support::ReadPng(out + "/frame-0002.png", &error);
	ASSERT_TRUE(hidden) << error;
	const testing_support::Image& image = *shown;
	ASSERT_EQ(image.width, 640);
	ASSERT_EQ(image.height, 480);

	// Find the box: the black outline's left and top edges along the middle row
	// and column, scanning in from the grey margin.
	const int midY = 240, midX = 320;
	int left = 0;
	while (left < 640 && IsRgb(image.At(left, midY), 170, 170, 170))
		++left;
	int right = 639;
	while (right >= 0 && IsRgb(image.At(right, midY), 170, 170, 170))
		--right;
	int top = 0;
	while (top < 480 && IsRgb(image.At(midX, top), 170, 170, 170))
		++top;
	int bottom = 479;
	while (bottom >= 0 && IsRgb(image.At(midX, bottom), 170, 170, 170))
		--bottom;
	ASSERT_LT(left, right);
	ASSERT_LT(top, bottom);
	// Grey margins on both sides, equal to within a pixel; the outline is black.
	EXPECT_GT(left, 0);
	EXPECT_NEAR(left, 639 - right, 1);
	EXPECT_NEAR(top, 479 - bottom, 1);
	for (const auto& [x, y] :
		{std::pair{left, midY}, std::pair{right, midY}, std::pair{midX, top}, std::pair{midX, bottom}})
		EXPECT_TRUE(IsRgb(image.At(x, y), 0, 0, 0)) << x << "," << y;
	EXPECT_TRUE(IsRgb(image.At(0, 0), 170, 170, 170));
	EXPECT_TRUE(IsRgb(image.At(639, 479), 170, 170, 170));

	// Inside: mostly white, with a black bar three pixels wide about 12 of the
	// 100 columns in, running from the top edge to the bottom edge.
	int64_t white = 0, inside = 0;
	for (int y = top + 1; y < bottom; ++y)
		for (int x = left + 1; x < right; ++x, ++inside)
			if (IsRgb(image.At(x, y), 255, 255, 255))
				++white;
	EXPECT_GT(white, inside * 8 / 10);

	const int expectedBar = left + (right - left) * 12 / 100;
	int bar = -1;
	for (int x = expectedBar - 3; x <= expectedBar + 3 && bar < 0; ++x) {
		bool solid = true;
		for (int dx = 0; dx < 3; ++dx)
			for (int y = top; y <= bottom; ++y)
				solid = solid && IsRgb(image.At(x + dx, y), 0, 0, 0);
		if (solid)
			bar = x;
	}
	ASSERT_GE(bar, 0) << "no black bar near x " << expectedBar;
	EXPECT_TRUE(IsRgb(image.At(bar + 3, midY), 255, 255, 255) || IsRgb(image.At(bar + 3, midY), 0, 0, 0));

	// Between the shown and the hidden frame only one column changes.
	std::vector<int> columns;
	for (int y = 0; y < 480; ++y)
		for (int x = 0; x < 640; ++x) {
			const rgb_color a = image.At(x, y), b = hidden->At(x, y);
			if (a.red != b.red || a.green != b.green || a.blue != b.blue)
				columns.push_back(x);
		}
	ASSERT_FALSE(columns.empty());
	EXPECT_TRUE(std::all_of(columns.begin(), columns.end(), [&](int x) { return x == columns.front(); }));
	EXPECT_GT(columns.front(), bar + 2);
}

}  // namespace
