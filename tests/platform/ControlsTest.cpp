// The kits' controls: the state their operations keep, how the text view lays
// out its runs, and mouse input in a running window (menus open and choose,
// sliders drag and report), with messages arriving on the window's thread.
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Slider.h>
#include <TextView.h>
#include <gtest/gtest.h>
#include <kit/FontEngine.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "DrawTestSupport.h"
#include "WindowTestSupport.h"

using testing_support::Click;
using testing_support::Drag;
using testing_support::InWindow;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::RecorderView;

namespace {

constexpr uint32 kPick = 'pick';
constexpr uint32 kSet = 'set ';
constexpr uint32 kModify = 'mod ';

BFont
Sized(const BFont* base, float size)
{
	BFont font(base);
	font.SetSize(size);
	return font;
}

const void*
SourceOf(const BMessage& message)
{
	void* source = nullptr;
	EXPECT_EQ(message.FindPointer("source", &source), B_OK);
	return source;
}

}  // namespace

TEST(ControlsTextViewTest, EachInsertGetsTheFontAndColourSetBeforeIt)
{
	BTextView text(BRect(0, 0, 99, 99), "text", BRect(5, 0, 94, 99), B_FOLLOW_NONE, B_WILL_DRAW);
	text.SetStylable(true);
	const BFont bold = Sized(be_bold_font, 12);
	const BFont plain = Sized(be_plain_font, 10);
	text.SetFontAndColor(&bold, B_FONT_ALL, nullptr);
	text.Insert("Title\n");
	text.SetFontAndColor(&plain, B_FONT_ALL, nullptr);
	text.Insert("body\n", 5);
	text.SetFontAndColor(&plain, B_FONT_ALL, &kRed);
	text.Insert("red");

	EXPECT_STREQ(text.Text(), "Title\nbody\nred");
	const auto& runs = text.Runs();
	ASSERT_EQ(runs.size(), 3u);
	EXPECT_EQ(runs[0].offset, 0);
	EXPECT_TRUE(runs[0].font == bold);
	EXPECT_EQ(runs[0].color, kBlack);  // no colour given: the default stays
	EXPECT_EQ(runs[1].offset, 6);
	EXPECT_TRUE(runs[1].font == plain);
	EXPECT_EQ(runs[1].color, kBlack);
	EXPECT_EQ(runs[2].offset, 11);
	EXPECT_EQ(runs[2].color, kRed);
}

TEST(ControlsTextViewTest, APlainTextViewHasOneFontForAllItsText)
{
	BTextView text(BRect(0, 0, 99, 99), "text", BRect(0, 0, 99, 99), B_FOLLOW_NONE, B_WILL_DRAW);
	text.SetStylable(false);
	text.Insert("first ");
	const BFont big = Sized(be_plain_font, 20);
	text.SetFontAndColor(&big, B_FONT_ALL, nullptr);
	text.Insert("second");
	ASSERT_EQ(text.Runs().size(), 1u);
	EXPECT_TRUE(text.Runs()[0].font == big);
}

TEST(ControlsTextViewTest, LinesBreakAtNewlinesAndWrapAtTheLastBlankThatFits)
{
	// Cells of 8 pixels, lines of 11 + 3 = 14; the text rectangle holds 10 cells.
	kit::ScopedFontEngine engine(std::make_shared<kit::FixedMetricsFontEngine>(8, 11.0f, 3.0f));
	testing_support::RootView root(100, 80);
	root.view.SetViewColor(testing_support::kWhite);
	auto* text = new BTextView(BRect(0, 0, 99, 79), "text", BRect(5, 2, 84, 79), B_FOLLOW_NONE, B_WILL_DRAW);
	text->SetViewColor(testing_support::kWhite);
	root.view.AddChild(text);
	text->Insert("aaa bbb ccc\n\nd\n");

	ASSERT_EQ(text->CountLines(), 4);
	const int32 starts[] = {0, 8, 12, 13};  // "aaa bbb", "ccc", "", "d"
	for (int32 line = 0; line < 4; ++line)
		EXPECT_EQ(text->LineStart(line), starts[line]) << "line " << line;
	EXPECT_EQ(text->TextHeight(0, 3), 4 * 14);

	root.view.Invalidate();
	// Ink starts at the text rectangle's left and top, and each line 14 rows lower.
	EXPECT_EQ(root.surface.PixelAt(5, 2), kBlack);
	EXPECT_EQ(root.surface.PixelAt(4, 2), testing_support::kWhite);
	EXPECT_EQ(root.surface.PixelAt(5, 1), testing_support::kWhite);
	EXPECT_EQ(root.surface.PixelAt(5, 2 + 14), kBlack);                   // "ccc"
	EXPECT_EQ(root.surface.PixelAt(5, 2 + 28), testing_support::kWhite);  // the empty line
	EXPECT_EQ(root.surface.PixelAt(5, 2 + 42), kBlack);                   // "d"
	// "bbb" ends at cell 7; the blank after it went to the break.
	EXPECT_EQ(root.surface.PixelAt(5 + 7 * 8 + 2, 2), testing_support::kWhite);
}

