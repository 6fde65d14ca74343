// Window: input routing (buttons, motion, keys), focus, popups closed by a press or by escape, and tooltips.

#include "gui/base/container.h"
#include "gui/base/key_bindings.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/base/window_private.h"
#include "gui/widgets/label.h"

namespace GUI {

using namespace window_detail;

namespace {

// Key codes and modifier bits the window itself acts on.
const unsigned long WINDOW_KEY_TAB = 3;
const unsigned long WINDOW_KEY_ESCAPE = 7;
const unsigned long WINDOW_KEY_UP = 186;
const unsigned long WINDOW_KEY_DOWN = 187;
const unsigned long WINDOW_KEY_RIGHT = 188;
const unsigned long WINDOW_KEY_LEFT = 189;
const int WINDOW_MASK_SHIFT = 0x400;

const int TOOLTIP_DELAY_TICKS = 2;

} // namespace

// No event window set counts as the root holding the role itself. The root's input methods test
// this before forwarding, so event_window is neither null nor the root when they call through it,
// and a forwarded event can't loop back.
bool Window::root_is_own_event_window() const {
	return !event_window || event_window == this;
}

// Takes effect only from a handler running inside bubble(), which clears the flag before its first
// handler and reads it after each one. Set at another time, it is wiped by the next dispatch.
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
		// Watched anew for each frame, because get_parent() below reads the frame after its
		// handler has run.
		WatchFrame frame_watch(f);
		p_call(f);
		// Only the loss of the window gives false. A stopped event or a deleted frame ends the
		// climb but returns true, so callers may still use the window's members.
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

// Takes a point in this window's own coordinates and shifts it for each child: a child at (10, 10)
// is asked about (5, 2) for the point (15, 12). An invisible window rules out its whole subtree.
// Children are tried before this window's own bounds, so a child reaching outside its parent can
// still be hit.
Window *Window::find_window_at_pos(const Point &p_pos) {
	if (!visible) {
		return nullptr;
	}
	Window *found = nullptr;
	// The walk doesn't stop at the first hit: where siblings overlap, the last one in the list
	// wins.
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
	// The far edges are outside: with a width of 100, x = 99 hits and x = 100 misses.
	if (p_pos.x >= 0 && p_pos.y >= 0 && p_pos.x < size.x && p_pos.y < size.y) {
		return this;
	}
	return nullptr;
}

Window *Window::find_top_window(const Point &p_pos) {
	return find_window_at_pos(p_pos);
}

// Picks the window first, then the frame inside it. r_local is written only when a frame is found,
// so callers must test the result before using the point.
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
	HandlerScope scope;
	const Point p_pos = limited(p_given_pos);
	if (parent || !root_data) {
		dispatch_button(p_pos, p_button, p_pressed, p_modifier_mask);
		return;
	}
	// A release isn't hit-tested. It goes to the window that holds the event role, so the window
	// that got the press also ends its grab when the pointer has since moved off it.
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
			// Cancel handlers may delete the popup, or the root running this loop. The popup is
			// hidden only if it is still there, and the root is checked after each call that can
			// run handlers.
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
	// Whatever still tops the modal stack takes the press, even one outside its area. With popup B
	// over popup A and a press in A, the loop closes B, stops at A, and the press goes to A here.
	if (root_data->modal_stack) {
		Window *m = root_data->modal_stack->window;
		event_window = m;
		m->mouse_button(p_pos - m->get_global_pos(), p_button, true, p_modifier_mask);
		return;
	}
	// Presses are routed from the root even while it holds the event role
	// itself, so that a press inside a child window reaches that window.
	if (found) {
		// From now on motion, releases, double clicks and keys reaching the root are passed to
		// this window, until another press or other code changes the role.
		event_window = found;
	}
	if (!found) {
		dispatch_button(p_pos, p_button, true, p_modifier_mask);
		return;
	}
	// With the popup gone, another frame may lie under a pointer that hasn't moved. A motion of
	// zero distance brings the window's hover state up to date before the press arrives.
	if (popup_closed) {
		WatchWindow found_watch(found);
		found->mouse_motion(p_pos - found->get_global_pos(), Point(), 0);
		if (found_watch.gone() || watch.gone()) {
			return;
		}
	}
	// The root must dispatch directly here: calling its own mouse_button would find the same
	// window again and recurse without end.
	if (found == this) {
		dispatch_button(p_pos, p_button, true, p_modifier_mask);
	} else {
		found->mouse_button(p_pos - found->get_global_pos(), p_button, true, p_modifier_mask);
	}
}

