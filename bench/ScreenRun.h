// One crash screen run on its own surface, for the tick benchmarks: a saver of
// one fixed crash type drawing into a root view, on the simulated clock so that
// the renderers' per-line pauses cost nothing but their bookkeeping.
#pragma once

#include <Message.h>
#include <View.h>
#include <kit/Clock.h>
#include <kit/Surface.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Crashmime.h"

namespace bench {

struct ScreenSize {
	int32_t width;
	int32_t height;
	int64_t FrameBytes() const { return int64_t(width) * height * 4; }
	std::string Label() const { return std::to_string(width) + "x" + std::to_string(height); }
};

inline constexpr ScreenSize kScreenSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

struct ScreenType {
	int32_t type;
	const char* name;
	// The first renderer frame from which the screen is complete: every later
	// frame repeats the picture of the frame two before it (a blink, or nothing).
	int32_t steadyFrom;
};

inline constexpr ScreenType kScreenTypes[] = {
	{kCrashWindows9x, "Windows9x", 2},
	{kCrashWindowsNT, "WindowsNT", 2},
	{kCrashSCO, "SCO", 90},
	{kCrashSparcLinux, "SparcLinux", 2},
	{kCrashAmiga, "Amiga", 5},
	{kCrashAtari, "Atari", 11},
	{kCrashSadMac, "SadMac", 2},
	{kCrashMacsBug, "MacsBug", 2},
};
static_assert(std::size(kScreenTypes) == size_t(kScreenTypeCount), "one row per screen type");

// A pixel span that changed between two frames: `bytes` bytes from `offset`
// into the frame.
struct Span {
	size_t offset;
	size_t bytes;
};

// The spans of 4-byte pixels that differ between two frames of equal size.
inline std::vector<Span>
ChangedSpans(const uint8_t* before, const uint8_t* after, size_t frameBytes)
{
	std::vector<Span> spans;
	for (size_t at = 0; at < frameBytes; at += 4) {
		if (std::memcmp(before + at, after + at, 4) == 0)
			continue;
		if (!spans.empty() && spans.back().offset + spans.back().bytes == at) {
			spans.back().bytes += 4;
		} else {
			spans.push_back(Span{at, 4});
		}
	}
	return spans;
}

inline int64_t
SpanBytes(const std::vector<Span>& spans)
{
	int64_t total = 0;
	for (const Span& span : spans)
		total += int64_t(span.bytes);
	return total;
}

class ScreenRun {
public:
	ScreenRun(int32_t type, ScreenSize size)
		: m_surface(size.width, size.height),
		  m_view(BRect(0, 0, size.width - 1, size.height - 1), "saver", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		kit::UseSimulatedClock(0);
		kit::AttachSurface(m_view, &m_surface);
		BMessage settings;
		settings.AddInt32(kTypeKey, type);
		m_saver = std::make_unique<Crashmime>(&settings, -1);
	}
	~ScreenRun()
	{
		Stop();
		kit::AttachSurface(m_view, nullptr);
		kit::UseRealClock();
	}
	ScreenRun(const ScreenRun&) = delete;
	ScreenRun& operator=(const ScreenRun&) = delete;

	// A new full run from frame 0 on the same surface.
	void Restart()
	{
		Stop();
		m_saver->StartSaver(&m_view, false);
		m_started = true;
		m_frame = 0;
	}

	// One host tick: Draw, then the simulated clock moves on by the tick length.
	// The damage is left for the caller.
	void Tick()
	{
		m_saver->Draw(&m_view, m_frame++);
		kit::AdvanceSimulatedClock(m_saver->TickSize());
	}

	void TickTo(int32_t frame)
	{
		while (m_frame < frame) {
			Tick();
			TakeDamage();
		}
	}

	// Takes the damage of the ticks so far, as a live host's Sync does, into a
	// buffer kept from tick to tick.
	void TakeDamage() { m_surface.TakeDamage(m_damage); }

	int32_t Frame() const { return m_frame; }
	kit::Surface& Surface() { return m_surface; }

private:
	void Stop()
	{
		if (m_started)
			m_saver->StopSaver();
		m_started = false;
	}

	kit::Surface m_surface;
	BView m_view;
	std::unique_ptr<Crashmime> m_saver;
	std::vector<kit::IntRect> m_damage;
	bool m_started = false;
	int32_t m_frame = 0;
};

}  // namespace bench
