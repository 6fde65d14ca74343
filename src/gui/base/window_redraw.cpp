// Window: the queue of screen areas that changed, and their redraw through the window tree.
#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/window.h"
#include "gui/base/window_private.h"
#include "os/memory.h"
#include "types/no_raise_scope.h"
#include "types/scoped_value.h"
#include "types/script_errors.h"

namespace GUI {

using namespace window_detail;

namespace {

bool touches(const Rect &p_a, const Rect &p_b) {
	return p_a.pos.x <= p_b.pos.x + p_b.size.x && p_b.pos.x <= p_a.pos.x + p_a.size.x && p_a.pos.y <= p_b.pos.y + p_b.size.y &&
			p_b.pos.y <= p_a.pos.y + p_a.size.y;
}

} // namespace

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
	HandlerScope scope;
	if (!visible) {
		return;
	}
	check_own_size();
	for (Window *c = first_child; c; c = c->next_sibling) {
		c->check_size_updates();
	}
}

void Window::check_own_size() {
	HandlerScope scope;
	if (size_changed && root_frame) {
		uint64_t cut_short = ScriptErrors::cut_short_count();
		ScriptErrors::Watch passes;
		// The passes call the frames' hooks, which may be scripts: a script
		// error unwinding them leaves the tree to be laid out again by the
		// next check. (A window deleted meanwhile waits to be freed until the
		// outermost handler scope ends.)
		struct Layout {
			Window *window;
			bool done = false;
			~Layout() {
				if (!done) {
					window->size_changed = true;
				}
			}
		} layout{ this };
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
		// A script override that failed (or met Lua's nesting limit) answered
		// nothing: the next check lays the tree out again.
		size_changed = ScriptErrors::cut_short_count() != cut_short || passes.seen();
		layout.done = true;
		// A hidden window has nothing on the screen to draw again; showing it queues its area.
		if (visible && root_frame && !no_local_updates && root) {
			Point at = root_frame->get_global_pos();
			if (parent) {
				at = at + get_global_pos();
			}
			root->add_update_rect(Rect(at, root_frame->get_size_cache()));
		}
	}
}

void Window::redraw_contents_over_area(const Rect &p_rect) {
	HandlerScope scope;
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
	HandlerScope scope;
	WatchWindow watch(this);
	redraw_contents_over_area(p_rect);
	if (!watch.gone()) {
		redraw_children_over_area(p_rect);
	}
}

void Window::redraw_all(Rect p_given_rect) {
	HandlerScope scope;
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
	HandlerScope scope;
	WatchWindow watch(this);
	if (!parent && root_data) {
		check_tooltip_and_cursor_at_pos(root_data->last_mouse_pos, false);
	}
	// One-shot, so emptied after its emission, also when a script error from
	// its slots unwinds it (there where no error may leave, in a destructor):
	// else the slots it reached would hear the next check again.
	struct OneShot {
		Window *window;
		const WatchWindow &watch;
		bool done = false;
		~OneShot() {
			if (!done && !watch.gone()) {
				NoRaiseScope no_raise;
				window->update_signal.clear();
			}
		}
	} one_shot{ this, watch };
	update_signal.call();
	one_shot.done = true;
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
	// Called again from the drawing below (a draw override that asks for the
	// next frame at once): the running call draws what is queued, and a
	// layout that changed meanwhile waits for the next frame, whose drawing
	// it then queues.
	if (root_data->update_list_locked) {
		return;
	}
	check_size_updates();
	Painter *painter = root_data->painter;
	// Unlocked again when a Lua error unwinds this frame: a list left
	// locked would never be drawn again. (A deleted window waits to be
	// freed until the outermost handler scope ends.)
	ScopedValue<bool> locked(root_data->update_list_locked, true);
	if (painter) {
		painter->reset_clip_rect_stack();
		painter->reset_local_rect_stack();
	}
	while (root_data->update_rects) {
		// Off the list before it is drawn: no code the drawing runs reaches it.
		UpdateRectList *r = root_data->update_rects;
		Rect area = r->rect;
		root_data->update_rects = r->next;
		memdelete(r);
		if (painter) {
			redraw_screen_over_area(area);
			if (watch.gone()) {
				return;
			}
			painter->update_screen_rect(area);
		}
	}
}

} // namespace GUI