TEST(ControlsMenuTest, RadioModeKeepsOneItemMarkedOtherwiseMarksAreIndependent)
{
	for (const bool radio : {true, false}) {
		BMenu menu("menu");
		menu.SetRadioMode(radio);
		auto* first = new BMenuItem("first", new BMessage(kPick));
		auto* second = new BMenuItem("second", new BMessage(kPick));
		menu.AddItem(first);
		menu.AddItem(second);
		first->SetMarked(true);
		second->SetMarked(true);
		EXPECT_EQ(first->IsMarked(), !radio) << "radio " << radio;
		EXPECT_TRUE(second->IsMarked());
		EXPECT_EQ(menu.FindMarked(), radio ? second : first);
	}
}

TEST(ControlsMenuTest, IndexOfIsMinusOneForAnItemOfAnotherMenuOrNone)
{
	BMenu menu("menu"), other("other");
	auto* mine = new BMenuItem("mine", new BMessage(kPick));
	auto* theirs = new BMenuItem("theirs", new BMessage(kPick));
	menu.AddItem(mine);
	other.AddItem(theirs);
	EXPECT_EQ(menu.IndexOf(mine), 0);
	EXPECT_EQ(menu.IndexOf(theirs), -1);
	EXPECT_EQ(menu.IndexOf(nullptr), -1);
	EXPECT_FALSE(menu.AddItem(theirs));  // an item belongs to one menu
	EXPECT_EQ(menu.CountItems(), 1);
}

TEST(ControlsMenuFieldTest, ButtonShowsTheMarkedItemOrTheMenuName)
{
	struct Case {
		bool labelFromMarked;
		int32 marked;  // -1 for none
		const char* shown;
	} cases[] = {
		{true, 1, "two"},
		{true, -1, "name"},
		{false, 1, "name"},
	};
	for (const Case& c : cases) {
		auto* menu = new BPopUpMenu("name", true, c.labelFromMarked);
		menu->AddItem(new BMenuItem("one", new BMessage(kPick)));
		menu->AddItem(new BMenuItem("two", new BMessage(kPick)));
		if (c.marked >= 0)
			menu->ItemAt(c.marked)->SetMarked(true);
		BMenuField field(BRect(0, 0, 150, 15), "field", "Label:", menu);
		field.SetDivider(60);
		EXPECT_STREQ(field.ButtonLabel(), c.shown);
		EXPECT_EQ(field.ButtonFrame(), BRect(60, 0, 150, 15));
	}
}

