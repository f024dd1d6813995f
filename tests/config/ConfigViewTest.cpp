// The settings panel that StartConfig builds: its view tree, the state it
// shows for the saver's settings, the slider's label, and the messages of its
// controls, delivered through a running window as the preferences panel does.
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Slider.h>
#include <TextView.h>
#include <gtest/gtest.h>
#include <kit/Clock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Crashmime.h"
#include "CrashmimeConfigView.h"
#include "SaverRun.h"
#include "SettingsPanel.h"
#include "WindowTestSupport.h"

namespace {

constexpr float kRight = 299;  // the panel's right edge
const char* const kLabels[] = {
	"Microsoft Windows 9x",
	"Microsoft Windows NT",
	"SCO UNIX",
	"SPARC Linux",
	"Commodore-Amiga AmigaDOS 1.3",
	"Atari ST",
	"Apple Mac OS (\"Sad Mac\")",
	"Apple Mac OS (debugger)",
	"random",
	"random (cycle)",
};

BMessage
Settings(int32 type, int32 interval)
{
	BMessage settings;
	settings.AddInt32("type", type);
	settings.AddInt32("interval", interval);
	return settings;
}

// The controls of a panel, found through the view tree as a host finds them.
struct Controls {
	BView* config = nullptr;
	BTextView* credits = nullptr;
	BMenuField* field = nullptr;
	BMenu* menu = nullptr;
	BSlider* slider = nullptr;

	explicit Controls(BView& panel)
	{
		config = panel.ChildAt(0);
		credits = dynamic_cast<BTextView*>(config != nullptr ? config->FindView("credits") : nullptr);
		if (credits == nullptr)
			return;
		field = dynamic_cast<BMenuField*>(credits->ChildAt(0));
		slider = dynamic_cast<BSlider*>(credits->ChildAt(1));
		menu = field != nullptr ? field->Menu() : nullptr;
	}
	bool Complete() const { return field != nullptr && menu != nullptr && slider != nullptr; }
	int32 MarkedIndex() const { return menu->IndexOf(menu->FindMarked()); }
};

// A saver with a panel built into a plain view, with no window.
struct Unattached {
	Crashmime saver;
	BView panel;
	Unattached(int32 type, int32 interval, bool setTypeAfterConstruction = false)
		: saver(nullptr, 0), panel(BRect(0, 0, kRight, 249), "panel", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		BMessage settings = Settings(type, interval);
		saver.RestoreState(&settings);
		// The constructor would replace a type above 9; some cases need one.
		if (!setTypeAfterConstruction && saver.type > kCrashRandomCycle)
			saver.type = kCrashWindows9x;
	}
};

std::string
IntervalLabel(int32 value)
{
	static const char* const kPrefix = "Random cycling interval:  ";
	const int32 total = value * 10, minutes = total / 60, seconds = total % 60;
	if (minutes == 0)
		return kPrefix + std::to_string(seconds) + " seconds";
	const std::string minutePart = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
	if (seconds == 0)
		return kPrefix + minutePart;
	return kPrefix + minutePart + ", " + std::to_string(seconds) + " seconds";
}

}  // namespace

TEST(ConfigViewTest, StartConfigAddsOnePanelAsLargeAsTheHostView)
{
	BMessage settings;
	Crashmime saver(&settings, 0);
	BView host(BRect(0, 0, kRight, 249), "host", B_FOLLOW_ALL, B_WILL_DRAW);
	host.AddChild(new BView(BRect(0, 0, 10, 10), "existing", B_FOLLOW_NONE, 0));
	saver.StartConfig(&host);

	ASSERT_EQ(host.CountChildren(), 2);
	BView* config = host.ChildAt(1);  // appended after what was there
	EXPECT_EQ(config->Frame(), host.Bounds());
	EXPECT_STREQ(config->Name(), "");
	EXPECT_EQ(config->ResizingMode(), uint32(B_FOLLOW_NONE));
	EXPECT_EQ(config->Flags(), uint32(B_WILL_DRAW));
}

