#include "live/LiveRun.h"

#include <algorithm>

namespace host {

void
TickSchedule::Ran(LiveClock::time_point started, bigtime_t tick)
{
	const std::chrono::microseconds length(std::max(tick, kMinLiveTick));
	if (started - m_due >= length) {
		m_due = started + length;
	} else {
		m_due += length;
	}
}

int
MillisecondsUntil(LiveClock::time_point due, LiveClock::time_point now)
{
	if (due <= now)
		return 0;
	const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(due - now).count();
	// Far beyond any tick; keeps the cast in range.
	constexpr long long kMaxWait = 24LL * 3600 * 1000;
	return int(std::min<long long>((micros + 999) / 1000, kMaxWait));
}

LiveScreen::LiveScreen(const LoadedModule& module, const BMessage& settings, kit::Presenter& presenter,
	RunMode mode, kit::ViewColorListener* surround)
	: m_module(module), m_presenter(presenter), m_mode(mode), m_surround(surround)
{
	// The module may keep or change the message it is given; each saver gets its own.
	BMessage copy(settings);
	m_saver = MakeSaver(module, &copy);
}

LiveScreen::~LiveScreen()
{
	Stop();
	m_saver.reset();
}

void
LiveScreen::Start(Size size, Aspect aspect, LiveClock::time_point now)
{
	Stop();
	m_size = size;
	m_run = std::make_unique<SaverRun>(*m_saver, size, aspect);
	m_run->Surface().SetPresenter(&m_presenter);
	m_run->SetSurroundListener(m_surround);
	if (m_run->Start(m_mode) != B_OK) {
		m_run.reset();
		throw StartError(m_mode, m_module.Path());
	}
	// The whole surface goes up with the first Draw's drawing, whose tick is
	// due at once: the screen's first picture is the first thing shown, with
	// no black one before it, and what the Draw leaves alone shows black.
	m_run->Surface().MarkAllDamaged();
	m_schedule = TickSchedule(now);
}

bool
LiveScreen::TickIfDue(LiveClock::time_point now)
{
	if (m_run == nullptr || !m_schedule.IsDue(now))
		return false;
	m_run->Tick();
	// What the Draw left unsynced goes up now.
	m_run->Surface().Sync();
	m_schedule.Ran(now, m_run->TickSize());
	return true;
}

void
LiveScreen::Stop()
{
	if (m_run == nullptr)
		return;
	m_run->Stop();
	m_run->Surface().SetPresenter(nullptr);
	m_run.reset();
}

}  // namespace host
