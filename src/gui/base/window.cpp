// Window: the root container, focus and redraw area that the frames of its tree report to.
#include "gui/base/window.h"

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "os/memory.h"

namespace GUI {

Window::Window(Painter *p_painter, Timer *p_timer, Skin *p_skin) :
		painter(p_painter),
		timer(p_timer),
		skin(p_skin),
		root_frame(nullptr),
		focused(nullptr),
		mode(MODE_NORMAL),
		tree_size_changed(true),
		resize_requested(false),
		resize_request(nullptr) {
}

Window::~Window() {
	if (root_frame) {
		Container *root = root_frame;
		root_frame = nullptr;
		memdelete(root);
	}
	Frame::forget_window(this);
}

void Window::set_root_frame(Container *p_frame) {
	if (p_frame == root_frame) {
		return;
	}
	if (root_frame) {
		Container *old = root_frame;
		root_frame = nullptr;
		memdelete(old);
	}
	root_frame = p_frame;
	if (root_frame) {
		root_frame->set_window(this);
		if (size.x > 0 || size.y > 0) {
			root_frame->resize_tree(size);
		}
	}
	set_tree_size_changed();
}

void Window::set_size(const Point &p_size) {
	size = p_size;
	if (root_frame) {
		root_frame->resize_tree(size);
	}
}

void Window::frame_request_resize(Frame *p_frame) {
	resize_requested = true;
	resize_request = p_frame;
}

void Window::set_tree_size_changed() {
	tree_size_changed = true;
}

void Window::frame_hide_notify(Frame *p_frame) {
	if (focused && p_frame && p_frame->is_far_parent_of(focused)) {
		clear_focus();
	}
}

void Window::frame_deleted_notify(Frame *p_frame) {
	if (focused == p_frame) {
		focused = nullptr;
	}
	if (resize_request == p_frame) {
		resize_request = nullptr;
	}
}

void Window::update(const Rect &p_rect) {
	if (p_rect.has_no_area()) {
		return;
	}
	pending_update = pending_update.has_no_area() ? p_rect : pending_update.merge(p_rect);
}

void Window::redraw_pending() {
	if (!painter || !root_frame || pending_update.has_no_area()) {
		pending_update = Rect();
		return;
	}
	Rect area = pending_update;
	pending_update = Rect();
	painter->reset_clip_rect_stack();
	painter->reset_local_rect_stack();
	painter->push_clip_rect(area);
	root_frame->draw_tree(Point(), size, area);
	painter->pop_clip_rect();
}

void Window::set_focus(Frame *p_frame) {
	if (focused == p_frame) {
		return;
	}
	Frame *old = focused;
	focused = p_frame;
	if (old) {
		old->focus_leave();
	}
	if (focused) {
		focused->focus_enter();
	}
}

void Window::clear_focus() {
	set_focus(nullptr);
}

} // namespace GUI
