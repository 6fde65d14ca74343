// TextView: the word cache built at the given width, and the drawing of the visible lines with their alignment.
#include "gui/widgets/text_view.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

TextView::TextView(String p_text, Align p_align) :
		align(p_align),
		content_width(0),
		content_height(0),
		words_dirty(true),
		resizeable(true) {
	set_text(p_text);
}

TextView::~TextView() {
}

String TextView::get_type() {
	return "TextView";
}

void TextView::set_text(const String &p_text) {
	if (p_text == text) {
		return;
	}
	text = p_text;
	words_dirty = true;
	update();
}

void TextView::set_align(Align p_align) {
	align = p_align;
	update();
}

void TextView::set_resizeable(bool p_resizeable) {
	resizeable = p_resizeable;
}

void TextView::resize(const Point &p_size) {
	(void)p_size; // read back from the size cache when the words are measured
	words_dirty = true;
}

void TextView::regenerate_word_cache() {
	Painter *painter = get_painter();
	if (!painter) {
		return; // nothing to measure with; stays dirty until attached
	}
	word_cache.clear();
	int f = font(FONT_TEXT_VIEW);
	long long limit = get_size_cache().x;
	long long space = painter->get_font_char_width(f, ' ');
	// Sums in 64 bits: glyph widths come from fonts a script builds.
	long long word_width = 0;
	long long line_width = 0;
	long long previous_line_width = 0;
	int word_start = 0;
	int lines = 1;
	int length = text.length();
	for (int i = 0; i <= length; i++) {
		// The extra last step acts as a trailing space and ends the last word.
		unsigned int c = i < length ? (unsigned int)text[i] : ' ';
		bool line_break = false;
		if (c > 32) {
			if (word_width == 0) {
				word_start = i;
				if (line_width > 0) {
					line_width += space;
				}
			}
			long long w = painter->get_font_char_width(f, c);
			word_width += w;
			line_width += w;
		} else {
			if (word_width > 0) {
				word_cache.push_back(Word{ word_start, i - word_start, layout_clamp(word_width) });
				word_width = 0;
			}
			line_break = c == '\n';
		}
		// A line that already crossed the width keeps growing until the next line feed.
		if (line_break || (line_width >= limit && previous_line_width < limit)) {
			word_cache.push_back(Word{ -1, 0, 0 });
			lines++;
			line_width = word_width; // the word being measured moves to the new line
		}
		previous_line_width = line_width;
	}
	int fh = painter->get_font_height(f);
	RangeBase *range = get_range();
	if (range) {
		range->set_max(lines);
		// The page follows the previous build's height, as the view is scrolled by it.
		range->set_page(fh > 0 ? content_height / fh : 0);
	}
	content_width = layout_clamp(line_width);
	content_height = layout_clamp((long long)lines * (fh > 0 ? fh : 0));
	words_dirty = false;
}

Point TextView::get_minimum_size_internal() {
	if (!resizeable) {
		return Point();
	}
	if (words_dirty) {
		regenerate_word_cache();
	}
	return Point(content_width, content_height);
}

void TextView::draw_line(Painter *p_painter, int p_font, int p_space, size_t p_from, size_t p_to, int p_baseline, int p_width) {
	long long sum = 0;
	long long gaps = -1;
	for (size_t k = p_from; k < p_to; k++) {
		sum += word_cache[k].width;
		gaps++;
	}
	if (gaps < 0) {
		return; // an empty line
	}
	long long spread = sum + (long long)p_space * gaps;
	long long x = 0;
	long long stretch = 0;
	switch (align) {
		case ALIGN_CENTER:
			x = (p_width - spread) / 2;
			break;
		case ALIGN_RIGHT:
			x = p_width - spread;
			break;
		case ALIGN_FILL:
			stretch = gaps > 0 ? (p_width - spread) / gaps : 0;
			break;
		default:
			break;
	}
	Color c = color(COLOR_TEXT_VIEW_FONT);
	int length = text.length();
	for (size_t k = p_from; k < p_to; k++) {
		const Word &w = word_cache[k];
		if (k != p_from) {
			x += p_space + stretch;
		}
		for (int i = w.start; i < w.start + w.length && i < length; i++) {
			String::CharType ch = text[i];
			p_painter->draw_char(p_font, layout_clamp(x, p_baseline), ch, c);
			x += p_painter->get_font_char_width(p_font, (unsigned int)ch);
		}
	}
}

void TextView::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	if (words_dirty) {
		regenerate_word_cache();
	}
	int f = font(FONT_TEXT_VIEW);
	int fh = painter->get_font_height(f);
	if (fh <= 0 || word_cache.empty()) {
		return;
	}
	int space = painter->get_font_char_width(f, ' ');
	int ascent = painter->get_font_ascent(f);
	RangeBase *range = get_range();
	double value = range ? range->get() : 0.0;
	// Clamped before the conversion: a script may put the range anywhere.
	const long long bound = LAYOUT_LIMIT;
	long long first = value > bound ? bound : (value < -bound ? -bound : (long long)value);
	long long last = first + p_size.y / fh;
	if (last < 0) {
		return;
	}
	long long line = 0;
	size_t begin = 0;
	size_t n = word_cache.size();
	while (begin <= n && line <= last) {
		size_t end = begin;
		while (end < n && word_cache[end].start >= 0) {
			end++;
		}
		if (line >= first) {
			draw_line(painter, f, space, begin, end, layout_clamp(ascent + (line - first) * fh), p_size.x);
		}
		if (end >= n) {
			break;
		}
		begin = end + 1;
		line++;
	}
}

} // namespace GUI
