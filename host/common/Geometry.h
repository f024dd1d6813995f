// Sizes in pixels, as the command line, the live runs and the presenters pass
// them to each other. Rectangles are the kits' kit::IntRect.
#pragma once

#include <SupportDefs.h>

namespace host {

struct Size {
	int32 width = 0;
	int32 height = 0;
	bool operator==(const Size&) const = default;
};

}  // namespace host
