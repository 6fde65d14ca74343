// The rectangle a painted up or down arrow covers, worked from the painter's rules, and the drawn pixels of one colour found in an image.
#ifndef TESTS_GUI_WIDGETS_ARROW_MODEL_H
#define TESTS_GUI_WIDGETS_ARROW_MODEL_H

#include "gui/base/gui_types.h"
#include "gui/image_painter.h"

namespace arrow_model {

// An up or down arrow fitted into the rectangle: its depth is at most
// (breadth + 1) / 2, the shortened rectangle is centred, and both sides are
// rounded down to even numbers; its widest row is one pixel short of the
// breadth (the painter fills each row up to, not including, its last pixel).
inline GUI::Rect fitted_vertical_arrow(const GUI::Point &p_pos, const GUI::Point &p_size) {
	int w = p_size.x;
	int h = p_size.y;
	int y = p_pos.y;
	int depth = (w + 1) / 2;
	if (h > depth) {
		y += (h - depth) / 2;
		h = depth;
	}
	w &= ~1;
	h &= ~1;
	if (w <= 0 || h <= 0) {
		return GUI::Rect();
	}
	return GUI::Rect(GUI::Point(p_pos.x, y), GUI::Point(w - 1, h));
}

// The smallest rectangle holding every pixel of the colour inside the area; empty when there is none.
inline GUI::Rect bounds_of(const ImagePainter &p_painter, const GUI::Color &p_color, const GUI::Rect &p_area) {
	int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
	for (int y = p_area.pos.y; y < p_area.pos.y + p_area.size.y; y++) {
		for (int x = p_area.pos.x; x < p_area.pos.x + p_area.size.x; x++) {
			if (p_painter.pixel(x, y) == p_color) {
				x0 = x < x0 ? x : x0;
				y0 = y < y0 ? y : y0;
				x1 = x > x1 ? x : x1;
				y1 = y > y1 ? y : y1;
			}
		}
	}
	if (x1 < 0) {
		return GUI::Rect();
	}
	return GUI::Rect(GUI::Point(x0, y0), GUI::Point(x1 - x0 + 1, y1 - y0 + 1));
}

} // namespace arrow_model

#endif
