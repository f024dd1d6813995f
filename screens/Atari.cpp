// The Atari ST's crash display: a row of bombs on white, seven at once and
// three more one at a time.
#include "Crashmime.h"
#include "Pictures.h"

static const bigtime_t kAtariTick = 100000;      // microseconds, up to frame 7
static const bigtime_t kAtariSlowTick = 400000;  // microseconds, from frame 7
static const int32 kAtariFirstBombs = 7;         // drawn together on frame 1
static const int32 kAtariSlowFrame = 7;
static const int32 kAtariLastFrame = 10;  // draws the tenth bomb
static const float kAtariLeft = 5;        // pixels from the left edge
static const float kAtariGap = 2;         // pixels between bombs

static const rgb_color kAtariWhite = {255, 255, 255, 255};
static const rgb_color kAtariBlack = {0, 0, 0, 255};

// Fractions of the view's width and height that give the bomb's own size on a
// 640 x 480 screen.
static const float kAtariBombWidthScale = 0.053125f;               // 34 / 640
static const float kAtariBombHeightScale = 0.058333333333333334f;  // 28 / 480


void
Crashmime::Atari(BView* view, int32 frame)
{
	if (frame == 0) {
		if (bitmap == NULL)
			bitmap = make_image_bitmap(BRect(0, 0, 33, 27), atari_bits);
		view->SetViewColor(kAtariWhite);
		view->Invalidate();
		SetTickSize(kAtariTick);
	}

	if (frame > kAtariLastFrame)
		return;

	const BRect bounds = view->Bounds();
	const float width = bounds.right - bounds.left;
	const float height = bounds.bottom - bounds.top;
	const int32 w = (int32)(width * kAtariBombWidthScale);
	const int32 h = (int32)(height * kAtariBombHeightScale);
	const int32 step = w + (int32)kAtariGap;

	view->SetHighColor(kAtariBlack);
	view->SetLowColor(kAtariWhite);

	int32 y = (int32)(height - height / 5);
	if (y < 0)
		y = 0;

	int32 first = 0;
	int32 end = 0;  // one past the last bomb this frame draws
	if (frame == 1)
		end = kAtariFirstBombs;
	if (frame >= kAtariSlowFrame) {
		SetTickSize(kAtariSlowTick);
		first = kAtariFirstBombs;
		end = frame;
	}

	// Without a bitmap (out of memory) the screen stays white.
	if (bitmap != NULL) {
		for (int32 k = first; k < end; k++) {
			const float left = kAtariLeft + k * step;
			view->DrawBitmap(bitmap, bitmap->Bounds(), BRect(left, y, left + w, y + h));
		}
	}

	view->Sync();
}
