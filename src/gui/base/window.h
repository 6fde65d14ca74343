// Window: the top of a GUI tree; holds the painter, timer and skin that its frames reach, its root container, the focus and the pending redraw area.
#ifndef GUI_WINDOW_H
#define GUI_WINDOW_H

#include "gui/base/gui_types.h"
#include "types/signals/signal_target.h"

namespace GUI {

class Container;
class Frame;
class Painter;
class Skin;
class Timer;

class Window : public SignalTarget {
public:
	enum Mode {
		MODE_NORMAL = 0,
		MODE_MODAL = 1,
		MODE_POPUP = 2,
	};

private:
	Painter *painter; // not owned
	Timer *timer; // not owned
	Skin *skin; // not owned
	Container *root_frame; // owned
	Frame *focused; // not owned
	Mode mode;
	bool tree_size_changed;
	bool resize_requested;
	Frame *resize_request; // the frame named by the last request; null asks for the whole tree
	Rect pending_update; // window coordinates; no area when nothing waits
	Point size;

public:
	// A root window over the painter, timer and skin, which must outlive it.
	Window(Painter *p_painter, Timer *p_timer, Skin *p_skin);
	virtual ~Window();

	Painter *get_painter() const { return painter; }
	Timer *get_timer() const { return timer; }
	Skin *get_skin() const { return skin; }
	Mode get_mode() const { return mode; }

	// The window owns the container and attaches it; a previous root is deleted.
	void set_root_frame(Container *p_frame);
	Container *get_root_frame() const { return root_frame; }
	// Lays the root container out at the size.
	void set_size(const Point &p_size);
	Point get_size() const { return size; }

	// A frame's minimum size changed; null asks for the whole tree.
	void frame_request_resize(Frame *p_frame);
	void set_tree_size_changed();
	bool is_tree_size_changed() const { return tree_size_changed; }
	// The focus leaves a frame that is hidden, or that lies in a hidden one.
	void frame_hide_notify(Frame *p_frame);
	// Drops every reference to a frame that is being destroyed.
	void frame_deleted_notify(Frame *p_frame);
	// Merges the rectangle (window coordinates) into the area waiting for redraw.
	void update(const Rect &p_rect);
	Rect get_pending_update() const { return pending_update; }
	// Draws the waiting area through the painter and clears it.
	void redraw_pending();

	void set_focus(Frame *p_frame);
	Frame *get_focused_child() const { return focused; }
	void clear_focus();

	Window(const Window &) = delete;
	Window &operator=(const Window &) = delete;
};

} // namespace GUI

#endif
