// The settings panel: its view tree, the slider's label and the handling of
// the controls' messages.
#include "CrashmimeConfigView.h"

#include "Crashmime.h"

#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Slider.h>
#include <TextView.h>

#include <atomic>
#include <cstdio>

const char TITLE[] = "Crashmime for BeOS v1.02\n";

const char CREDITS[] =
	"Simulating less stable Operating Systems\n"
	"\n\n\n\n\n\n\n\n"
	"Written by:\n"
	"  The Crashmime developers\n"
	"\n"
	"Pictures and icon:\n"
	"  The Crashmime developers\n"
	"\n";

static const float kTextInset = 5;  // left and right of the credits text
static const float kMenuDivider = 60;
static const int32 kSliderMinimum = 1;   // 10 seconds
static const int32 kSliderMaximum = 30;  // 5 minutes
static const int32 kSecondsPerStep = 10;
static const size_t kLabelBufferSize = 200;

static const rgb_color kCreditsColor = {216, 216, 216, 0};
static const rgb_color kSliderFill = {0, 0, 165, 255};


// The drawing thread reads `type` (and, under the lock, `interval`) while the
// panel writes them from its window's thread; every access outside the lock
// goes through the same relaxed atomic access of the field.
static inline int32
load_setting(int32& field)
{
	return std::atomic_ref<int32>(field).load(std::memory_order_relaxed);
}


static inline void
store_setting(int32& field, int32 value)
{
	std::atomic_ref<int32>(field).store(value, std::memory_order_relaxed);
}


CrashmimeConfigView::CrashmimeConfigView(BRect frame, Crashmime* saver)
	: BView(frame, "", B_FOLLOW_NONE, B_WILL_DRAW), saver(saver), menu(NULL), slider(NULL)
{
	// The text rectangle is the frame inset in place; the slider's right edge
	// comes from the inset frame below.
	const BRect textViewFrame = frame;
	frame.InsetBySelf(kTextInset, 0);
	BTextView* credits = new BTextView(textViewFrame, "credits", frame, B_FOLLOW_NONE, B_WILL_DRAW);
	credits->MakeEditable(false);
	credits->SetStylable(true);
	credits->MakeSelectable(false);
	credits->SetAlignment(B_ALIGN_LEFT);
	credits->SetViewColor(kCreditsColor);

	BFont titleFont(be_bold_font);
	titleFont.SetSize(12);
	credits->SetFontAndColor(&titleFont, B_FONT_ALL, NULL);
	credits->Insert(TITLE, sizeof(TITLE) - 1);

	BFont creditsFont(be_plain_font);
	creditsFont.SetSize(10);
	credits->SetFontAndColor(&creditsFont, B_FONT_ALL, NULL);
	credits->Insert(CREDITS, sizeof(CREDITS) - 1);

	AddChild(credits);

	menu = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
	for (int32 i = 0; i < kCrashTypeCount; i++)
		menu->AddItem(new BMenuItem(kCrashTypes[i].label, new BMessage(kMsgCrashType), 0, 0));

	// Unsigned, so that a negative stored type marks nothing either.
	const int32 type = load_setting(saver->type);
	if ((uint32)type < (uint32)kCrashTypeCount)
		menu->ItemAt(type)->SetMarked(true);

	BMenuField* field = new BMenuField(BRect(3, 40, 250, 55), "", "Crash type:", menu,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	field->SetDivider(kMenuDivider);
	credits->AddChild(field);

	slider = new BSlider(BRect(4, 70, frame.right, 120), "", "", new BMessage(kMsgInterval), kSliderMinimum,
		kSliderMaximum, B_TRIANGLE_THUMB, B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW | B_NAVIGABLE);
	slider->SetLimitLabels("10 seconds", "5 minutes");
	slider->UseFillColor(true, &kSliderFill);
	slider->SetValue(load_setting(saver->interval) / kSecondsPerStep);
	slider->SetEnabled(type == kCrashRandomCycle);
	credits->AddChild(slider);

	UpdateLabel();
}


CrashmimeConfigView::~CrashmimeConfigView() {}


void
CrashmimeConfigView::UpdateLabel()
{
	const int32 total = slider->Value() * kSecondsPerStep;
	const int32 minutes = total / 60;
	const int32 seconds = total - 60 * minutes;
	const char* minuteWord = minutes == 1 ? "minute" : "minutes";
	const char* secondWord = seconds == 1 ? "second" : "seconds";

	char label[kLabelBufferSize];
	if (minutes == 0) {
		snprintf(label, sizeof(label), "Random cycling interval:  %i seconds", (int)seconds);
	} else if (seconds == 0) {
		snprintf(label, sizeof(label), "Random cycling interval:  %i %s", (int)minutes, minuteWord);
	} else {
		snprintf(label, sizeof(label), "Random cycling interval:  %i %s, %i %s", (int)minutes, minuteWord,
			(int)seconds, secondWord);
	}
	slider->SetLabel(label);
}


void
CrashmimeConfigView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgInterval:
			saver->Lock();
			UpdateLabel();
			store_setting(saver->interval, slider->Value() * kSecondsPerStep);
			saver->Unlock();
			break;

		case kMsgCrashType: {
			saver->Lock();
			// Only the menu's own items send this code; anything else that does
			// (no "source", or not one of the items) changes nothing.
			void* source = NULL;
			int32 index = -1;
			if (message->FindPointer("source", &source) == B_OK)
				index = menu->IndexOf(static_cast<BMenuItem*>(source));
			if (index >= 0) {
				store_setting(saver->type, index);
				slider->SetEnabled(index == kCrashRandomCycle);
			}
			saver->Unlock();
			break;
		}

		default:
			BView::MessageReceived(message);
			break;
	}
}


void
CrashmimeConfigView::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	menu->SetTargetForItems(this);
	slider->SetTarget(this);
}
