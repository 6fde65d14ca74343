// Label: the line cache, the minimum size it gives and the drawing of each line with its shadow.
#include "gui/widgets/label.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/memory.h"

namespace GUI {

// Scripts hand any number in as an alignment; one outside the enumeration
// falls back to the left.
static Label::Align valid_align(int p_align) {
	return p_align >= Label::ALIGN_LEFT && p_align <= Label::ALIGN_RIGHT ? (Label::Align)p_align : Label::ALIGN_LEFT;
}

Label::Label(String p_text, Align p_align) :
		align(valid_align(p_align)), text(p_text) {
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
	int length = text.length();
	if (length == 0) {
		free_line_cache();
		return;
	}
	int count = 1;
	for (int i = 0; i < length; i++) {
		count += text[i] == '\n' ? 1 : 0;
	}
	// Built aside and put in place whole: the font's measures come from the
	// painter, which may be a script's, and a script error unwinding the
	// build frees the part built and leaves the cache as it was.
	struct Building {
		Line *lines;
		~Building() {
			if (lines) {
				memdelete_arr(lines);
			}
		}
	} built{ memnew_arr(Line, count) };
	if (!built.lines) {
		free_line_cache();
		return;
	}
	int widest = 0;
	int f = font(FONT_LABEL);
	int line = 0;
	int begin = 0;
	long long width = 0;
	for (int j = 0; j <= length; j++) {
		if (j == length || text[j] == '\n') {
			Line &l = built.lines[line++];
			l.end = j;
			l.width = layout_clamp(width);
			l.text = text.substr(begin, j - begin);
			widest = l.width > widest ? l.width : widest;
			begin = j + 1;
			width = 0;
			continue;
		}
		width += painter->get_font_char_width(f, (unsigned int)text[j]);
	}
	free_line_cache();
	lines = built.lines;
	built.lines = nullptr;
	line_count = count;
	widest_line = widest;
}

void Label::set_in_window() {
	rebuild_line_cache();
}

void Label::set_text(const String &p_text) {
	if (p_text == text) {
		return;
	}
	// A script error unwinding the cache's build leaves the label as it was,
	// old text and all, so that setting the new text again builds it again.
	struct TextChange {
		Label *label;
		String old;
		bool done = false;
		~TextChange() {
			if (!done) {
				label->text = old;
			}
		}
	} change{ this, text };
	text = p_text;
	rebuild_line_cache();
	change.done = true;
	check_minimum_size();
	update();
}

void Label::set_align(Align p_align) {
	align = valid_align(p_align);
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
	// Skin constants, font metrics and shadows come from scripts: worked in 64 bits.
	long long margin = layout_clamp(constant(C_LABEL_MARGIN));
	long long w = 2 * margin;
	long long h = 2 * margin;
	Painter *painter = get_painter();
	if (painter && lines) {
		long long spread = 2 * (long long)layout_clamp(shadow_size);
		long long ox = layout_clamp(shadow_offset.x);
		long long oy = layout_clamp(shadow_offset.y);
		h += (long long)layout_clamp(painter->get_font_height(font(FONT_LABEL))) * line_count;
		w += widest_line + (ox < 0 ? -ox : ox) + spread;
		h += (oy < 0 ? -oy : oy) + spread;
	}
	return layout_clamp(w, h);
}

void Label::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	if (!painter || !lines) {
		return;
	}
	int f = font(FONT_LABEL);
	// In 64 bits, and every position brought back to the layout range: the
	// numbers come from scripts and skins.
	long long margin = layout_clamp(constant(C_LABEL_MARGIN));
	long long h = layout_clamp(painter->get_font_height(f));
	long long a = layout_clamp(painter->get_font_ascent(f));
	long long s = layout_clamp(shadow_size);
	long long ox = layout_clamp(shadow_offset.x);
	long long oy = layout_clamp(shadow_offset.y);
	long long width = layout_clamp(p_size.x);
	long long sx = s - ox > 0 ? s - ox : 0;
	long long sy = s - oy > 0 ? s - oy : 0;
	bool with_shadow = s > 0 || ox != 0 || oy != 0;
	Color shadow = color(COLOR_LABEL_FONT_SHADOW);
	shadow.a = alpha;
	Color fg = color(COLOR_LABEL_FONT);
	fg.a = alpha;
	for (int i = 0; i < line_count; i++) {
		const Line &l = lines[i];
		long long y = margin + i * h + a + sy;
		long long x;
		switch (align) {
			case ALIGN_CENTER:
				x = (width - l.width) / 2 + sx;
				break;
			case ALIGN_RIGHT: {
				long long spread = -(ox + s);
				x = width - margin - l.width + (spread < 0 ? spread : 0);
			} break;
			default: // ALIGN_LEFT, and any other number a script passes
				x = margin + sx;
				break;
		}
		if (with_shadow) {
			long long bx = x + ox;
			long long by = y + oy;
			if (s != 0) {
				painter->draw_text(f, layout_clamp(bx + s, by), l.text, shadow, -1);
				painter->draw_text(f, layout_clamp(bx - s, by), l.text, shadow, -1);
				painter->draw_text(f, layout_clamp(bx, by + s), l.text, shadow, -1);
				painter->draw_text(f, layout_clamp(bx, by - s), l.text, shadow, -1);
			} else {
				painter->draw_text(f, layout_clamp(bx, by), l.text, shadow, -1);
			}
		}
		painter->draw_text(f, layout_clamp(x, y), l.text, fg, -1);
	}
}

} // namespace GUI
