// The Windows 9x and NT screens: their texts, what each frame draws and sets,
// the NT screen's per-line waits, and the rendered pixels of both at 640 x 480.
#include <Font.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "TestSupport.h"
#include "WindowsTexts.h"

namespace {

constexpr image_id kNoImage = -1;

using testing_support::SplitLines;

bool
IsLowerHex(const std::string& s)
{
	return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) {
		return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
	});
}

// --- Texts -----------------------------------------------------------------

struct TextShape {
	const char* name;
	const char* text;
	size_t lines;
	size_t widest;
	size_t widestLine;  // 1-based line that is the widest
};

TEST(WindowsTextsTest, LineCountsAndWidestLines)
{
	const TextShape shapes[] = {
		{"9x", windows_9x_text, 11, 67, 4},
		{"NT", windows_nt_text, 36, 79, 25},
	};
	for (const TextShape& shape : shapes) {
		SCOPED_TRACE(shape.name);
		const std::vector<std::string> lines = SplitLines(shape.text);
		EXPECT_EQ(lines.size(), shape.lines);
		size_t widest = 0;
		for (const std::string& line : lines)
			widest = std::max(widest, line.size());
		EXPECT_EQ(widest, shape.widest);
		EXPECT_EQ(lines.at(shape.widestLine - 1).size(), shape.widest);
		EXPECT_NE(std::string(shape.text).back(), '\n');
		for (unsigned char c : std::string(shape.text))
			EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(c);
	}
}

TEST(WindowsTextsTest, NineXLinesReadExactly)
{
	const std::vector<std::string> expected = {
		"",
		"@ Windows ",
		"",
		"A fatal exception 0E has occured at 0028:C004D86F in VXD VFAT(01) +",
		"0000B897.  The current application will be terminated.",
		"",
		"* Press any key to terminate the current application.",
		"* Press CTRL+ALT+DELETE again to restart your computer.  You will",
		"  lose any unsaved information in all applications.",
		"",
		"_Press any key to continue _",
	};
	EXPECT_EQ(SplitLines(windows_9x_text), expected);
}

TEST(WindowsTextsTest, NTFixedLinesReadExactly)
{
	const std::vector<std::string> lines = SplitLines(windows_nt_text);
	ASSERT_EQ(lines.size(), 36u);
	const std::map<int, std::string> fixed = {
		{1, "*** STOP: 0x0000001E (0x80000003,0x80106fc0,0x8025ea21,0xfd6829e8)"},
		{2, "Unhandled Kernel exception c0000047 from fa8418b4 (8025ea21,fd6829e8)"},
		{3, ""},
		{4, "Dll Base Date Stamp - Name             Dll Base Date Stamp - Name"},
		{5, "80100000 2be154c9 - ntoskrnl.exe       80400000 2bc153b0 - hal.dll"},
		{6, "80258000 2bd49628 - ncrc710.sys        8025c000 2bd49688 - SCSIPORT.SYS "},
		{23, ""},
		{24, "Address dword dump Dll Base                                      - Name"},
		{25, "801afc20 80106fc0 80106fc0 00000000 00000000 80149905 : fa840000 - i8042prt.SYS"},
		{26, "801afc24 80149905 80149905 ff8e6b8c 80129c2c ff8e6b94 : 8025c000 - SCSIPORT.SYS"},
		{32, ""},
		{33, "Kernel Debugger Using: COM2 (Port 0x2f8, Baud Rate 19200)"},
		{34, "Restart and set the recovery options in the system control panel"},
		{35, "or the /CRASHDEBUG system start option. If this message reappears,"},
		{36, "contact your system administrator or technical support group."},
	};
	for (const auto& [number, text] : fixed)
		EXPECT_EQ(lines[number - 1], text) << "line " << number;
	// Columns counted from 1: the second heading at 40, the dump heading's dash at 66.
	EXPECT_EQ(lines[3].find("Dll", 1), 39u);
	EXPECT_EQ(lines[23].find('-'), 65u);
}

// One module entry: "base stamp - name" starting at `column` (0-based).
struct Entry {
	std::string base;
	std::string name;
};

