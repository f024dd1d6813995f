// The module's entry point, which the host looks up by name.
#include "Crashmime.h"

// The module is compiled with hidden visibility; the entry point is one of the
// few names it exports.
extern "C" __attribute__((visibility("default"))) BScreenSaver*
instantiate_screen_saver(BMessage* message, image_id image)
{
	return new Crashmime(message, image);
}
