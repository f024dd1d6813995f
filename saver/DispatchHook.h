// A seam for the frame driver's tests. When a hook is set, Draw hands each
// dispatch (the screen type and the renderer frame number) to the hook instead
// of calling the renderer. The module never sets one, so there Draw always
// calls the renderer.
#ifndef DISPATCH_HOOK_H
#define DISPATCH_HOOK_H

#include <SupportDefs.h>

typedef void (*dispatch_hook)(void* cookie, int32 screen, int32 frame);

// Pass NULL to remove the hook. Set it only while no Draw runs.
void set_dispatch_hook(dispatch_hook hook, void* cookie);

#endif  // DISPATCH_HOOK_H
