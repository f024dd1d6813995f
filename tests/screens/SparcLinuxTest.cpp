// The SPARC Linux oops screen: its text, where it stands on tall and short
// views, the two frames it draws on, the tick it leaves alone, and its pixels.
#include <Font.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleScreen.h"
#include "Crashmime.h"
#include "SparcLinuxTexts.h"
#include "TestSupport.h"

namespace {

constexpr image_id kNoImage = -1;

using testing_support::ConsoleScreen;
using testing_support::DrawnLine;
using testing_support::IsBlack;
using testing_support::IsWhite;
using testing_support::RowsHaveWhite;
using testing_support::SplitLines;

// --- The text --------------------------------------------------------------

TEST(SparcLinuxTextsTest, LengthNewlinesAndLineShapes)
{
	const std::string text = sparc_oops_text;
	EXPECT_EQ(text.size(), 749u);
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 34);
	ASSERT_FALSE(text.empty());
	EXPECT_EQ(text.back(), '\n');

	const std::vector<std::string> lines = SplitLines(text);
	ASSERT_EQ(lines.size(), 35u);
	size_t widest = 0;
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string& line = lines[i];
		widest = std::max(widest, line.size());
		EXPECT_EQ(line.empty(), i < 16 || i == 34) << "line " << i + 1;
		if (!line.empty()) {
			EXPECT_NE(line[0], '@') << line;
			EXPECT_NE(line[0], '_') << line;
		}
		for (unsigned char c : line)
			EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in " << line;
	}
	EXPECT_EQ(widest, 66u);
}

TEST(SparcLinuxTextsTest, FixedLinesAndThePicture)
{
	const std::vector<std::string> lines = SplitLines(sparc_oops_text);
	ASSERT_EQ(lines.size(), 35u);
	const std::string blanks14(14, ' ');
	struct LineCase {
		int number;  // counting from 1
		std::string text;
	};
	const LineCase kLines[] = {
		{17, "Unable to handle kernel paging request at virtual address f0d4a000"},
		{18, "tsk->mm->context = 00000014"},
		{19, "tsk->mm->pgd = f26b0000"},
		{20, blanks14 + "\\|/ ____ \\|/"},
		{21, blanks14 + std::string{'"', '@', '\'', '/', ' ', ',', '.', ' ', '\\', '`', '@', '"'}},
		{22, blanks14 + std::string{'/', '_', '|', ' ', '\\', '_', '_', '/', ' ', '|', '_', '\\'}},
		{23, std::string(17, ' ') + "\\__U_/"},
		{24, "gawk(22827): Oops"},
		{25, "PSR: 044010c1 PC: f001c2cc NPC: f001c2d0 Y: 00000000"},
		{26, "g0: 00001000 g1: fffffff7 g2: 04401086 g3: 0001eaa0"},
		{29, "o4: f1380718 o5: 00000200 sp: f1b13f08 ret_pc: f001c2a0"},
		{34, "Instruction DUMP:"},
	};
	for (const LineCase& c : kLines)
		EXPECT_EQ(lines[c.number - 1], c.text) << "line " << c.number;
	// Every backslash of the picture is one character: the widths stay as drawn.
	EXPECT_EQ(lines[19].size(), 26u);
	EXPECT_EQ(lines[20].size(), 26u);
	EXPECT_EQ(lines[21].size(), 26u);
	EXPECT_EQ(lines[22].size(), 23u);
}

bool
IsRegisterField(const std::string& field, const std::string& name)
{
	if (field.size() != name.size() + 10 || field.compare(0, name.size(), name) != 0)
		return false;
	if (field.compare(name.size(), 2, ": ") != 0)
		return false;
	for (size_t i = name.size() + 2; i < field.size(); ++i) {
		const char c = field[i];
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
			return false;
	}
	return true;
}

