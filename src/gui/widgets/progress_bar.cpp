// ProgressBar: the frame, the fill for the range's unit value and the centred value text.
#include "gui/widgets/progress_bar.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

ProgressBar::ProgressBar() :
		suffix("%") {
}

ProgressBar::~ProgressBar() {
}

void ProgressBar::set_suffix(String p_suffix) {
	suffix = p_suffix;
}

Point ProgressBar::get_minimum_size_internal() {
	// Without a painter nothing can be measured.
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	Point m = p->get_stylebox_min_size(stylebox(SB_PROGRESSBAR_FRAME), false);
	// Summed in long long, so a skin's large margin or font height cannot overflow an int before
	// layout_clamp brings it back within limits.
	long long h = (long long)m.y + p->get_font_height(font(FONT_PROGRESSBAR)) + 2LL * constant(C_PROGRESSBAR_MARGIN);
	return layout_clamp(m.x, h);
}

void ProgressBar::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &frame = stylebox(SB_PROGRESSBAR_FRAME);
	p->draw_stylebox(frame, Point(), p_size);
	RangeBase *r = get_range();
	if (!r) {
		return;
	}
	Point m = p->get_stylebox_min_size(frame, false);
	Point inner = layout_clamp((long long)p_size.x - m.x, (long long)p_size.y - m.y);
	Point origin(p->get_stylebox_margin(frame, MARGIN_LEFT), p->get_stylebox_margin(frame, MARGIN_TOP));
	double u = r->get_unit_value();
	// False for zero and for a NaN alike, so neither draws a sliver of fill.
	if (u > 0) {
		// An inner width of 200 at a unit value of 0.25 gives a fill 50 wide, starting at the left
		// margin.
		p->draw_stylebox(stylebox(SB_PROGRESSBAR_PROGRESS), origin, Point(layout_truncate(inner.x * u), inner.y));
	}
	String text = r->get_as_text() + suffix;
	int f = font(FONT_PROGRESSBAR);
	// With origin 4, inner width 100 and text width 30, x is 4 + 35 = 39. Wider text spills over
	// both sides equally.
	int x = origin.x + (inner.x - p->get_font_string_width(f, text)) / 2;
	// The ascent takes y from the top of the centred line down to its baseline.
	int y = origin.y + (inner.y - p->get_font_height(f)) / 2 + p->get_font_ascent(f);
	p->draw_text(f, Point(x, y), text, color(COLOR_PROGRESSBAR_FONT), -1);
}

} // namespace GUI
