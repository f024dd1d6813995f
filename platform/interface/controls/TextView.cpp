// BTextView: a text in runs of font and colour, laid out line by line in the
// text rectangle. This kit's text view shows text; it neither edits nor selects,
// whatever MakeEditable and MakeSelectable record.
#include <TextView.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr rgb_color kDefaultTextColor{0, 0, 0, 255};

// The properties of `font` that `mode` names, over `base`.
BFont
ApplyFont(const BFont& base, const BFont& font, uint32 mode)
{
	BFont result = (mode & B_FONT_FAMILY_AND_STYLE) ? font : base;
	result.SetSize(((mode & B_FONT_SIZE) ? font : base).Size());
	result.SetFace(((mode & (B_FONT_FACE | B_FONT_FAMILY_AND_STYLE)) ? font : base).Face());
	result.SetSpacing(((mode & B_FONT_SPACING) ? font : base).Spacing());
	result.SetFlags(((mode & B_FONT_FLAGS) ? font : base).Flags());
	return result;
}

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  m_textRect(textRect),
	  m_insertionPoint(0),
	  m_currentFont(be_plain_font),
	  m_currentColor(kDefaultTextColor),
	  m_alignment(B_ALIGN_LEFT),
	  m_editable(true),
	  m_stylable(false),
	  m_selectable(true)
{
	m_runs.push_back(Run{0, m_currentFont, m_currentColor});
}

BTextView::~BTextView() = default;

void
BTextView::MakeEditable(bool editable)
{
	m_editable = editable;
}
bool
BTextView::IsEditable() const
{
	return m_editable;
}
void
BTextView::SetStylable(bool stylable)
{
	m_stylable = stylable;
}
bool
BTextView::IsStylable() const
{
	return m_stylable;
}
void
BTextView::MakeSelectable(bool selectable)
{
	m_selectable = selectable;
}
bool
BTextView::IsSelectable() const
{
	return m_selectable;
}
void
BTextView::SetAlignment(alignment flag)
{
	m_alignment = flag;
}
alignment
BTextView::Alignment() const
{
	return m_alignment;
}
void
BTextView::SetTextRect(BRect rect)
{
	m_textRect = rect;
}
BRect
BTextView::TextRect() const
{
	return m_textRect;
}

void
BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	if (font != nullptr)
		m_currentFont = ApplyFont(m_currentFont, *font, mode);
	if (color != nullptr)
		m_currentColor = *color;
	// A plain (not stylable) text view has one font and colour for all its text.
	if (!m_stylable)
		m_runs.assign(1, Run{0, m_currentFont, m_currentColor});
}

void
BTextView::Insert(const char* text)
{
	Insert(text, text != nullptr ? int32(std::strlen(text)) : 0);
}

void
BTextView::Insert(const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return;
	length = int32(strnlen(text, size_t(length)));
	const int32 at = std::clamp(m_insertionPoint, int32(0), TextLength());
	const bool textFollows = at < TextLength();
	const Run following = RunAt(at);
	m_text.insert(size_t(at), text, size_t(length));

	// Runs after the insertion point move along with their text.
	for (Run& run : m_runs) {
		if (run.offset > at)
			run.offset += length;
	}
	std::erase_if(m_runs, [&](const Run& run) { return run.offset == at; });
	if (m_stylable) {
		m_runs.push_back(Run{at, m_currentFont, m_currentColor});
		if (textFollows && std::none_of(m_runs.begin(), m_runs.end(),
							   [&](const Run& run) { return run.offset == at + length; })) {
			m_runs.push_back(Run{at + length, following.font, following.color});
		}
	} else {
		m_runs.push_back(Run{at, m_currentFont, m_currentColor});
	}
	std::sort(m_runs.begin(), m_runs.end(), [](const Run& a, const Run& b) { return a.offset < b.offset; });
	// Neighbours that look the same are one run.
	std::vector<Run> merged;
	for (const Run& run : m_runs) {
		if (!merged.empty() && merged.back().font == run.font && merged.back().color == run.color)
			continue;
		merged.push_back(run);
	}
	if (merged.empty() || merged.front().offset != 0) {
		merged.insert(merged.begin(), Run{0, m_currentFont, m_currentColor});
	}
	m_runs = std::move(merged);
	m_insertionPoint = at + length;
	if (Window() != nullptr)
		Invalidate();
}

