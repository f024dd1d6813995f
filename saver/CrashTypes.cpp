// The crash types' table: each type's menu label and, for the screen types,
// the renderer that the frame driver calls.
#include "CrashTypes.h"

#include "Crashmime.h"


static void
draw_windows_9x(Crashmime* saver, BView* view, int32 frame)
{
	saver->Windows(view, true, frame);
}


static void
draw_windows_nt(Crashmime* saver, BView* view, int32 frame)
{
	saver->Windows(view, false, frame);
}


static void
draw_sco(Crashmime* saver, BView* view, int32 frame)
{
	saver->SCO(view, frame);
}


static void
draw_sparc_linux(Crashmime* saver, BView* view, int32 frame)
{
	saver->SparcLinux(view, frame);
}


static void
draw_amiga(Crashmime* saver, BView* view, int32 frame)
{
	saver->Amiga(view, frame);
}


static void
draw_atari(Crashmime* saver, BView* view, int32 frame)
{
	saver->Atari(view, frame);
}


static void
draw_sad_mac(Crashmime* saver, BView* view, int32 frame)
{
	saver->Mac(view, frame);
}


static void
draw_mac_debugger(Crashmime* saver, BView* view, int32 frame)
{
	saver->MacsBug(view, frame);
}


constexpr crash_type kCrashTypes[kCrashTypeCount] = {
	{"Microsoft Windows 9x", draw_windows_9x},
	{"Microsoft Windows NT", draw_windows_nt},
	{"SCO UNIX", draw_sco},
	{"SPARC Linux", draw_sparc_linux},
	{"Commodore-Amiga AmigaDOS 1.3", draw_amiga},
	{"Atari ST", draw_atari},
	{"Apple Mac OS (\"Sad Mac\")", draw_sad_mac},
	{"Apple Mac OS (debugger)", draw_mac_debugger},
	{"random", NULL},
	{"random (cycle)", NULL}
};


// A row left out would be zero-filled; every row has a label, and a renderer
// exactly when it is a screen type.
static constexpr bool
rows_are_complete()
{
	for (int32 i = 0; i < kCrashTypeCount; i++) {
		if (kCrashTypes[i].label == NULL)
			return false;
		if ((kCrashTypes[i].renderer != NULL) != (i < kScreenTypeCount))
			return false;
	}
	return true;
}

static_assert(rows_are_complete(), "one row per crash type, screen types first");