Entry
ParseEntry(const std::string& line, size_t column, size_t nameEnd)
{
	SCOPED_TRACE(line);
	EXPECT_GE(line.size(), column + 20);
	const std::string base = line.substr(column, 8);
	EXPECT_TRUE(IsLowerHex(base)) << base;
	EXPECT_EQ(line[column + 8], ' ');
	EXPECT_TRUE(IsLowerHex(line.substr(column + 9, 8))) << line.substr(column + 9, 8);
	EXPECT_EQ(line.substr(column + 17, 3), " - ");
	return {base, line.substr(column + 20, nameEnd - (column + 20))};
}

TEST(WindowsTextsTest, NTModuleListKeepsItsColumns)
{
	const std::vector<std::string> lines = SplitLines(windows_nt_text);
	const std::vector<std::pair<std::string, std::string>> names = {
		{"ntoskrnl.exe", "hal.dll"},
		{"ncrc710.sys", "SCSIPORT.SYS"},
		{"scsidisk.sys", "Fastfat.sys"},
		{"Floppy.SYS", "Hpfs_Rec.SYS"},
		{"Null.SYS", "Beep.SYS"},
		{"i8042prt.SYS", "SERMOUSE.SYS"},
		{"kbdclass.SYS", "MOUCLASS.SYS"},
		{"Videoprt.SYS", "NCC1701E.SYS"},
		{"Vga.SYS", "Msfs.SYS"},
		{"Npfs.SYS", "Ntfs.SYS"},
		{"NDIS.SYS", "wdlan.sys"},
		{"TDI.SYS", "nbf.sys"},
		{"streams.sys", "ubnb.sys"},
		{"usbser.sys", "netbios.sys"},
		{"Parallel.sys", "serial.SYS"},
		{"mup.sys", "SMBTRSUP.SYS"},
		{"srv.sys", "afd.sys"},
		{"rdr.sys", "bowser.sys"},
	};
	std::map<std::string, std::string> bases;  // name -> base
	for (size_t i = 0; i < names.size(); ++i) {
		const size_t number = 5 + i;
		const std::string& line = lines[number - 1];
		SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
		const Entry left = ParseEntry(line, 0, 20 + names[i].first.size());
		EXPECT_EQ(left.name, names[i].first);
		// Blanks fill the first entry out to column 40.
		EXPECT_EQ(line.find_first_not_of(' ', 20 + left.name.size()), 39u);
		// The line ends right after the second name; line 6 has one blank more.
		const std::string trailer = number == 6 ? " " : "";
		ASSERT_EQ(line.size(), 59 + names[i].second.size() + trailer.size());
		const Entry right = ParseEntry(line, 39, 59 + names[i].second.size());
		EXPECT_EQ(right.name, names[i].second);
		EXPECT_EQ(line.substr(59 + right.name.size()), trailer);
		for (const Entry& entry : {left, right}) {
			EXPECT_TRUE(bases.emplace(entry.name, entry.base).second) << "duplicate " << entry.name;
		}
	}

	// The stack dump names modules by the bases the list gives them.
	for (size_t number = 25; number <= 31; ++number) {
		const std::string& line = lines[number - 1];
		SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
		ASSERT_EQ(line.size(), 79u);
		for (size_t word = 0; word < 6; ++word) {
			EXPECT_TRUE(IsLowerHex(line.substr(word * 9, 8)));
			if (word < 5) {
				EXPECT_EQ(line[word * 9 + 8], ' ');
			}
		}
		EXPECT_EQ(line.substr(53, 3), " : ");
		const std::string base = line.substr(56, 8);
		EXPECT_EQ(line.substr(64, 3), " - ");
		const std::string name = line.substr(67);
		ASSERT_EQ(bases.count(name), 1u) << name;
		EXPECT_EQ(bases[name], base);
		if (number >= 27) {
			EXPECT_EQ(name, "ntoskrnl.exe");
		}
	}
}

// --- Frames ----------------------------------------------------------------

constexpr int kCell = 8;
constexpr float kAscent = 11;
constexpr float kDescent = 3;

bool
SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

