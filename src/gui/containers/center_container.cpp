// CenterContainer: its one child's slot.
#include "gui/containers/center_container.h"

#include "gui/base/layout_math.h"

namespace GUI {

CenterContainer::CenterContainer() {
}

CenterContainer::~CenterContainer() {
}

void CenterContainer::set_frame(Frame *p_frame) {
	// (A child that went during a handler may still hold its place, empty.)
	if (first_child().frame) {
		GUI::__print_error(ERR_FILE_NAME, __LINE__, "Only ONE child allowed into CenterContainers...");
		return;
	}
	if (add_frame_internal(p_frame, false)) {
		check_minimum_size();
	}
}

void CenterContainer::set_expand_h(bool p_expand) {
	expand_h = p_expand;
	adjust_minimum_size();
}

void CenterContainer::set_expand_v(bool p_expand) {
	expand_v = p_expand;
	adjust_minimum_size();
}

Point CenterContainer::get_minimum_size_internal() {
	Element *e = get_element_list();
	return (e && e->frame) ? layout_clamp(e->frame->get_minimum_size()) : Point();
}

void CenterContainer::resize_internal(const Point &p_size) {
	Element *e = get_element_list();
	if (!e || !e->frame) {
		return;
	}
	Point size = layout_clamp(p_size);
	Point m = layout_clamp(e->frame->get_minimum_size());
	Rect slot(Point((size.x - m.x) / 2, (size.y - m.y) / 2), m);
	if (expand_h) {
		slot.pos.x = 0;
		slot.size.x = size.x;
	}
	if (expand_v) {
		slot.pos.y = 0;
		slot.size.y = size.y;
	}
	e->set_rect(slot);
	// Told the whole slot even when it keeps its minimum size inside it.
	e->frame->resize_tree(slot.size);
}

} // namespace GUI
