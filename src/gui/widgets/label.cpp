// Label: the line cache, the minimum size it gives and the drawing of each line with its shadow.
#include "gui/widgets/label.h"

#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/memory.h"

namespace GUI {

Label::Label(String p_text, Align p_align) :
		align(p_align), text(p_text) {
	set_fill_vertical(false);
}

Label::~Label() {
	free_line_cache();
}

String Label::get_type() {
	return "Label";
}

void Label::free_line_cache() {
	if (lines) {
		memdelete_arr(lines);
		lines = nullptr;
	}
	line_count = 0;
	widest_line = 0;
}

void Label::rebuild_line_cache() {
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	free_line_cache();
	int length = text.length();
	if (length == 0) {
		return;
	}
	int count = 1;
	for (int i = 0; i < length; i++) {
		count += text[i] == '\n' ? 1 : 0;
	}
	lines = memnew_arr(Line, count);
	if (!lines) {
		return;
	}
	line_count = count;
	int f = font(FONT_LABEL);
	int line = 0;
	int begin = 0;
	int width = 0;
	for (int j = 0; j <= length; j++) {
		if (j == length || text[j] == '\n') {
			Line &l = lines[line++];
			l.end = j;
			l.width = width;
			l.text = text.substr(begin, j - begin);
			widest_line = width > widest_line ? width : widest_line;
			begin = j + 1;
			width = 0;
			continue;
		}
		width += painter->get_font_char_width(f, (unsigned int)text[j]);
	}
}

void Label::set_in_window() {
	rebuild_line_cache();
}

void Label::set_text(const String &p_text) {
	if (p_text == text) {
		return;
	}
	text = p_text;
	rebuild_line_cache();
	check_minimum_size();
	update();
}

void Label::set_align(Align p_align) {
	align = p_align;
	update();
}

void Label::set_shadow_size(int p_size) {
	shadow_size = p_size;
	check_minimum_size();
}

void Label::set_shadow_offset(const Point &p_offset) {
	shadow_offset = p_offset;
	check_minimum_size();
}

void Label::set_alpha(unsigned char p_alpha) {
	alpha = p_alpha;
}

Point Label::get_minimum_size_internal() {
	int margin = constant(C_LABEL_MARGIN);
	Point m(2 * margin, 2 * margin);
	Painter *painter = get_painter();
	if (!painter || !lines) {
		return m;
	}
	m.y += painter->get_font_height(font(FONT_LABEL)) * line_count;
	int ox = shadow_offset.x < 0 ? -shadow_offset.x : shadow_offset.x;
	int oy = shadow_offset.y < 0 ? -shadow_offset.y : shadow_offset.y;
	m.x += widest_line + ox + 2 * shadow_size;
	m.y += oy + 2 * shadow_size;
	return m;
}

void Label::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	if (!painter || !lines) {
		return;
	}
	int f = font(FONT_LABEL);
	int margin = constant(C_LABEL_MARGIN);
	int h = painter->get_font_height(f);
	int a = painter->get_font_ascent(f);
	int sx = shadow_size - shadow_offset.x > 0 ? shadow_size - shadow_offset.x : 0;
	int sy = shadow_size - shadow_offset.y > 0 ? shadow_size - shadow_offset.y : 0;
	bool with_shadow = shadow_size > 0 || shadow_offset != Point();
	Color shadow = color(COLOR_LABEL_FONT_SHADOW);
	shadow.a = alpha;
	Color fg = color(COLOR_LABEL_FONT);
	fg.a = alpha;
	for (int i = 0; i < line_count; i++) {
		const Line &l = lines[i];
		int y = margin + i * h + a + sy;
		int x;
		switch (align) {
			case ALIGN_CENTER:
				x = (p_size.x - l.width) / 2 + sx;
				break;
			case ALIGN_RIGHT: {
				int spread = -(shadow_offset.x + shadow_size);
				x = p_size.x - margin - l.width + (spread < 0 ? spread : 0);
			} break;
			default: // ALIGN_LEFT, and any other number a script passes
				x = margin + sx;
				break;
		}
		if (with_shadow) {
			Point at(x + shadow_offset.x, y + shadow_offset.y);
			int s = shadow_size;
			if (s != 0) {
				painter->draw_text(f, at + Point(s, 0), l.text, shadow, -1);
				painter->draw_text(f, at + Point(-s, 0), l.text, shadow, -1);
				painter->draw_text(f, at + Point(0, s), l.text, shadow, -1);
				painter->draw_text(f, at + Point(0, -s), l.text, shadow, -1);
			} else {
				painter->draw_text(f, at, l.text, shadow, -1);
			}
		}
		painter->draw_text(f, Point(x, y), l.text, fg, -1);
	}
}

} // namespace GUI
