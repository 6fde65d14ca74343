// Widget: the leaf frame's minimum size and its empty default handlers.
#include "gui/base/widget.h"

#include "gui/base/layout_math.h"
#include "gui/base/window.h"
#include "os/memory.h"

namespace GUI {

// Supplies the leaf end of the frame tree: a stored minimum size that is merged with what the
// content needs, drawing that goes straight to draw, and input handlers that do nothing until a
// subclass overrides them.
Widget::Widget() {
	wp = memnew(WidgetPrivate);
}

Widget::~Widget() {
	memdelete(wp);
}

void Widget::set_minimum_size(const Point &p_size) {
	// Held to the layouts' range, as every size a script gives.
	wp->minimum_size = layout_clamp(p_size);
}

Point Widget::get_minimum_size() {
	// Detached, get_painter gives null, so the content is not measured and the stored size stands
	// alone.
	if (!get_window()) {
		return wp->minimum_size;
	}
	// The larger value wins on each axis: content of 40 by 10 with a stored 20 by 30 gives 40 by
	// 30.
	Point m = get_minimum_size_internal();
	if (wp->minimum_size.x > m.x) {
		m.x = wp->minimum_size.x;
	}
	if (wp->minimum_size.y > m.y) {
		m.y = wp->minimum_size.y;
	}
	return m;
}

void Widget::resize(const Point &p_size) {
	(void)p_size;
}

void Widget::draw_tree(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	draw(p_pos, p_size, p_exposed);
}

void Widget::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_size;
	(void)p_exposed;
}

void Widget::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_pos;
	(void)p_button;
	(void)p_pressed;
	(void)p_modifier_mask;
}

void Widget::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	(void)p_pos;
	(void)p_modifier_mask;
}

void Widget::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_pos;
	(void)p_rel;
	(void)p_button_mask;
}

bool Widget::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_scancode;
	(void)p_pressed;
	(void)p_echo;
	(void)p_modifier_mask;
	return false;
}

Frame *Widget::find_closest_focusable_to(Point p_from, Direction p_dir, int &r_best_distance) {
	(void)p_from;
	(void)p_dir;
	(void)r_best_distance;
	// r_best_distance stays as the caller set it.
	return nullptr;
}

// get_minimum_size calls this only while attached, so an override reached that way has a window.
Point Widget::get_minimum_size_internal() {
	return Point();
}

Painter *Widget::get_painter() const {
	// Null also comes back from an attached widget whose window has no root.
	return get_window() ? get_window()->get_painter() : nullptr;
}

Timer *Widget::get_timer() const {
	return get_window() ? get_window()->get_timer() : nullptr;
}

} // namespace GUI
