// What a live run hands to its window per tick: the saver draws, the renderers'
// own Syncs and the host's Sync at the end of the tick pass the damage to the
// presenter, and a counting presenter adds up the rectangles' bytes.
//   Present/First   frame 0 (the whole screen, once);
//   Present/Steady  a tick once the screen is complete, which should hand over
//                   what it changed and no more.
// Counters per tick: presented_bytes, presents (calls to Present), and the
// widest and tallest rectangle handed over, in pixels.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "ScreenRun.h"

namespace bench {
namespace {

class CountingPresenter : public kit::Presenter {
public:
	void Present(const kit::Surface&, const std::vector<kit::IntRect>& damage) override
	{
		++m_presents;
		for (const kit::IntRect& rect : damage) {
			m_bytes += rect.Area() * 4;
			m_widest = std::max<int64_t>(m_widest, rect.right - rect.left + 1);
			m_tallest = std::max<int64_t>(m_tallest, rect.bottom - rect.top + 1);
		}
	}

	void Reset() { *this = CountingPresenter(); }

	int64_t Bytes() const { return m_bytes; }
	int64_t Presents() const { return m_presents; }
	int64_t Widest() const { return m_widest; }
	int64_t Tallest() const { return m_tallest; }

private:
	int64_t m_bytes = 0;
	int64_t m_presents = 0;
	int64_t m_widest = 0;
	int64_t m_tallest = 0;
};

// A live run's tick: Draw, then whatever damage is left goes to the presenter.
void
LiveTick(ScreenRun& run)
{
	run.Tick();
	run.Surface().Sync();
}

void
Report(benchmark::State& state, const CountingPresenter& presenter, int64_t ticks, ScreenSize size)
{
	const double perTick = ticks > 0 ? 1.0 / double(ticks) : 0.0;
	state.counters["presented_bytes"] = double(presenter.Bytes()) * perTick;
	state.counters["presents"] = double(presenter.Presents()) * perTick;
	state.counters["widest_px"] = double(presenter.Widest());
	state.counters["tallest_px"] = double(presenter.Tallest());
	state.counters["frame_bytes"] = double(size.FrameBytes());
}

void
PresentFirst(benchmark::State& state, ScreenType type, ScreenSize size)
{
	ScreenRun run(type.type, size);
	CountingPresenter presenter;
	run.Surface().SetPresenter(&presenter);
	int64_t ticks = 0;
	for (auto _ : state) {
		state.PauseTiming();
		run.Restart();
		run.Surface().TakeDamage();
		presenter.Reset();
		state.ResumeTiming();
		LiveTick(run);
		++ticks;
	}
	// The counts are those of the last iteration's frame 0.
	Report(state, presenter, 1, size);
	run.Surface().SetPresenter(nullptr);
}

void
PresentSteady(benchmark::State& state, ScreenType type, ScreenSize size)
{
	ScreenRun run(type.type, size);
	run.Restart();
	run.TickTo(type.steadyFrom);
	run.Surface().TakeDamage();
	CountingPresenter presenter;
	run.Surface().SetPresenter(&presenter);
	int64_t ticks = 0;
	for (auto _ : state) {
		LiveTick(run);
		++ticks;
	}
	Report(state, presenter, ticks, size);
	run.Surface().SetPresenter(nullptr);
}

[[maybe_unused]] const bool kRegistered = [] {
	for (const ScreenType& type : kScreenTypes) {
		for (const ScreenSize& size : kScreenSizes) {
			const std::string suffix = std::string(type.name) + "/" + size.Label();
			benchmark::RegisterBenchmark(("Present/First/" + suffix).c_str(), PresentFirst, type, size)
				->Unit(benchmark::kMicrosecond);
			benchmark::RegisterBenchmark(("Present/Steady/" + suffix).c_str(), PresentSteady, type, size)
				->Unit(benchmark::kMicrosecond);
		}
	}
	return true;
}();

}  // namespace
}  // namespace bench
