// Separator: the line box centred across the widget, shortened at both ends by the extra margin.
#include "gui/widgets/separator.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

// Draws one line box centred across the widget and reports the least size it needs. Both methods
// read the box's minimum size and the extra margin from the skin on each call, so no measurement
// is kept; without a painter the size is empty and nothing is drawn.
Separator::Separator(Orientation p_orientation) :
		orientation(p_orientation) {
}

Separator::~Separator() {
}

Point Separator::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	Point m = p->get_stylebox_min_size(stylebox(SB_SEPARATOR), false);
	// The sums are formed in 64 bits, so a large margin cannot overflow before layout_clamp.
	long long pad = 2LL * constant(C_SEPARATOR_EXTRA_MARGIN);
	if (orientation == HORIZONTAL) {
		return layout_clamp(m.x, m.y + pad);
	}
	return layout_clamp(m.x + pad, m.y);
}

void Separator::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &line = stylebox(SB_SEPARATOR);
	Point m = p->get_stylebox_min_size(line, false);
	long long e = constant(C_SEPARATOR_EXTRA_MARGIN);
	if (orientation == HORIZONTAL) {
		p->draw_stylebox(line, layout_clamp(e, ((long long)p_size.y - m.y) / 2), layout_clamp(p_size.x - 2 * e, m.y));
	} else {
		p->draw_stylebox(line, layout_clamp(((long long)p_size.x - m.x) / 2, e), layout_clamp(m.x, p_size.y - 2 * e));
	}
}

} // namespace GUI
