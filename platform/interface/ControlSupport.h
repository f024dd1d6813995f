// What the controls share with the window, inside the interface kit.
#pragma once

#include <Handler.h>

namespace kit {

// A view that joined a window through its parent's AddChild is not yet one of
// the window's handlers; a control makes its target one before invoking, so that
// the message reaches it on the window's thread.
void JoinTargetToWindow(const BHandler* target);

}  // namespace kit
