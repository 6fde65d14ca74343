// Slider: the grabber's geometry along the travel, its drawing, and dragging, wheel and arrow keys on the range.
#include "gui/widgets/slider.h"

#include <limits>

#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/keyboard.h"

namespace GUI {

// Turns a range's unit value into a grabber position, and pointer movement back into a unit value.
// Both directions rest on the travel: the length last given to resize, less the grabber and the
// background's margins along the axis. A left press records the pointer and the unit value, each
// motion sets the range from the distance to that press, and the release ends the drag. The
// grabber's position is not stored but worked out from the range at each draw, so a change made
// elsewhere shows at the next one.
Slider::Slider(Orientation p_orientation) :
		orientation(p_orientation),
		width(0),
		height(0),
		dragging(false),
		click_pos(0),
		unit_value_at_click(0) {
	if (orientation == HORIZONTAL) {
		set_fill_vertical(false);
	} else {
		set_fill_horizontal(false);
	}
	set_focus_mode(FOCUS_ALL);
}

int Slider::get_length() const {
	return orientation == HORIZONTAL ? width : height;
}

const StyleBox &Slider::background() {
	return stylebox(orientation == HORIZONTAL ? SB_SLIDER_NORMAL_H : SB_SLIDER_NORMAL_V);
}

// A positive constant replaces the bitmap's size. draw and get_minimum_size_internal make the same
// test, and the three must agree, or the travel would not match the grabber drawn.
int Slider::get_grabber_size() {
	int c = constant(C_SLIDER_GRABBER_SIZE);
	if (c > 0) {
		return c;
	}
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	Point s = p->get_bitmap_size(bitmap(orientation == HORIZONTAL ? BITMAP_SLIDER_GRABBER_H : BITMAP_SLIDER_GRABBER_V));
	return orientation == HORIZONTAL ? s.x : s.y;
}

int Slider::get_margins_size() {
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	const StyleBox &sb = background();
	if (orientation == HORIZONTAL) {
		return p->get_stylebox_margin(sb, MARGIN_LEFT) + p->get_stylebox_margin(sb, MARGIN_RIGHT);
	}
	return p->get_stylebox_margin(sb, MARGIN_TOP) + p->get_stylebox_margin(sb, MARGIN_BOTTOM);
}

int Slider::get_grabber_offset() {
	RangeBase *r = get_range();
	if (!r) {
		return 0;
	}
	// For a length of 200, a grabber of 16 and margins of 4 in total, the travel is 180. A unit
	// value of 0.25 then gives 45 on a horizontal slider and 180 - 45 = 135 on a vertical one,
	// measured from the top.
	int travel = get_length() - get_grabber_size() - get_margins_size();
	double product = travel * r->get_unit_value();
	// The unit value lies outside 0 .. 1 while a value is outside the limits; clamp before converting.
	if (product != product) {
		product = 0;
	} else if (product < -1e9) {
		product = -1e9;
	} else if (product > 1e9) {
		product = 1e9;
	}
	// Converting a double outside the int range is undefined, hence the limits above; the fraction
	// is dropped.
	int offset = (int)product;
	return orientation == HORIZONTAL ? offset : travel - offset;
}

double Slider::get_click_pos(const Point &p_pos) {
	int travel = get_length() - get_grabber_size() - get_margins_size();
	// A vertical slider's value grows upwards while y grows downwards, so the point is measured
	// from the bottom edge. The leading margin is not taken off: it shifts each point equally and
	// cancels out when a drag subtracts two positions.
	long long along = orientation == HORIZONTAL ? (long long)p_pos.x : (long long)get_length() - p_pos.y;
	if (travel == 0) {
		// The quotient over no travel, given without dividing: infinite with
		// the point's sign, not a number at the travel's start. A drag from
		// such a point then meets a value that is not a number, which becomes 0.
		if (along == 0) {
			return std::numeric_limits<double>::quiet_NaN();
		}
		return along > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
	}
	return (double)along / travel;
}

void Slider::resize(const Point &p_size) {
	width = p_size.x;
	height = p_size.y;
}

Point Slider::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	const StyleBox &sb = background();
	Point m(p->get_stylebox_margin(sb, MARGIN_LEFT) + p->get_stylebox_margin(sb, MARGIN_RIGHT),
			p->get_stylebox_margin(sb, MARGIN_TOP) + p->get_stylebox_margin(sb, MARGIN_BOTTOM));
	int c = constant(C_SLIDER_GRABBER_SIZE);
	if (c > 0) {
		return m + Point(c, c);
	}
	return m + p->get_bitmap_size(bitmap(orientation == HORIZONTAL ? BITMAP_SLIDER_GRABBER_H : BITMAP_SLIDER_GRABBER_V));
}

