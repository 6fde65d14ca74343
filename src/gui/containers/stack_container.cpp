// StackContainer: which child is shown, and the full-size layout of the shown ones.
#include "gui/containers/stack_container.h"

#include "gui/base/layout_math.h"

namespace GUI {

StackContainer::StackContainer() {
}

StackContainer::~StackContainer() {
}

int StackContainer::show_only(int p_index, Frame *p_frame) {
	HandlerScope scope; // a walk of the children (see Container::unlink_element)
	int found = -1;
	int index = 0;
	// The walk's step: the first match is shown, every other child hidden.
	auto visit = [&](Element *p_element, int p_at) {
		if (!p_element->frame) {
			return;
		}
		bool match = p_frame ? p_element->frame == p_frame : p_at == p_index;
		if (match && found < 0) {
			found = p_at;
			p_element->frame->show();
		} else {
			p_element->frame->hide();
		}
	};
	// Index 0 is the tail of the element list.
	Element *e = get_element_list_end();
	// Of the walk, only the match and the shown children do anything: a hide
	// of a hidden child does nothing. While no more than one child is shown,
	// and known, and the list is as it was, the walk goes straight to the next
	// of those by the index of elements, so that a raise does not cost the
	// number of children. (A show or hide may call out, and what is called may
	// change the list or show children: the walk then goes on step by step.)
	unsigned long long version = get_list_version();
	while (e && get_list_version() == version) {
		int shown_count = visible_child_count();
		Frame *shown = shown_count == 1 ? sole_visible_child() : nullptr;
		if (shown_count > 1 || (shown_count == 1 && !shown)) {
			break;
		}
		int next = -1;
		if (found < 0) {
			Element *match = nullptr;
			if (p_frame) {
				match = Frame::exists(p_frame) ? find_element(p_frame) : nullptr;
			} else {
				match = element_at(p_index);
			}
			int at = match ? element_index(match) : -1;
			if (at >= index) {
				next = at;
			}
		}
		if (shown) {
			int at = element_index(find_element(shown));
			if (at >= index && (next < 0 || at < next)) {
				next = at;
			}
		}
		if (next < 0) {
			return found; // the rest of the walk would do nothing
		}
		e = element_at(next);
		index = next;
		visit(e, index);
		e = e->prev;
		index++;
	}
	for (; e; e = e->prev, index++) {
		visit(e, index);
	}
	return found;
}

void StackContainer::hide_all() {
	if (visible_child_count() == 0) {
		return;
	}
	// The shown child is known without a walk when it is the only one: the
	// walk's result, for what a walk would hide is this child alone.
	Frame *shown = sole_visible_child();
	if (shown) {
		shown->hide();
		return;
	}
	show_only(-1, nullptr);
}

void StackContainer::add_frame(Frame *p_frame, bool p_raise) {
	// A frame the container would refuse is left untouched (the add reports it).
	bool acceptable = p_frame && !p_frame->get_parent() && !p_frame->is_far_parent_of(this);
	if (acceptable && get_element_list()) {
		if (p_raise) {
			hide_all();
		} else {
			p_frame->hide();
		}
	}
	add_frame_internal(p_frame, p_raise);
}

void StackContainer::raise(int p_index) {
	if (!get_element_list()) {
		return;
	}
	int found = show_only(p_index, nullptr);
	if (found >= 0) {
		child_raised_signal.call(found);
	}
}

void StackContainer::raise_frame(Frame *p_frame) {
	int found = -1;
	if (get_element_list()) {
		// A null frame matches no child: every child is hidden.
		if (p_frame) {
			found = show_only(-1, p_frame);
		} else {
			hide_all();
		}
	}
	child_raised_signal.call(found);
}

Point StackContainer::get_minimum_size_internal() {
	Point m;
	for (Element *e = get_element_list(); e; e = e->next) {
		if (!e->frame || !e->frame->is_visible()) {
			continue;
		}
		Point c = layout_clamp(e->frame->get_minimum_size());
		m.x = c.x > m.x ? c.x : m.x;
		m.y = c.y > m.y ? c.y : m.y;
	}
	return m;
}

void StackContainer::resize_internal(const Point &p_size) {
	Point size = layout_clamp(p_size);
	for (Element *e = get_element_list(); e; e = e->next) {
		if (!e->frame || !e->frame->is_visible()) {
			continue;
		}
		e->rect = Rect(Point(), size);
		e->frame->resize_tree(size);
	}
}

} // namespace GUI
