// The saver object: the two settings, the state of a run, the run's images and
// the lock shared with the settings view.
#ifndef CRASHMIME_H
#define CRASHMIME_H

#include <Bitmap.h>
#include <Font.h>
#include <Locker.h>
#include <Message.h>
#include <ScreenSaver.h>
#include <View.h>
#include <image.h>

#include "CrashTypes.h"

// Settings message keys.
extern const char* const kTypeKey;      // "type", int32, default 0
extern const char* const kIntervalKey;  // "interval", int32 seconds, default 30

class Crashmime : public BScreenSaver, public BLocker {
public:
	Crashmime(BMessage* archive, image_id image);
	virtual ~Crashmime();

	virtual status_t StartSaver(BView* view, bool preview);
	virtual void StopSaver();
	virtual void Draw(BView* view, int32 frame);
	virtual void StartConfig(BView* configView);
	virtual status_t SaveState(BMessage* into) const;

	void RestoreState(BMessage* archive);

	// Lays out a text block of fixed-width cells centred in the box (x, y, width,
	// height), drawing it line by line, waiting `delay` microseconds after each
	// line but the last.
	void draw_string(
		BView* view, BFont* font, int x, int y, int width, int height, const char* text, int delay);

	void Windows(BView* view, bool win9x, int32 frame);
	void SCO(BView* view, int32 frame);
	void SparcLinux(BView* view, int32 frame);
	void Amiga(BView* view, int32 frame);
	void Atari(BView* view, int32 frame);
	void Mac(BView* view, int32 frame);
	void MacsBug(BView* view, int32 frame);

	// Fields, in this order. `type` and `interval` are written by the settings
	// view under the lock while Draw may run on another thread.
	int32 type;
	int32 current;
	int32 interval;
	int32 last_switch;
	int32 cycle_frames;
	BBitmap* bitmap;
	BBitmap* icon;
	image_id image;
	bool preview;

private:
	// Calls the renderer of `current` with the renderer frame number; nothing
	// for a `current` outside the screen types.
	void Dispatch(BView* view, int32 frame);
};

extern "C" BScreenSaver* instantiate_screen_saver(BMessage* message, image_id image);

#endif  // CRASHMIME_H