TEST(SparcLinuxTextsTest, RegisterRowsNameTheirFourFields)
{
	const char* const kNames[9][4] = {
		{"PSR", "PC", "NPC", "Y"},
		{"g0", "g1", "g2", "g3"},
		{"g4", "g5", "g6", "g7"},
		{"o0", "o1", "o2", "o3"},
		{"o4", "o5", "sp", "ret_pc"},
		{"l0", "l1", "l2", "l3"},
		{"l4", "l5", "l6", "l7"},
		{"i0", "i1", "i2", "i3"},
		{"i4", "i5", "i6", "i7"},
	};
	const std::vector<std::string> lines = SplitLines(sparc_oops_text);
	for (int row = 0; row < 9; ++row) {
		const std::string& line = lines[24 + row];
		SCOPED_TRACE(line);
		// Fields separated by exactly one blank.
		std::vector<std::string> fields;
		size_t start = 0;
		for (int field = 0; field < 4; ++field) {
			const std::string name = kNames[row][field];
			const size_t length = name.size() + 10;
			fields.push_back(line.substr(start, length));
			EXPECT_TRUE(IsRegisterField(fields.back(), name)) << fields.back();
			start += length;
			if (field < 3) {
				ASSERT_LT(start, line.size());
				EXPECT_EQ(line[start], ' ');
				++start;
			}
		}
		EXPECT_EQ(start, line.size());
	}
}

// --- Layout on fonts of chosen metrics --------------------------------------

constexpr int32_t kCell = 8;

// The oops text at (12, top + 2), one whole-pixel line height per line.
std::vector<DrawnLine>
BlockAt(int top, float ascent, int lineHeight)
{
	return testing_support::BlockAt(sparc_oops_text, top, ascent, lineHeight);
}

// The oops screen on a view of that size, its font of cell 8.
class ConsoleView : public ConsoleScreen {
public:
	ConsoleView(int width, int height, float ascent, float descent)
		: ConsoleScreen(width, height, kCell, ascent, descent, &Crashmime::SparcLinux)
	{}
};

struct PlaceCase {
	const char* label;
	int height;
	float ascent;
	float descent;
	int top;  // trunc(H - 35p), H = height - 1
};

const PlaceCase kPlaceCases[] = {
	// p = 15 = the line height.
	{"tall view, whole pitch", 1080, 11, 3, 1079 - 525}, {"short view, whole pitch", 200, 11, 3, 199 - 525},
	// p = 15.75: the unrounded pitch decides, and truncation is toward zero.
	{"tall view, fractional pitch", 1080, 11.5f, 3.25f, 527},   // 1079 - 551.25 = 527.75
	{"short view, fractional pitch", 200, 11.5f, 3.25f, -352},  // 199 - 551.25 = -352.25
};

TEST(SparcLinuxLayoutTest, TextStandsAtTheBottomOfTheView)
{
	for (const PlaceCase& c : kPlaceCases) {
		SCOPED_TRACE(c.label);
		ConsoleView console(640, c.height, c.ascent, c.descent);
		console.Frame(0);
		EXPECT_EQ(console.DrawnText(), BlockAt(c.top, c.ascent, 15));
	}
}

// With a whole-pixel pitch the slots of the block and of the view agree:
// "Instruction DUMP:" stands in the second slot from the bottom, the bottom
// slot stays empty, on a view taller than the text and on one far shorter.
TEST(SparcLinuxLayoutTest, LastLineInTheSecondSlotFromTheBottom)
{
	constexpr float kAscent = 11;
	constexpr float kPitch = 15;
	for (int height : {1080, 481, 200, 60}) {
		SCOPED_TRACE(height);
		ConsoleView console(640, height, kAscent, 3);
		console.Frame(0);
		const std::vector<DrawnLine> drawn = console.DrawnText();
		ASSERT_FALSE(drawn.empty());
		const float viewHeight = float(height - 1);
		EXPECT_EQ(drawn.back().text, "Instruction DUMP:");
		const float lastTop = drawn.back().baseline - kAscent;
		EXPECT_GE(lastTop, viewHeight - 2 * kPitch);
		EXPECT_LT(lastTop, viewHeight - kPitch);
		for (const DrawnLine& line : drawn)
			EXPECT_LT(line.baseline - kAscent, viewHeight - kPitch) << line;
	}
}

