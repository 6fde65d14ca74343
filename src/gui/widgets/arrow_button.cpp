// ArrowButton: the arrow's bitmap or painted triangle over the button's box, and stepping a range on each press.
#include "gui/widgets/arrow_button.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/widgets/range_owner.h"

namespace GUI {

namespace {

// Ties a directional button to a range. set_range routes the range's changes to _range_changed and
// the button's own presses to press_slot, which looks the range up again at each press. The
// direction decides both the skin bitmap and the sign of the step. Measuring and drawing both ask
// get_bitmap first, so a bitmap takes precedence over the painted arrow in either, and both set
// aside the displacement by which pressed content shifts.
int arrow_bitmap_index(Direction p_dir) {
	switch (p_dir) {
		case UP:
			return BITMAP_ARROW_UP;
		case LEFT:
			return BITMAP_ARROW_LEFT;
		case DOWN:
			return BITMAP_ARROW_DOWN;
		case RIGHT:
			return BITMAP_ARROW_RIGHT;
	}
	return -1;
}

} // namespace

ArrowButton::ArrowButton(Direction p_dir, bool p_compact) :
		dir(p_dir),
		compact(p_compact),
		auto_hide(false),
		page_increment(false) {
}

ArrowButton::~ArrowButton() {
}

String ArrowButton::get_type() {
	return "ArrowButton";
}

void ArrowButton::set_dir(Direction p_dir) {
	dir = p_dir;
	update();
}

Direction ArrowButton::get_dir() const {
	return dir;
}

void ArrowButton::set_range(RangeBase *p_range) {
	range.set(p_range);
	if (p_range) {
		p_range->range_changed_signal.connect(Method(this, &ArrowButton::_range_changed));
	}
	pressed_signal.connect(Method(this, &ArrowButton::press_slot));
}

void ArrowButton::set_auto_hide(bool p_auto_hide) {
	auto_hide = p_auto_hide;
}

void ArrowButton::set_page_increment(bool p_page_increment) {
	page_increment = p_page_increment;
}

int ArrowButton::get_bitmap() {
	int index = arrow_bitmap_index(dir);
	// A direction outside the four has no skin index, so the skin is not asked at all.
	return index < 0 ? -1 : bitmap(index);
}

void ArrowButton::press_slot() {
	RangeBase *r = range.get();
	if (!r) {
		return;
	}
	// With a page of 40 and page_increment on, a press moves the value by 10: from 50, UP sets 40
	// and DOWN sets 60.
	double d = page_increment ? r->get_page() * 0.25 : r->get_step();
	if (dir == UP || dir == LEFT) {
		r->set(r->get() - d);
	} else if (dir == DOWN || dir == RIGHT) {
		r->set(r->get() + d);
	}
}

void ArrowButton::_range_changed() {
	_check_auto_hide();
	update();
}

void ArrowButton::_check_auto_hide() {
	RangeBase *r = range.get();
	// Once auto_hide is off, visibility is no longer touched here, so a button hidden earlier
	// stays as it was.
	if (!r || !auto_hide) {
		return;
	}
	RangeOwner::show_while_scrollable(this, r);
}

Point ArrowButton::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	Point m = p->get_stylebox_min_size(stylebox(SB_ARROWBUTTON_NORMAL), false);
	// Summed in long long so that large skin values cannot overflow an int before layout_clamp.
	long long w = m.x;
	long long h = m.y;
	int bmp = get_bitmap();
	int arrow = constant(C_ARROWBUTTON_ARROW_SIZE);
	if (bmp != -1) {
		Point bs = p->get_bitmap_size(bmp);
		w += bs.x;
		// A box of 6x6, an arrow of 8 and a displacement of 1 give 15x15, or 7x7 when compact; a
		// bitmap counts even when compact.
		h += bs.y;
	} else if (arrow > 0 && !compact) {
		w += arrow;
		h += arrow;
	}
	int d = constant(C_ARROWBUTTON_DISPLACEMENT);
	return layout_clamp(w + d, h + d);
}

void ArrowButton::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	int mode = get_draw_mode();
	switch (mode) {
		case DRAW_PRESSED:
			p->draw_stylebox(stylebox(SB_ARROWBUTTON_PRESSED), Point(), p_size, p_exposed);
			break;
		case DRAW_HOVER: {
			const StyleBox &hover = stylebox(SB_ARROWBUTTON_HOVER);
			p->draw_stylebox(hover.mode != StyleBox::MODE_NONE ? hover : stylebox(SB_ARROWBUTTON_NORMAL), Point(), p_size, p_exposed);
		} break;
		case DRAW_NORMAL:
			p->draw_stylebox(stylebox(SB_ARROWBUTTON_NORMAL), Point(), p_size, p_exposed);
			break;
		default:
			break; // disabled: no background
	}
	const StyleBox &normal = stylebox(SB_ARROWBUTTON_NORMAL);
	int d = layout_clamp(constant(C_ARROWBUTTON_DISPLACEMENT));
	Point at(p->get_stylebox_margin(normal, MARGIN_LEFT), p->get_stylebox_margin(normal, MARGIN_TOP));
	// The displacement comes off in every mode, so the arrow keeps its size when pressed. With a
	// width of 20, margins of 3 and a displacement of 1, the room is 13 wide; pressed, it spans 4
	// to 17 and still ends at the right margin.
	Point room = layout_clamp((long long)p_size.x - at.x - p->get_stylebox_margin(normal, MARGIN_RIGHT) - d,
			(long long)p_size.y - at.y - p->get_stylebox_margin(normal, MARGIN_BOTTOM) - d);
	if (mode == DRAW_PRESSED) {
		at = at + Point(d, d);
	}
	int bmp = get_bitmap();
	if (bmp != -1) {
		Point bs = p->get_bitmap_size(bmp);
		p->draw_bitmap(bmp, at + Point((room.x - bs.x) / 2, (room.y - bs.y) / 2), Color(255, 255, 255, 255));
	} else if (constant(C_ARROWBUTTON_ARROW_SIZE) > 0) {
		p->draw_arrow(at, room, dir, color(COLOR_ARROWBUTTON_ARROW_COLOR), true);
	}
	if (has_focus()) {
		p->draw_stylebox(stylebox(SB_ARROWBUTTON_FOCUS), Point(), p_size, p_exposed);
	}
}

} // namespace GUI
