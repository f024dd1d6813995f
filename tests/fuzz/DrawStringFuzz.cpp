// Fuzzes the text block renderer with any bytes, any box and any of the system
// fonts at any size, face, spacing and rendering mode, on a small view, with no
// delay. The view's colours and drawing mode are as they were after the call,
// and no time passes.
#include <Font.h>
#include <Message.h>
#include <View.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <kit/Clock.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "Crashmime.h"

namespace {

void
Check(bool condition, const char* what)
{
	if (!condition) {
		std::fprintf(stderr, "draw_string fuzz: %s\n", what);
		std::abort();
	}
}

bool
Same(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Boxes as far off and as large as a 16384-pixel screen's layout could put them,
// several times over; beyond that the box arithmetic is out of any caller's reach.
constexpr int kBoxReach = 1 << 18;
constexpr int32_t kMaxViewSide = 256;

// Sizes beyond what any screen asks for are drawn too, but few, and from a
// short list: every size fills the glyph cache afresh.
constexpr float kOddSizes[] = {0.0f, -1.0f, 0.01f, 1.0f, 200.0f, std::numeric_limits<float>::infinity(),
	std::numeric_limits<float>::quiet_NaN()};

float
ChooseSize(FuzzedDataProvider& input)
{
	if (input.ConsumeIntegralInRange<int>(0, 15) == 0) {
		return kOddSizes[input.ConsumeIntegralInRange<size_t>(0, std::size(kOddSizes) - 1)];
	}
	// Quarter points up to 64: the screens' own sizes lie in here.
	return float(input.ConsumeIntegralInRange<int>(1, 256)) / 4.0f;
}

rgb_color
ChooseColor(FuzzedDataProvider& input)
{
	const uint32_t value = input.ConsumeIntegral<uint32_t>();
	return rgb_color{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

struct Setup {
	Setup()
	{
		kit::UseSimulatedClock(0);
		saver = std::make_unique<Crashmime>(&settings, -1);
	}
	BMessage settings;
	std::unique_ptr<Crashmime> saver;
};

Setup&
TheSetup()
{
	static Setup setup;
	return setup;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Setup& setup = TheSetup();
	FuzzedDataProvider input(data, size);

	// Mostly the real fonts; sometimes a font of chosen metrics, which reaches
	// cell widths and heights the real faces do not have.
	std::unique_ptr<kit::ScopedFontEngine> engine;
	if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
		const int32_t cell = input.ConsumeIntegralInRange<int32_t>(0, 64);
		const float ascent = float(input.ConsumeIntegralInRange<int>(-64, 256)) / 4.0f;
		const float descent = float(input.ConsumeIntegralInRange<int>(-64, 256)) / 4.0f;
		engine = std::make_unique<kit::ScopedFontEngine>(
			std::make_shared<kit::FixedMetricsFontEngine>(cell, ascent, descent));
	}

	const BFont* families[] = {be_fixed_font, be_plain_font, be_bold_font};
	BFont font(families[input.ConsumeIntegralInRange<size_t>(0, 2)]);
	font.SetSize(ChooseSize(input));
	const uint8_t style = input.ConsumeIntegral<uint8_t>();
	if (style & 1)
		font.SetFlags(B_DISABLE_ANTIALIASING);
	if (style & 2)
		font.SetFace(B_BOLD_FACE);
	if (style & 4)
		font.SetSpacing(B_FIXED_SPACING);

	const int32_t width = input.ConsumeIntegralInRange<int32_t>(1, kMaxViewSide);
	const int32_t height = input.ConsumeIntegralInRange<int32_t>(1, kMaxViewSide);
	kit::Surface surface(width, height);
	BView view(BRect(0, 0, float(width - 1), float(height - 1)), "fuzz", 0, 0);
	kit::AttachSurface(view, &surface);
	view.SetFont(&font, B_FONT_ALL);
	const rgb_color high = ChooseColor(input);
	const rgb_color low = ChooseColor(input);
	view.SetHighColor(high);
	view.SetLowColor(low);
	const auto mode = drawing_mode(input.ConsumeIntegralInRange<int>(B_OP_COPY, B_OP_ALPHA));
	view.SetDrawingMode(mode);

	const int x = input.ConsumeIntegralInRange<int>(-kBoxReach, kBoxReach);
	const int y = input.ConsumeIntegralInRange<int>(-kBoxReach, kBoxReach);
	const int boxWidth = input.ConsumeIntegralInRange<int>(-kBoxReach, kBoxReach);
	const int boxHeight = input.ConsumeIntegralInRange<int>(-kBoxReach, kBoxReach);
	const int delay = input.ConsumeIntegralInRange<int>(std::numeric_limits<int>::min(), 0);
	const std::string text = input.ConsumeRemainingBytesAsString();

	const int64_t before = kit::SimulatedNow();
	setup.saver->draw_string(&view, &font, x, y, boxWidth, boxHeight, text.c_str(), delay);
	Check(kit::SimulatedNow() == before, "time passed with no delay");
	Check(Same(view.HighColor(), high) && Same(view.LowColor(), low), "the view's colours changed");
	Check(view.DrawingMode() == mode, "the drawing mode changed");
	kit::AttachSurface(view, nullptr);
	return 0;
}