// Delivers a button event inside this window. While a frame holds the grab it gets the event
// wherever the pointer is; otherwise the frame under the point does, and with none there the event
// is dropped.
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
	// Only buttons in this range take part in the grab and the pressed mask. Others go straight to
	// the target below.
	if (p_button >= BUTTON_LEFT && p_button <= BUTTON_RIGHT) {
		int bit = 1 << (p_button - 1);
		if (p_pressed) {
			pressed_buttons |= bit;
			// The first button down decides the grab, and further buttons keep it. The offset is
			// the frame's origin in the window: a press at (50, 40) that is (10, 5) inside the
			// frame stores (40, 35), so a later event at (70, 40) becomes (30, 5).
			if (!grab) {
				grab = target;
				grab_offset = p_pos - local;
			}
			// Focus moves before the press is delivered. Focus handlers may delete the window or
			// the target, and then the press is dropped.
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
			// The grab lasts until the last button is up: with buttons 1 and 2 held the mask is 3,
			// and releasing button 2 leaves 1, so the frame keeps the grab.
			if (pressed_buttons == 0 && target == grab) {
				bool alive = bubble(this, rd, target, [&](Frame *f) { f->mouse_button(local, p_button, false, p_modifier_mask); });
				if (!alive) {
					return;
				}
				// Read again after the handlers, since frame_deleted_notify clears grab if the
				// frame was deleted meanwhile.
				Frame *ended = grab;
				grab = nullptr;
				// mouse_motion tracks the hovered frame during a grab but calls mouse_enter only
				// on the grabbing one. Another frame the pointer ended up on gets its delayed call
				// now.
				if (hovered && hovered != ended) {
					hovered->mouse_enter();
				}
				return;
			}
		}
	}
	// The point stays relative to the target as the event climbs; it isn't converted for the
	// parents.
	bool alive = bubble(this, rd, target, [&](Frame *f) { f->mouse_button(local, p_button, p_pressed, p_modifier_mask); });
	if (!alive) {
		return;
	}
	if (root) {
		root->check_tooltip_and_cursor_at_pos(p_pos + get_global_pos(), true);
	}
}

