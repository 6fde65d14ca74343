// Window: the window tree, showing, hiding and placing, and the root frame and its layout.
#include "gui/base/window.h"

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/timer.h"
#include "gui/base/window_private.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/label.h"
#include "os/memory.h"
#include "types/script_errors.h"
#include "types/no_raise_scope.h"

namespace GUI {

using namespace window_detail;

namespace {

const int TOOLTIP_INTERVAL_MS = 250;

Point max_point(const Point &p_a, const Point &p_b) {
	return Point(p_a.x > p_b.x ? p_a.x : p_b.x, p_a.y > p_b.y ? p_a.y : p_b.y);
}

} // namespace

void (*Window::destroy_hook)(Window *p_window) = nullptr;
void (*Window::freed_hook)(const void *p_window) = nullptr;

void Window::init_fields() {
	root_data = nullptr;
	root_frame = nullptr;
	hovered = nullptr;
	focused = nullptr;
	grab = nullptr;
	pressed_buttons = 0;
	visible = false;
	size_mode = SIZE_NORMAL;
	mode = MODE_NORMAL;
	parent = nullptr;
	size_changed = true;
	first_child = nullptr;
	last_child = nullptr;
	next_sibling = nullptr;
	prev_sibling = nullptr;
	event_window = nullptr;
	root = nullptr;
	no_local_updates = false;
	withdrawn = false;
	dying = false;
	next_withdrawn = nullptr;
	prev_withdrawn = nullptr;
}

// The withdrawn windows, oldest first.
static WithdrawnQueue<Window> withdrawn_windows;

bool Window::free_one_withdrawn() {
	return withdrawn_windows.free_oldest();
}

void Window::delete_when_idle(Window *p_window) {
	if (p_window && p_window->dying) {
		return; // freed by the destruction under way
	}
	withdrawn_windows.delete_when_idle(p_window);
}

void Window::free_now(Window *p_window) {
	if (!p_window || p_window->dying) {
		return;
	}
	// Cut off from scripts before any part of its destructor runs.
	p_window->dying = true;
	if (destroy_hook) {
		destroy_hook(p_window);
	}
	memdelete(p_window);
}

bool Window::holds_window(const Window *p_window) const {
	for (const Window *w = p_window; w; w = w->parent) {
		if (w == this) {
			return true;
		}
	}
	return false;
}

void Window::withdraw() {
	withdrawn = true;
	for (WindowWatch *w = window_watches; w; w = w->outer) {
		if (w->window == this) {
			w->gone = true;
		}
	}
	if (destroy_hook) {
		destroy_hook(this);
	}
	if (visible && parent) {
		queue_uncovered_area();
	}
	visible = false;
	if (!root || !root->root_data) {
		return;
	}
	// The window keeps its place among its parent's children, hidden, so that
	// a parent freed first frees it too; no event reaches it or a window inside it.
	RootData *rd = root->root_data;
	for (ModalStack **m = &rd->modal_stack; *m;) {
		if (holds_window((*m)->window)) {
			ModalStack *gone = *m;
			*m = gone->next;
			memdelete(gone);
		} else {
			m = &(*m)->next;
		}
	}
	if (holds_window(root->event_window)) {
		root->event_window = rd->modal_stack ? rd->modal_stack->window : parent;
	}
	if (rd->tooltip_frame && holds_window(rd->tooltip_frame->get_window())) {
		rd->tooltip_frame = nullptr;
		Window *tooltip = rd->tooltip_window;
		if (tooltip && tooltip->visible && !holds_window(tooltip)) {
			tooltip->hide();
		}
	}
}

Window::Window(Painter *p_painter, Timer *p_timer, Skin *p_skin) {
	init_fields();
	visible = true;
	root = this;
	event_window = this;
	root_data = memnew(RootData);
	if (root_data) {
		root_data->skin = p_skin;
		root_data->painter = p_painter;
		root_data->timer = p_timer;
	}
	create_tooltip();
}

Window::Window(Window *p_parent, Mode p_mode, SizeMode p_size_mode) {
	init_fields();
	mode = p_mode;
	size_mode = p_size_mode;
	parent = p_parent;
	if (parent) {
		root = parent->root;
		next_sibling = parent->first_child;
		if (next_sibling) {
			next_sibling->prev_sibling = this;
		} else {
			parent->last_child = this;
		}
		parent->first_child = this;
	}
}

void Window::create_tooltip() {
	if (!root_data) {
		return;
	}
	Window *tooltip = memnew(Window(this, MODE_NORMAL, SIZE_NORMAL));
	if (!tooltip) {
		return;
	}
	tooltip->hide();
	root_data->tooltip_window = tooltip;
	CenterContainer *box = memnew(CenterContainer);
	if (box) {
		box->add_stylebox_override(SB_ROOT_CONTAINER, SB_TOOLTIP_BG);
		tooltip->set_root_frame(box);
		Label *label = memnew(Label("", Label::ALIGN_LEFT));
		if (label) {
			box->set_frame(label);
			label->add_color_override(COLOR_LABEL_FONT, COLOR_TOOLTIP_FONT);
			label->add_font_override(FONT_LABEL, FONT_TOOLTIP);
			root_data->tooltip_label = label;
		}
	}
	if (root_data->timer) {
		root_data->tooltip_timer_id = root_data->timer->create_timer(Method(this, &Window::tooltip_timer_cbk), TOOLTIP_INTERVAL_MS);
	}
}

Window::~Window() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	dying = true;
	if (withdrawn) {
		withdrawn_windows.unlink(this);
	}
	if (destroy_hook) {
		destroy_hook(this);
	}
	for (WindowWatch *w = window_watches; w; w = w->outer) {
		if (w->window == this) {
			w->gone = true;
		}
	}
	if (mode == MODE_MODAL || mode == MODE_POPUP) {
		remove_from_modal_stack();
	}
	if (root && root->event_window == this) {
		root->event_window = parent;
	}
	if (root && root != this && root->root_data && root->root_data->tooltip_window == this) {
		root->root_data->tooltip_window = nullptr;
		root->root_data->tooltip_label = nullptr;
	}
	if (root_frame) {
		Container *frame = root_frame;
		root_frame = nullptr;
		Frame::destroy(frame);
	}
	while (first_child) {
		Window *child = first_child;
		if (child->dying) {
			// Being destroyed further up (a slot of it deleted this window):
			// it finishes there, naming this window no more.
			child->unlink_from_parent();
			child->orphan();
			continue;
		}
		// Each child unlinks itself as it dies.
		free_now(child);
	}
	// A child that held the event role handed it to this window as it died.
	if (root && root->event_window == this) {
		root->event_window = parent;
	}
	unlink_from_parent();
	if (root_data) {
		// The tooltip callback must never reach a dead window. The service
		// should outlive the root; one already gone is not touched.
		Timer *timer = root_data->timer;
		if (timer && root_data->tooltip_timer_id != -1 && Timer::exists(timer)) {
			timer->remove_timer(root_data->tooltip_timer_id);
		}
		while (root_data->update_rects) {
			UpdateRectList *r = root_data->update_rects;
			root_data->update_rects = r->next;
			memdelete(r);
		}
		while (root_data->modal_stack) {
			ModalStack *m = root_data->modal_stack;
			root_data->modal_stack = m->next;
			memdelete(m);
		}
		memdelete(root_data);
		root_data = nullptr;
	}
	// A frame a script attached by hand keeps no link to this window.
	Frame::forget_window(this);
	if (freed_hook) {
		freed_hook(this);
	}
}

