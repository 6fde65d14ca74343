// UpDown: the spinner's two arrows (or its bitmap) and the presses that step, page or end its range.
#include "gui/widgets/up_down.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

UpDown::UpDown() {
}

UpDown::~UpDown() {
}

String UpDown::get_type() {
	return "UpDown";
}

void UpDown::resize(const Point &p_size) {
	size = p_size;
}

// Acts on the press alone, so one click changes the value once; without a range there is nothing
// to change. The new value goes to the range's set, with no limit checked here.
void UpDown::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_modifier_mask;
	RangeBase *r = get_range();
	if (!p_pressed || !r) {
		return;
	}
	// Integer halving gives the odd row to the lower half: at height 21 the rows 0 to 9 raise the
	// value and 10 to 20 lower it.
	bool upper = p_pos.y < size.y / 2;
	double value = r->get();
	switch (p_button) {
		case BUTTON_LEFT:
			r->set(upper ? value + r->get_step() : value - r->get_step());
			break;
		case BUTTON_MIDDLE:
			r->set(upper ? value + r->get_page() : value - r->get_page());
			break;
		case BUTTON_RIGHT:
			r->set(upper ? r->get_max() : r->get_min());
			break;
		// The wheel takes its direction from the button, so the half under the pointer does not
		// matter.
		case BUTTON_WHEEL_UP:
			r->set(value + r->get_step());
			break;
		case BUTTON_WHEEL_DOWN:
			r->set(value - r->get_step());
			break;
		default:
			break;
	}
}

Point UpDown::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	int a = constant(C_UPDOWN_ARROW_SIZE);
	long long w, h;
	// An arrow size below 1 selects the skin's bitmap, the same choice draw makes; the two must
	// agree, or the reserved size would not fit the picture.
	if (a < 1) {
		Point bs = p->get_bitmap_size(bitmap(BITMAP_UPDOWN));
		w = bs.x;
		h = bs.y;
	} else {
		w = a;
		// Two square arrows stacked, doubled in long long so a huge constant cannot overflow
		// before the clamp. Arrow size 8 with margin 2 asks for 12 by 20.
		h = 2LL * a;
	}
	long long m = constant(C_UPDOWN_MARGIN);
	return layout_clamp(w + 2 * m, h + 2 * m);
}

void UpDown::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_size;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	int m = layout_clamp(constant(C_UPDOWN_MARGIN));
	Point inner = layout_clamp((long long)size.x - 2LL * m, (long long)size.y - 2LL * m);
	// An odd inner height leaves its last row free below the lower arrow: 21 gives two arrows of
	// 10 rows.
	int h = inner.y / 2;
	if (constant(C_UPDOWN_ARROW_SIZE) > 0) {
		const Color &c = color(COLOR_UPDOWN);
		p->draw_arrow(Point(m, m), Point(inner.x, h), UP, c, true);
		p->draw_arrow(Point(m, m + h), Point(inner.x, h), DOWN, c, true);
		return;
	}
	int bmp = bitmap(BITMAP_UPDOWN);
	if (bmp == -1) {
		return;
	}
	Point bs = p->get_bitmap_size(bmp);
	// Centred inside the margins; a bitmap larger than the inner area gets a negative offset and
	// reaches past both sides.
	p->draw_bitmap(bmp, Point(m + (inner.x - bs.x) / 2, m + (inner.y - bs.y) / 2), Color(255, 255, 255, 255));
}

} // namespace GUI
