#include "common/Stage.h"

#include <algorithm>

namespace host {

kit::IntRect
StageOf(Size screen, Aspect aspect)
{
	int32 width = screen.width;
	int32 height = screen.height;
	if (aspect == Aspect::FourToThree) {
		if (width * 3 > height * 4) {
			width = std::max<int32>(1, height * 4 / 3);
		} else {
			height = std::max<int32>(1, width * 3 / 4);
		}
	}
	const int32 left = (screen.width - width) / 2;
	const int32 top = (screen.height - height) / 2;
	return kit::IntRect{left, top, left + width - 1, top + height - 1};
}

std::vector<kit::IntRect>
Surround(const kit::IntRect& outer, const kit::IntRect& inner)
{
	const kit::IntRect bars[] = {
		{outer.left, outer.top, outer.right, inner.top - 1},
		{outer.left, inner.bottom + 1, outer.right, outer.bottom},
		{outer.left, inner.top, inner.left - 1, inner.bottom},
		{inner.right + 1, inner.top, outer.right, inner.bottom},
	};
	std::vector<kit::IntRect> found;
	for (const kit::IntRect& bar : bars) {
		if (!bar.IsEmpty())
			found.push_back(bar);
	}
	return found;
}

}  // namespace host
