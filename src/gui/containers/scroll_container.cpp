// ScrollContainer: its ranges follow the child's and its own size; their values move the child, and the wheel moves them.
#include "gui/containers/scroll_container.h"

#include "gui/base/painter.h"
#include "gui/base/window.h"
#include "gui/widgets/range_owner.h"
#include "os/keyboard.h"
#include "types/no_raise_scope.h"

namespace GUI {

namespace {

// The pixel offset of a range value, truncated toward zero; values a script set
// beyond what an int holds are clamped first.
int offset_of(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value > 2147483647.0) {
		return 2147483647;
	}
	if (p_value < -2147483647.0) {
		return -2147483647;
	}
	return (int)p_value;
}

} // namespace

ScrollContainer::ScrollContainer() :
		expand_h(false),
		expand_v(false),
		scroll_h(true),
		scroll_v(true) {
	set_clipping(true);
	h_range.value_changed_signal.connect(Method1<double>(this, &ScrollContainer::h_scroll_changed));
	v_range.value_changed_signal.connect(Method1<double>(this, &ScrollContainer::v_scroll_changed));
}

ScrollContainer::~ScrollContainer() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	if (RangeOwner::range_destroy_hook) {
		RangeOwner::range_destroy_hook(&h_range);
		RangeOwner::range_destroy_hook(&v_range);
	}
}

Container::Element *ScrollContainer::child_element() const {
	Element *e = get_element_list();
	return e && e->frame ? e : nullptr;
}

void ScrollContainer::set_frame(Frame *p_frame) {
	if (child_element()) {
		return;
	}
	add_frame_internal(p_frame, false);
}

void ScrollContainer::refit_minimum() {
	Window *w = get_window();
	if (w && w->get_painter()) {
		adjust_minimum_size();
	}
}

void ScrollContainer::set_expand_h(bool p_expand) {
	expand_h = p_expand;
	refit_minimum();
}

void ScrollContainer::set_expand_v(bool p_expand) {
	expand_v = p_expand;
	refit_minimum();
}

void ScrollContainer::set_scroll_h(bool p_scroll) {
	scroll_h = p_scroll;
	refit_minimum();
}

void ScrollContainer::set_scroll_v(bool p_scroll) {
	scroll_v = p_scroll;
	refit_minimum();
}

Point ScrollContainer::get_minimum_size_internal() {
	Element *e = child_element();
	if (!e) {
		return Point();
	}
	Point m = e->frame->get_minimum_size();
	if (scroll_h) {
		m.x = 0;
	}
	if (scroll_v) {
		m.y = 0;
	}
	return m;
}

void ScrollContainer::check_minimum_size() {
	Container::check_minimum_size();
	adjust_child_size();
}

void ScrollContainer::resize_internal(const Point &p_size) {
	(void)p_size;
	adjust_child_size();
}

void ScrollContainer::adjust_child_size() {
	Element *e = child_element();
	if (!e) {
		return;
	}
	Point s = get_size_cache();
	Point size = e->frame->get_minimum_size();
	if (expand_h && s.x > size.x) {
		size.x = s.x;
	}
	h_range.set_min(0);
	h_range.set_max(size.x);
	h_range.set_page(s.x);
	if (s.x > size.x) {
		h_range.set(0);
	}
	if (expand_v && s.y > size.y) {
		size.y = s.y;
	}
	v_range.set_min(0);
	v_range.set_max(size.y);
	v_range.set_page(s.y);
	if (s.y > size.y) {
		v_range.set(0);
	}
	// The signals above may have run a script that took the child away.
	e = child_element();
	if (!e) {
		return;
	}
	e->rect = Rect(Point(-offset_of(h_range.get()), -offset_of(v_range.get())), size);
	e->frame->resize_tree(size);
}

void ScrollContainer::h_scroll_changed(double p_value) {
	Element *e = child_element();
	if (!e) {
		return;
	}
	e->rect.pos.x = -offset_of(p_value);
	update();
}

void ScrollContainer::v_scroll_changed(double p_value) {
	Element *e = child_element();
	if (!e) {
		return;
	}
	e->rect.pos.y = -offset_of(p_value);
	update();
}

void ScrollContainer::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_pos;
	if (!p_pressed || (p_button != BUTTON_WHEEL_UP && p_button != BUTTON_WHEEL_DOWN)) {
		return;
	}
	bool down = p_button == BUTTON_WHEEL_DOWN;
	// Alt turns the wheel sideways: down scrolls toward the left, up toward the right.
	if (p_modifier_mask & KEY_MASK_ALT) {
		double step = 0.125 * h_range.get_page();
		h_range.set(h_range.get() + (down ? -step : step));
	} else {
		double step = 0.125 * v_range.get_page();
		v_range.set(v_range.get() + (down ? step : -step));
	}
	// The wheel was for the container: its parents do not scroll as well.
	if (get_window()) {
		get_window()->stop_event();
	}
}

} // namespace GUI