constexpr rgb_color k9xBlue{0, 0, 165, 255};
constexpr rgb_color kNTBlue{0, 0, 128, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kGrey{192, 192, 192, 255};

struct Variant {
	const char* name;
	bool win9x;
	rgb_color blue;
	rgb_color text;
	float fontSize;  // at 640 x 480
	uint16 face;     // 0: be_fixed_font's own
	uint8 spacing;   // with face 0: be_fixed_font's own
	int64_t waitsPerCall;
};

const Variant kVariants[] = {
	{"9x", true, k9xBlue, kWhite, 639 * 0.021875f, 0, 0, 0},
	{"NT", false, kNTBlue, kGrey, 639 * 0.015625f, B_BOLD_FACE, B_FIXED_SPACING, 35},
};

class WindowsScreenTest : public ::testing::Test {
protected:
	WindowsScreenTest()
		: m_fonts(std::make_shared<kit::FixedMetricsFontEngine>(kCell, kAscent, kDescent)),
		  m_surface(640, 480),
		  m_view(BRect(0, 0, 639, 479), "screen", B_FOLLOW_ALL, B_WILL_DRAW),
		  m_saver(&m_settings, kNoImage)
	{
		kit::UseSimulatedClock(0);
		kit::AttachSurface(m_view, &m_surface);
		m_surface.SetRecording(kit::Recording::On);
	}
	~WindowsScreenTest() override
	{
		kit::AttachSurface(m_view, nullptr);
		kit::UseRealClock();
	}

	std::vector<kit::DrawRecord> Ops(kit::DrawOp op) const
	{
		std::vector<kit::DrawRecord> found;
		for (const kit::DrawRecord& record : m_surface.Records())
			if (record.op == op)
				found.push_back(record);
		return found;
	}

	kit::ScopedFontEngine m_fonts;
	kit::Surface m_surface;
	BView m_view;
	BMessage m_settings;
	Crashmime m_saver;
};

TEST_F(WindowsScreenTest, FrameZeroSetsViewColourTickFontAndColours)
{
	for (const Variant& variant : kVariants) {
		SCOPED_TRACE(variant.name);
		m_surface.ClearRecords();
		m_saver.SetTickSize(1);
		m_saver.Windows(&m_view, variant.win9x, 0);

		EXPECT_EQ(m_saver.TickSize(), 50000);
		const std::vector<kit::DrawRecord>& records = m_surface.Records();
		ASSERT_GE(records.size(), 2u);
		EXPECT_EQ(records[0].op, kit::DrawOp::SetViewColor);
		EXPECT_TRUE(SameColor(records[0].color, variant.blue));
		EXPECT_EQ(records[1].op, kit::DrawOp::Invalidate);
		EXPECT_TRUE(SameColor(m_view.ViewColor(), variant.blue));

		BFont font;
		m_view.GetFont(&font);
		EXPECT_EQ(font.Family(), kit::FontFamily::Fixed);
		EXPECT_FLOAT_EQ(font.Size(), variant.fontSize);
		EXPECT_EQ(font.Flags(), uint32(B_DISABLE_ANTIALIASING));
		EXPECT_EQ(font.Face(), variant.face != 0 ? variant.face : be_fixed_font->Face());
		EXPECT_EQ(font.Spacing(), variant.face != 0 ? variant.spacing : be_fixed_font->Spacing());
		EXPECT_TRUE(SameColor(m_view.HighColor(), variant.text));
		EXPECT_TRUE(SameColor(m_view.LowColor(), variant.blue));

		// The screen sets the low colour first, then the high one.
		std::vector<kit::DrawOp> colourOps;
		for (const kit::DrawRecord& record : records)
			if (record.op == kit::DrawOp::SetLowColor || record.op == kit::DrawOp::SetHighColor)
				colourOps.push_back(record.op);
		ASSERT_GE(colourOps.size(), 2u);
		EXPECT_EQ(colourOps[0], kit::DrawOp::SetLowColor);
		EXPECT_EQ(colourOps[1], kit::DrawOp::SetHighColor);
	}
}

TEST_F(WindowsScreenTest, NineXBlockIsCentredAndNTStartsAtTwoTwo)
{
	// The 9x box is the view's 639 x 479: the worked example's numbers.
	m_saver.Windows(&m_view, true, 0);
	std::vector<kit::DrawRecord> fills = Ops(kit::DrawOp::FillRect);
	ASSERT_EQ(fills.size(), 1u);
	EXPECT_FLOAT_EQ(fills[0].rect.left, 282);
	EXPECT_FLOAT_EQ(fills[0].rect.top, 173);
	EXPECT_FLOAT_EQ(fills[0].rect.right, 355);
	EXPECT_FLOAT_EQ(fills[0].rect.bottom, 184);
	std::vector<kit::DrawRecord> texts = Ops(kit::DrawOp::DrawString);
	ASSERT_EQ(texts.size(), 7u);
	EXPECT_FLOAT_EQ(texts[6].start.x, 211);
	EXPECT_FLOAT_EQ(texts[6].start.y, 318);

	m_surface.ClearRecords();
	m_saver.Windows(&m_view, false, 0);
	texts = Ops(kit::DrawOp::DrawString);
	ASSERT_EQ(texts.size(), 33u);
	EXPECT_FLOAT_EQ(texts[0].start.x, 2);
	EXPECT_FLOAT_EQ(texts[0].start.y, 2 + kAscent);
	EXPECT_TRUE(SameColor(texts[0].color, kGrey));
	EXPECT_TRUE(Ops(kit::DrawOp::FillRect).empty());
}

TEST_F(WindowsScreenTest, NTWaitsAfterEachLineButTheLast)
{
	for (const Variant& variant : kVariants) {
		SCOPED_TRACE(variant.name);
		kit::UseSimulatedClock(0);
		m_saver.Windows(&m_view, variant.win9x, 0);
		EXPECT_EQ(kit::SimulatedSnoozeCount(), variant.waitsPerCall);
		m_saver.Windows(&m_view, variant.win9x, 1);
		EXPECT_EQ(kit::SimulatedSnoozeCount(), 2 * variant.waitsPerCall);
		EXPECT_EQ(kit::SimulatedSnoozeTotal(), 2 * variant.waitsPerCall * 750);
		EXPECT_EQ(kit::SimulatedNow(), 2 * variant.waitsPerCall * 750);
	}
}

TEST_F(WindowsScreenTest, FrameOneRedrawsTheSameTextWithoutResetting)
{
	for (const Variant& variant : kVariants) {
		SCOPED_TRACE(variant.name);
		m_surface.ClearRecords();
		m_saver.Windows(&m_view, variant.win9x, 0);
		const std::vector<kit::DrawRecord> first = Ops(kit::DrawOp::DrawString);
		m_surface.ClearRecords();
		m_saver.SetTickSize(7);
		m_saver.Windows(&m_view, variant.win9x, 1);
		const std::vector<kit::DrawRecord> second = Ops(kit::DrawOp::DrawString);
		ASSERT_EQ(first.size(), second.size());
		for (size_t i = 0; i < first.size(); ++i) {
			EXPECT_EQ(first[i].text, second[i].text);
			EXPECT_FLOAT_EQ(first[i].start.x, second[i].start.x);
			EXPECT_FLOAT_EQ(first[i].start.y, second[i].start.y);
		}
		EXPECT_TRUE(Ops(kit::DrawOp::SetViewColor).empty());
		EXPECT_TRUE(Ops(kit::DrawOp::Invalidate).empty());
		EXPECT_EQ(m_saver.TickSize(), 7);
	}
}

TEST_F(WindowsScreenTest, LaterFramesDrawAndChangeNothing)
{
	for (const Variant& variant : kVariants) {
		SCOPED_TRACE(variant.name);
		m_saver.Windows(&m_view, variant.win9x, 0);
		m_saver.Windows(&m_view, variant.win9x, 1);
		const std::vector<uint8_t> pixels(m_surface.Data(), m_surface.Data() + m_surface.Stride() * 480);
		m_view.SetHighColor(200, 0, 0);
		m_view.SetLowColor(0, 200, 0);
		m_saver.SetTickSize(7);
		kit::UseSimulatedClock(0);
		m_surface.ClearRecords();
		for (int32 frame : {2, 3, 10, 1000})
			m_saver.Windows(&m_view, variant.win9x, frame);
		EXPECT_TRUE(m_surface.Records().empty());
		EXPECT_EQ(kit::SimulatedSnoozeCount(), 0);
		EXPECT_EQ(m_saver.TickSize(), 7);
		EXPECT_EQ(m_view.HighColor().red, 200);
		EXPECT_EQ(m_view.LowColor().green, 200);
		EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), m_surface.Data()));
	}
}

