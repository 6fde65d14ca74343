// FixedContainer: requested rectangles, hidden children included in the measurement.
#include "gui/containers/fixed_container.h"

#include "gui/base/layout_math.h"
#include "os/memory.h"

namespace GUI {

// Leaves placement to the caller: adding or moving a child stores a request in its element, and
// two later passes read it. The measuring pass finds the furthest right and bottom edges, the
// layout pass turns each request into a rectangle. Both get a child's size from effective_size, so
// a slot is never laid out smaller than it was measured.
FixedContainer::FixedContainer() {
}

FixedContainer::~FixedContainer() {
}

Container::Element *FixedContainer::create_new_element() {
	return memnew(FixedElement);
}

FixedContainer::FixedElement *FixedContainer::find_fixed_element(Frame *p_frame) const {
	return dynamic_cast<FixedElement *>(find_element(p_frame));
}

void FixedContainer::add_frame(Frame *p_frame, const Point &p_pos, const Point &p_size) {
	FixedElement *e = dynamic_cast<FixedElement *>(add_frame_internal(p_frame, false));
	if (!e) {
		return;
	}
	// Reached only once the frame is linked in; a refused frame gives a null element and its
	// request is dropped.
	e->requested_pos = p_pos;
	e->requested_size = p_size;
}

void FixedContainer::set_child_pos(Frame *p_frame, const Point &p_pos) {
	FixedElement *e = p_frame ? find_fixed_element(p_frame) : nullptr;
	if (!e) {
		return;
	}
	e->requested_pos = p_pos;
	// The new position must be stored first, because measuring reads it from the element.
	check_minimum_size();
	update();
}

void FixedContainer::set_child_size(Frame *p_frame, const Point &p_size) {
	FixedElement *e = p_frame ? find_fixed_element(p_frame) : nullptr;
	if (!e) {
		return;
	}
	e->requested_size = p_size;
	check_minimum_size();
	update();
}

Point FixedContainer::get_child_pos(Frame *p_frame) const {
	FixedElement *e = p_frame ? find_fixed_element(p_frame) : nullptr;
	return e ? e->requested_pos : Point();
}

Point FixedContainer::get_child_size(Frame *p_frame) const {
	FixedElement *e = p_frame ? find_fixed_element(p_frame) : nullptr;
	return e ? e->requested_size : Point();
}

// The requested size raised to the frame's minimum, per axis.
static Point effective_size(const FixedContainer::FixedElement *p_element) {
	Point m = layout_clamp(p_element->frame->get_minimum_size());
	Point s = layout_clamp(p_element->requested_size);
	return Point(s.x > m.x ? s.x : m.x, s.y > m.y ? s.y : m.y);
}

// A child at (10, 5) asking for 20 x 20 with a minimum of 30 x 10 counts as 30 x 20, so the
// container needs 40 x 25. Both totals start at 0, so a child lying wholly at negative coordinates
// adds nothing.
Point FixedContainer::get_minimum_size_internal() {
	long long width = 0;
	long long height = 0;
	for (Element *e = get_element_list(); e; e = e->next) {
		FixedElement *fe = dynamic_cast<FixedElement *>(e);
		if (!fe || !fe->frame) {
			continue;
		}
		Point s = effective_size(fe);
		// Widened before adding, since requested_pos is not clamped here and the int sum could
		// overflow.
		long long right = (long long)fe->requested_pos.x + s.x;
		long long bottom = (long long)fe->requested_pos.y + s.y;
		width = right > width ? right : width;
		height = bottom > height ? bottom : height;
	}
	return layout_clamp(width, height);
}

void FixedContainer::resize_internal(const Point &p_size) {
	(void)p_size;
	for (Element *e = get_element_list(); e; e = e->next) {
		FixedElement *fe = dynamic_cast<FixedElement *>(e);
		if (!fe || !fe->frame) {
			continue;
		}
		fe->rect = Rect(layout_clamp(fe->requested_pos), effective_size(fe));
		fe->frame->resize_tree(fe->rect.size);
	}
}

} // namespace GUI
