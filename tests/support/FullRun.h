// A full run of one crash type through the frame driver on the simulated
// clock, drawing into a surface of its own: what the host does, without the
// host, so a test can look at the pixels after any frame.
#pragma once

#include <Message.h>
#include <View.h>
#include <kit/Clock.h>
#include <kit/Surface.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Crashmime.h"

namespace testing_support {

class FullRun {
public:
	// `startSeconds` is the simulated clock's first reading, which also seeds the random choices.
	FullRun(int32 type, int width, int height, int64_t startSeconds = 1000)
		: m_surface(width, height),
		  m_view(BRect(0, 0, width - 1, height - 1), "screen", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		kit::UseSimulatedClock(startSeconds * 1000000);
		kit::AttachSurface(m_view, &m_surface);
		m_settings.AddInt32("type", type);
		m_saver = std::make_unique<Crashmime>(&m_settings, -1);
		m_saver->StartSaver(&m_view, false);
	}
	~FullRun()
	{
		m_saver->StopSaver();
		kit::AttachSurface(m_view, nullptr);
		kit::UseRealClock();
	}
	FullRun(const FullRun&) = delete;
	FullRun& operator=(const FullRun&) = delete;

	void Next() { m_saver->Draw(&m_view, m_next++); }
	// Runs every frame up to and including `lastFrame`.
	void RunTo(int32 lastFrame)
	{
		while (m_next <= lastFrame)
			Next();
	}
	int32 NextFrame() const { return m_next; }
	const kit::Surface& Surface() const { return m_surface; }
	const BView& View() const { return m_view; }
	std::vector<uint8_t> Pixels() const
	{
		return std::vector<uint8_t>(
			m_surface.Data(), m_surface.Data() + m_surface.Stride() * m_surface.Height());
	}

private:
	kit::Surface m_surface;
	BView m_view;
	BMessage m_settings;
	std::unique_ptr<Crashmime> m_saver;
	int32 m_next = 0;
};

}  // namespace testing_support
