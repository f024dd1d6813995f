// The crash types: the one list of what the settings menu offers and what a
// full run can show. A type's number is its row in kCrashTypes, the index of
// its item in the settings menu and the value stored under "type".
#ifndef CRASH_TYPES_H
#define CRASH_TYPES_H

#include <SupportDefs.h>

class BView;
class Crashmime;

enum {
	kCrashWindows9x = 0,
	kCrashWindowsNT = 1,
	kCrashSCO = 2,
	kCrashSparcLinux = 3,
	kCrashAmiga = 4,
	kCrashAtari = 5,
	kCrashSadMac = 6,
	kCrashMacsBug = 7,
	kCrashRandom = 8,
	kCrashRandomCycle = 9
};

// The screen types come first, from 0; the random modes after them choose
// among the screen types.
static const int32 kScreenTypeCount = kCrashRandom;
static const int32 kCrashTypeCount = kCrashRandomCycle + 1;

// Draws the renderer frame `frame` of one screen into `view`.
typedef void (*crash_renderer)(Crashmime* saver, BView* view, int32 frame);

struct crash_type {
	const char* label;        // the settings menu's item
	crash_renderer renderer;  // NULL for the random modes
};

extern const crash_type kCrashTypes[kCrashTypeCount];

#endif  // CRASH_TYPES_H
