// Window: the window tree, input routing and focus, tooltips, and the queued redraw of the areas that changed.
#include "gui/base/window.h"

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/timer.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/label.h"
#include "os/memory.h"

namespace GUI {

#define WINDOW_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

namespace {

// Key codes and modifier bits the window itself acts on.
const unsigned long WINDOW_KEY_TAB = 3;
const unsigned long WINDOW_KEY_ESCAPE = 7;
const unsigned long WINDOW_KEY_UP = 186;
const unsigned long WINDOW_KEY_DOWN = 187;
const unsigned long WINDOW_KEY_RIGHT = 188;
const unsigned long WINDOW_KEY_LEFT = 189;
const int WINDOW_MASK_SHIFT = 0x400;

const int TOOLTIP_INTERVAL_MS = 250;
const int TOOLTIP_DELAY_TICKS = 2;

// Handlers run inside a dispatch may delete the window that runs it (a dialog
// closed by its own button) or the frame an event is passing through. Each
// dispatch step that calls out keeps one of these on a stack; destructors
// mark them, and the dispatch stops instead of touching freed memory.
struct WindowWatch {
	const Window *window;
	bool gone;
	WindowWatch *outer;
};
WindowWatch *window_watches = nullptr;

struct FrameWatch {
	Frame *frame;
	FrameWatch *outer;
};
FrameWatch *frame_watches = nullptr;

class WatchWindow {
public:
	WindowWatch w;
	explicit WatchWindow(const Window *p_window) {
		w.window = p_window;
		w.gone = false;
		w.outer = window_watches;
		window_watches = &w;
	}
	~WatchWindow() {
		// Watches end in reverse order of their start.
		window_watches = w.outer;
	}
	bool gone() const { return w.gone; }
};

class WatchFrame {
public:
	FrameWatch f;
	explicit WatchFrame(Frame *p_frame) {
		f.frame = p_frame;
		f.outer = frame_watches;
		frame_watches = &f;
	}
	~WatchFrame() { frame_watches = f.outer; }
	bool gone() const { return f.frame == nullptr; }
};

// Positions and sizes from scripts are kept within this bound, so that the
// sums the tree and the redraw make of a few of them never overflow.
const int32_t COORD_LIMIT = 1 << 28;

int32_t limited(int32_t p_value) {
	return p_value < -COORD_LIMIT ? -COORD_LIMIT : (p_value > COORD_LIMIT ? COORD_LIMIT : p_value);
}

Point limited(const Point &p_point) {
	return Point(limited(p_point.x), limited(p_point.y));
}

Rect limited(const Rect &p_rect) {
	return Rect(limited(p_rect.pos), limited(p_rect.size));
}

Point max_point(const Point &p_a, const Point &p_b) {
	return Point(p_a.x > p_b.x ? p_a.x : p_b.x, p_a.y > p_b.y ? p_a.y : p_b.y);
}

bool touches(const Rect &p_a, const Rect &p_b) {
	return p_a.pos.x <= p_b.pos.x + p_b.size.x && p_b.pos.x <= p_a.pos.x + p_a.size.x && p_a.pos.y <= p_b.pos.y + p_b.size.y &&
			p_b.pos.y <= p_a.pos.y + p_a.size.y;
}

} // namespace

void (*Window::destroy_hook)(Window *p_window) = nullptr;

void Window::frame_destroyed(Frame *p_frame) {
	for (FrameWatch *f = frame_watches; f; f = f->outer) {
		if (f->frame == p_frame) {
			f->frame = nullptr;
		}
	}
}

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
	next_sibling = nullptr;
	event_window = nullptr;
	root = nullptr;
	no_local_updates = false;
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
		memdelete(frame);
	}
	while (first_child) {
		// Each child unlinks itself as it dies.
		memdelete(first_child);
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
}

