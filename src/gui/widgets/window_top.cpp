// WindowTop: the title's box and text, and the window drag.
#include "gui/widgets/window_top.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"

namespace GUI {

WindowTop::WindowTop(String p_text) :
		text(p_text) {
}

WindowTop::~WindowTop() {
}

void WindowTop::set_text(String p_text) {
	text = p_text;
	update();
}

Point WindowTop::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter) {
		return Point();
	}
	// An invalid font answers -1: it adds no height.
	long long fh = layout_clamp(painter->get_font_height(font(FONT_WINDOWTOP)));
	long long h = (fh > 0 ? fh : 0) +
			layout_clamp(painter->get_stylebox_min_size(stylebox(SB_WINDOWTOP)).y);
	return layout_clamp(0, h);
}

void WindowTop::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	const StyleBox &box = stylebox(SB_WINDOWTOP);
	painter->draw_stylebox(box, Point(), p_size);
	int f = font(FONT_WINDOWTOP);
	long long fh = layout_clamp(painter->get_font_height(f));
	long long min_h = layout_clamp(painter->get_stylebox_min_size(box).y);
	long long x = painter->get_stylebox_margin(box, MARGIN_LEFT);
	long long y = (long long)painter->get_stylebox_margin(box, MARGIN_TOP) + layout_clamp(painter->get_font_ascent(f)) +
			(layout_clamp(p_size.y) - min_h - fh) / 2;
	painter->draw_text(f, layout_clamp(x, y), text, color(COLOR_WINDOWTOP_FONT), -1);
}

void WindowTop::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_pos;
	Window *window = get_window();
	if (!window || !(p_button_mask & BUTTON_MASK_LEFT)) {
		return;
	}
	// The strip moves with its window, so the pointer keeps its place on the title.
	Point pos = window->get_pos();
	window->set_pos(layout_clamp((long long)pos.x + p_rel.x, (long long)pos.y + p_rel.y));
}

} // namespace GUI