TEST(SparcLinuxFramesTest, DrawsOnFramesZeroAndOneOnly)
{
	ConsoleView console(640, 480, 11, 3);
	console.Frame(0);
	EXPECT_TRUE(console.Drew(kit::DrawOp::Invalidate));
	const rgb_color view = console.view.ViewColor();
	EXPECT_TRUE(view.red == 0 && view.green == 0 && view.blue == 0 && view.alpha == 255);
	const std::vector<DrawnLine> first = console.DrawnText();
	EXPECT_EQ(first.size(), 18u);  // the 34 lines less the 16 empty ones

	BFont font;
	console.view.GetFont(&font);
	EXPECT_EQ(font.Family(), kit::FontFamily::Fixed);
	EXPECT_FLOAT_EQ(font.Size(), 639.0f / 64);
	EXPECT_EQ(font.Face(), B_BOLD_FACE);
	EXPECT_EQ(font.Flags(), uint32(B_DISABLE_ANTIALIASING));
	EXPECT_EQ(font.Spacing(), B_FIXED_SPACING);
	const rgb_color high = console.view.HighColor();
	const rgb_color low = console.view.LowColor();
	EXPECT_TRUE(high.red == 255 && high.green == 255 && high.blue == 255 && high.alpha == 255);
	EXPECT_TRUE(low.red == 0 && low.green == 0 && low.blue == 0 && low.alpha == 255);

	console.Frame(1);
	EXPECT_FALSE(console.Drew(kit::DrawOp::Invalidate));
	EXPECT_EQ(console.DrawnText(), first);

	for (int32 frame : {2, 3, 100, 100000}) {
		SCOPED_TRACE(frame);
		console.view.SetHighColor(200, 0, 0);
		console.view.SetLowColor(0, 200, 0);
		console.view.SetFont(be_plain_font);
		BFont before;
		console.view.GetFont(&before);
		console.Frame(frame);
		EXPECT_TRUE(console.surface.Records().empty());
		BFont after;
		console.view.GetFont(&after);
		EXPECT_TRUE(after == before);
		EXPECT_EQ(console.view.HighColor().red, 200);
		EXPECT_EQ(console.view.LowColor().green, 200);
	}
}

// The screen runs at whatever tick is in force when it starts: 200 ms stands
// in for the tick the Mac debugger leaves behind in a random cycle.
TEST(SparcLinuxFramesTest, LeavesTheTickAlone)
{
	ConsoleView console(640, 480, 11, 3);
	console.saver.SetTickSize(200000);
	for (int32 frame = 0; frame < 5; ++frame)
		console.Frame(frame);
	EXPECT_EQ(console.saver.TickSize(), 200000);
}

// Through the frame driver: after the Mac debugger in a random cycle the oops
// screen runs on at the debugger's 200 ms tick.
TEST(SparcLinuxFramesTest, KeepsTheMacDebuggerTickInACycle)
{
	// The cycle's picks follow srand(start seconds): find a start whose first
	// two picks are the Mac debugger and then the oops screen.
	int32 start = -1;
	for (int32 seconds = 1000; seconds < 200000 && start < 0; ++seconds) {
		srand(unsigned(seconds));
		const int first = rand() % 8;
		const int second = rand() % 8;
		if (first == kCrashMacsBug && second == kCrashSparcLinux)
			start = seconds;
	}
	ASSERT_GE(start, 0);

	kit::UseSimulatedClock(int64_t(start) * 1000000);
	kit::Surface surface(640, 480);
	BView view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	BMessage settings;
	settings.AddInt32("type", kCrashRandomCycle);
	settings.AddInt32("interval", 10);
	Crashmime saver(&settings, kNoImage);
	ASSERT_EQ(saver.StartSaver(&view, false), B_OK);

	const auto drewOopsText = [&surface] {
		return std::any_of(surface.Records().begin(), surface.Records().end(), [](const kit::DrawRecord& r) {
			return r.op == kit::DrawOp::DrawString && r.text == "Instruction DUMP:";
		});
	};
	surface.SetRecording(kit::Recording::On);
	int32 frame = 0;
	saver.Draw(&view, frame++);
	ASSERT_EQ(saver.current, kCrashMacsBug);
	EXPECT_EQ(saver.TickSize(), 200000);
	while (saver.current == kCrashMacsBug && frame < 1000) {
		kit::AdvanceSimulatedClock(saver.TickSize());
		surface.ClearRecords();
		saver.Draw(&view, frame++);
	}
	ASSERT_EQ(saver.current, kCrashSparcLinux);
	EXPECT_TRUE(drewOopsText()) << "the switching tick draws the oops screen's frame 0";
	for (int i = 0; i < 5; ++i) {
		kit::AdvanceSimulatedClock(saver.TickSize());
		saver.Draw(&view, frame++);
	}
	EXPECT_EQ(saver.TickSize(), 200000);

	saver.StopSaver();
	kit::AttachSurface(view, nullptr);
	kit::UseRealClock();
}