void Window::unlink_from_parent() {
	if (!parent) {
		return;
	}
	if (prev_sibling) {
		prev_sibling->next_sibling = next_sibling;
	} else if (parent->first_child == this) {
		parent->first_child = next_sibling;
	}
	if (next_sibling) {
		next_sibling->prev_sibling = prev_sibling;
	} else if (parent->last_child == this) {
		parent->last_child = prev_sibling;
	}
	next_sibling = nullptr;
	prev_sibling = nullptr;
}

void Window::orphan() {
	const Window *going = parent;
	parent = nullptr;
	if (root && (root == going || root->dying)) {
		forget_root(root);
	}
}

void Window::forget_root(const Window *p_root) {
	if (root == p_root) {
		root = nullptr;
	}
	for (Window *c = first_child; c; c = c->next_sibling) {
		c->forget_root(p_root);
	}
}

void Window::set_root_frame_internal(Container *p_frame) {
	(void)p_frame;
}

// Tree -----------------------------------------------------------------------

void Window::raise() {
	if (parent) {
		parent->raise_window(this);
	}
}

void Window::raise_window(Window *p_child) {
	if (!first_child || !first_child->next_sibling) {
		return;
	}
	// Every window is in its parent's list from its making to its end.
	if (!p_child || p_child->parent != this || !p_child->next_sibling) {
		return; // not a child, or already on top
	}
	p_child->unlink_from_parent();
	p_child->prev_sibling = last_child;
	last_child->next_sibling = p_child;
	last_child = p_child;
}

