// The SCO UNIX panic screen: its texts, where its blocks stand frame by frame,
// what the frames after the dump leave alone, and its pixels at screen size.
#include <Font.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleScreen.h"
#include "Crashmime.h"
#include "FullRun.h"
#include "SCOTexts.h"
#include "TestSupport.h"

namespace {

constexpr image_id kNoImage = -1;

using testing_support::ConsoleScreen;
using testing_support::DrawnLine;
using testing_support::IsBlack;
using testing_support::IsWhite;
using testing_support::RowsHaveWhite;
using testing_support::SplitLines;

// --- Texts -----------------------------------------------------------------

struct TextShape {
	const char* name;
	const char* text;
	size_t bytes;
	size_t newlines;
	size_t widest;
};

const TextShape kTextShapes[] = {
	{"trap text", sco_trap_text, 574, 11, 70},
	{"dots line", sco_dots_line, 80, 1, 79},
	{"dump-done text", sco_dumped_text, 20, 3, 17},
	{"power-off text", sco_power_off_text, 76, 3, 29},
};

TEST(SCOTextsTest, LengthsNewlinesAndLineShapes)
{
	for (const TextShape& shape : kTextShapes) {
		SCOPED_TRACE(shape.name);
		const std::string text = shape.text;
		EXPECT_EQ(text.size(), shape.bytes);
		EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), shape.newlines);
		ASSERT_FALSE(text.empty());
		EXPECT_EQ(text.back(), '\n');
		size_t widest = 0;
		for (const std::string& line : SplitLines(text)) {
			widest = std::max(widest, line.size());
			// A leading marker would centre the line instead of starting it at the left.
			if (!line.empty()) {
				EXPECT_NE(line[0], '@') << line;
				EXPECT_NE(line[0], '_') << line;
			}
			for (unsigned char c : line)
				EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in " << line;
		}
		EXPECT_EQ(widest, shape.widest);
	}
}

TEST(SCOTextsTest, FixedLinesReadExactly)
{
	const std::vector<std::string> trap = SplitLines(sco_trap_text);
	ASSERT_EQ(trap.size(), 12u);
	EXPECT_EQ(trap[0], "Unexpected trap in kernel mode:");
	EXPECT_EQ(trap[1], "");
	EXPECT_EQ(trap[2], "cr0 0x80010013     cr2  0x00000014     cr3 0x00000000  tlb  0x00000000");
	EXPECT_EQ(trap[6], "esp 0x796f7520     ebp  0x72656164     esi 0x696e6720  edi  0x74686973");
	EXPECT_EQ(trap[8], "");
	EXPECT_EQ(trap[9], "PANIC: k_trap - kernel mode trap type 0x0000000E");
	EXPECT_EQ(trap[10], "Trying to dump 5023 pages to dumpdev hd (1/41), 63 pages per '.'");
	EXPECT_EQ(trap[11], "");

	EXPECT_EQ(std::string(sco_dots_line), std::string(79, '.') + "\n");
	EXPECT_EQ(std::string(sco_dumped_text), "5023 pages dumped\n\n\n");
	EXPECT_EQ(std::string(sco_power_off_text),
		"**   Safe to Power Off   **\n"
		"           - or -\n"
		"** Press Any Key to Reboot **\n");
}

