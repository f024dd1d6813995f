// The crash types' table: each type's menu label and, for the screen types,
// the renderer that the frame driver calls.
#include "CrashTypes.h"

#include "Crashmime.h"


// Each screen type's row calls its renderer with the view and the renderer
// frame number; the random modes have none.
constexpr crash_type kCrashTypes[kCrashTypeCount] = {
	{"Microsoft Windows 9x",
		[](Crashmime* saver, BView* view, int32 frame) { saver->Windows(view, true, frame); }},
	{"Microsoft Windows NT",
		[](Crashmime* saver, BView* view, int32 frame) { saver->Windows(view, false, frame); }},
	{"SCO UNIX", [](Crashmime* saver, BView* view, int32 frame) { saver->SCO(view, frame); }},
	{"SPARC Linux", [](Crashmime* saver, BView* view, int32 frame) { saver->SparcLinux(view, frame); }},
	{"Commodore-Amiga AmigaDOS 1.3",
		[](Crashmime* saver, BView* view, int32 frame) { saver->Amiga(view, frame); }},
	{"Atari ST", [](Crashmime* saver, BView* view, int32 frame) { saver->Atari(view, frame); }},
	{"Apple Mac OS (\"Sad Mac\")",
		[](Crashmime* saver, BView* view, int32 frame) { saver->Mac(view, frame); }},
	{"Apple Mac OS (debugger)",
		[](Crashmime* saver, BView* view, int32 frame) { saver->MacsBug(view, frame); }},
	{"random", NULL}, {"random (cycle)", NULL}};


// A row left out would be zero-filled: every row has a label. The renderers
// are left to the tests, since the sanitizer builds cannot compare a
// function's address with NULL at compile time.
static constexpr bool
rows_are_complete()
{
	for (int32 i = 0; i < kCrashTypeCount; i++) {
		if (kCrashTypes[i].label == NULL)
			return false;
	}
	return true;
}

static_assert(rows_are_complete(), "one row per crash type");
