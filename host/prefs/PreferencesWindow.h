// The preferences window: the module's settings panel beside a live preview
// run of the module, in a window on the display. Closing the window (its close
// button, or Escape) ends it.
#pragma once

#include <Message.h>

#include "prefs/SettingsPanel.h"

namespace host {

// The preview area beside the panel, in pixels.
constexpr int32 kPreviewWidth = 160;
constexpr int32 kPreviewHeight = 120;

// Shows the window, with `panel` and a preview of the panel's saver, until it
// is closed; returns the saver's settings then (SaveState on a fresh message).
// RuntimeError when no window can be opened.
BMessage RunPreferencesWindow(SettingsPanel& panel);

}  // namespace host