TEST(ConfigViewTest, TheViewTreeHasTheFramesNamesModesAndFlags)
{
	Unattached fixture(0, 30);
	fixture.saver.StartConfig(&fixture.panel);
	Controls controls(fixture.panel);
	ASSERT_TRUE(controls.Complete());
	ASSERT_EQ(controls.config->CountChildren(), 1);
	ASSERT_EQ(controls.credits->CountChildren(), 2);

	BTextView* credits = controls.credits;
	EXPECT_EQ(credits->Parent(), controls.config);
	EXPECT_EQ(credits->Frame(), BRect(0, 0, kRight, 249));
	EXPECT_EQ(credits->TextRect(), BRect(5, 0, kRight - 5, 249));
	EXPECT_EQ(credits->ResizingMode(), uint32(B_FOLLOW_NONE));
	EXPECT_EQ(credits->Flags(), uint32(B_WILL_DRAW));
	EXPECT_FALSE(credits->IsEditable());
	EXPECT_TRUE(credits->IsStylable());
	EXPECT_FALSE(credits->IsSelectable());
	EXPECT_EQ(credits->Alignment(), B_ALIGN_LEFT);
	EXPECT_EQ(credits->ViewColor(), (rgb_color{216, 216, 216, 0}));

	BMenuField* field = controls.field;
	EXPECT_EQ(field->Frame(), BRect(3, 40, 250, 55));
	EXPECT_STREQ(field->Name(), "");
	EXPECT_STREQ(field->Label(), "Crash type:");
	EXPECT_EQ(field->Divider(), 60);
	EXPECT_EQ(field->ResizingMode(), uint32(B_FOLLOW_LEFT | B_FOLLOW_TOP));
	EXPECT_EQ(field->Flags(), uint32(B_WILL_DRAW | B_NAVIGABLE));

	BMenu* menu = controls.menu;
	EXPECT_NE(dynamic_cast<BPopUpMenu*>(menu), nullptr);
	EXPECT_STREQ(menu->Name(), "");
	EXPECT_TRUE(menu->IsRadioMode());
	EXPECT_TRUE(menu->IsLabelFromMarked());
	EXPECT_EQ(menu->Layout(), B_ITEMS_IN_COLUMN);
	ASSERT_EQ(menu->CountItems(), 10);
	for (int32 i = 0; i < 10; ++i) {
		BMenuItem* item = menu->ItemAt(i);
		EXPECT_STREQ(item->Label(), kLabels[i]);
		ASSERT_NE(item->Message(), nullptr);
		EXPECT_EQ(item->Message()->what, uint32('mTyp'));
		EXPECT_TRUE(item->Message()->IsEmpty());
		uint32 modifiers = 1;
		EXPECT_EQ(item->Shortcut(&modifiers), 0);
		EXPECT_EQ(modifiers, 0u);
		// Each item has a message of its own.
		if (i > 0) {
			EXPECT_NE(item->Message(), menu->ItemAt(i - 1)->Message());
		}
	}

	BSlider* slider = controls.slider;
	EXPECT_EQ(slider->Frame(), BRect(4, 70, kRight - 5, 120));
	EXPECT_STREQ(slider->Name(), "");
	EXPECT_EQ(slider->ResizingMode(), uint32(B_FOLLOW_LEFT_RIGHT));
	EXPECT_EQ(slider->Flags(), uint32(B_WILL_DRAW | B_NAVIGABLE));
	ASSERT_NE(slider->Message(), nullptr);
	EXPECT_EQ(slider->Message()->what, uint32('mInv'));
	EXPECT_EQ(slider->ModificationMessage(), nullptr);
	int32 minimum = 0, maximum = 0;
	slider->GetLimits(&minimum, &maximum);
	EXPECT_EQ(minimum, 1);
	EXPECT_EQ(maximum, 30);
	EXPECT_EQ(slider->Style(), B_TRIANGLE_THUMB);
	EXPECT_STREQ(slider->MinLimitLabel(), "10 seconds");
	EXPECT_STREQ(slider->MaxLimitLabel(), "5 minutes");
	rgb_color fill{};
	EXPECT_TRUE(slider->FillColor(&fill));
	EXPECT_EQ(fill, (rgb_color{0, 0, 165, 255}));
}

