// What writing a render's pictures costs, each against the way it was done
// before, measured in the same run:
//   Png/Indexed  a complete screen as crashmime writes it (palette indices at
//                the bit depth the colours need) into memory;
//   Png/Rgb      the same frame as 8-bit RGB by libpng, as every frame was
//                written before;
//   Gif/Now      a whole render with a GIF (drawing, finding what changed,
//                writing), 60 s of screen time: the random cycle at a 10 s
//                interval from start time 2, or the Amiga screen;
//   Gif/Before   the same render through giflib, each frame's changed
//                rectangle whole with a table of its own colours, as the GIF
//                writer did before (with today's faster palette indexing, so
//                that it is if anything quicker than it was).
// The frames are those `crashmime render` writes: the saver on the host's
// stage, on the simulated clock. scripts/bench compares these rows by their
// CPU time, the least of the repetitions: on that other programs on the
// machine weigh least.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "ScreenRun.h"
#include "export/FrameChanges.h"
#include "export/ImageWriters.h"
#include "export/PaletteBuilder.h"
#include "run/SaverRun.h"

namespace bench {
namespace {

constexpr ScreenSize kExportSizes[] = {{640, 480}, {1920, 1080}};

// A saver of one type run on the host's stage, as a render runs it.
class StagedRun {
public:
	StagedRun(int32_t type, int32_t interval, ScreenSize size, int64_t startSeconds)
	{
		kit::UseSimulatedClock(startSeconds * 1000000);
		BMessage settings;
		settings.AddInt32(kTypeKey, type);
		settings.AddInt32(kIntervalKey, interval);
		m_saver = std::make_unique<Crashmime>(&settings, -1);
		m_run = std::make_unique<host::SaverRun>(
			*m_saver, host::Size{size.width, size.height}, host::Aspect::FourToThree);
		m_run->Start(host::RunMode::Full);
	}
	~StagedRun()
	{
		m_run.reset();
		m_saver.reset();
		kit::UseRealClock();
	}
	StagedRun(const StagedRun&) = delete;
	StagedRun& operator=(const StagedRun&) = delete;

	// One host frame; returns the tick length it is shown for.
	bigtime_t Tick()
	{
		m_run->Tick();
		m_run->Surface().TakeDamage();
		const bigtime_t tick = m_run->TickSize();
		kit::AdvanceSimulatedClock(tick);
		return tick;
	}

	kit::Surface& Surface() { return m_run->Surface(); }

private:
	std::unique_ptr<Crashmime> m_saver;
	std::unique_ptr<host::SaverRun> m_run;
};

// The picture of a screen once complete: the frame its renderer draws at `steadyFrom`.
std::vector<uint8_t>
CompleteFrame(const ScreenType& type, ScreenSize size)
{
	StagedRun run(type.type, 30, size, 0);
	for (int32_t frame = 0; frame <= type.steadyFrom; ++frame)
		run.Tick();
	const kit::Surface& surface = run.Surface();
	return std::vector<uint8_t>(surface.Data(), surface.Data() + surface.Stride() * size_t(surface.Height()));
}

void
EncodePng(benchmark::State& state, ScreenType type, ScreenSize size, host::PngColours colours)
{
	std::vector<uint8_t> pixels = CompleteFrame(type, size);
	const host::PixelRef frame{pixels.data(), size.width, size.height, size_t(size.width) * 4};
	size_t bytes = 0;
	for (auto _ : state) {
		char* data = nullptr;
		size_t length = 0;
		FILE* memory = open_memstream(&data, &length);
		std::string error;
		const bool encoded = host::EncodePng(memory, frame, colours, error);
		std::fflush(memory);
		std::fclose(memory);
		std::free(data);
		if (!encoded) {
			state.SkipWithError(error.c_str());
			return;
		}
		bytes = length;
	}
	state.counters["png_bytes"] = double(bytes);
	// Which frame of which crash type, for scripts/bench to render the same one.
	state.counters["type"] = type.type;
	state.counters["frame"] = type.steadyFrom;
}

// The GIF writer before: each frame's changed rectangle whole, with a colour
// table of its own, through giflib; delays as the ticks give them.
class GiflibWriter {
public:
	explicit GiflibWriter(const std::string& path, ScreenSize size)
	{
		int code = 0;
		m_gif = EGifOpenFileName(path.c_str(), false, &code);
		EGifSetGifVersion(m_gif, true);
		EGifPutScreenDesc(m_gif, size.width, size.height, 8, 0, nullptr);
	}
	~GiflibWriter()
	{
		int code = 0;
		EGifCloseFile(m_gif, &code);
	}
	GiflibWriter(const GiflibWriter&) = delete;
	GiflibWriter& operator=(const GiflibWriter&) = delete;

