// The frame driver: the start of a preview or full run, and the per-tick
// choice of what to draw, with random choice, random cycling and the preview.
#include "Crashmime.h"
#include "DispatchHook.h"

#include <File.h>
#include <NodeInfo.h>
#include <OS.h>

#include <atomic>
#include <cstdlib>

static const bigtime_t kPreviewTick = 1000000;  // microseconds
static const bigtime_t kFullRunTick = 100000;   // microseconds
static const float kIconHalfSize = 16;          // the 32 x 32 Tracker icon

static const rgb_color kPreviewBlue = {0, 0, 165, 0};

static dispatch_hook sDispatchHook = NULL;
static void* sDispatchCookie = NULL;


void
set_dispatch_hook(dispatch_hook hook, void* cookie)
{
	sDispatchHook = hook;
	sDispatchCookie = cookie;
}


// The settings view writes `type` under the lock from its window's thread; the
// drawing thread reads it without the lock, so both go through the same
// relaxed atomic access of the one field.
static inline int32
read_type(int32& type)
{
	return std::atomic_ref<int32>(type).load(std::memory_order_relaxed);
}


status_t
Crashmime::StartSaver(BView*, bool previewRun)
{
	if (previewRun) {
		// A preview start without a StopSaver since the last one would
		// otherwise lose the earlier icon.
		delete icon;
		icon = NULL;

		image_info info;
		if (get_image_info(image, &info) == B_OK) {
			BFile file;
			if (file.SetTo(info.name, B_READ_ONLY) == B_OK) {
				BNodeInfo nodeInfo(&file);
				icon = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8, false, false);
				if (nodeInfo.GetTrackerIcon(icon, B_LARGE_ICON) == B_OK) {
					SetTickSize(kPreviewTick);
					preview = true;
					return B_OK;
				}
			}
		}

		delete icon;
		icon = NULL;
		return B_ERROR;
	}

	// A full run never shows the preview, whatever ran before it.
	preview = false;

	// Seeded before the random-once choice below: every run is a new process
	// whose generator would otherwise start from the same default seed, and so
	// show the same screen.
	const int32 now = (int32)real_time_clock();
	srand((unsigned int)now);
	last_switch = now;

	current = read_type(type);
	if (current == kCrashRandom)
		current = rand() % kScreenTypeCount;

	delete bitmap;
	bitmap = NULL;
	cycle_frames = -1;

	SetTickSize(kFullRunTick);
	return B_OK;
}


void
Crashmime::Draw(BView* view, int32 frame)
{
	if (preview) {
		if (frame != 0)
			return;

		view->SetHighColor(kPreviewBlue);
		view->FillRect(view->Bounds(), B_SOLID_HIGH);
		view->SetDrawingMode(B_OP_OVER);

		const BRect bounds = view->Bounds();
		const float x = (bounds.right - bounds.left) * 0.5f - kIconHalfSize;
		const float y = (bounds.bottom - bounds.top) * 0.5f - kIconHalfSize;
		if (icon != NULL)
			view->DrawBitmap(icon, BPoint(x, y));
		return;
	}

	if (read_type(type) == kCrashRandomCycle) {
		Lock();

		// In 64 bits, so that a huge interval never switches instead of
		// wrapping round and switching on every tick.
		const int32 now = (int32)real_time_clock();
		if ((int64)now > (int64)last_switch + (int64)interval) {
			last_switch = now;
			cycle_frames = frame;
		}

		if (cycle_frames > 0)
			frame %= cycle_frames;

		if (frame == 0) {
			delete bitmap;
			bitmap = NULL;
			current = rand() % kScreenTypeCount;
		}

		Unlock();
	}

	Dispatch(view, frame);
}


void
Crashmime::Dispatch(BView* view, int32 frame)
{
	// Unsigned, so that a negative stored type draws nothing too.
	if ((uint32)current >= (uint32)kScreenTypeCount)
		return;

	if (sDispatchHook != NULL) {
		sDispatchHook(sDispatchCookie, current, frame);
		return;
	}

	kCrashTypes[current].renderer(this, view, frame);
}