TEST(ConfigViewTest, TheCreditsAreTheTitleInBold12ThenTheCreditsInPlain10)
{
	Unattached fixture(0, 30);
	fixture.saver.StartConfig(&fixture.panel);
	Controls controls(fixture.panel);
	ASSERT_NE(controls.credits, nullptr);

	EXPECT_STREQ(TITLE, "Crashmime for BeOS v1.02\n");
	EXPECT_EQ(std::string(controls.credits->Text()), std::string(TITLE) + CREDITS);
	const auto& runs = controls.credits->Runs();
	ASSERT_EQ(runs.size(), 2u);
	BFont bold(be_bold_font), plain(be_plain_font);
	bold.SetSize(12);
	plain.SetSize(10);
	EXPECT_EQ(runs[0].offset, 0);
	EXPECT_TRUE(runs[0].font == bold);
	EXPECT_EQ(runs[1].offset, int32(std::strlen(TITLE)));
	EXPECT_TRUE(runs[1].font == plain);
	EXPECT_EQ(runs[0].color, runs[1].color);  // neither text was given a colour

	// Fifteen lines: the 40-character tagline, eight empty lines, then two
	// headed credits, each heading followed by an indented name, with no
	// address that leads nowhere.
	std::vector<std::string> lines;
	std::string text = CREDITS;
	ASSERT_EQ(text.back(), '\n');
	for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
		lines.push_back(text.substr(start, end - start));
	}
	ASSERT_EQ(lines.size(), 15u);
	EXPECT_EQ(lines[0], "Simulating less stable Operating Systems");
	EXPECT_EQ(lines[0].size(), 40u);
	for (size_t i = 1; i <= 8; ++i)
		EXPECT_TRUE(lines[i].empty()) << "line " << i + 1;
	for (size_t heading : {9u, 12u}) {
		EXPECT_EQ(lines[heading].back(), ':');
		const std::string& name = lines[heading + 1];
		EXPECT_EQ(name.substr(0, 2), "  ");
		EXPECT_NE(name[2], ' ');
		EXPECT_EQ(name, "  The Crashmime developers");
		EXPECT_TRUE(lines[heading + 2].empty());
	}
}

