// What BView's drawing calls share: the target a call lands on, and the clip a
// root view keeps between calls.
#pragma once

#include <View.h>
#include <kit/Surface.h>

#include "Raster.h"

namespace kit {

struct DrawTarget {
	kit::Surface* surface = nullptr;
	BPoint origin;  // the view's (0, 0) in surface coordinates
	IntRect clip;   // the view's pixels within its ancestors and the surface
	raster::Paint paint;
	float fontSize = 0;
	const BView* view = nullptr;

	// A record of a call with the colours and mode in force filled in.
	DrawRecord MakeRecord(DrawOp op) const
	{
		DrawRecord record;
		record.op = op;
		record.view = view;
		record.high = paint.high;
		record.low = paint.low;
		record.color = paint.high;
		record.mode = paint.mode;
		record.fontSize = fontSize;
		return record;
	}
	bool Recording() const { return surface->IsRecording(); }
	BRect ToSurface(BRect r) const { return r.OffsetByCopy(origin.x, origin.y); }
	BPoint ToSurface(BPoint p) const { return p + origin; }
};

// A root view's clip as last worked out, with all it was worked out from: the
// size of the surface and the view's own frame. Converting the clip to pixels
// is a large part of a small drawing call (a short line), and comparing what
// it came from costs little. Views with a parent always work it out afresh.
struct RootClip {
	bool known = false;  // false until the view first draws as a root view
	int32_t surfaceWidth = 0;
	int32_t surfaceHeight = 0;
	BRect frame;
	IntRect clip;  // surface pixels, both edges inside
};

}  // namespace kit
