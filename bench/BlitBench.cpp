// Converting a whole frame into a window's pixel format, as a live run's
// presenter does for its first frame: the common 32-bit window at the run's
// own size, and scaled up by 2. The baseline is a copy of the frame's bytes.
//   Blit/Copy/WxH      memcpy of the frame
//   Blit/Xrgb/WxH      the frame into an X11 TrueColor 24-bit window image
//   Blit/Xrgb2x/WxH    half the size, scaled up by 2 into the same image
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ScaledBlit.h"
#include "ScreenRun.h"

namespace bench {
namespace {

host::PixelLayout
XrgbLayout()
{
	host::PixelLayout layout;
	layout.redMask = 0xff0000;
	layout.greenMask = 0x00ff00;
	layout.blueMask = 0x0000ff;
	layout.bytesPerPixel = 4;
	return layout;
}

void
BlitCopy(benchmark::State& state, ScreenSize size)
{
	std::vector<uint8_t> from(size_t(size.FrameBytes()), 1);
	std::vector<uint8_t> to(from.size());
	for (auto _ : state) {
		std::memcpy(to.data(), from.data(), from.size());
		benchmark::ClobberMemory();
	}
}

// The Windows NT screen's first frame, so that the picture has text on it.
void
BlitXrgb(benchmark::State& state, ScreenSize size, int32_t factor)
{
	ScreenRun run(kCrashWindowsNT, ScreenSize{size.width / factor, size.height / factor});
	run.Restart();
	run.Tick();
	std::vector<uint8_t> pixels(size_t(size.FrameBytes()));
	const host::PixelTarget target{
		pixels.data(), size.width, size.height, size_t(size.width) * 4, XrgbLayout()};
	host::Placement placement;
	placement.factor = factor;
	const kit::Surface& surface = run.Surface();
	for (auto _ : state) {
		host::BlitScaled(surface, surface.Bounds(), placement, target);
		benchmark::ClobberMemory();
	}
}

[[maybe_unused]] const bool kRegistered = [] {
	for (const ScreenSize& size : kScreenSizes) {
		benchmark::RegisterBenchmark(("Blit/Copy/" + size.Label()).c_str(), BlitCopy, size)
			->Unit(benchmark::kMicrosecond);
		benchmark::RegisterBenchmark(("Blit/Xrgb/" + size.Label()).c_str(), BlitXrgb, size, 1)
			->Unit(benchmark::kMicrosecond);
		benchmark::RegisterBenchmark(("Blit/Xrgb2x/" + size.Label()).c_str(), BlitXrgb, size, 2)
			->Unit(benchmark::kMicrosecond);
	}
	return true;
}();

}  // namespace
}  // namespace bench