void Window::mouse_motion(const Point &p_given_pos, const Point &p_given_relative, int p_button_mask) {
	HandlerScope scope;
	const Point p_pos = limited(p_given_pos);
	const Point p_relative = limited(p_given_relative);
	// Does its work only in the root, so a motion forwarded to a child window isn't checked twice.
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
		// Set before the handlers run, so that frame_deleted_notify can clear it if one of them
		// deletes the new frame.
		hovered = f;
		// During a grab only the grabbing frame hears leave and enter. Dragging from a pressed
		// frame onto its neighbour sends leave to the first and nothing to the neighbour; dragging
		// back sends enter to the first.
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
		// May be negative or beyond the frame's size while the pointer is dragged outside it.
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

// Goes only to the frame under the point: it neither climbs to the parents nor follows a grab.
void Window::mouse_doubleclick(const Point &p_given_pos, int p_modifier_mask) {
	HandlerScope scope;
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

// Closes popups from the top of the modal stack down to the first entry that isn't a popup, is
// this window, or is one of its ancestors. For a window whose parent is popup A, with popup B
// above A, B closes and A stays. False means a handler deleted this window, and the caller must
// not touch it again.
bool Window::close_unrelated_popups() {
	HandlerScope scope;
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
		// A popup left on top of the stack would be met again by the next round and cancelled
		// twice.
		if (root->root_data->modal_stack && root->root_data->modal_stack->window == popup) {
			popup->remove_from_modal_stack();
		}
	}
	return true;
}

// Acts only for a popup on top of the modal stack, so with nested popups one escape closes just
// the innermost. The cancel signal comes before hiding, and its handlers may delete the window.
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

// The keys the window acts on itself: those a focused frame leaves, and those
// pressed while no frame has the focus.
const Window::KeyBinding Window::focused_key_bindings[] = {
	{ WINDOW_KEY_TAB, &Window::key_focus_next },
	{ WINDOW_KEY_UP, &Window::key_focus_towards },
	{ WINDOW_KEY_LEFT, &Window::key_focus_towards },
	{ WINDOW_KEY_RIGHT, &Window::key_focus_towards },
	{ WINDOW_KEY_DOWN, &Window::key_focus_towards },
	{ WINDOW_KEY_ESCAPE, &Window::key_escape },
};

// The arrow keys are absent because key_focus_towards measures from the focused frame and would
// dereference null here.
const Window::KeyBinding Window::unfocused_key_bindings[] = {
	{ WINDOW_KEY_TAB, &Window::key_focus_first },
	{ WINDOW_KEY_ESCAPE, &Window::key_escape },
};

// The focused frame is asked first, then the window's own bindings, and what neither takes is
// emitted as key_unhandled_signal. Releases run no binding but can still reach the signal.
void Window::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	HandlerScope scope;
	if (!parent && root_data && !root_is_own_event_window()) {
		event_window->key(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
		return;
	}
	WatchWindow watch(this);
	bool shift = (p_modifier_mask & WINDOW_MASK_SHIFT) != 0;
	const KeyBinding *binding = nullptr;
	if (focused) {
		bool consumed = focused->key(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
		if (watch.gone() || consumed) {
			return;
		}
		// Tested again because the frame's handler may have dropped the focus, and the actions in
		// this table use it unchecked.
		if (p_pressed && focused) {
			binding = find_key_binding(focused_key_bindings, p_scancode);
		}
	} else if (p_pressed) {
		binding = find_key_binding(unfocused_key_bindings, p_scancode);
	}
	// An action returns true to let the key go on to the signal. False means the key is used up or
	// the window is gone, so nothing of this object may be touched after it.
	if (binding && !(this->*binding->action)(p_scancode, shift)) {
		return;
	}
	key_unhandled_signal.call(p_unicode, p_scancode, p_pressed, p_echo, p_modifier_mask);
}

bool Window::key_focus_next(unsigned long, bool p_shift) {
	Container *focus_parent = focused->get_parent();
	if (!focus_parent) {
		return true;
	}
	Frame *next = p_shift ? focus_parent->prev_in_focus(focused) : focus_parent->next_in_focus(focused);
	if (next) {
		move_focus(next);
	}
	return false; // Tab emits no signal
}

// Searches from the focused frame's edge on the side of travel. For a frame at (20, 10) sized 80
// by 24, right starts at (100, 10) and down at (20, 34), while left and up start at (20, 10). If
// no frame is found, the key stays unhandled.
bool Window::key_focus_towards(unsigned long p_scancode, bool) {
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
	if (!next) {
		return true;
	}
	WatchWindow watch(this);
	move_focus(next);
	return !watch.gone();
}

// Escape goes on to the unhandled signal even after closing a popup, as long as the window
// survives.
bool Window::key_escape(unsigned long, bool) {
	WatchWindow watch(this);
	escape_popup();
	return !watch.gone();
}

bool Window::key_focus_first(unsigned long, bool p_shift) {
	Frame *first = nullptr;
	if (root_frame) {
		first = p_shift ? root_frame->prev_in_focus(nullptr) : root_frame->next_in_focus(nullptr);
	}
	if (first) {
		WatchWindow watch(this);
		focused = first;
		first->focus_enter();
		// focus_enter may have moved the focus or deleted the frame. Deletion clears focused, so
		// this comparison also keeps a dead frame from being updated.
		if (!watch.gone() && focused == first) {
			first->update();
		}
	}
	return false;
}

// Runs the old frame's leave, then the new frame's enter. Either can delete this window or a
// frame, so callers that go on using the window need a watch of their own.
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
	// A frame taken out of this window meanwhile gets no focus here.
	if (to_watch.gone() || p_to->get_window() != this) {
		focused = nullptr;
		return;
	}
	// Assigned before focus_enter, so the handler already sees its frame as the focused one.
	focused = p_to;
	p_to->focus_enter();
	if (!watch.gone() && !to_watch.gone()) {
		p_to->update();
	}
}

// A frame of another window is ignored and the focus stays as it is; null clears the focus. Naming
// the frame that already has the focus still runs its leave and enter, which is why
// dispatch_button compares first.
void Window::set_focus(Frame *p_frame) {
	HandlerScope scope;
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
		// Only the frame is watched, as no member of the window is used after focus_leave.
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
	HandlerScope scope;
	if (!focused || !p_frame || !p_frame->is_far_parent_of(focused)) {
		return;
	}
	Frame *old = focused;
	// Cleared before the handler runs, so a focus the handler sets itself can be told apart and is
	// kept below.
	focused = nullptr;
	old->focus_leave();
	// The hidden subtree is skipped by the focus order.
	if (root_frame && !focused) {
		focused = root_frame->next_in_focus(nullptr);
	}
}

// Drops the pointers this window and its root data hold to a frame being deleted. The checks made
// after handler calls elsewhere rely on hovered, grab and focused turning null here.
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
		// The mask must go with the grab. If a stale 1 stayed, pressing and releasing button 2
		// would leave 1 rather than 0, and the new grab would not end.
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
		// The label is itself a frame and can be the one deleted; tooltip_timer_cbk shows nothing
		// once this is null.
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
	// The tooltip stays up while the pointer moves within one frame, and goes once another frame,
	// or none, lies under it.
	if (tooltip && tooltip->visible && f != root_data->tooltip_frame) {
		tooltip->hide();
		root_data->tooltip_ticks = 0;
	}
	// Input passes true and restarts the delay. check_for_updates passes false, so its regular
	// checks don't keep the count from running out.
	if (tooltip && !tooltip->visible && p_reset) {
		root_data->tooltip_ticks = 0;
	}
	// Kept for tooltip_timer_cbk and check_for_updates, which have no pointer position of their
	// own.
	root_data->last_mouse_pos = p_pos;
}

void Window::tooltip_timer_cbk() {
	HandlerScope scope;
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
	// The nearest frame with a text wins, so a parent's tooltip covers children that have none.
	// The point stays relative to the innermost frame.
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
	// Shrunk first so the window fits the new text: check_own_size raises a size below the root
	// frame's minimum but leaves a larger one alone.
	tooltip->set_size(Point(1, 1), true);
	int d = root_data->skin ? root_data->skin->get_constant(C_TOOLTIP_DISPLACEMENT) : 0;
	tooltip->set_pos(at + Point(d, d));
	tooltip->raise();
	tooltip->show();
	// Records the frame under the pointer, not the ancestor that gave the text. The position check
	// compares against that same frame and would otherwise hide the tooltip at once.
	root_data->tooltip_frame = f;
}

} // namespace GUI
