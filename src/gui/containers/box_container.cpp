// BoxContainer: measuring the run of children and sharing the free space among the ones that stretch.
#include "gui/containers/box_container.h"

#include "gui/base/layout_math.h"
#include "gui/base/skin_indices.h"
#include "os/memory.h"

namespace GUI {

// A script's container may make plain elements: they count as children that do not stretch.
static BoxContainer::BoxElement *box_element(Container::Element *p_element) {
	return dynamic_cast<BoxContainer::BoxElement *>(p_element);
}

static bool shown(const Container::Element *p_element) {
	return p_element->frame && p_element->frame->is_visible();
}

BoxContainer::BoxContainer(bool p_vertical) :
		vertical(p_vertical), separation(-1) {
}

BoxContainer::~BoxContainer() {
}

Container::Element *BoxContainer::create_new_element() {
	return memnew(BoxElement);
}

int BoxContainer::get_separation() {
	return separation < 0 ? constant(C_BOX_CONTAINER_DEFAULT_SEPARATION) : separation;
}

void BoxContainer::set_separation(int p_separation) {
	separation = p_separation;
}

bool BoxContainer::link_child(Frame *p_frame, int p_stretch, bool p_new) {
	Element *e = p_new ? add_new_frame_internal(p_frame, false) : add_frame_internal(p_frame, false);
	if (!e) {
		return false;
	}
	BoxElement *be = box_element(e);
	if (be) {
		be->stretch = p_stretch;
	}
	return true;
}

void BoxContainer::add_frame(Frame *p_frame, int p_stretch) {
	if (link_child(p_frame, p_stretch, false)) {
		check_minimum_size();
	}
}

void BoxContainer::add_new_frame(Frame *p_frame, int p_stretch) {
	link_child(p_frame, p_stretch, true);
}

Point BoxContainer::get_minimum_size_internal() {
	long long sep = layout_clamp(get_separation());
	long long length = 0;
	long long thickness = 0;
	int count = 0;
	for (Element *e = get_element_list(); e; e = e->next) {
		if (!shown(e)) {
			continue;
		}
		Point m = layout_clamp(e->frame->get_minimum_size());
		length += axis(m);
		if (count > 0) {
			length += sep;
		}
		if (across(m) > thickness) {
			thickness = across(m);
		}
		count++;
	}
	return vertical ? layout_clamp(thickness, length) : layout_clamp(length, thickness);
}

bool BoxContainer::share_free_space(int p_length, int p_separation, long long &r_free, long long &r_stretch_total) {
	int visible = 0;
	long long minsum = 0;
	long long stretch_min = 0;
	long long stretch_total = 0;
	for (Element *e = get_element_list(); e; e = e->next) {
		if (!shown(e)) {
			continue;
		}
		visible++;
		BoxElement *be = box_element(e);
		int min_length = layout_clamp(axis(e->frame->get_minimum_size()));
		minsum += min_length;
		if (!be) {
			continue;
		}
		be->min_length = min_length;
		be->expanding = be->stretch > 0;
		if (be->expanding) {
			stretch_total += be->stretch;
			stretch_min += min_length;
		}
	}
	long long avail = (long long)p_length - (long long)p_separation * (visible - 1);
	long long free = avail - minsum + stretch_min;
	if (free < 0) {
		// Even the children that keep their minimum do not fit: left as they are.
		return false;
	}
	// Kept within the layout range, so that a share (free x stretch) fits 64 bits.
	free = free > LAYOUT_LIMIT ? (long long)LAYOUT_LIMIT : free;
	// A child whose share falls below its minimum keeps its minimum instead,
	// and the others share again from the start.
	bool dropped = true;
	while (stretch_total > 0 && dropped) {
		dropped = false;
		for (Element *e = get_element_list(); e && !dropped; e = e->next) {
			BoxElement *be = box_element(e);
			if (!shown(e) || !be || !be->expanding) {
				continue;
			}
			if (free * be->stretch / stretch_total < be->min_length) {
				be->expanding = false;
				stretch_total -= be->stretch;
				free = layout_clamp(free - be->min_length);
				dropped = true;
			}
		}
	}
	if (free < 0) {
		GUI::__print_error(ERR_FILE_NAME, __LINE__, "Negative stretchable space");
		return false;
	}
	r_free = free;
	r_stretch_total = stretch_total;
	return true;
}

void BoxContainer::place_children(const Point &p_size, int p_separation, long long p_free, long long p_stretch_total) {
	int length_total = axis(p_size);
	int thickness = across(p_size);
	Element *first_added = get_element_list_end();
	bool from_the_end = p_stretch_total > 0;
	// With stretching children the run ends at the far edge, so it is laid from
	// there, last-added first; the first-added child takes what the truncated
	// shares leave over. Without, it is packed from the start.
	long long pen = from_the_end ? length_total : 0;
	for (Element *e = from_the_end ? get_element_list() : first_added; e; e = from_the_end ? e->next : e->prev) {
		if (!shown(e)) {
			continue;
		}
		BoxElement *be = box_element(e);
		long long length;
		if (be && be->expanding) {
			length = p_free * be->stretch / p_stretch_total;
		} else {
			length = be ? be->min_length : layout_clamp(axis(e->frame->get_minimum_size()));
		}
		long long start;
		if (from_the_end) {
			pen -= length;
			if (e == first_added) {
				length += pen;
				pen = 0;
			}
			start = pen;
			pen -= p_separation;
		} else {
			start = pen;
			pen += length + p_separation;
		}
		Rect slot = vertical ? Rect(layout_clamp(0, start), layout_clamp(thickness, length))
							 : Rect(layout_clamp(start, 0), layout_clamp(length, thickness));
		e->set_rect(slot);
		e->frame->resize_tree(e->rect.size);
	}
}

void BoxContainer::resize_internal(const Point &p_size) {
	if (!get_element_list()) {
		return;
	}
	Point size = layout_clamp(p_size);
	int sep = layout_clamp(get_separation());
	long long free = 0;
	long long stretch_total = 0;
	if (!share_free_space(axis(size), sep, free, stretch_total)) {
		return;
	}
	place_children(size, sep, free, stretch_total);
}

} // namespace GUI
