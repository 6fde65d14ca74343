// Container: the child list, background and child drawing, hit tests, minimum sizes and focus order.
#include "gui/base/container.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/pointer_index.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "os/memory.h"
#include "types/scoped_value.h"

#include <deque>
#include <memory>
#include <vector>

namespace GUI {

#define CONTAINER_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

class ContainerPrivate {
public:
	StyleBox own_stylebox;
	Container::Element *head = nullptr;
	Container::Element *tail = nullptr;
	Point minimum_size;
	Point last_size;
	bool destroying = false;
	// Elements left without their frame wait in the list (see unlink_element),
	// listed here too, and indexed, so that telling whether an element is
	// still listed costs the same at any number of children. (Each child
	// names its own element: Frame::listing.)
	std::vector<Container::Element *> gone;
	PointerIndex<bool> gone_index;
	bool has_gone = false;
	Container *next_with_gone = nullptr;
	Container *prev_with_gone = nullptr;
	// Every element from the tail: places[k] has index k and place
	// first_place + k. Links at either end and frees at either end keep it;
	// another free drops it. Made only when first asked, so that the many
	// containers never indexed by position pay nothing for it.
	std::unique_ptr<std::deque<Container::Element *> > places;
	long long first_place = 0;
	unsigned long long version = 0;
};

// The containers whose lists hold elements that went, newest first.
static Container *containers_with_gone = nullptr;

void (*Container::Element::destroy_hook)(Element *p_element) = nullptr;

void Container::Element::set_rect(const Rect &p_slot) {
	if (!frame || (frame->can_fill_horizontal() && frame->can_fill_vertical())) {
		rect = p_slot;
		return;
	}
	Point m = frame->get_minimum_size();
	rect = p_slot;
	// In 64 bits: a script may give a frame any minimum size.
	if (!frame->can_fill_vertical()) {
		rect.pos.y = layout_clamp(p_slot.pos.y + ((long long)p_slot.size.y - m.y) / 2);
		rect.size.y = layout_clamp(m.y);
	}
	if (!frame->can_fill_horizontal()) {
		rect.pos.x = layout_clamp(p_slot.pos.x + ((long long)p_slot.size.x - m.x) / 2);
		rect.size.x = layout_clamp(m.x);
	}
}

Container::Container() {
	cp = memnew(ContainerPrivate);
}

void Container::leave_gone_list() {
	if (!cp->has_gone) {
		return;
	}
	if (cp->prev_with_gone) {
		cp->prev_with_gone->cp->next_with_gone = cp->next_with_gone;
	} else {
		containers_with_gone = cp->next_with_gone;
	}
	if (cp->next_with_gone) {
		cp->next_with_gone->cp->prev_with_gone = cp->prev_with_gone;
	}
	cp->next_with_gone = nullptr;
	cp->prev_with_gone = nullptr;
	cp->has_gone = false;
}

Container::~Container() {
	// Before the children go, whose slots may reach this container: no script
	// value names it any more, a delete of it does nothing, and it is no
	// longer its parent's child, so that a delete of the parent (or of this
	// container's window) does not free it a second time.
	begin_destruction();
	if (is_listed_in_parent()) {
		get_parent()->remove_frame(this);
	}
	leave_gone_list();
	cp->gone.clear();
	cp->gone_index.clear();
	cp->destroying = true;
	while (cp->head) {
		Element *e = cp->head;
		Frame *f = e->frame;
		// Out of the list before the child goes: it is no longer a child.
		// (A child already being destroyed, further up, is left to finish.)
		free_element(e);
		Frame::destroy(f);
	}
	cp->destroying = false;
	memdelete(cp);
	cp = nullptr;
	// A frame a script pointed here with set_parent, without being a child.
	Frame::forget_container(this);
}

Container::Element *Container::create_new_element() {
	return memnew(Element);
}

Container::Element *Container::add_frame_internal(Frame *p_frame, bool p_append) {
	return link_frame(p_frame, p_append, true);
}

Container::Element *Container::add_new_frame_internal(Frame *p_frame, bool p_append) {
	return link_frame(p_frame, p_append, false);
}

Container::Element *Container::link_frame(Frame *p_frame, bool p_append, bool p_may_be_listed) {
	if (!p_frame) {
		return nullptr;
	}
	if (p_frame->get_parent()) {
		CONTAINER_REPORT("Child already has a parent!");
		return nullptr;
	}
	// (A script may have cleared the parent of a child that is still listed.)
	if (p_may_be_listed && is_child(p_frame)) {
		CONTAINER_REPORT("Trying to add frame twice");
		return nullptr;
	}
	// A container cannot hold itself or one of its parents. (The walk up asks
	// each frame its parent, which a script's frame may answer itself: it
	// costs the depth, whatever the number of children.)
	if (p_frame->is_far_parent_of(this)) {
		CONTAINER_REPORT("Trying to add a parent as a child");
		return nullptr;
	}
	Element *e = create_new_element();
	if (!e) {
		return nullptr;
	}
	// A script's element may come with links of its own: they are not the list's.
	e->frame = p_frame;
	e->next = nullptr;
	e->prev = nullptr;
	cp->version++;
	if (cp->places) {
		if (p_append && cp->head) {
			e->place = --cp->first_place;
			cp->places->push_front(e);
		} else {
			e->place = cp->first_place + (long long)cp->places->size();
			cp->places->push_back(e);
		}
	}
	if (!cp->head) {
		cp->head = cp->tail = e;
	} else if (p_append) {
		e->prev = cp->tail;
		cp->tail->next = e;
		cp->tail = e;
	} else {
		e->next = cp->head;
		cp->head->prev = e;
		cp->head = e;
	}
	p_frame->add_listing(this, e);
	p_frame->set_parent(this);
	if (get_window()) {
		p_frame->set_window(get_window());
		get_window()->set_tree_size_changed();
	}
	return e;
}

bool Container::visible_area(const Element *p_element, const Point &p_offset, Rect &r_area) const {
	if (!p_element->frame || !p_element->frame->is_visible()) {
		return false;
	}
	r_area = Rect(p_element->rect.pos + p_offset, p_element->rect.size);
	return true;
}

void Container::unlink_element(Element *p_element) {
	// The destructor's own walk takes the head each time: what goes meanwhile
	// (a child's slot deleting a sibling) leaves the list at once.
	if (HandlerScope::active() && !cp->destroying) {
		drop_frame_index(p_element);
		p_element->frame = nullptr;
		cp->gone.push_back(p_element);
		cp->gone_index.set(p_element, true);
		if (!cp->has_gone) {
			cp->has_gone = true;
			cp->prev_with_gone = nullptr;
			cp->next_with_gone = containers_with_gone;
			if (containers_with_gone) {
				containers_with_gone->cp->prev_with_gone = this;
			}
			containers_with_gone = this;
		}
		return;
	}
	free_element(p_element);
}

void Container::drop_frame_index(Element *p_element) {
	if (!p_element->frame) {
		return;
	}
	p_element->frame->drop_listing(this, p_element);
}

bool Container::free_one_gone() {
	Container *c = containers_with_gone;
	if (!c) {
		return false;
	}
	c->leave_gone_list();
	std::vector<Element *> gone;
	gone.swap(c->cp->gone);
	for (Element *e : gone) {
		c->cp->gone_index.erase(e);
		c->free_element(e);
	}
	return true;
}

void Container::free_element(Element *p_element) {
	drop_frame_index(p_element);
	cp->version++;
	if (cp->places) {
		std::deque<Element *> &places = *cp->places;
		if (!places.empty() && places.front() == p_element) {
			places.pop_front();
			cp->first_place++;
		} else if (!places.empty() && places.back() == p_element) {
			places.pop_back();
		} else {
			cp->places.reset();
		}
	}
	if (p_element->prev) {
		p_element->prev->next = p_element->next;
	} else {
		cp->head = p_element->next;
	}
	if (p_element->next) {
		p_element->next->prev = p_element->prev;
	} else {
		cp->tail = p_element->prev;
	}
	memdelete(p_element);
}

void Container::remove_frame(Frame *p_frame) {
	Element *e = find_element(p_frame);
	if (e) {
		unlink_element(e);
		return;
	}
	if (cp->destroying) {
		return;
	}
	CONTAINER_REPORT("Trying to delete unexisting frame");
}

void Container::clear() {
	if (cp->destroying) {
		return;
	}
	HandlerScope scope;
	Element *e = cp->head;
	while (e) {
		Element *next = e->next;
		Frame *f = e->frame;
		unlink_element(e);
		if (f) {
			// The former child now belongs to the caller: it must not reach this
			// container (which may be deleted first) or keep the window's focus.
			if (get_window()) {
				get_window()->frame_hide_notify(f);
			}
			f->set_parent(nullptr);
			f->set_window(nullptr);
		}
		e = next;
	}
	if (get_window()) {
		get_window()->set_tree_size_changed();
	}
}

Frame *Container::sole_visible_child() const {
	// The last to become one is still one, and no other is.
	if (visible_listed == 1 && last_visible_listed) {
		return last_visible_listed;
	}
	return nullptr;
}

bool Container::is_child(Frame *p_frame) const {
	// (Asked also of frames that are gone.)
	return Frame::exists(p_frame) && find_element(p_frame) != nullptr;
}

Container::Element *Container::find_element(Frame *p_frame) const {
	return p_frame ? (Element *)p_frame->listing(this) : nullptr;
}

Point Container::get_child_pos(Frame *p_frame) {
	Element *e = find_element(p_frame);
	if (e) {
		return p_frame->is_visible() ? e->rect.pos + get_margin_offset() : Point();
	}
	return Point();
}

Point Container::get_child_size(Frame *p_frame) {
	Element *e = find_element(p_frame);
	if (e) {
		return p_frame->is_visible() ? e->rect.size : Point();
	}
	return Point();
}

ChildIterator Container::first_child() {
	ChildIterator it;
	Element *e = cp->head;
	while (e && !e->frame) {
		e = e->next; // (one that went)
	}
	it.element = e;
	it.frame = e ? e->frame : nullptr;
	return it;
}

ChildIterator Container::next_child(const ChildIterator &p_from) {
	ChildIterator it;
	// An iterator kept past a removal may name an element that is gone: only
	// one still in this list is followed.
	// (Its frame may be gone too: it is asked only when it exists.)
	Element *from = p_from.element;
	bool listed = from && (cp->gone_index.has(from) || (Frame::exists(p_from.frame) && p_from.frame->listing(this) == (void *)from));
	Element *e = listed ? p_from.element->next : nullptr;
	while (e && !e->frame) {
		e = e->next; // (one that went)
	}
	if (e) {
		it.element = e;
		it.frame = e->frame;
	}
	return it;
}

Container::Element *Container::get_element_list() const {
	return cp->head;
}

Container::Element *Container::get_element_list_end() const {
	return cp->tail;
}

void Container::rebuild_places() {
	cp->places.reset(new std::deque<Element *>());
	cp->first_place = 0;
	for (Element *e = cp->tail; e; e = e->prev) {
		e->place = (long long)cp->places->size();
		cp->places->push_back(e);
	}
}

Container::Element *Container::element_at(int p_index) {
	if (!cp->places) {
		rebuild_places();
	}
	if (p_index < 0 || (size_t)p_index >= cp->places->size()) {
		return nullptr;
	}
	return (*cp->places)[(size_t)p_index];
}

int Container::element_index(Element *p_element) {
	if (!cp->places) {
		rebuild_places();
	}
	return (int)(p_element->place - cp->first_place);
}

unsigned long long Container::get_list_version() const {
	return cp->version;
}

void Container::set_stylebox_override(const StyleBox &p_box) {
	cp->own_stylebox = held_to_layout(p_box);
}

const StyleBox &Container::container_stylebox() {
	if (cp->own_stylebox.mode != StyleBox::MODE_NONE) {
		return cp->own_stylebox;
	}
	if (get_parent()) {
		return stylebox(SB_CONTAINER);
	}
	if (get_window() && get_window()->get_mode() == Window::MODE_POPUP) {
		return stylebox(SB_POPUP_BG);
	}
	return stylebox(SB_ROOT_CONTAINER);
}

Point Container::get_margin_offset() {
	Painter *painter = get_window() ? get_window()->get_painter() : nullptr;
	if (!painter) {
		return Point();
	}
	const StyleBox &box = container_stylebox();
	return Point(painter->get_stylebox_margin(box, MARGIN_LEFT), painter->get_stylebox_margin(box, MARGIN_TOP));
}

void Container::set_minimum_size(const Point &p_size) {
	// Held to the layouts' range, as every size a script gives.
	cp->minimum_size = layout_clamp(p_size);
}

Point Container::get_minimum_size() {
	HandlerScope scope; // a walk of the children (see unlink_element)
	if (!get_window()) {
		return cp->minimum_size;
	}
	Point m = get_minimum_size_internal();
	Painter *painter = get_window()->get_painter();
	if (painter) {
		// Both may be as large as the layouts' range: their sum is held to it.
		Point box = painter->get_stylebox_min_size(container_stylebox(), false);
		m = layout_clamp((long long)m.x + box.x, (long long)m.y + box.y);
	}
	if (cp->minimum_size.x > m.x) {
		m.x = cp->minimum_size.x;
	}
	if (cp->minimum_size.y > m.y) {
		m.y = cp->minimum_size.y;
	}
	return m;
}

void Container::check_minimum_size() {
	Window *w = get_window();
	if (!w) {
		return;
	}
	Point m = get_minimum_size();
	if (m.x > cp->last_size.x || m.y > cp->last_size.y) {
		if (get_parent()) {
			w->frame_request_resize(get_parent());
			get_parent()->check_minimum_size();
		} else {
			w->frame_request_resize(nullptr);
			w->set_tree_size_changed();
		}
	} else {
		w->frame_request_resize(this);
		w->set_tree_size_changed();
	}
}

void Container::resize_tree(const Point &p_size) {
	HandlerScope scope; // a walk of the children (see unlink_element)
	Frame::resize_tree(p_size);
	Point content = p_size;
	Painter *painter = get_window() ? get_window()->get_painter() : nullptr;
	if (painter) {
		content = content - painter->get_stylebox_min_size(container_stylebox(), false);
	}
	resize_internal(content);
	cp->last_size = p_size;
}

void Container::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	Painter *painter = get_window() ? get_window()->get_painter() : nullptr;
	if (!painter) {
		return;
	}
	painter->draw_stylebox(container_stylebox(), Point(), p_size, p_exposed);
}

