// Label: a text of one or more lines, aligned within its width, with an optional drop shadow and a common alpha, in the skin's label font and colours.
#ifndef GUI_LABEL_H
#define GUI_LABEL_H

#include <stdint.h>

#include "gui/base/widget.h"

namespace GUI {

class Label : public Widget {
public:
	enum Align {
		ALIGN_LEFT = 0,
		ALIGN_CENTER = 1,
		ALIGN_RIGHT = 2,
	};

private:
	struct Line {
		int end = 0; // index of the newline that ends the line, or the text's length
		int width = 0; // pixels
		String text; // without the newline
	};

	Line *lines = nullptr; // absent while detached from a window and while the text is empty
	int line_count = 0;
	int widest_line = 0;
	Point shadow_offset;
	int shadow_size = 0;
	uint8_t alpha = 255;
	Align align;
	String text;

	// Splits and measures the text with the window's painter; keeps the old cache while detached.
	void rebuild_line_cache();
	void free_line_cache();

public:
	void set_in_window() override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	Point get_minimum_size_internal() override;
	~Label() override;

	// Equal text: nothing. Otherwise the new text is measured and redrawn.
	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_align(Align p_align);
	Align get_align() const { return align; }
	// How far the shadow spreads around the text.
	void set_shadow_size(int p_size);
	void set_shadow_offset(const Point &p_offset);
	// Replaces the alpha of both colours from the next redraw on; asks for none.
	void set_alpha(unsigned char p_alpha);

	// Cannot fill vertically: layouts give it its minimum height.
	explicit Label(String p_text = "", Align p_align = ALIGN_LEFT);
};

} // namespace GUI

#endif
