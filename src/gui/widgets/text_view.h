// TextView: a read-only text broken into lines at word boundaries to fit its width, aligned left, centred, right or justified, scrolled by lines through its range.
#ifndef GUI_TEXT_VIEW_H
#define GUI_TEXT_VIEW_H

#include <vector>

#include "gui/widgets/range_owner.h"

namespace GUI {

class TextView : public RangeOwner {
public:
	enum Align {
		ALIGN_LEFT = 0,
		ALIGN_CENTER = 1,
		ALIGN_RIGHT = 2,
		ALIGN_FILL = 3, // justified: every drawn line is stretched to the full width
	};

private:
	struct Word {
		int start; // index of the first character in the text, or -1 for a line break
		int length;
		int width; // pixels
	};

	Align align;
	String text;
	int content_width; // the last line's width, from the last cache build
	int content_height; // lines × font height, from the last cache build
	bool words_dirty;
	bool resizeable;
	// Words and line breaks in text order; rebuilt only when the text or the size changes.
	std::vector<Word> word_cache;

	void draw_line(Painter *p_painter, int p_font, int p_space, size_t p_from, size_t p_to, int p_baseline, int p_width);

public:
	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	// With resizeable on, the size of the wrapped content at the current width; otherwise (0, 0).
	Point get_minimum_size_internal() override;
	~TextView() override;

	// Measures the words against the cached width and sets the range to the line count.
	void regenerate_word_cache();

	// Equal text: nothing. Otherwise the words are measured again at the next use, and a redraw is queued.
	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_align(Align p_align);
	Align get_align() const { return align; }
	// Stored only: read at the next minimum-size request.
	void set_resizeable(bool p_resizeable);

	explicit TextView(String p_text = "", Align p_align = ALIGN_LEFT);
};

} // namespace GUI

#endif