void Container::draw_tree(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	HandlerScope scope; // a walk of the children (see unlink_element)
	draw(p_pos, p_size, p_exposed);
	Painter *painter = get_window() ? get_window()->get_painter() : nullptr;
	if (!painter) {
		return;
	}
	Point offset = get_margin_offset();
	for (Element *e = cp->head; e; e = e->next) {
		Frame *child = e->frame;
		Rect area;
		if (!visible_area(e, offset, area) || !area.intersects_with(p_exposed)) {
			continue;
		}
		painter->push_local_rect(area);
		bool clipped = child->is_clipping();
		if (clipped) {
			painter->push_clip_rect(Rect(Point(), area.size));
		}
		Rect part = p_exposed.clip(area);
		part.pos = part.pos - area.pos;
		if (part.size.x > 0 && part.size.y > 0) {
			child->draw_tree(p_pos + area.pos, area.size, part);
		}
		painter->pop_local_rect();
		if (clipped) {
			painter->pop_clip_rect();
		}
	}
}

Frame *Container::get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local) {
	HandlerScope scope; // a walk of the children (see unlink_element)
	(void)p_size;
	Point offset = get_margin_offset();
	for (Element *e = cp->tail; e; e = e->prev) {
		Frame *child = e->frame;
		Rect area;
		if (!visible_area(e, offset, area) || !area.has_point(p_pos)) {
			continue;
		}
		Frame *hit = child->get_child_at_pos(p_pos - area.pos, area.size, r_local);
		if (hit) {
			return hit;
		}
	}
	return nullptr;
}