bool
IsLowerHexValue(const std::string& value, bool allowUpper)
{
	if (value.size() != 10 || value.compare(0, 2, "0x") != 0)
		return false;
	for (size_t i = 2; i < value.size(); ++i) {
		const char c = value[i];
		const bool digit =
			(c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (allowUpper && c >= 'A' && c <= 'F');
		if (!digit)
			return false;
	}
	return true;
}

// Each row's four names, where each name starts and where each value starts.
TEST(SCOTextsTest, RegisterRowsPutTheirFieldsAtTheirColumns)
{
	const char* const kNames[6][4] = {
		{"cr0", "cr2", "cr3", "tlb"},
		{"ss", "uesp", "efl", "ipl"},
		{"cs", "eip", "err", "trap"},
		{"eax", "ecx", "edx", "ebx"},
		{"esp", "ebp", "esi", "edi"},
		{"ds", "es", "fs", "gs"},
	};
	const size_t kNameColumns[4] = {0, 19, 39, 55};
	const size_t kValueColumns[4] = {4, 24, 43, 60};

	const std::vector<std::string> trap = SplitLines(sco_trap_text);
	for (int row = 0; row < 6; ++row) {
		const std::string& line = trap[2 + row];
		SCOPED_TRACE(line);
		ASSERT_EQ(line.size(), 70u);
		// Between the fields there are blanks only.
		std::string fields = line;
		for (int field = 0; field < 4; ++field) {
			const std::string name = kNames[row][field];
			const size_t nameColumn = kNameColumns[field] - (name == "uesp" ? 1 : 0);
			EXPECT_EQ(line.substr(nameColumn, name.size()), name);
			const std::string value = line.substr(kValueColumns[field], 10);
			EXPECT_TRUE(IsLowerHexValue(value, false) || value == "0x0000000E") << value;
			fields.replace(nameColumn, name.size(), name.size(), ' ');
			fields.replace(kValueColumns[field], 10, 10, ' ');
		}
		EXPECT_EQ(fields, std::string(70, ' '));
	}
	EXPECT_EQ(trap[4].substr(60, 10), "0x0000000E");
	EXPECT_EQ(trap[5].substr(43, 10), "0x57687920");
	EXPECT_EQ(trap[5].substr(60, 10), "0x61726520");
	EXPECT_EQ(trap[7].substr(4, 10), "0x3f000000");
}

// Read most significant byte first, edx ebx esp ebp esi edi ds spell a question.
TEST(SCOTextsTest, NamedValuesSpellTheQuestion)
{
	const std::vector<std::string> trap = SplitLines(sco_trap_text);
	const std::string values[] = {trap[5].substr(43, 10), trap[5].substr(60, 10), trap[6].substr(4, 10),
		trap[6].substr(24, 10), trap[6].substr(43, 10), trap[6].substr(60, 10), trap[7].substr(4, 10)};
	std::string spelled;
	for (const std::string& value : values) {
		for (size_t i = 2; i < 10; i += 2) {
			const char byte = char(std::stoi(value.substr(i, 2), nullptr, 16));
			if (byte != '\0')
				spelled += byte;
		}
	}
	EXPECT_EQ(spelled, "Why are you reading this?");
}

// --- Layout on a font of chosen metrics -------------------------------------

// Ascent and descent chosen so that the pitch (15.75) and draw_string's whole
// line height (15) differ: block origins must come from the unrounded pitch.
constexpr int32_t kCell = 8;
constexpr float kAscent = 11.5f;
constexpr float kDescent = 3.25f;
constexpr int kLineHeight = 15;

// A block at (12, top + 2), one whole-pixel line height per line.
std::vector<DrawnLine>
BlockAt(const std::string& text, int top)
{
	return testing_support::BlockAt(text, top, kAscent, kLineHeight);
}

std::vector<DrawnLine>
Concat(std::vector<DrawnLine> a, const std::vector<DrawnLine>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

class SCOLayoutTest : public ::testing::Test, protected ConsoleScreen {
protected:
	SCOLayoutTest() : ConsoleScreen(640, 480, kCell, kAscent, kDescent, &Crashmime::SCO) {}
};

// H = 479 and p = 15.75: trap at trunc(479 - 19p) = 179, dots at 479 - 8p = 353,
// "5023 pages dumped" at trunc(479 - 7p) = 368, power-off at 479 - 4p = 416.
// With the pitch truncated to 15 they would stand at 194, 359, 374 and 419.
constexpr int kTrapTop = 179;
constexpr int kDotsTop = 353;
constexpr int kDumpedTop = 368;
constexpr int kPowerOffTop = 416;

TEST_F(SCOLayoutTest, TimelineDrawsEachBlockAtItsFrames)
{
	struct FrameCase {
		int32 frame;
		std::vector<DrawnLine> drawn;
	};
	const FrameCase kCases[] = {
		{0, {}},
		{1, BlockAt(sco_trap_text, kTrapTop)},
		{2, BlockAt("..", kDotsTop)},
		{3, BlockAt("...", kDotsTop)},
		{79, BlockAt(std::string(79, '.'), kDotsTop)},
		// The whole line with its newline: the same 79 dots, the empty line draws nothing.
		{80, BlockAt(std::string(79, '.'), kDotsTop)},
		{81, {}},
		{82, {}},
		{83, BlockAt(sco_dumped_text, kDumpedTop)},
		{88, BlockAt(sco_dumped_text, kDumpedTop)},
		{89, Concat(BlockAt(sco_dumped_text, kDumpedTop), BlockAt(sco_power_off_text, kPowerOffTop))},
		{90, {}},
		{91, {}},
		{1000, {}},
	};
	// In order from 0, as the frame driver calls it.
	int32 next = 0;
	for (const FrameCase& c : kCases) {
		for (; next < c.frame && next < 100; ++next)
			Frame(next);
		SCOPED_TRACE(c.frame);
		Frame(c.frame);
		next = c.frame + 1;
		EXPECT_EQ(DrawnText(), c.drawn);
		EXPECT_FALSE(Drew(kit::DrawOp::FillRect));
		EXPECT_EQ(Drew(kit::DrawOp::Invalidate), c.frame == 0);
	}
}

TEST_F(SCOLayoutTest, DumpedMessageStandsOneSlotBelowTheDots)
{
	Frame(80);
	const std::vector<DrawnLine> dots = DrawnText();
	Frame(83);
	const std::vector<DrawnLine> dumped = DrawnText();
	ASSERT_EQ(dots.size(), 1u);
	ASSERT_EQ(dumped.size(), 1u);
	const float step = dumped[0].baseline - dots[0].baseline;
	EXPECT_GE(step, kLineHeight);
	EXPECT_LE(step, kAscent + kDescent + 1);
}

TEST_F(SCOLayoutTest, FrameZeroClearsToBlackAndSetsTheTick)
{
	saver.SetTickSize(200000);
	Frame(0);
	EXPECT_EQ(saver.TickSize(), 100000);
	const rgb_color background = view.ViewColor();
	EXPECT_EQ(background.red + background.green + background.blue, 0);
	EXPECT_EQ(background.alpha, 255);

	// Only frame 0 sets the tick.
	saver.SetTickSize(5);
	for (int32 frame = 1; frame < 95; ++frame)
		Frame(frame);
	EXPECT_EQ(saver.TickSize(), 5);
}

TEST_F(SCOLayoutTest, DrawingFramesSetTheConsoleFontAndColours)
{
	for (int32 frame : {1, 40, 81, 89}) {
		SCOPED_TRACE(frame);
		view.SetHighColor(200, 0, 0);
		view.SetLowColor(0, 200, 0);
		view.SetFont(be_plain_font);
		Frame(frame);
		BFont font;
		view.GetFont(&font);
		EXPECT_EQ(font.Family(), kit::FontFamily::Fixed);
		EXPECT_FLOAT_EQ(font.Size(), 639.0f / 64);
		EXPECT_EQ(font.Face(), B_BOLD_FACE);
		EXPECT_EQ(font.Flags(), uint32(B_DISABLE_ANTIALIASING));
		EXPECT_EQ(font.Spacing(), B_FIXED_SPACING);
		const rgb_color high = view.HighColor();
		const rgb_color low = view.LowColor();
		EXPECT_TRUE(high.red == 255 && high.green == 255 && high.blue == 255 && high.alpha == 255);
		EXPECT_TRUE(low.red == 0 && low.green == 0 && low.blue == 0 && low.alpha == 255);
	}
}

TEST_F(SCOLayoutTest, FramesAfterTheDumpSetNothing)
{
	for (int32 frame = 0; frame < 90; ++frame)
		Frame(frame);
	const rgb_color red = {200, 0, 0, 255};
	const rgb_color green = {0, 200, 0, 255};
	for (int32 frame : {90, 91, 500}) {
		SCOPED_TRACE(frame);
		view.SetHighColor(red);
		view.SetLowColor(green);
		view.SetFont(be_plain_font);
		BFont before;
		view.GetFont(&before);
		saver.SetTickSize(7);
		Frame(frame);
		EXPECT_TRUE(surface.Records().empty());
		BFont after;
		view.GetFont(&after);
		EXPECT_TRUE(after == before);
		EXPECT_EQ(view.HighColor().red, 200);
		EXPECT_EQ(view.LowColor().green, 200);
		EXPECT_EQ(saver.TickSize(), 7);
	}
}

// On a short view the trap text's top lines lie above the view, while the later
// blocks keep their places counted from the bottom: H = 99 gives a trap top of
// trunc(99 - 299.25) = -200 (toward zero, not -201) and dots at 99 - 126 = -27.
TEST(SCOShortViewTest, BlocksFollowTheViewHeight)
{
	kit::ScopedFontEngine fonts(std::make_shared<kit::FixedMetricsFontEngine>(kCell, kAscent, kDescent));
	kit::Surface surface(640, 100);
	BView view(BRect(0, 0, 639, 99), "console", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	BMessage settings;
	Crashmime saver(&settings, kNoImage);
	surface.SetRecording(kit::Recording::On);
	saver.SCO(&view, 0);
	saver.SCO(&view, 1);
	ASSERT_FALSE(surface.Records().empty());
	std::vector<DrawnLine> drawn;
	for (const kit::DrawRecord& r : surface.Records()) {
		if (r.op == kit::DrawOp::DrawString)
			drawn.push_back({r.text, r.start.x, r.start.y});
	}
	EXPECT_EQ(drawn, BlockAt(sco_trap_text, -200));
	surface.ClearRecords();
	for (int32 frame = 2; frame <= 89; ++frame)
		saver.SCO(&view, frame);
	const kit::DrawRecord* last = nullptr;
	for (const kit::DrawRecord& r : surface.Records()) {
		if (r.op == kit::DrawOp::DrawString)
			last = &r;
	}
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->text, "** Press Any Key to Reboot **");
	// Power-off top 99 - 63 = 36; its third line at 36 + 2 + 2 * 15.
	EXPECT_FLOAT_EQ(last->start.y, 36 + 2 + 2 * kLineHeight + kAscent);
	kit::AttachSurface(view, nullptr);
}

// --- Pixels with the real console font -------------------------------------

using testing_support::FullRun;

// The pitch of the font the screen last set on the view.
float
Pitch(const FullRun& run)
{
	BFont font;
	run.View().GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	return height.ascent + height.descent + 1;
}

// Separate runs of white columns within rows top..bottom: one per dot.
int
CountInkRuns(const kit::Surface& s, int top, int bottom)
{
	int runs = 0;
	bool inRun = false;
	for (int x = 0; x < s.Width(); ++x) {
		bool ink = false;
		for (int y = top; y <= bottom && !ink; ++y)
			ink = IsWhite(s.PixelAt(x, y));
		if (ink && !inRun)
			++runs;
		inRun = ink;
	}
	return runs;
}

TEST(SCOPixelsTest, RenderAt640x480)
{
	FullRun render(kCrashSCO, 640, 480, 1000000);
	render.RunTo(0);
	const kit::Surface& s = render.Surface();
	EXPECT_FALSE(RowsHaveWhite(s, 0, 479)) << "frame 0 draws no text";

	render.RunTo(1);
	const float p = Pitch(render);
	const int dotsTop = int(479 - 8 * p);
	const int dumpedTop = int(479 - 7 * p);
	const int powerOffTop = int(479 - 4 * p);
	EXPECT_TRUE(RowsHaveWhite(s, int(479 - 19 * p), dotsTop - 1));
	EXPECT_FALSE(RowsHaveWhite(s, dotsTop, 479)) << "only the trap text at frame 1";

	struct DotsCase {
		int32 frame;
		int dots;
	};
	for (const DotsCase& c : {DotsCase{2, 2}, DotsCase{40, 40}, DotsCase{79, 79}, DotsCase{80, 79}}) {
		SCOPED_TRACE(c.frame);
		render.RunTo(c.frame);
		EXPECT_EQ(CountInkRuns(s, dotsTop, dumpedTop - 1), c.dots);
	}

	render.RunTo(82);
	EXPECT_FALSE(RowsHaveWhite(s, dumpedTop, 479));
	render.RunTo(83);
	EXPECT_TRUE(RowsHaveWhite(s, dumpedTop, int(dumpedTop + p)));
	EXPECT_FALSE(RowsHaveWhite(s, powerOffTop, 479));
	render.RunTo(89);
	for (int slot = 0; slot < 3; ++slot) {
		SCOPED_TRACE(slot);
		EXPECT_TRUE(RowsHaveWhite(s, int(powerOffTop + slot * p), int(powerOffTop + (slot + 1) * p)));
	}

	// Antialiasing is off: only black and white; nothing left of the text's
	// left edge (12); the bottom slot stays empty.
	const std::vector<uint8_t> at89(s.Data(), s.Data() + s.Stride() * s.Height());
	for (int y = 0; y < s.Height(); ++y) {
		for (int x = 0; x < s.Width(); ++x) {
			const rgb_color c = s.PixelAt(x, y);
			ASSERT_TRUE(IsWhite(c) || IsBlack(c)) << x << ',' << y;
			if (x < 12 || y > 479 - p) {
				ASSERT_TRUE(IsBlack(c)) << x << ',' << y;
			}
		}
	}
	render.RunTo(120);
	EXPECT_TRUE(std::equal(at89.begin(), at89.end(), s.Data())) << "the screen stays as it is after frame 89";
}

// The same run through the built program and module: `crashmime render` writes
// the frames the in-process run draws, pixel for pixel.
bool
MatchesSurface(const testing_support::Image& image, const kit::Surface& surface)
{
	if (image.width != surface.Width() || image.height != surface.Height())
		return false;
	for (int y = 0; y < image.height; ++y)
		for (int x = 0; x < image.width; ++x) {
			const rgb_color a = image.At(x, y);
			const rgb_color b = surface.PixelAt(x, y);
			if (a.red != b.red || a.green != b.green || a.blue != b.blue)
				return false;
		}
	return true;
}

TEST(SCOPixelsTest, HostRenderMatchesTheRunFrameByFrame)
{
	testing_support::TempDir home;
	const std::string out = home / "frames";
	const testing_support::ProcessResult result = testing_support::RunCrashmime(
		{"render", "--type", "2", "--size", "640x480", "--frames", "92", "--out", out}, home);
	ASSERT_EQ(result.exitCode, 0) << result.err;

	FullRun render(kCrashSCO, 640, 480, 1000000);
	for (int32 frame : {0, 1, 2, 79, 80, 82, 83, 89, 91}) {
		SCOPED_TRACE(frame);
		render.RunTo(frame);
		char name[32];
		std::snprintf(name, sizeof name, "/frame-%04d.png", int(frame));
		std::string error;
		const std::optional<testing_support::Image> image = testing_support::ReadPng(out + name, &error);
		ASSERT_TRUE(image.has_value()) << error;
		EXPECT_TRUE(MatchesSurface(*image, render.Surface()));
		if (frame == 89) {
			EXPECT_EQ(image->Count({255, 255, 255, 255}) + image->Count({0, 0, 0, 255}), int64_t(640) * 480);
			EXPECT_GT(image->Count({255, 255, 255, 255}), 3000);
		}
	}
}

}  // namespace
