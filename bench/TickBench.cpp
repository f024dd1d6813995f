// What one tick of each crash screen costs at three screen sizes, against a
// memset of the same bytes measured in the same run:
//   Tick/First    frame 0, which paints the whole screen from scratch;
//   Tick/Worst    the most expensive frame up to the steady state (found by a
//                 first pass over every frame, then measured on its own);
//   Tick/Steady   a tick once the screen is complete;
//   Tick/Empty    a tick that draws nothing (a crash type no renderer has):
//                 the fixed cost of a tick, the floor under every steady tick;
//   Memset/Frame  a memset of one frame's bytes;
//   Memset/Changed a memset of only the pixels a steady tick changes, in place
//                 in a frame-sized buffer (the same rows and columns).
// First and Worst time one Draw each with the frames before it run untimed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ScreenRun.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double
SecondsOf(Clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}

// Enough iterations of a frame that needs its earlier frames replayed to give a
// stable mean, few enough that the SCO screen's 90 set-up frames at 3840x2160
// stay within a few seconds.
constexpr int kWorstIterations = 20;
// Passes over the whole sequence when looking for the most expensive frame;
// each frame's cost is the least of its passes.
constexpr int kSearchPasses = 3;

void
TickFirst(benchmark::State& state, ScreenType type, ScreenSize size)
{
	ScreenRun run(type.type, size);
	for (auto _ : state) {
		run.Restart();
		const Clock::time_point start = Clock::now();
		run.Tick();
		const Clock::time_point end = Clock::now();
		run.TakeDamage();
		state.SetIterationTime(SecondsOf(end - start));
	}
	state.counters["frame_bytes"] = double(size.FrameBytes());
}

// The frame up to the steady state whose Draw costs the most.
int32_t
MostExpensiveFrame(ScreenRun& run, int32_t lastFrame)
{
	std::vector<double> best(size_t(lastFrame) + 1, 1e30);
	for (int pass = 0; pass < kSearchPasses; ++pass) {
		run.Restart();
		for (int32_t frame = 0; frame <= lastFrame; ++frame) {
			const Clock::time_point start = Clock::now();
			run.Tick();
			const double seconds = SecondsOf(Clock::now() - start);
			run.TakeDamage();
			best[size_t(frame)] = std::min(best[size_t(frame)], seconds);
		}
	}
	return int32_t(std::max_element(best.begin(), best.end()) - best.begin());
}

void
TickWorst(benchmark::State& state, ScreenType type, ScreenSize size)
{
	ScreenRun run(type.type, size);
	const int32_t worst = MostExpensiveFrame(run, type.steadyFrom);
	for (auto _ : state) {
		run.Restart();
		run.TickTo(worst);
		const Clock::time_point start = Clock::now();
		run.Tick();
		const Clock::time_point end = Clock::now();
		run.TakeDamage();
		state.SetIterationTime(SecondsOf(end - start));
	}
	state.counters["frame"] = worst;
	state.counters["frame_bytes"] = double(size.FrameBytes());
}

// The pixels a steady tick changes, over two ticks (a blink's period), as the
// spans of the second and their bytes averaged over both. Fails when the screen
// is not yet periodic at `steadyFrom`.
struct SteadyChanges {
	std::vector<Span> spans;
	double bytesPerTick = 0;
	bool periodic = true;
};

SteadyChanges
MeasureSteadyChanges(ScreenRun& run, ScreenType type, ScreenSize size)
{
	const size_t frameBytes = size_t(size.FrameBytes());
	run.Restart();
	run.TickTo(type.steadyFrom);
	std::vector<std::vector<uint8_t>> pictures;
	const auto snapshot = [&] {
		const uint8_t* data = run.Surface().Data();
		pictures.emplace_back(data, data + frameBytes);
	};
	snapshot();
	for (int tick = 0; tick < 4; ++tick) {
		run.TickTo(run.Frame() + 1);
		snapshot();
	}
	SteadyChanges changes;
	for (size_t i = 2; i < pictures.size(); ++i)
		changes.periodic &= pictures[i] == pictures[i - 2];
	const std::vector<Span> first = ChangedSpans(pictures[0].data(), pictures[1].data(), frameBytes);
	changes.spans = ChangedSpans(pictures[1].data(), pictures[2].data(), frameBytes);
	changes.bytesPerTick = double(SpanBytes(first) + SpanBytes(changes.spans)) / 2;
	if (changes.spans.empty())
		changes.spans = first;
	return changes;
}