// --- Pixels with the real console font -------------------------------------

// A full run of type 3 at 640 x 480 through the frame driver.
TEST(SparcLinuxPixelsTest, RenderAt640x480)
{
	kit::UseSimulatedClock(int64_t(1000000) * 1000000);
	kit::Surface surface(640, 480);
	BView view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	BMessage settings;
	settings.AddInt32("type", kCrashSparcLinux);
	Crashmime saver(&settings, kNoImage);
	ASSERT_EQ(saver.StartSaver(&view, false), B_OK);
	const bigtime_t runTick = saver.TickSize();

	saver.Draw(&view, 0);
	const std::vector<uint8_t> frame0(surface.Data(), surface.Data() + surface.Stride() * surface.Height());
	for (int32 frame = 1; frame < 20; ++frame)
		saver.Draw(&view, frame);
	EXPECT_TRUE(std::equal(frame0.begin(), frame0.end(), surface.Data())) << "frames after 0 change nothing";
	EXPECT_EQ(saver.TickSize(), runTick);

	BFont font;
	view.GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	const float p = height.ascent + height.descent + 1;
	const int lineHeight = int(p);
	const int top = int(479 - 35 * p) + 2;

	// The sixteen empty lines above the first line of text stay black; every
	// slot of the 18 text lines holds ink; the bottom slot stays black.
	EXPECT_FALSE(RowsHaveWhite(surface, 0, top + 16 * lineHeight - 1));
	for (int line = 16; line < 34; ++line) {
		SCOPED_TRACE(line + 1);
		EXPECT_TRUE(RowsHaveWhite(surface, top + line * lineHeight, top + (line + 1) * lineHeight - 1));
	}
	for (int y = 0; y < surface.Height(); ++y) {
		for (int x = 0; x < surface.Width(); ++x) {
			const rgb_color c = surface.PixelAt(x, y);
			ASSERT_TRUE(IsWhite(c) || IsBlack(c)) << x << ',' << y;
			if (x < 12 || y > 479 - p) {
				ASSERT_TRUE(IsBlack(c)) << x << ',' << y;
			}
		}
	}

	saver.StopSaver();
	kit::AttachSurface(view, nullptr);
	kit::UseRealClock();
}

// The built program and module draw the same screen: frames 0 to 2 of
// `crashmime render` all equal the in-process frame 0.
TEST(SparcLinuxPixelsTest, HostRenderMatchesTheRun)
{
	testing_support::TempDir home;
	const std::string out = home / "frames";
	const testing_support::ProcessResult result = testing_support::RunCrashmime(
		{"render", "--type", "3", "--size", "640x480", "--frames", "3", "--out", out}, home);
	ASSERT_EQ(result.exitCode, 0) << result.err;

	kit::UseSimulatedClock(int64_t(1000000) * 1000000);
	kit::Surface surface(640, 480);
	BView view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW);
	kit::AttachSurface(view, &surface);
	BMessage settings;
	settings.AddInt32("type", kCrashSparcLinux);
	Crashmime saver(&settings, kNoImage);
	ASSERT_EQ(saver.StartSaver(&view, false), B_OK);
	saver.Draw(&view, 0);

	for (int frame = 0; frame < 3; ++frame) {
		SCOPED_TRACE(frame);
		char name[32];
		std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
		std::string error;
		const std::optional<testing_support::Image> image = testing_support::ReadPng(out + name, &error);
		ASSERT_TRUE(image.has_value()) << error;
		ASSERT_EQ(image->width, 640);
		ASSERT_EQ(image->height, 480);
		bool same = true;
		for (int y = 0; y < 480 && same; ++y)
			for (int x = 0; x < 640 && same; ++x) {
				const rgb_color a = image->At(x, y);
				const rgb_color b = surface.PixelAt(x, y);
				same = a.red == b.red && a.green == b.green && a.blue == b.blue;
			}
		EXPECT_TRUE(same);
	}

	saver.StopSaver();
	kit::AttachSurface(view, nullptr);
	kit::UseRealClock();
}

}  // namespace
