// Command codes of the system messages that windows deliver to their views.
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

enum {
	B_MOUSE_DOWN = '_MDN',   // "where" (point, window coordinates), "buttons" (int32)
	B_MOUSE_UP = '_MUP',     // "where"
	B_MOUSE_MOVED = '_MMV',  // "where", "buttons"
	B_KEY_DOWN = '_KYD',     // "bytes" (string)
	B_QUIT_REQUESTED = '_QRQ',
	B_WINDOW_RESIZED = '_WRS'  // "width", "height" (int32)
};

#endif  // _APP_DEFS_H
