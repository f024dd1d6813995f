// A text view: text laid out in a text rectangle, with runs of font and colour.
// Insert puts text at the insertion point in the font and colour last set with
// SetFontAndColor and moves the insertion point after it.
#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <View.h>

#include <string>
#include <vector>

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	virtual ~BTextView();

	void MakeEditable(bool editable = true);
	bool IsEditable() const;
	void SetStylable(bool stylable);
	bool IsStylable() const;
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const;
	void SetAlignment(alignment flag);
	alignment Alignment() const;
	void SetTextRect(BRect rect);
	BRect TextRect() const;

	void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL, const rgb_color* color = NULL);
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	const char* Text() const;
	int32 TextLength() const;

	// A run: from byte `offset` on, the text is in `font` and `color`.
	struct Run {
		int32 offset;
		BFont font;
		rgb_color color;
	};
	const std::vector<Run>& Runs() const;

	// The laid-out lines: the text breaks at newlines and, where a line is wider
	// than the text rectangle, after the last blank that fits.
	int32 CountLines() const;
	int32 LineStart(int32 line) const;  // byte offset of the line's first byte
	// Height of lines start to end, both included, in pixels.
	float TextHeight(int32 startLine, int32 endLine) const;

	virtual void Draw(BRect updateRect);

private:
	struct Line {
		int32 start;  // byte offsets, the newline excluded
		int32 end;
		float top;  // in view coordinates
		float height;
		float ascent;  // of the line's tallest font
	};
	std::vector<Line> LayOut() const;
	const Run& RunAt(int32 offset) const;

	std::string m_text;
	std::vector<Run> m_runs;
	BRect m_textRect;
	int32 m_insertionPoint;
	BFont m_currentFont;
	rgb_color m_currentColor;
	alignment m_alignment;
	bool m_editable;
	bool m_stylable;
	bool m_selectable;
};

#endif  // _TEXT_VIEW_H