// --- Rendered through the host ---------------------------------------------

using testing_support::Image;

struct InkBox {
	int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
	int64_t count = 0;
};

InkBox
FindInk(const Image& image, rgb_color ink, int top = 0, int bottom = -1)
{
	InkBox box;
	if (bottom < 0)
		bottom = image.height - 1;
	for (int y = top; y <= bottom; ++y)
		for (int x = 0; x < image.width; ++x) {
			const rgb_color c = image.At(x, y);
			if (c.red != ink.red || c.green != ink.green || c.blue != ink.blue)
				continue;
			box.left = std::min(box.left, x);
			box.right = std::max(box.right, x);
			box.top = std::min(box.top, y);
			box.bottom = std::max(box.bottom, y);
			++box.count;
		}
	return box;
}

Image
RenderFrame(int type, int frame)
{
	testing_support::TempDir home;
	const std::string out = home / "frames";
	const testing_support::ProcessResult result =
		testing_support::RunCrashmime({"render", "--type", std::to_string(type), "--size", "640x480",
										  "--frames", std::to_string(frame + 1), "--out", out},
			home);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	char name[32];
	std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
	std::string error;
	std::optional<Image> image = testing_support::ReadPng(out + name, &error);
	EXPECT_TRUE(image.has_value()) << error;
	return image ? *image : Image{};
}