void
TickSteady(benchmark::State& state, ScreenType type, ScreenSize size)
{
	ScreenRun run(type.type, size);
	const SteadyChanges changes = MeasureSteadyChanges(run, type, size);
	if (!changes.periodic) {
		state.SkipWithError("the screen is not complete at its steady-state frame");
		return;
	}
	run.Restart();
	run.TickTo(type.steadyFrom);
	for (auto _ : state) {
		run.Tick();
		run.TakeDamage();
	}
	state.counters["changed_bytes"] = changes.bytesPerTick;
	state.counters["frame_bytes"] = double(size.FrameBytes());
}

void
TickEmpty(benchmark::State& state, ScreenSize size)
{
	ScreenRun run(-1, size);  // a full run of type -1 draws nothing
	run.Restart();
	run.TickTo(2);
	for (auto _ : state) {
		run.Tick();
		run.TakeDamage();
	}
}

void
MemsetFrame(benchmark::State& state, ScreenSize size)
{
	std::vector<uint8_t> pixels(size_t(size.FrameBytes()));
	int value = 0;
	for (auto _ : state) {
		std::memset(pixels.data(), ++value & 0xff, pixels.size());
		benchmark::DoNotOptimize(pixels.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * size.FrameBytes());
}

void
MemsetChanged(benchmark::State& state, ScreenType type, ScreenSize size)
{
	std::vector<Span> spans;
	{
		ScreenRun run(type.type, size);
		spans = MeasureSteadyChanges(run, type, size).spans;
	}
	std::vector<uint8_t> pixels(size_t(size.FrameBytes()));
	int value = 0;
	for (auto _ : state) {
		const int byte = ++value & 0xff;
		for (const Span& span : spans)
			std::memset(pixels.data() + span.offset, byte, span.bytes);
		benchmark::DoNotOptimize(pixels.data());
		benchmark::ClobberMemory();
	}
	state.counters["changed_bytes"] = double(SpanBytes(spans));
}

// Names are Family/Type/WxH so that the bench script can join the rows.
[[maybe_unused]] const bool kRegistered = [] {
	for (const ScreenSize& size : kScreenSizes) {
		benchmark::RegisterBenchmark(("Memset/Frame/" + size.Label()).c_str(), MemsetFrame, size)
			->Unit(benchmark::kMicrosecond);
		benchmark::RegisterBenchmark(("Tick/Empty/" + size.Label()).c_str(), TickEmpty, size)
			->Unit(benchmark::kMicrosecond);
	}
	for (const ScreenType& type : kScreenTypes) {
		for (const ScreenSize& size : kScreenSizes) {
			const std::string suffix = std::string(type.name) + "/" + size.Label();
			benchmark::RegisterBenchmark(("Tick/First/" + suffix).c_str(), TickFirst, type, size)
				->UseManualTime()
				->Unit(benchmark::kMicrosecond);
			benchmark::RegisterBenchmark(("Tick/Worst/" + suffix).c_str(), TickWorst, type, size)
				->UseManualTime()
				->Iterations(kWorstIterations)
				->Unit(benchmark::kMicrosecond);
			benchmark::RegisterBenchmark(("Tick/Steady/" + suffix).c_str(), TickSteady, type, size)
				->Unit(benchmark::kMicrosecond);
			benchmark::RegisterBenchmark(("Memset/Changed/" + suffix).c_str(), MemsetChanged, type, size)
				->Unit(benchmark::kMicrosecond);
		}
	}
	return true;
}();

}  // namespace
}  // namespace bench
