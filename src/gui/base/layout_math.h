// Integer helpers for layouts: sizes and positions that scripts may set anywhere in the int range are worked in 64 bits and brought back to a range no later sum overflows.
#ifndef GUI_LAYOUT_MATH_H
#define GUI_LAYOUT_MATH_H

#include "gui/base/gui_types.h"

namespace GUI {

enum {
	// Far outside any display: layouts keep every size and position they give
	// within this many pixels of 0, so adding a few of them never overflows.
	LAYOUT_LIMIT = 1 << 28,
};

inline int layout_clamp(long long p_value) {
	return p_value > LAYOUT_LIMIT ? (int)LAYOUT_LIMIT : (p_value < -LAYOUT_LIMIT ? -(int)LAYOUT_LIMIT : (int)p_value);
}

inline Point layout_clamp(long long p_x, long long p_y) {
	return Point(layout_clamp(p_x), layout_clamp(p_y));
}

inline Point layout_clamp(const Point &p_point) {
	return layout_clamp(p_point.x, p_point.y);
}

// A double truncated toward zero, as C's conversion does, but brought into the
// layout limits first (and 0 for a value that is not a number), so a range of
// any size converts without undefined behaviour.
inline int layout_truncate(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value > LAYOUT_LIMIT) {
		return LAYOUT_LIMIT;
	}
	if (p_value < -LAYOUT_LIMIT) {
		return -LAYOUT_LIMIT;
	}
	return (int)p_value;
}

} // namespace GUI

#endif