	void AddFrame(const host::PixelRef& pixels, const kit::IntRect& rect, bigtime_t delay)
	{
		GraphicsControlBlock control{};
		control.DisposalMode = DISPOSE_DO_NOT;
		control.DelayTime = int(delay / 10000);
		control.TransparentColor = NO_TRANSPARENT_COLOR;
		GifByteType extension[4];
		EGifGCBToExtension(&control, extension);
		EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
		const int32_t width = rect.right - rect.left + 1;
		const int32_t height = rect.bottom - rect.top + 1;
		m_indices.resize(size_t(width) * size_t(height));
		host::ColourTable table;
		std::vector<rgb_color> colours;
		if (host::IndexPixels(pixels, rect, table, m_indices.data(), size_t(width))) {
			colours = table.Colours();
		} else {
			colours = host::CubeColours();
			for (int32_t y = rect.top; y <= rect.bottom; ++y) {
				host::CubeIndexRow(pixels.data + size_t(y) * pixels.stride + size_t(rect.left) * 4, width,
					&m_indices[size_t(y - rect.top) * size_t(width)]);
			}
		}
		int mapSize = 2;
		while (mapSize < int(colours.size()))
			mapSize *= 2;
		ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
		for (int i = 0; i < mapSize; ++i) {
			const rgb_color colour = i < int(colours.size()) ? colours[size_t(i)] : rgb_color{0, 0, 0, 255};
			map->Colors[i] = GifColorType{colour.red, colour.green, colour.blue};
		}
		EGifPutImageDesc(m_gif, rect.left, rect.top, width, height, false, map);
		GifFreeMapObject(map);
		for (int32_t y = 0; y < height; ++y)
			EGifPutLine(m_gif, &m_indices[size_t(y) * size_t(width)], width);
	}

private:
	GifFileType* m_gif = nullptr;
	std::vector<GifPixelType> m_indices;
};

struct GifRun {
	const char* name;
	int32_t type;
	int32_t interval;
	int64_t startSeconds;
};

constexpr GifRun kGifRuns[] = {
	{"Cycle", kCrashRandomCycle, 10, 2},
	{"Amiga", kCrashAmiga, 30, 0},
};
constexpr bigtime_t kGifLength = 60000000;  // 60 s of screen time

enum class GifEncoder { Now, Before };

// A render of kGifLength with a GIF, as `crashmime render --seconds 60 --gif`
// writes it (the file going to a scratch folder), timed whole.
void
WriteGif(benchmark::State& state, GifRun what, ScreenSize size, GifEncoder encoder)
{
	char folder[] = "/tmp/crashmime-bench-XXXXXX";
	if (::mkdtemp(folder) == nullptr) {
		state.SkipWithError("no scratch folder");
		return;
	}
	const std::string path = std::string(folder) + "/run.gif";
	int64_t frames = 0;
	for (auto _ : state) {
		{
			StagedRun run(what.type, what.interval, size, what.startSeconds);
			host::FrameChanges changes(size.width, size.height);
			host::GifWriter now;
			std::unique_ptr<GiflibWriter> before;
			std::string error;
			if (encoder == GifEncoder::Now)
				now.Open(path, size.width, size.height, error);
			else
				before = std::make_unique<GiflibWriter>(path, size);
			frames = 0;
			for (bigtime_t shown = 0; shown < kGifLength; ++frames) {
				const bigtime_t tick = run.Tick();
				const host::PixelRef pixels = host::PixelRef::Of(run.Surface());
				const kit::IntRect changed = changes.Compare(run.Surface());
				if (encoder == GifEncoder::Now) {
					now.AddFrame(pixels, changes.Kept(), changed, tick, error);
				} else if (!changed.IsEmpty()) {
					before->AddFrame(pixels, changed, tick);
				}
				changes.Keep(run.Surface(), changed);
				shown += tick;
			}
			if (encoder == GifEncoder::Now)
				now.Close(error);
		}
	}
	::unlink(path.c_str());
	::rmdir(folder);
	state.counters["frames"] = double(frames);
}

// The least of the repetitions, beside their median: the export rows are
// compared by it, the repetition least disturbed by what else the machine does.
double
Least(const std::vector<double>& values)
{
	return *std::min_element(values.begin(), values.end());
}

[[maybe_unused]] const bool kRegistered = [] {
	for (const ScreenType& type : kScreenTypes) {
		for (const ScreenSize& size : kExportSizes) {
			const std::string suffix = std::string(type.name) + "/" + size.Label();
			benchmark::RegisterBenchmark(
				("Png/Indexed/" + suffix).c_str(), EncodePng, type, size, host::PngColours::Fewest)
				->ComputeStatistics("min", Least)
				->Unit(benchmark::kMillisecond);
			benchmark::RegisterBenchmark(
				("Png/Rgb/" + suffix).c_str(), EncodePng, type, size, host::PngColours::Rgb)
				->ComputeStatistics("min", Least)
				->Unit(benchmark::kMillisecond);
		}
	}
	for (const GifRun& run : kGifRuns) {
		for (const ScreenSize& size : kExportSizes) {
			const std::string suffix = std::string(run.name) + "/" + size.Label();
			benchmark::RegisterBenchmark(("Gif/Now/" + suffix).c_str(), WriteGif, run, size, GifEncoder::Now)
				->ComputeStatistics("min", Least)
				->Iterations(2)
				->Unit(benchmark::kMillisecond);
			benchmark::RegisterBenchmark(
				("Gif/Before/" + suffix).c_str(), WriteGif, run, size, GifEncoder::Before)
				->ComputeStatistics("min", Least)
				->Iterations(2)
				->Unit(benchmark::kMillisecond);
		}
	}
	return true;
}();

}  // namespace
}  // namespace bench
