// A fixture for the console screens (SCO UNIX, SPARC Linux): a root view over
// a recording surface, a fixed-width font of chosen metrics, a saver to call
// the renderer on, the lines of text each frame drew, and what their pixels
// are tested with.
#pragma once

#include <GraphicsDefs.h>
#include <Message.h>
#include <View.h>
#include <kit/FontEngine.h>
#include <kit/Surface.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "TestSupport.h"

namespace testing_support {

struct DrawnLine {
	std::string text;
	float x;
	float baseline;
	bool operator==(const DrawnLine&) const = default;
};

inline std::ostream&
operator<<(std::ostream& out, const DrawnLine& line)
{
	return out << '"' << line.text << "\" at (" << line.x << ", " << line.baseline << ')';
}

// The lines of a block far larger than draw_string's 10 x 10 box: it starts at
// (12, top + 2) and steps by the whole-pixel line height; empty lines draw
// nothing.
inline std::vector<DrawnLine>
BlockAt(const std::string& text, int top, float ascent, int lineHeight)
{
	std::vector<DrawnLine> lines;
	const std::vector<std::string> split = SplitLines(text);
	for (size_t i = 0; i < split.size(); ++i) {
		if (!split[i].empty())
			lines.push_back({split[i], 12, top + 2 + ascent + float(i) * float(lineHeight)});
	}
	return lines;
}

// White on black, as the consoles draw: the pixel tests ask for the one or the
// other.
inline bool
IsWhite(rgb_color c)
{
	return c.red == 255 && c.green == 255 && c.blue == 255;
}
inline bool
IsBlack(rgb_color c)
{
	return c.red == 0 && c.green == 0 && c.blue == 0;
}

// Whether any pixel of rows top..bottom (clipped to the surface) is white.
inline bool
RowsHaveWhite(const kit::Surface& s, int top, int bottom)
{
	for (int y = std::max(top, 0); y <= std::min(bottom, s.Height() - 1); ++y)
		for (int x = 0; x < s.Width(); ++x)
			if (IsWhite(s.PixelAt(x, y)))
				return true;
	return false;
}

class ConsoleScreen {
public:
	using Renderer = void (Crashmime::*)(BView*, int32);

	ConsoleScreen(int width, int height, int32_t cell, float ascent, float descent, Renderer renderer)
		: fonts(std::make_shared<kit::FixedMetricsFontEngine>(cell, ascent, descent)),
		  surface(width, height),
		  view(BRect(0, 0, float(width - 1), float(height - 1)), "console", B_FOLLOW_ALL, B_WILL_DRAW),
		  saver(&settings, -1),
		  m_renderer(renderer)
	{
		kit::AttachSurface(view, &surface);
		surface.SetRecording(kit::Recording::On);
	}
	~ConsoleScreen() { kit::AttachSurface(view, nullptr); }
	ConsoleScreen(const ConsoleScreen&) = delete;
	ConsoleScreen& operator=(const ConsoleScreen&) = delete;

	// Calls the renderer for one frame, keeping only that frame's records.
	void Frame(int32 frame)
	{
		surface.ClearRecords();
		(saver.*m_renderer)(&view, frame);
	}

	std::vector<DrawnLine> DrawnText() const
	{
		std::vector<DrawnLine> drawn;
		for (const kit::DrawRecord& record : surface.Records()) {
			if (record.op == kit::DrawOp::DrawString)
				drawn.push_back({record.text, record.start.x, record.start.y});
		}
		return drawn;
	}

	bool Drew(kit::DrawOp op) const
	{
		return std::any_of(surface.Records().begin(), surface.Records().end(),
			[op](const kit::DrawRecord& record) { return record.op == op; });
	}

	kit::ScopedFontEngine fonts;
	kit::Surface surface;
	BView view;
	BMessage settings;
	Crashmime saver;

private:
	Renderer m_renderer;
};

}  // namespace testing_support