TEST(ConfigViewTest, TheMarkedItemAndTheSliderFollowTheTypeAtCreation)
{
	struct Case {
		int32 type;
		int32 marked;  // -1: none
		bool sliderEnabled;
	} cases[] = {
		{0, 0, false},
		{1, 1, false},
		{2, 2, false},
		{3, 3, false},
		{4, 4, false},
		{5, 5, false},
		{6, 6, false},
		{7, 7, false},
		{8, 8, false},
		{9, 9, true},
		{-1, -1, false},
		{10, -1, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE("type " + std::to_string(c.type));
		Unattached fixture(c.type, 30, true);
		fixture.saver.StartConfig(&fixture.panel);
		Controls controls(fixture.panel);
		ASSERT_TRUE(controls.Complete());
		EXPECT_EQ(controls.MarkedIndex(), c.marked);
		EXPECT_STREQ(controls.field->ButtonLabel(), c.marked >= 0 ? kLabels[c.marked] : "");
		EXPECT_EQ(controls.slider->IsEnabled(), c.sliderEnabled);
		EXPECT_EQ(fixture.saver.type, c.type);  // only read
	}
}

TEST(ConfigViewTest, TheSliderShowsATenthOfTheIntervalAndLeavesTheIntervalAlone)
{
	struct Case {
		int32 interval;
		int32 value;
		const char* label;
	} cases[] = {
		{30, 3, "Random cycling interval:  30 seconds"},
		{35, 3, "Random cycling interval:  30 seconds"},
		{300, 30, "Random cycling interval:  5 minutes"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE("interval " + std::to_string(c.interval));
		Unattached fixture(9, c.interval);
		fixture.saver.StartConfig(&fixture.panel);
		Controls controls(fixture.panel);
		ASSERT_TRUE(controls.Complete());
		EXPECT_EQ(controls.slider->Value(), c.value);
		EXPECT_STREQ(controls.slider->Label(), c.label);
		EXPECT_EQ(fixture.saver.interval, c.interval);
	}
}

namespace {

// A panel in a running window, driven through its controls as a user would.
class ConfigViewAttachedTest : public ::testing::Test {
protected:
	explicit ConfigViewAttachedTest(int32 type = 0, int32 interval = 35)
		: m_settings(Settings(type, interval)),
		  m_saver(&m_settings, 0),
		  m_panel(std::make_unique<host::SettingsPanel>(m_saver)),
		  m_controls(m_panel->Panel())
	{}

	BMessage m_settings;
	Crashmime m_saver;
	std::unique_ptr<host::SettingsPanel> m_panel;
	Controls m_controls;
};

}  // namespace

TEST_F(ConfigViewAttachedTest, AttachingTakesTheParentsColourAndTargetsTheControls)
{
	ASSERT_TRUE(m_controls.Complete());
	EXPECT_EQ(m_controls.config->ViewColor(), m_panel->Panel().ViewColor());
	for (int32 i = 0; i < m_controls.menu->CountItems(); ++i) {
		EXPECT_EQ(m_controls.menu->ItemAt(i)->Target(), m_controls.config);
	}
	EXPECT_EQ(m_controls.slider->Target(), m_controls.config);
}

TEST_F(ConfigViewAttachedTest, ChoosingAnItemSetsTheTypeAndEnablesTheSliderOnlyForRandomCycle)
{
	ASSERT_TRUE(m_controls.Complete());
	// Back and forth, so that each choice both enables and disables.
	for (int32 type : {9, 0, 9, 8, 9, 1, 2, 3, 4, 5, 6, 7, 9, 3}) {
		SCOPED_TRACE("type " + std::to_string(type));
		m_panel->ChooseType(type);
		m_panel->WaitForIdle();
		EXPECT_EQ(m_saver.type, type);
		EXPECT_EQ(m_controls.slider->IsEnabled(), type == kCrashRandomCycle);
		EXPECT_EQ(m_controls.MarkedIndex(), type);
		EXPECT_EQ(m_saver.interval, 35);
		EXPECT_EQ(m_controls.slider->Value(), 3);
	}
}

TEST_F(ConfigViewAttachedTest, SettingTheSliderStoresTenTimesItsValueAndRewritesTheLabel)
{
	ASSERT_TRUE(m_controls.Complete());
	m_panel->ChooseType(kCrashRandomCycle);
	const struct {
		int32 value;
		const char* label;
	} cases[] = {
		{1, "Random cycling interval:  10 seconds"},
		{5, "Random cycling interval:  50 seconds"},
		{6, "Random cycling interval:  1 minute"},
		{7, "Random cycling interval:  1 minute, 10 seconds"},
		{12, "Random cycling interval:  2 minutes"},
		{29, "Random cycling interval:  4 minutes, 50 seconds"},
		{30, "Random cycling interval:  5 minutes"},
	};
	for (const auto& c : cases) {
		m_panel->SetSliderValue(c.value);
		m_panel->WaitForIdle();
		EXPECT_EQ(m_saver.interval, c.value * 10) << "value " << c.value;
		EXPECT_STREQ(m_controls.slider->Label(), c.label) << "value " << c.value;
		EXPECT_EQ(m_saver.type, kCrashRandomCycle);
	}
	// Every value of the range, against the rule the labels follow.
	for (int32 value = 1; value <= 30; ++value) {
		m_panel->SetSliderValue(value);
		m_panel->WaitForIdle();
		EXPECT_EQ(std::string(m_controls.slider->Label()), IntervalLabel(value));
	}
}

// While the drawing thread holds the saver's lock (the cycle step), a move of
// the slider or a choice in the menu waits for it before it writes.
TEST_F(ConfigViewAttachedTest, TheControlsWriteOnlyOnceTheSaversLockIsFree)
{
	ASSERT_TRUE(m_controls.Complete());
	m_panel->ChooseType(kCrashRandomCycle);
	m_panel->WaitForIdle();
	const auto load = [](int32& field) { return std::atomic_ref<int32>(field).load(); };
	struct Case {
		const char* what;
		std::function<void()> change;
		int32* field;
		int32 before;
		int32 after;
	} cases[] = {
		{"the slider", [&] { m_panel->SetSliderValue(12); }, &m_saver.interval, 35, 120},
		{"the menu", [&] { m_panel->ChooseType(kCrashSCO); }, &m_saver.type, kCrashRandomCycle, kCrashSCO},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(load(*c.field), c.before);
		// The window's lock first, as its thread takes them, so that the two
		// locks are always taken in one order: the change is posted while
		// the window waits, and the saver's lock is held before it handles it.
		m_panel->Window().Lock();
		c.change();
		m_saver.Lock();
		m_panel->Window().Unlock();
		// Time enough for the window's thread to have written, were it not waiting.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		EXPECT_EQ(load(*c.field), c.before);
		m_saver.Unlock();
		m_panel->WaitForIdle();
		EXPECT_EQ(load(*c.field), c.after);
	}
}

TEST_F(ConfigViewAttachedTest, ATypeMessageFromNoItemOfTheMenuChangesNothing)
{
	ASSERT_TRUE(m_controls.Complete());
	m_panel->ChooseType(kCrashRandomCycle);
	m_panel->WaitForIdle();
	BMenuItem stranger("random", new BMessage('mTyp'));
	int32 notAnItem = 0;

	struct Case {
		const char* name;
		bool withSource;
		const void* source;
	} cases[] = {
		{"no source", false, nullptr},
		{"null source", true, nullptr},
		{"an item of another menu", true, &stranger},
		{"not an item at all", true, &notAnItem},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BMessage message('mTyp');
		if (c.withSource)
			message.AddPointer("source", c.source);
		m_panel->Window().PostMessage(&message, m_controls.config);
		m_panel->WaitForIdle();
		EXPECT_EQ(m_saver.type, kCrashRandomCycle);
		EXPECT_TRUE(m_controls.slider->IsEnabled());
		EXPECT_EQ(m_controls.MarkedIndex(), kCrashRandomCycle);
	}
}

TEST_F(ConfigViewAttachedTest, OtherMessagesArePassedOnUnchanged)
{
	ASSERT_TRUE(m_controls.Complete());
	auto* next = new testing_support::RecorderView;
	m_panel->Window().AddChild(next);
	m_panel->Window().Lock();
	m_controls.config->SetNextHandler(next);
	m_panel->Window().Unlock();

	BMessage other('abcd');
	other.AddInt32("type", 9);
	other.AddPointer("source", m_controls.menu->ItemAt(9));
	m_panel->Window().PostMessage(&other, m_controls.config);
	m_panel->ChooseType(4);  // handled by the panel itself: not passed on
	m_panel->WaitForIdle();

	const auto passed = next->Messages();
	ASSERT_EQ(passed.size(), 1u);
	EXPECT_EQ(passed[0].what, uint32('abcd'));
	int32 type = 0;
	EXPECT_EQ(passed[0].FindInt32("type", &type), B_OK);
	EXPECT_EQ(type, 9);
	EXPECT_EQ(passed[0].CountNames(B_ANY_TYPE), 2);
	EXPECT_EQ(m_saver.type, 4);
}

TEST_F(ConfigViewAttachedTest, TheCreditsLieClearOfTheControlsAndFitTheirWidth)
{
	ASSERT_TRUE(m_controls.Complete());
	BTextView* credits = m_controls.credits;
	// One laid-out line per line of text: nothing wraps at this panel's width.
	const std::string text = credits->Text();
	const auto newlines = std::count(text.begin(), text.end(), '\n');
	ASSERT_EQ(credits->CountLines(), newlines);
	// The title and tagline end above the menu field, the first heading starts
	// below the slider.
	EXPECT_LE(credits->TextHeight(0, 1), 40);
	EXPECT_GT(credits->TextHeight(0, 9), 120);
	EXPECT_LE(credits->TextHeight(0, credits->CountLines() - 1), credits->TextRect().Height() + 1);
}

namespace {

std::atomic<bool> g_stopDrawing{false};

}  // namespace

// The panel writes `type` and `interval` from the window's thread while the
// saver draws a random-cycle run on another; run under the thread sanitizer.
TEST(ConfigViewThreadedTest, ThePanelWritesUnderTheLockWhileARandomCycleRunDraws)
{
	kit::UseSimulatedClock(1000 * 1000000LL);
	BMessage settings = Settings(kCrashRandomCycle, 10);
	Crashmime saver(&settings, 0);
	{
		host::SettingsPanel panel(saver);
		host::SaverRun run(saver, host::Size{160, 120}, host::Aspect::FourToThree);
		ASSERT_EQ(run.Start(host::RunMode::Full), B_OK);
		g_stopDrawing = false;
		std::thread drawing([&] {
			while (!g_stopDrawing) {
				run.Tick();
				kit::AdvanceSimulatedClock(run.TickSize());
			}
		});
		for (int round = 0; round < 200; ++round) {
			panel.SetSliderValue(1 + round % 30);
			panel.ChooseType(round % 7 == 0 ? round % 9 : kCrashRandomCycle);
		}
		panel.WaitForIdle();
		g_stopDrawing = true;
		drawing.join();
		run.Stop();
		EXPECT_EQ(saver.interval, (1 + 199 % 30) * 10);
		EXPECT_EQ(saver.type, kCrashRandomCycle);
	}
	kit::UseRealClock();
}