Point Window::get_global_pos() const {
	// Every level counts, so that windows nested deeper than one level are
	// drawn and hit where their redraw areas are computed.
	return parent ? parent->get_global_pos() + pos : pos;
}

Painter *Window::get_painter() const {
	if (!root || !root->root_data) {
		WINDOW_REPORT("No root");
		return nullptr;
	}
	return root->root_data->painter;
}

Timer *Window::get_timer() const {
	if (!root || !root->root_data) {
		WINDOW_REPORT("No root");
		return nullptr;
	}
	return root->root_data->timer;
}

Skin *Window::get_skin() const {
	if (!root || !root->root_data) {
		WINDOW_REPORT("No root");
		return nullptr;
	}
	return root->root_data->skin;
}

// Showing, hiding, placing ------------------------------------------------------

void Window::queue_own_area() {
	// A hidden window covers nothing on the screen; hide() queues what it uncovers.
	if (no_local_updates || !root || !visible) {
		return;
	}
	root->add_update_rect(Rect(get_global_pos(), size));
}

void Window::queue_uncovered_area() {
	if (no_local_updates || !root) {
		return;
	}
	root->add_update_rect(Rect(get_global_pos(), size));
}

void Window::drop_pointer_state() {
	if (hovered) {
		Frame *h = hovered;
		hovered = nullptr;
		h->mouse_leave();
	}
	grab = nullptr;
	// A release that goes elsewhere must not leave a held button behind,
	// or the next grab here would never end.
	pressed_buttons = 0;
}

void Window::show() {
	HandlerScope scope;
	if (visible || withdrawn) {
		return;
	}
	if ((mode == MODE_MODAL || mode == MODE_POPUP) && root && root->root_data) {
		WatchWindow watch(this);
		Window *previous = root->event_window;
		if (previous) {
			previous->drop_pointer_state();
			if (watch.gone()) {
				return;
			}
		}
		root->event_window = this;
		ModalStack *entry = memnew(ModalStack);
		if (entry) {
			entry->window = this;
			entry->next = root->root_data->modal_stack;
			root->root_data->modal_stack = entry;
		}
		raise();
	}
	if (parent && root_frame) {
		adjust_size_type();
	}
	visible = true;
	grab = nullptr;
	pressed_buttons = 0;
	if (!parent) {
		return;
	}
	if (root_frame && !focused) {
		Frame *first = root_frame->next_in_focus(nullptr);
		if (first) {
			focused = first;
			first->focus_enter();
			first->update();
		}
	}
	queue_own_area();
}

void Window::remove_from_modal_stack() {
	if (!root || !root->root_data) {
		return;
	}
	RootData *rd = root->root_data;
	for (ModalStack **m = &rd->modal_stack; *m;) {
		if ((*m)->window == this) {
			ModalStack *gone = *m;
			*m = gone->next;
			memdelete(gone);
		} else {
			m = &(*m)->next;
		}
	}
	if (root->event_window == this) {
		if (rd->modal_stack) {
			root->event_window = rd->modal_stack->window;
		} else if (parent) {
			root->event_window = parent;
		}
	}
}

void Window::hide() {
	HandlerScope scope;
	if (mode == MODE_MODAL || mode == MODE_POPUP) {
		remove_from_modal_stack();
	}
	// A hidden window gets no events: a normal window that took the event
	// role with a press hands it on as a modal window does.
	if (root && root != this && root->event_window == this) {
		RootData *rd = root->root_data;
		root->event_window = (rd && rd->modal_stack) ? rd->modal_stack->window : parent;
	}
	visible = false;
	if (!parent) {
		return;
	}
	queue_uncovered_area();
	if (focused) {
		WatchWindow watch(this);
		focused->window_hid();
		if (watch.gone()) {
			return;
		}
	}
	if (root && root->root_data) {
		RootData *rd = root->root_data;
		Window *tooltip = rd->tooltip_window;
		if (tooltip && tooltip != this && tooltip->visible && rd->tooltip_frame && rd->tooltip_frame->get_window() == this) {
			tooltip->hide();
		}
	}
}