TEST(WindowsRenderTest, NineXIsCrispWhiteOnBlueWithTheTitleCentred)
{
	const Image image = RenderFrame(kCrashWindows9x, 1);
	ASSERT_EQ(image.width, 640);
	ASSERT_EQ(image.height, 480);
	// One-bit glyphs: every pixel is either the background or the text colour.
	const int64_t blue = image.Count(k9xBlue);
	const int64_t white = image.Count(kWhite);
	EXPECT_EQ(blue + white, int64_t(640) * 480);
	EXPECT_GT(white, 5000);

	// The block is centred: its ink spans equal side margins within a cell.
	// Vertically the block's empty first line and the last line's unused
	// descent leave the ink up to two line heights (about 17 px) off centre.
	const InkBox ink = FindInk(image, kWhite);
	EXPECT_NEAR(ink.left, 639 - ink.right, 9);
	EXPECT_NEAR(ink.top, 479 - ink.bottom, 34);
	EXPECT_GT(ink.top, 120);

	// The reverse title is the first ink from the top: a solid white band whose
	// widest row is centred on the screen.
	int bestRow = -1, bestLeft = 0, bestRight = -1;
	for (int y = ink.top; y < ink.top + 20; ++y) {
		int left = -1, right = -1;
		for (int x = 0; x < 640; ++x)
			if (image.At(x, y).blue == 255) {
				if (left < 0)
					left = x;
				right = x;
			}
		if (right - left > bestRight - bestLeft)
			bestRow = y, bestLeft = left, bestRight = right;
	}
	ASSERT_GE(bestRow, 0);
	// Centred to within a pixel: the block origin truncates, and the box
	// reaches one pixel left of its text.
	EXPECT_NEAR(bestLeft + bestRight, 639, 2) << "box " << bestLeft << ".." << bestRight;
	// Nine cells of about 8 pixels, plus a pixel each side.
	EXPECT_GT(bestRight - bestLeft, 60);
	EXPECT_LT(bestRight - bestLeft, 110);
	// Inside the box the word is blue on white.
	EXPECT_GT(FindInk(image, k9xBlue, ink.top, ink.top + 10).count, 0);
}

TEST(WindowsRenderTest, NTIsCrispGreyOnBlueFromTheTopLeft)
{
	const Image image = RenderFrame(kCrashWindowsNT, 1);
	ASSERT_EQ(image.width, 640);
	ASSERT_EQ(image.height, 480);
	const int64_t blue = image.Count(kNTBlue);
	const int64_t grey = image.Count(kGrey);
	EXPECT_EQ(blue + grey, int64_t(640) * 480);
	EXPECT_GT(grey, 5000);

	const InkBox ink = FindInk(image, kGrey);
	// The block starts 2 pixels in; the first glyph's ink lies just right of
	// and below that, and all 36 lines fit the screen.
	EXPECT_GE(ink.left, 2);
	EXPECT_LE(ink.left, 4);
	EXPECT_GE(ink.top, 2);
	EXPECT_LE(ink.top, 6);
	EXPECT_LT(ink.bottom, 479);
	// 79 cells of 6 pixels at 9.98 points: the widest line ends well short of
	// the right edge.
	EXPECT_LT(ink.right, 560);
	EXPECT_GT(ink.right, 400);
}

}  // namespace