const char*
BTextView::Text() const
{
	return m_text.c_str();
}
int32
BTextView::TextLength() const
{
	return int32(m_text.size());
}
const std::vector<BTextView::Run>&
BTextView::Runs() const
{
	return m_runs;
}

const BTextView::Run&
BTextView::RunAt(int32 offset) const
{
	const Run* found = &m_runs.front();
	for (const Run& run : m_runs) {
		if (run.offset > offset)
			break;
		found = &run;
	}
	return *found;
}

std::vector<BTextView::Line>
BTextView::LayOut() const
{
	const float width = m_textRect.Width() + 1;
	// Width of text [start, end), each byte in its run's font.
	auto measure = [this](int32 start, int32 end) {
		float total = 0;
		while (start < end) {
			const Run& run = RunAt(start);
			int32 stop = end;
			for (const Run& next : m_runs) {
				if (next.offset > start) {
					stop = std::min(end, next.offset);
					break;
				}
			}
			total += run.font.StringWidth(m_text.data() + start, stop - start);
			start = stop;
		}
		return total;
	};

	std::vector<Line> lines;
	float top = m_textRect.top;
	const int32 length = TextLength();
	int32 start = 0;
	while (start <= length) {
		int32 end = start;
		while (end < length && m_text[size_t(end)] != '\n')
			++end;
		// Too wide: break after the last blank that still fits, if there is one.
		int32 next = end + 1;
		if (measure(start, end) > width) {
			for (int32 blank = end - 1; blank > start; --blank) {
				if (m_text[size_t(blank)] == ' ' && measure(start, blank) <= width) {
					end = blank;
					next = blank + 1;
					break;
				}
			}
		}
		float ascent = 0, descent = 0, leading = 0;
		for (int32 at = start; at <= std::max(start, end - 1) && at <= length; ++at) {
			font_height height;
			RunAt(at).font.GetHeight(&height);
			ascent = std::max(ascent, height.ascent);
			descent = std::max(descent, height.descent);
			leading = std::max(leading, height.leading);
		}
		const float lineHeight = std::ceil(ascent + descent + leading);
		lines.push_back(Line{start, end, top, lineHeight, ascent});
		top += lineHeight;
		// The text ends with its last newline: no empty line after it.
		if (next >= length)
			break;
		start = next;
	}
	return lines;
}

int32
BTextView::CountLines() const
{
	return int32(LayOut().size());
}

int32
BTextView::LineStart(int32 line) const
{
	const std::vector<Line> lines = LayOut();
	if (line < 0 || size_t(line) >= lines.size())
		return -1;
	return lines[size_t(line)].start;
}

float
BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	const std::vector<Line> lines = LayOut();
	float height = 0;
	for (int32 i = std::max(startLine, int32(0)); i <= endLine && size_t(i) < lines.size(); ++i) {
		height += lines[size_t(i)].height;
	}
	return height;
}

void
BTextView::Draw(BRect)
{
	for (const Line& line : LayOut()) {
		if (line.top > m_textRect.bottom)
			break;
		float lineWidth = 0;
		for (int32 at = line.start; at < line.end;) {
			int32 stop = line.end;
			for (const Run& next : m_runs) {
				if (next.offset > at) {
					stop = std::min(stop, next.offset);
					break;
				}
			}
			lineWidth += RunAt(at).font.StringWidth(m_text.data() + at, stop - at);
			at = stop;
		}
		float x = m_textRect.left;
		if (m_alignment == B_ALIGN_RIGHT)
			x = m_textRect.right + 1 - lineWidth;
		if (m_alignment == B_ALIGN_CENTER)
			x = m_textRect.left + std::floor((m_textRect.Width() + 1 - lineWidth) / 2);
		const float baseline = line.top + std::ceil(line.ascent) - 1;
		for (int32 at = line.start; at < line.end;) {
			int32 stop = line.end;
			for (const Run& next : m_runs) {
				if (next.offset > at) {
					stop = std::min(stop, next.offset);
					break;
				}
			}
			const Run& run = RunAt(at);
			SetFont(&run.font);
			SetHighColor(run.color);
			DrawString(m_text.data() + at, stop - at, BPoint(x, baseline));
			x += run.font.StringWidth(m_text.data() + at, stop - at);
			at = stop;
		}
	}
}
