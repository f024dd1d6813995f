// The stage: where the module's view lies on a screen. The screens are laid
// out for 4:3 monitors, so by default the view is the largest 4:3 rectangle
// that fits the screen, centred, at the screen's own pixels; the bars around
// it show the view colour the running screen last set. Every command that
// shows or writes a screen places the view here.
#pragma once

#include <kit/Surface.h>

#include <vector>

#include "common/Geometry.h"

namespace host {

enum class Aspect {
	FourToThree,  // the largest 4:3 rectangle that fits, centred
	Fill,         // the whole screen
};

// The view's rectangle on a screen of `screen` pixels. For 4:3 the side that
// limits keeps its length and the other is 4/3 (or 3/4) of it, truncated to
// whole pixels, at least 1; the bars share what is left, the odd pixel going to
// the right or bottom bar. A screen that is exactly 4:3 is all stage.
kit::IntRect StageOf(Size screen, Aspect aspect);

// What of `outer` lies outside `inner` (a rectangle within it): the bars above
// and below inner, across the whole width, then those to its left and right.
// Empty bars are left out; none at all when inner covers outer.
std::vector<kit::IntRect> Surround(const kit::IntRect& outer, const kit::IntRect& inner);

}  // namespace host