// The button's text stays clear of its arrow: a label that does not fit is cut
// and ends in an ellipsis, one that fits is drawn whole.
TEST(ControlsMenuFieldTest, ALabelTooLongForTheButtonEndsInAnEllipsisBeforeTheArrow)
{
	const struct {
		const char* label;
		bool fits;
	} cases[] = {
		{"SCO UNIX", true},
		{"Commodore-Amiga AmigaDOS 1.3", false},
		{"A label far too long for any button of this width, by a long way", false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		testing_support::RootView root(300, 80);
		auto* menu = new BPopUpMenu("", true, true);
		menu->AddItem(new BMenuItem(c.label, new BMessage(kPick)));
		menu->ItemAt(0)->SetMarked(true);
		// The settings panel's field: (3, 40, 250, 55), divider 60.
		auto* field = new BMenuField(BRect(3, 40, 250, 55), "", "Crash type:", menu);
		field->SetDivider(60);
		root.view.AddChild(field);
		root.surface.SetRecording(kit::Recording::On);
		field->Invalidate();

		const kit::DrawRecord* text = nullptr;
		const kit::DrawRecord* arrow = nullptr;
		for (const kit::DrawRecord& record : root.surface.Records()) {
			if (record.op == kit::DrawOp::DrawString && record.text != "Crash type:")
				text = &record;
			if (record.op == kit::DrawOp::FillTriangle)
				arrow = &record;
		}
		ASSERT_TRUE(text != nullptr && arrow != nullptr);
		const float arrowLeft = std::min({arrow->start.x, arrow->end.x, arrow->third.x});
		EXPECT_LT(text->start.x + field->StringWidth(text->text.c_str()), arrowLeft);
		if (c.fits) {
			EXPECT_EQ(text->text, c.label);
		} else {
			const std::string ellipsis = "\u2026";
			ASSERT_GT(text->text.size(), ellipsis.size());
			EXPECT_EQ(text->text.substr(text->text.size() - ellipsis.size()), ellipsis);
			const std::string kept = text->text.substr(0, text->text.size() - ellipsis.size());
			EXPECT_EQ(std::string(c.label).rfind(kept, 0), 0u) << "the start of the label";
		}
	}
}

TEST(ControlsSliderTest, ValuesStayWithinTheLimitsAndMapOntoTheBar)
{
	BSlider slider(BRect(0, 0, 200, 50), "slider", "label", new BMessage(kSet), 1, 30);
	const int32 tries[][2] = {{-5, 1}, {0, 1}, {1, 1}, {15, 15}, {30, 30}, {31, 30}};
	for (const auto& t : tries) {
		slider.SetValue(t[0]);
		EXPECT_EQ(slider.Value(), t[1]) << "set " << t[0];
	}
	const BRect bar = slider.BarFrame();
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.left, bar.top)), 1);
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.right, bar.top)), 30);
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.left - 50, bar.top)), 1);
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.right + 50, bar.top)), 30);
	slider.SetValue(30);
	EXPECT_EQ(slider.ThumbPosition().x, bar.right);
	slider.SetValue(1);
	EXPECT_EQ(slider.ThumbPosition().x, bar.left);
}

namespace {

class ControlsWindowTest : public ::testing::Test {
protected:
	ControlsWindowTest() : m_window(BRect(0, 0, 299, 199), "controls")
	{
		m_window.Run();
		m_recorder = new RecorderView;
		m_window.AddChild(m_recorder);
	}
	~ControlsWindowTest() override { m_window.Quit(); }

	BWindow m_window;
	RecorderView* m_recorder;
};

}  // namespace

TEST_F(ControlsWindowTest, AClickOnTheButtonOpensTheMenuAndChoosingAnItemSendsItsMessage)
{
	auto* menu = new BPopUpMenu("");
	for (const char* label : {"one", "two", "three"})
		menu->AddItem(new BMenuItem(label, new BMessage(kPick)));
	menu->ItemAt(0)->SetMarked(true);
	menu->SetTargetForItems(m_recorder);
	auto* field = new BMenuField(BRect(10, 10, 160, 25), "field", "Pick:", menu);
	field->SetDivider(50);
	m_window.AddChild(field);

	Click(m_window, InWindow(field, BPoint(20, 5)));  // on the label: nothing opens
	EXPECT_FALSE(field->IsMenuOpen());
	Click(m_window, InWindow(field, BPoint(80, 5)));
	ASSERT_TRUE(field->IsMenuOpen());
	EXPECT_EQ(m_window.OpenMenuField(), field);
	// The menu opens below the button.
	EXPECT_GT(menu->Frame().top, InWindow(field, BPoint(0, 15)).y);

	const BRect item = menu->ItemFrame(2);
	Click(m_window, menu->ConvertToParent(BPoint(item.left + 5, item.top + 3)));
	EXPECT_FALSE(field->IsMenuOpen());
	EXPECT_TRUE(menu->ItemAt(2)->IsMarked());
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
	EXPECT_STREQ(field->ButtonLabel(), "three");

	const auto messages = m_recorder->Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].what, kPick);
	EXPECT_EQ(SourceOf(messages[0]), menu->ItemAt(2));
	EXPECT_EQ(m_recorder->Threads()[0], m_window.Thread());
}