void Container::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_pos;
	(void)p_button;
	(void)p_pressed;
	(void)p_modifier_mask;
}

void Container::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	(void)p_pos;
	(void)p_modifier_mask;
}

void Container::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_pos;
	(void)p_rel;
	(void)p_button_mask;
}

bool Container::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_scancode;
	(void)p_pressed;
	(void)p_echo;
	(void)p_modifier_mask;
	return false;
}

void Container::skin_changed() {
	HandlerScope scope; // a walk of the children (see unlink_element)
	for (Element *e = cp->head; e; e = e->next) {
		if (e->frame) {
			e->frame->skin_changed();
		}
	}
}

Frame *Container::focus_walk(Frame *p_from, bool p_forward) {
	HandlerScope scope; // a walk of the children (see unlink_element)
	// Forward (Tab) visits the children from the tail, backward from the head.
	bool found = (p_from == nullptr);
	for (Element *e = p_forward ? cp->tail : cp->head; e; e = p_forward ? e->prev : e->next) {
		Frame *child = e->frame;
		if (!child || !child->is_visible()) {
			continue;
		}
		if (found) {
			Frame *f = p_forward ? child->next_in_focus(nullptr) : child->prev_in_focus(nullptr);
			if (f) {
				return f;
			}
		}
		if (child == p_from) {
			found = true;
		}
	}
	if (!p_from) {
		return nullptr;
	}
	if (get_parent()) {
		return p_forward ? get_parent()->next_in_focus(this) : get_parent()->prev_in_focus(this);
	}
	// The root starts again from the beginning.
	return p_forward ? next_in_focus(nullptr) : prev_in_focus(nullptr);
}