void Window::set_pos(const Point &p_given_pos) {
	const Point p_pos = limited(p_given_pos);
	queue_own_area();
	pos = p_pos;
	queue_own_area();
}

void Window::set_size(const Point &p_given_size, bool p_force) {
	HandlerScope scope;
	const Point p_size = limited(p_given_size);
	(void)p_force;
	if (!root_frame) {
		size = p_size;
		return;
	}
	uint64_t cut_short = ScriptErrors::cut_short_count();
	ScriptErrors::Watch sizing;
	Point wanted = max_point(p_size, root_frame->get_minimum_size());
	if (wanted == size) {
		return;
	}
	size = wanted;
	// The second pass lets containers settle on sizes that depend on their children's first layout.
	root_frame->resize_tree(size);
	root_frame->resize_tree(size);
	if (ScriptErrors::cut_short_count() != cut_short || sizing.seen()) {
		// A script override failed (or met Lua's nesting limit) and answered
		// nothing: the next check for updates lays the tree out again.
		size_changed = true;
	}
	queue_own_area();
}

void Window::place_by_mode(const Point &p_pos) {
	if (p_pos == pos) {
		return;
	}
	if (visible) {
		set_pos(p_pos);
	} else {
		pos = p_pos;
	}
}

void Window::adjust_size_type() {
	if (!parent) {
		return;
	}
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	Point display = painter->get_display_size();
	Point minimum = root_frame ? root_frame->get_minimum_size() : Point();
	Point parent_global = parent->get_global_pos();
	switch (size_mode) {
		case SIZE_NORMAL: {
			Point g = get_global_pos();
			Point moved = pos;
			if (g.y < 0) {
				moved.y += -g.y;
			}
			if (g.x < 0) {
				moved.x += -g.x;
			}
			if (g.y + size.y > display.y) {
				moved.y -= g.y + size.y - display.y;
			}
			if (g.x + size.x > display.x) {
				moved.x -= g.x + size.x - display.x;
			}
			place_by_mode(moved);
		} break;
		case SIZE_CENTER:
			set_size(minimum, true);
			place_by_mode(Point((display.x - size.x) / 2, (display.y - size.y) / 2) - parent_global);
			break;
		case SIZE_TOPLEVEL_CENTER:
			set_size(Point((3 * display.x) / 4, (3 * display.y) / 4), true);
			place_by_mode(Point((display.x - size.x) / 2, (display.y - size.y) / 2) - parent_global);
			break;
		case SIZE_HCENTER:
			set_size(minimum, true);
			place_by_mode(Point((display.x - size.x) / 2, size.y) - parent_global);
			break;
	}
}

void Window::set_no_local_updates(bool p_enable) {
	no_local_updates = p_enable;
}

void Window::set_no_stretch_root_frames(bool p_enable) {
	(void)p_enable;
}

// Root frame and layout ---------------------------------------------------------

void Window::set_root_frame(Container *p_frame) {
	if (root_frame || !p_frame) {
		return;
	}
	// A frame another container or window holds would then have two owners.
	if (p_frame->get_parent() || (p_frame->get_window() && p_frame->get_window() != this)) {
		return;
	}
	root_frame = p_frame;
	root_frame->set_window(this);
	root_frame->top_size_adjust_signal.connect(Method1<Point>(this, &Window::top_frame_resized));
	set_root_frame_internal(p_frame);
	set_size(size, false);
}

void Window::top_frame_resized(Point p_size) {
	set_size(p_size, true);
}

void Window::set_tree_size_changed() {
	size_changed = true;
}

void Window::frame_request_resize(Frame *p_frame) {
	(void)p_frame;
	size_changed = true;
}

void Window::skin_changed() {
	HandlerScope scope;
	WatchWindow watch(this);
	if (root_frame) {
		root_frame->skin_changed();
		if (watch.gone()) {
			return;
		}
		adjust_size_type();
	}
	for (Window *c = first_child; c; c = c->next_sibling) {
		c->skin_changed();
		if (watch.gone()) {
			return;
		}
	}
	skin_changed_signal.call();
}

} // namespace GUI