TEST_F(ControlsWindowTest, AClickOutsideTheOpenMenuOnlyClosesIt)
{
	auto* menu = new BPopUpMenu("");
	menu->AddItem(new BMenuItem("one", new BMessage(kPick)));
	menu->SetTargetForItems(m_recorder);
	auto* field = new BMenuField(BRect(10, 10, 160, 25), "field", "Pick:", menu);
	field->SetDivider(50);
	m_window.AddChild(field);
	auto* slider = new BSlider(BRect(10, 120, 290, 170), "slider", "", new BMessage(kSet), 1, 30);
	slider->SetTarget(m_recorder);
	m_window.AddChild(slider);

	Click(m_window, InWindow(field, BPoint(80, 5)));
	ASSERT_TRUE(field->IsMenuOpen());
	// On the slider's bar, which lies outside the menu: the slider must not take it.
	Click(m_window, InWindow(slider, BPoint(slider->BarFrame().right, slider->BarFrame().top + 2)));
	EXPECT_FALSE(field->IsMenuOpen());
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
	EXPECT_EQ(slider->Value(), 1);
	EXPECT_TRUE(m_recorder->Messages().empty());
}

TEST_F(ControlsWindowTest, DraggingTheThumbMovesItAndReleasingSendsTheMessage)
{
	struct Case {
		const char* name;
		bool enabled;
		bool modificationMessage;
		int32 valueAfter;
		size_t setMessages;
		size_t modifyMessages;
	} cases[] = {
		{"plain", true, false, 30, 1, 0},
		{"with modification message", true, true, 30, 1, 2},
		{"disabled", false, true, 3, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto* slider =
			new BSlider(BRect(10, 100, 290, 150), "slider", "", new BMessage(kSet), 1, 30, B_TRIANGLE_THUMB);
		slider->SetValue(3);
		slider->SetEnabled(c.enabled);
		if (c.modificationMessage)
			slider->SetModificationMessage(new BMessage(kModify));
		slider->SetTarget(m_recorder);
		m_window.AddChild(slider);

		const BRect bar = slider->BarFrame();
		const float y = slider->ThumbPosition().y;
		const BPoint middle(bar.left + bar.Width() * (14.0f / 29.0f), y);  // value 15
		// The drag ends past the slider's right edge: the slider keeps the mouse.
		Drag(m_window, InWindow(slider, slider->ThumbPosition()), {InWindow(slider, middle)},
			InWindow(slider, BPoint(slider->Bounds().right + 40, y)));

		EXPECT_EQ(slider->Value(), c.valueAfter);
		size_t sets = 0, modifies = 0;
		for (const BMessage& message : m_recorder->Messages()) {
			EXPECT_EQ(SourceOf(message), static_cast<BControl*>(slider));
			sets += message.what == kSet;
			modifies += message.what == kModify;
		}
		EXPECT_EQ(sets, c.setMessages);
		EXPECT_EQ(modifies, c.modifyMessages);
		for (const auto& thread : m_recorder->Threads())
			EXPECT_EQ(thread, m_window.Thread());

		m_window.Lock();
		m_window.RemoveChild(slider);
		m_window.Unlock();
		delete slider;
		m_window.Lock();
		m_window.RemoveChild(m_recorder);
		m_window.Unlock();
		delete m_recorder;
		m_recorder = new RecorderView;
		m_window.AddChild(m_recorder);
	}
}

TEST_F(ControlsWindowTest, TheSetMessageCarriesNoValueUntilReleased)
{
	auto* slider = new BSlider(BRect(10, 100, 290, 150), "slider", "", new BMessage(kSet), 1, 30);
	slider->SetTarget(m_recorder);
	m_window.AddChild(slider);
	const BRect bar = slider->BarFrame();
	testing_support::PostMouse(m_window, B_MOUSE_DOWN, InWindow(slider, slider->ThumbPosition()));
	testing_support::PostMouse(m_window, B_MOUSE_MOVED, InWindow(slider, BPoint(bar.right, bar.top)));
	m_window.WaitForIdle();
	EXPECT_EQ(slider->Value(), 30);  // the thumb follows the mouse
	EXPECT_TRUE(m_recorder->Messages().empty());
	testing_support::PostMouse(m_window, B_MOUSE_UP, InWindow(slider, BPoint(bar.right, bar.top)));
	m_window.WaitForIdle();
	EXPECT_EQ(m_recorder->Messages().size(), 1u);
}
