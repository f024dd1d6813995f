// Drawing costs at full-HD: a whole-view fill against a memset of the same
// bytes (the baseline), and a full screen of fixed-width text with a warm cache.
#include <Font.h>
#include <View.h>
#include <benchmark/benchmark.h>
#include <kit/Surface.h>
#include <kit/Testing.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int kTextLines = 36;
constexpr int kTextColumns = 79;

// A root view over its own surface, as the host makes one.
struct Screen {
	kit::Surface surface{kWidth, kHeight};
	BView view{BRect(0, 0, kWidth - 1, kHeight - 1), "screen", 0, 0};
	Screen() { kit::AttachSurface(view, &surface); }
	~Screen() { kit::AttachSurface(view, nullptr); }
};

void
MemsetBaseline(benchmark::State& state)
{
	std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
	int value = 0;
	for (auto _ : state) {
		std::memset(pixels.data(), ++value & 0xff, pixels.size());
		benchmark::DoNotOptimize(pixels.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(MemsetBaseline);

void
FillWholeView(benchmark::State& state)
{
	Screen screen;
	// Alternate between two colours whose bytes differ, so no fill can be a
	// byte memset in disguise.
	const rgb_color colours[2] = {{0, 0, 170, 255}, {170, 85, 0, 255}};
	int which = 0;
	for (auto _ : state) {
		screen.view.SetHighColor(colours[which ^= 1]);
		screen.view.FillRect(screen.view.Bounds());
		benchmark::DoNotOptimize(screen.surface.Data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(screen.surface.Stride()) * kHeight);
}
BENCHMARK(FillWholeView);

// 36 lines of 79 columns in the bold, 1-bit, fixed-width font the crash
// screens use at 1080p (1/64 of the width), line by line as draw_string does;
// with the widest vector code the processor has, or with SSE2 alone as on a
// processor without AVX2.
void
DrawTextBlock(benchmark::State& state, kit::VectorCode code)
{
	kit::UseVectorCode(code);
	Screen screen;
	BFont font(be_fixed_font);
	font.SetSize(kWidth * 0.015625f);
	font.SetFlags(B_DISABLE_ANTIALIASING);
	font.SetFace(B_BOLD_FACE);
	font.SetSpacing(B_FIXED_SPACING);
	screen.view.SetFont(&font);
	screen.view.SetHighColor(255, 255, 255);
	font_height height{};
	font.GetHeight(&height);
	const int lineHeight = int(height.ascent + height.descent + 1);

	std::vector<std::string> lines;
	for (int line = 0; line < kTextLines; ++line) {
		std::string text;
		for (int column = 0; column < kTextColumns; ++column)
			text += char('!' + (line * 7 + column) % 94);
		lines.push_back(text);
	}
	const auto draw = [&] {
		for (int line = 0; line < kTextLines; ++line) {
			const float baseline = float(line * lineHeight) + height.ascent;
			screen.view.DrawString(lines[size_t(line)].c_str(), kTextColumns, BPoint(2, baseline));
		}
	};
	draw();  // warms the glyph cache
	for (auto _ : state) {
		draw();
		benchmark::DoNotOptimize(screen.surface.Data());
		benchmark::ClobberMemory();
	}
	state.counters["glyphs"] = kTextLines * kTextColumns;
	kit::UseVectorCode(kit::VectorCode::Best);
}
void
FixedTextBlock(benchmark::State& state)
{
	DrawTextBlock(state, kit::VectorCode::Best);
}
void
FixedTextBlockSse2(benchmark::State& state)
{
	DrawTextBlock(state, kit::VectorCode::Baseline);
}
BENCHMARK(FixedTextBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedTextBlockSse2)->Unit(benchmark::kMicrosecond);

}  // namespace