void Window::unlink_from_parent() {
	if (!parent) {
		return;
	}
	for (Window **w = &parent->first_child; *w; w = &(*w)->next_sibling) {
		if (*w == this) {
			*w = next_sibling;
			break;
		}
	}
	next_sibling = nullptr;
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
	Window **link = &first_child;
	while (*link && *link != p_child) {
		link = &(*link)->next_sibling;
	}
	if (!*link || !p_child->next_sibling) {
		return; // not a child, or already on top
	}
	*link = p_child->next_sibling;
	Window *last = *link;
	while (last->next_sibling) {
		last = last->next_sibling;
	}
	last->next_sibling = p_child;
	p_child->next_sibling = nullptr;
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
	if (visible) {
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
	const Point p_size = limited(p_given_size);
	(void)p_force;
	if (!root_frame) {
		size = p_size;
		return;
	}
	Point wanted = max_point(p_size, root_frame->get_minimum_size());
	if (wanted == size) {
		return;
	}
	size = wanted;
	// The second pass lets containers settle on sizes that depend on their children's first layout.
	root_frame->resize_tree(size);
	root_frame->resize_tree(size);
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

// Input ---------------------------------------------------------------------------

bool Window::root_is_own_event_window() const {
	return !event_window || event_window == this;
}

void Window::stop_event() {
	if (root && root->root_data) {
		root->root_data->stop_event = true;
	}
}

namespace {

// Offers an event to a frame and then to each parent until a handler stops it,
// a handler deletes the frame it runs on, or the top is passed. False when the
// window went during a handler.
template <class F>
bool bubble(Window *p_window, Window::RootData *p_root_data, Frame *p_target, F p_call) {
	if (p_root_data) {
		p_root_data->stop_event = false;
	}
	WatchWindow watch(p_window);
	for (Frame *f = p_target; f;) {
		WatchFrame frame_watch(f);
		p_call(f);
		if (watch.gone()) {
			return false;
		}
		if (frame_watch.gone() || (p_root_data && p_root_data->stop_event)) {
			break;
		}
		f = f->get_parent();
	}
	return true;
}

} // namespace

Window *Window::find_window_at_pos(const Point &p_pos) {
	if (!visible) {
		return nullptr;
	}
	Window *found = nullptr;
	for (Window *c = first_child; c; c = c->next_sibling) {
		if (!c->visible) {
			continue;
		}
		Window *w = c->find_window_at_pos(p_pos - c->pos);
		if (w) {
			found = w;
		}
	}
	if (found) {
		return found;
	}
	if (p_pos.x >= 0 && p_pos.y >= 0 && p_pos.x < size.x && p_pos.y < size.y) {
		return this;
	}
	return nullptr;
}

Window *Window::find_top_window(const Point &p_pos) {
	return find_window_at_pos(p_pos);
}

Frame *Window::find_frame_at_pos(Point p_pos, Point *r_local) {
	Window *w = find_window_at_pos(p_pos);
	if (!w || !w->root_frame) {
		return nullptr;
	}
	// p_pos is in this window's coordinates; w's position in them:
	Point offset = w->get_global_pos() - get_global_pos();
	Point local;
	Frame *f = w->root_frame->get_child_at_pos(p_pos - offset, w->size, &local);
	if (f && r_local) {
		*r_local = local;
	}
	return f;
}

void Window::mouse_button(const Point &p_given_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	const Point p_pos = limited(p_given_pos);
	if (parent || !root_data) {
		dispatch_button(p_pos, p_button, p_pressed, p_modifier_mask);
		return;
	}
	if (!p_pressed) {
		if (root_is_own_event_window()) {
			dispatch_button(p_pos, p_button, false, p_modifier_mask);
			return;
		}
		Window *ew = event_window;
		ew->mouse_button(p_pos - ew->get_global_pos(), p_button, false, p_modifier_mask);
		return;
	}
	WatchWindow watch(this);
	Window *found = find_top_window(p_pos);
	bool popup_closed = false;
	// Bounded, in case cancel handlers keep showing new popups.
	for (int closed = 0; closed < 4096 && root_data->modal_stack && root_data->modal_stack->window->mode == MODE_POPUP &&
			root_data->modal_stack->window != found;) {
		Window *popup = root_data->modal_stack->window;
		{
			WatchWindow popup_watch(popup);
			popup->popup_cancel_signal.call();
			if (watch.gone()) {
				return;
			}
			if (!popup_watch.gone()) {
				popup->hide();
			}
		}
		if (watch.gone()) {
			return;
		}
		// A handler may have taken the popup off the stack some other way.
		if (root_data->modal_stack && root_data->modal_stack->window == popup) {
			popup->remove_from_modal_stack();
		}
		popup_closed = true;
		closed++;
		// The window found under the point may have gone with the popup.
		found = find_top_window(p_pos);
	}
	if (root_data->modal_stack) {
		Window *m = root_data->modal_stack->window;
		event_window = m;
		m->mouse_button(p_pos - m->get_global_pos(), p_button, true, p_modifier_mask);
		return;
	}
	// Presses are routed from the root even while it holds the event role
	// itself, so that a press inside a child window reaches that window.
	if (found) {
		event_window = found;
	}
	if (!found) {
		dispatch_button(p_pos, p_button, true, p_modifier_mask);
		return;
	}
	if (popup_closed) {
		WatchWindow found_watch(found);
		found->mouse_motion(p_pos - found->get_global_pos(), Point(), 0);
		if (found_watch.gone() || watch.gone()) {
			return;
		}
	}
	if (found == this) {
		dispatch_button(p_pos, p_button, true, p_modifier_mask);
	} else {
		found->mouse_button(p_pos - found->get_global_pos(), p_button, true, p_modifier_mask);
	}
}

void Window::dispatch_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (!root_frame) {
		return;
	}
	Frame *target;
	Point local;
	if (grab) {
		target = grab;
		local = p_pos - grab_offset;
	} else {
		target = root_frame->get_child_at_pos(p_pos, size, &local);
		if (!target) {
			return;
		}
	}
	RootData *rd = root ? root->root_data : nullptr;
	if (p_button >= BUTTON_LEFT && p_button <= BUTTON_RIGHT) {
		int bit = 1 << (p_button - 1);
		if (p_pressed) {
			pressed_buttons |= bit;
			if (!grab) {
				grab = target;
				grab_offset = p_pos - local;
			}
			if (p_button == BUTTON_LEFT && target != focused && target->get_focus_mode() != FOCUS_NONE) {
				WatchWindow watch(this);
				WatchFrame target_watch(target);
				set_focus(target);
				if (watch.gone() || target_watch.gone()) {
					return;
				}
			}
		} else {
			pressed_buttons &= ~bit;
			if (pressed_buttons == 0 && target == grab) {
				bool alive = bubble(this, rd, target, [&](Frame *f) { f->mouse_button(local, p_button, false, p_modifier_mask); });
				if (!alive) {
					return;
				}
				Frame *ended = grab;
				grab = nullptr;
				if (hovered && hovered != ended) {
					hovered->mouse_enter();
				}
				return;
			}
		}
	}
	bool alive = bubble(this, rd, target, [&](Frame *f) { f->mouse_button(local, p_button, p_pressed, p_modifier_mask); });
	if (!alive) {
		return;
	}
	if (root) {
		root->check_tooltip_and_cursor_at_pos(p_pos + get_global_pos(), true);
	}
}

void Window::mouse_motion(const Point &p_given_pos, const Point &p_given_relative, int p_button_mask) {
	const Point p_pos = limited(p_given_pos);
	const Point p_relative = limited(p_given_relative);
	check_tooltip_and_cursor_at_pos(p_pos, true);
	if (!parent && root_data && !root_is_own_event_window()) {
		Window *ew = event_window;
		ew->mouse_motion(p_pos - ew->get_global_pos(), p_relative, p_button_mask);
		return;
	}
	if (!root_frame) {
		return;
	}
	Point local;
	Frame *f = root_frame->get_child_at_pos(p_pos, size, &local);
	Frame *h = hovered;
	Frame *g = grab;
	if (f != h) {
		WatchWindow watch(this);
		WatchFrame f_watch(f);
		hovered = f;
		if (h && (!g || h == g)) {
			h->mouse_leave();
			if (watch.gone()) {
				return;
			}
		}
		if (f && !f_watch.gone() && (!g || f == g)) {
			f->mouse_enter();
			if (watch.gone()) {
				return;
			}
		}
		if (f_watch.gone()) {
			return;
		}
		// The grab frame may have gone during the calls.
		g = grab;
	}
	Frame *target;
	Point target_local;
	if (g) {
		target = g;
		target_local = p_pos - grab_offset;
	} else if (f) {
		target = f;
		target_local = local;
	} else {
		return;
	}
	RootData *rd = root ? root->root_data : nullptr;
	bubble(this, rd, target, [&](Frame *fr) { fr->mouse_motion(target_local, p_relative, p_button_mask); });
}

void Window::mouse_doubleclick(const Point &p_given_pos, int p_modifier_mask) {
	const Point p_pos = limited(p_given_pos);
	if (!parent && root_data && !root_is_own_event_window()) {
		Window *ew = event_window;
		ew->mouse_doubleclick(p_pos - ew->get_global_pos(), p_modifier_mask);
		return;
	}
	if (!root_frame) {
		return;
	}
	Point local;
	Frame *f = root_frame->get_child_at_pos(p_pos, size, &local);
	if (f) {
		f->mouse_doubleclick(local, p_modifier_mask);
	}
}

bool Window::close_unrelated_popups() {
	if (!root || !root->root_data) {
		return true;
	}
	WatchWindow watch(this);
	// Bounded, in case cancel handlers keep showing new popups.
	for (int closed = 0; closed < 4096; closed++) {
		ModalStack *top = root->root_data->modal_stack;
		if (!top || top->window->mode != MODE_POPUP || top->window == this) {
			break;
		}
		Window *popup = top->window;
		bool inside = false;
		for (Window *w = parent; w; w = w->parent) {
			if (w == popup) {
				inside = true;
				break;
			}
		}
		if (inside) {
			break;
		}
		{
			WatchWindow popup_watch(popup);
			popup->popup_cancel_signal.call();
			if (watch.gone()) {
				return false;
			}
			if (!popup_watch.gone()) {
				popup->hide();
			}
		}
		if (watch.gone()) {
			return false;
		}
		if (root->root_data->modal_stack && root->root_data->modal_stack->window == popup) {
			popup->remove_from_modal_stack();
		}
	}
	return true;
}

void Window::escape_popup() {
	if (!parent || mode != MODE_POPUP || !root || !root->root_data || !root->root_data->modal_stack ||
			root->root_data->modal_stack->window != this) {
		return;
	}
	WatchWindow watch(this);
	popup_cancel_signal.call();
	if (!watch.gone()) {
		hide();
	}
}

void Window::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	if (!parent && root_data && !root_is_own_event_window()) {
		event_window->key(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
		return;
	}
	WatchWindow watch(this);
	bool shift = (p_modifier_mask & WINDOW_MASK_SHIFT) != 0;
	if (focused) {
		bool consumed = focused->key(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
		if (watch.gone() || consumed) {
			return;
		}
		if (p_pressed && focused) {
			switch (p_scancode) {
				case WINDOW_KEY_TAB: {
					Container *focus_parent = focused->get_parent();
					if (focus_parent) {
						Frame *next = shift ? focus_parent->prev_in_focus(focused) : focus_parent->next_in_focus(focused);
						if (next) {
							move_focus(next);
						}
						return; // Tab emits no signal
					}
				} break;
				case WINDOW_KEY_UP:
				case WINDOW_KEY_LEFT:
				case WINDOW_KEY_RIGHT:
				case WINDOW_KEY_DOWN: {
					Point from = focused->get_global_pos();
					Direction dir = UP;
					int best = 9999999;
					if (p_scancode == WINDOW_KEY_LEFT) {
						dir = LEFT;
						best = 99999999;
					} else if (p_scancode == WINDOW_KEY_RIGHT) {
						dir = RIGHT;
						from.x += focused->get_assigned_size().x;
					} else if (p_scancode == WINDOW_KEY_DOWN) {
						dir = DOWN;
						from.y += focused->get_assigned_size().y;
					}
					Frame *next = root_frame ? root_frame->find_closest_focusable_to(from, dir, best) : nullptr;
					if (next) {
						move_focus(next);
						if (watch.gone()) {
							return;
						}
					}
				} break;
				case WINDOW_KEY_ESCAPE:
					escape_popup();
					if (watch.gone()) {
						return;
					}
					break;
				default:
					break;
			}
		}
		key_unhandled_signal.call(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
		return;
	}
	if (p_pressed && p_scancode == WINDOW_KEY_TAB) {
		Frame *first = nullptr;
		if (root_frame) {
			first = shift ? root_frame->prev_in_focus(nullptr) : root_frame->next_in_focus(nullptr);
		}
		if (first) {
			focused = first;
			first->focus_enter();
			if (!watch.gone() && focused == first) {
				first->update();
			}
		}
		return;
	}
	if (p_pressed && p_scancode == WINDOW_KEY_ESCAPE) {
		escape_popup();
		if (watch.gone()) {
			return;
		}
	}
	key_unhandled_signal.call(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
}

void Window::move_focus(Frame *p_to) {
	WatchWindow watch(this);
	WatchFrame to_watch(p_to);
	Frame *old = focused;
	if (old) {
		WatchFrame old_watch(old);
		old->focus_leave();
		if (watch.gone()) {
			return;
		}
		if (!old_watch.gone()) {
			old->update();
		}
	}
	if (to_watch.gone()) {
		focused = nullptr;
		return;
	}
	focused = p_to;
	p_to->focus_enter();
	if (!watch.gone() && !to_watch.gone()) {
		p_to->update();
	}
}

void Window::set_focus(Frame *p_frame) {
	if (p_frame && p_frame->get_window() != this) {
		return;
	}
	if (p_frame) {
		move_focus(p_frame);
		return;
	}
	Frame *old = focused;
	focused = nullptr;
	if (old) {
		WatchFrame old_watch(old);
		old->focus_leave();
		if (!old_watch.gone()) {
			old->update();
		}
	}
}

void Window::clear_focus() {
}

void Window::frame_hide_notify(Frame *p_frame) {
	if (!focused || !p_frame || !p_frame->is_far_parent_of(focused)) {
		return;
	}
	Frame *old = focused;
	focused = nullptr;
	old->focus_leave();
	// The hidden subtree is skipped by the focus order.
	if (root_frame && !focused) {
		focused = root_frame->next_in_focus(nullptr);
	}
}

void Window::frame_deleted_notify(Frame *p_frame) {
	if (!p_frame) {
		return;
	}
	if (hovered == p_frame) {
		hovered = nullptr;
	}
	if (root_frame == p_frame) {
		root_frame = nullptr;
	}
	if (grab == p_frame) {
		grab = nullptr;
		pressed_buttons = 0;
	}
	if (focused == p_frame) {
		focused = nullptr;
	}
	if (root && root->root_data) {
		if (root->root_data->tooltip_frame == p_frame) {
			// A tooltip never stays up for a frame that is gone.
			root->root_data->tooltip_frame = nullptr;
			Window *tooltip = root->root_data->tooltip_window;
			if (tooltip && tooltip->visible) {
				tooltip->hide();
			}
		}
		if ((Frame *)root->root_data->tooltip_label == p_frame) {
			root->root_data->tooltip_label = nullptr;
		}
	}
}

void Window::check_tooltip_and_cursor_at_pos(const Point &p_given_pos, bool p_reset) {
	const Point p_pos = limited(p_given_pos);
	if (parent || !root_data) {
		return;
	}
	Point local;
	Frame *f = find_frame_at_pos(p_pos, &local);
	Painter *painter = root_data->painter;
	if (painter) {
		if (f) {
			Point hotspot;
			int cursor = f->get_cursor(local, &hotspot);
			painter->set_cursor_bitmap(cursor, hotspot);
		} else {
			painter->set_cursor_bitmap(-1, Point());
		}
	}
	Window *tooltip = root_data->tooltip_window;
	if (tooltip && tooltip->visible && f != root_data->tooltip_frame) {
		tooltip->hide();
		root_data->tooltip_ticks = 0;
	}
	if (tooltip && !tooltip->visible && p_reset) {
		root_data->tooltip_ticks = 0;
	}
	root_data->last_mouse_pos = p_pos;
}

void Window::tooltip_timer_cbk() {
	if (!root_data) {
		return;
	}
	root_data->tooltip_ticks++;
	// Shown once, on the second tick after the pointer last moved.
	if (root_data->tooltip_ticks != TOOLTIP_DELAY_TICKS) {
		return;
	}
	Point at = root_data->last_mouse_pos;
	Point local;
	Frame *f = find_frame_at_pos(at, &local);
	if (!f) {
		return;
	}
	String text;
	for (Frame *x = f; x; x = x->get_parent()) {
		text = x->get_tooltip(local);
		if (!text.empty()) {
			break;
		}
	}
	Window *tooltip = root_data->tooltip_window;
	Label *label = root_data->tooltip_label;
	if (text.empty() || !tooltip || !label) {
		return;
	}
	label->set_text(text);
	tooltip->set_size(Point(1, 1), true);
	int d = root_data->skin ? root_data->skin->get_constant(C_TOOLTIP_DISPLACEMENT) : 0;
	tooltip->set_pos(at + Point(d, d));
	tooltip->raise();
	tooltip->show();
	root_data->tooltip_frame = f;
}

// Redraw ---------------------------------------------------------------------------

void Window::update(const Rect &p_given_rect) {
	const Rect p_rect = limited(p_given_rect);
	if (no_local_updates) {
		return;
	}
	if (!root) {
		WINDOW_REPORT("Not Root!");
		return;
	}
	Rect r = p_rect;
	if (parent) {
		r.pos = r.pos + get_global_pos();
	}
	root->add_update_rect(r);
}

void Window::update() {
	Painter *painter = get_painter();
	if (painter) {
		painter->update_screen();
	}
}

void Window::add_update_rect(const Rect &p_given_rect) {
	const Rect p_rect = limited(p_given_rect);
	if (!root_data) {
		WINDOW_REPORT("Not Root!");
		return;
	}
	if (no_local_updates) {
		return;
	}
	if (root_data->update_list_locked) {
		WINDOW_REPORT("update rect list locked");
		return;
	}
	// An area of no pixels needs no drawing (a window never sized, for one).
	if (p_rect.has_no_area()) {
		return;
	}
	UpdateRectList *entry = memnew(UpdateRectList);
	if (!entry) {
		return;
	}
	entry->rect = p_rect;
	entry->next = root_data->update_rects;
	root_data->update_rects = entry;
	update_rect_merge(&root_data->update_rects);
}

void Window::update_rect_merge(UpdateRectList **p_list) {
	if (!p_list || !*p_list) {
		return;
	}
	UpdateRectList *n = *p_list;
	while (true) {
		UpdateRectList *o = *p_list;
		while (o && (o == n || !touches(o->rect, n->rect))) {
			o = o->next;
		}
		if (!o) {
			return;
		}
		for (UpdateRectList **link = p_list; *link; link = &(*link)->next) {
			if (*link == n) {
				*link = n->next;
				break;
			}
		}
		Rect nr = n->rect;
		memdelete(n);
		if (o->rect.contains(nr)) {
			return;
		}
		o->rect = o->rect.merge(nr);
		n = o;
	}
}

void Window::check_size_updates() {
	if (!visible) {
		return;
	}
	if (size_changed && root_frame) {
		for (int pass = 0; pass < 2; pass++) {
			size_changed = false;
			Point m = root_frame->get_minimum_size();
			if (m.x > size.x || m.y > size.y) {
				set_size(m, true);
			} else {
				root_frame->resize_tree(size);
				root_frame->resize_tree(size);
			}
			if (!size_changed || !root_frame) {
				break;
			}
		}
		size_changed = false;
		if (root_frame && !no_local_updates && root) {
			Point at = root_frame->get_global_pos();
			if (parent) {
				at = at + get_global_pos();
			}
			root->add_update_rect(Rect(at, root_frame->get_size_cache()));
		}
	}
	for (Window *c = first_child; c; c = c->next_sibling) {
		c->check_size_updates();
	}
}

void Window::redraw_contents_over_area(const Rect &p_rect) {
	if (!root_frame) {
		return;
	}
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	painter->reset_clip_rect_stack();
	painter->reset_local_rect_stack();
	Point global = get_global_pos();
	painter->push_local_rect(Rect(global, size));
	Rect visible_part;
	const Rect &r = p_rect;
	if (!(r.pos.x + r.size.x < 0 || r.pos.x > size.x || r.pos.y + r.size.y < 0 || r.pos.y > size.y)) {
		int x0 = r.pos.x > 0 ? r.pos.x : 0;
		int y0 = r.pos.y > 0 ? r.pos.y : 0;
		int x1 = r.pos.x + r.size.x < size.x ? r.pos.x + r.size.x : size.x;
		int y1 = r.pos.y + r.size.y < size.y ? r.pos.y + r.size.y : size.y;
		visible_part = Rect(Point(x0, y0), Point(x1 - x0, y1 - y0));
	}
	painter->push_clip_rect(p_rect);
	root_frame->draw_tree(global, size, visible_part);
	painter->pop_local_rect();
	painter->pop_clip_rect();
}

bool Window::redraw_children_over_area(const Rect &p_rect) {
	WatchWindow watch(this);
	for (Window *c = first_child; c;) {
		WatchWindow child_watch(c);
		if (c->visible) {
			c->redraw_screen_over_area(Rect(p_rect.pos - c->pos, p_rect.size));
		}
		if (watch.gone()) {
			return false;
		}
		// A drawing handler that deleted the child ends the walk: its link is gone.
		if (child_watch.gone()) {
			break;
		}
		c = c->next_sibling;
	}
	return true;
}

void Window::redraw_screen_over_area(const Rect &p_rect) {
	WatchWindow watch(this);
	redraw_contents_over_area(p_rect);
	if (!watch.gone()) {
		redraw_children_over_area(p_rect);
	}
}

void Window::redraw_all(Rect p_given_rect) {
	const Rect p_rect = limited(p_given_rect);
	if (!root_frame) {
		return;
	}
	// Each window's own redraw resets the painter's stacks. Without an area:
	// the whole window in its own coordinates (for the root, its screen area).
	Rect area = (p_rect.size.x > 0 && p_rect.size.y > 0) ? p_rect : Rect(Point(), size);
	redraw_screen_over_area(area);
}

void Window::check_for_updates() {
	WatchWindow watch(this);
	if (!parent && root_data) {
		check_tooltip_and_cursor_at_pos(root_data->last_mouse_pos, false);
	}
	update_signal.call();
	if (watch.gone()) {
		return;
	}
	update_signal.clear();
	frame_signal.call();
	if (watch.gone()) {
		return;
	}
	if (parent || !root_data) {
		WINDOW_REPORT("Not Root!");
		return;
	}
	check_size_updates();
	Painter *painter = root_data->painter;
	root_data->update_list_locked = true;
	if (painter) {
		painter->reset_clip_rect_stack();
		painter->reset_local_rect_stack();
	}
	while (root_data->update_rects) {
		UpdateRectList *r = root_data->update_rects;
		Rect area = r->rect;
		if (painter) {
			redraw_screen_over_area(area);
			if (watch.gone()) {
				return;
			}
			painter->update_screen_rect(area);
		}
		// Queueing is refused while the list is locked, so r is still first.
		root_data->update_rects = r->next;
		memdelete(r);
	}
	root_data->update_list_locked = false;
}

} // namespace GUI
