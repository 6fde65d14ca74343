// The rectangle a painted up or down arrow covers, worked from the painter's rules.
#ifndef TESTS_GUI_WIDGETS_ARROW_MODEL_H
#define TESTS_GUI_WIDGETS_ARROW_MODEL_H

#include "gui/base/gui_types.h"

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

} // namespace arrow_model

#endif