Frame *Container::next_in_focus(Frame *p_from) {
	return focus_walk(p_from, true);
}

Frame *Container::prev_in_focus(Frame *p_from) {
	return focus_walk(p_from, false);
}

void Container::set_window(Window *p_window) {
	if (p_window == get_window()) {
		return;
	}
	Frame::set_window(p_window);
	HandlerScope scope; // a walk of the children (see unlink_element)
	for (Element *e = cp->head; e; e = e->next) {
		if (e->frame) {
			e->frame->set_window(p_window);
		}
	}
}

String Container::get_type() {
	return "Container";
}

Frame *Container::find_closest_focusable_to(Point p_from, Direction p_dir, int &r_best_distance) {
	HandlerScope scope; // a walk of the children (see unlink_element)
	Frame *result = nullptr;
	Point offset = get_margin_offset();
	for (Element *e = cp->head; e; e = e->next) {
		Frame *child = e->frame;
		Rect area;
		if (!visible_area(e, offset, area)) {
			continue;
		}
		if (child->get_focus_mode() == FOCUS_ALL) {
			Point point;
			bool eligible = false;
			switch (p_dir) {
				case UP:
					point = Point(area.pos.x, area.pos.y + area.size.y);
					eligible = point.y <= p_from.y;
					break;
				case LEFT:
					point = Point(area.pos.x + area.size.x, area.pos.y);
					eligible = point.x <= p_from.x;
					break;
				case DOWN:
					point = area.pos;
					eligible = point.y >= p_from.y;
					break;
				case RIGHT:
					point = area.pos;
					eligible = point.x >= p_from.x;
					break;
			}
			if (eligible) {
				long long dx = (long long)point.x - p_from.x;
				long long dy = (long long)point.y - p_from.y;
				long long d = dx * dx + dy * dy;
				if (d < r_best_distance) {
					r_best_distance = (int)d;
					result = child;
				}
			}
		}
		Frame *inner = child->find_closest_focusable_to(p_from - area.pos, p_dir, r_best_distance);
		if (inner) {
			result = inner;
		}
	}
	return result;
}

} // namespace GUI