void Slider::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &sb = background();
	p->draw_stylebox(sb, Point(), p_size);
	if (has_focus()) {
		p->draw_stylebox(stylebox(SB_SLIDER_FOCUS), Point(), p_size);
	}
	if (!get_range()) {
		// Without a range there is no position to show, so only the background and the focus box
		// appear.
		return;
	}
	int offset = get_grabber_offset();
	// The offset leaves out the leading margin, so it is added here; across the axis the grabber
	// just sits at the margin.
	Point corner(p->get_stylebox_margin(sb, MARGIN_LEFT), p->get_stylebox_margin(sb, MARGIN_TOP));
	if (orientation == HORIZONTAL) {
		corner.x += offset;
	} else {
		corner.y += offset;
	}
	int c = constant(C_SLIDER_GRABBER_SIZE);
	if (c > 0) {
		p->draw_stylebox(stylebox(orientation == HORIZONTAL ? SB_SLIDER_GRABBER_H : SB_SLIDER_GRABBER_V), corner, Point(c, c));
	} else {
		p->draw_bitmap(bitmap(orientation == HORIZONTAL ? BITMAP_SLIDER_GRABBER_H : BITMAP_SLIDER_GRABBER_V), corner,
				Color(255, 255, 255, 255));
	}
}

void Slider::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_modifier_mask;
	RangeBase *r = get_range();
	if (!r) {
		return;
	}
	if (p_button == BUTTON_WHEEL_UP && p_pressed) {
		r->step_increment();
	} else if (p_button == BUTTON_WHEEL_DOWN && p_pressed) {
		r->step_decrement();
	} else if (p_button == BUTTON_LEFT) {
		if (p_pressed) {
			// The press only marks where the drag starts: a click away from the grabber does not jump.
			dragging = true;
			click_pos = (float)get_click_pos(p_pos);
			unit_value_at_click = (float)r->get_unit_value();
		} else {
			dragging = false;
		}
	}
}

void Slider::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_rel;
	(void)p_button_mask;
	RangeBase *r = get_range();
	if (!dragging || !r) {
		return;
	}
	// Measured from the press rather than from the previous motion, so rounding does not add up
	// and a pointer that overshoots an end must come back the same way before the grabber moves.
	// Pressed at 0.30 with a unit value of 0.50, a pointer now at 0.45 gives 0.65.
	double u = get_click_pos(p_pos) - click_pos + unit_value_at_click;
	// The self-comparison is true only for a value that is not a number; it has to be caught here
	// because it would pass both limit tests.
	if (u != u || u < 0) {
		u = 0;
	} else if (u > 1) {
		u = 1;
	}
	// A motion that leaves the unit value as it is does not write to the range.
	if (u != r->get_unit_value()) {
		r->set_unit_value(u);
	}
}

bool Slider::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_echo;
	(void)p_modifier_mask;
	if (!p_pressed) {
		return false;
	}
	bool horizontal = orientation == HORIZONTAL;
	return step_by_key(p_scancode, horizontal ? KEY_LEFT : KEY_UP, horizontal ? KEY_RIGHT : KEY_DOWN);
}

} // namespace GUI
