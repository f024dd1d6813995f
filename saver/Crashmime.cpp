// The saver object: construction from the stored settings, saving them back,
// and the end of a run.
#include "Crashmime.h"

const char* const kTypeKey = "type";
const char* const kIntervalKey = "interval";

static const int32 kDefaultType = kCrashWindows9x;
static const int32 kDefaultInterval = 30;  // seconds


Crashmime::Crashmime(BMessage* archive, image_id image)
	: BScreenSaver(archive, image),
	  BLocker(),
	  type(kDefaultType),
	  current(0),
	  interval(kDefaultInterval),
	  // Both get their run values from a full StartSaver; they start defined so
	  // that nothing reads garbage before one.
	  last_switch(0),
	  cycle_frames(-1),
	  bitmap(NULL),
	  icon(NULL),
	  image(image),
	  preview(false)
{
	RestoreState(archive);

	// Unknown newer types fall back to the first screen. Negative values are
	// kept: a run then draws nothing and the settings menu marks nothing.
	if (type >= kCrashTypeCount)
		type = kDefaultType;
}


Crashmime::~Crashmime()
{
	// A host that deletes the saver without stopping the run would otherwise
	// leak the run's images.
	delete icon;
	delete bitmap;
}


void
Crashmime::RestoreState(BMessage* archive)
{
	if (archive == NULL || archive->FindInt32(kTypeKey, &type) != B_OK)
		type = kDefaultType;
	if (archive == NULL || archive->FindInt32(kIntervalKey, &interval) != B_OK)
		interval = kDefaultInterval;
}


status_t
Crashmime::SaveState(BMessage* into) const
{
	into->AddInt32(kTypeKey, type);
	into->AddInt32(kIntervalKey, interval);
	return B_OK;
}


void
Crashmime::StopSaver()
{
	delete icon;
	delete bitmap;
	icon = NULL;
	bitmap = NULL;
}
