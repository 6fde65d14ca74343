// Window: the top of a GUI tree (the root, its child windows, popups and modal windows); routes input to its frames, keeps the focus, and queues and redraws the screen areas that changed.
#ifndef GUI_WINDOW_H
#define GUI_WINDOW_H

#include "gui/base/gui_types.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class Container;
class Frame;
template <class T>
class WithdrawnQueue;
class Label;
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

	enum SizeMode {
		SIZE_NORMAL = 0,
		SIZE_CENTER = 1,
		SIZE_TOPLEVEL_CENTER = 2,
		SIZE_HCENTER = 3,
	};

	// One queued screen area, in root coordinates.
	struct UpdateRectList {
		Rect rect;
		UpdateRectList *next = nullptr;
	};

	// One shown modal or popup window; the most recently shown first.
	struct ModalStack {
		ModalStack *next = nullptr;
		Window *window = nullptr;
	};

	// What one GUI shares; owned by its root window.
	struct RootData {
		Skin *skin = nullptr; // not owned
		ModalStack *modal_stack = nullptr;
		Painter *painter = nullptr; // not owned
		Timer *timer = nullptr; // not owned
		UpdateRectList *update_rects = nullptr;
		bool update_list_locked = false;
		Window *tooltip_window = nullptr; // a child of the root
		Label *tooltip_label = nullptr; // owned by the tooltip window's frames
		int tooltip_timer_id = -1;
		Frame *tooltip_frame = nullptr; // not owned
		int tooltip_ticks = 0;
		Point last_mouse_pos;
		bool stop_event = true;
	};

private:
	RootData *root_data; // the root window's only
	Container *root_frame; // owned
	Frame *hovered;
	Frame *focused;
	Frame *grab;
	int pressed_buttons; // bit b-1 while button b (1 to 3) is held
	Point grab_offset;
	bool visible;
	Point pos; // relative to the parent window
	Point size;
	SizeMode size_mode;
	Mode mode;
	Window *parent;
	bool size_changed;
	Window *first_child; // stacking order, bottom first
	Window *last_child; // the top one
	Window *next_sibling;
	Window *prev_sibling;
	Window *event_window; // the root's only: who gets keys, releases and motions
	Window *root;
	bool no_local_updates;
	// Withdrawn by a script's delete, waiting in the queue to be freed.
	bool withdrawn;
	bool dying; // from the start of the destruction: a delete reached meanwhile does nothing
	Window *next_withdrawn;
	Window *prev_withdrawn;

	void init_fields();
	void create_tooltip();
	void queue_own_area();
	void queue_uncovered_area();
	void unlink_from_parent();
	// A child being destroyed further up, left by this window as it is
	// freed: it names no parent, nor a root that is going.
	void orphan();
	void forget_root(const Window *p_root);
	void move_focus(Frame *p_to);
	void dispatch_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask);
	void escape_popup();
	void drop_pointer_state();
	Window *find_top_window(const Point &p_pos);
	void place_by_mode(const Point &p_pos);
	bool root_is_own_event_window() const;
	// True when p_window is this window or inside it.
	bool holds_window(const Window *p_window) const;
	void withdraw();
	Window *&withdrawn_link() { return next_withdrawn; }
	Window *&withdrawn_prev_link() { return prev_withdrawn; }
	// Frees the window now, unless it is being destroyed already.
	static void free_now(Window *p_window);
	friend class HandlerScope;
	friend class WithdrawnQueue<Window>;
	// Frees the oldest withdrawn window; false when none waits.
	static bool free_one_withdrawn();
	// False when this window went during a child's drawing.
	bool redraw_children_over_area(const Rect &p_rect);

	// A key the window acts on and its action, which answers whether the key
	// goes on to key_unhandled_signal.
	struct KeyBinding {
		unsigned long key; // the scan code
		bool (Window::*action)(unsigned long p_scancode, bool p_shift);
	};
	static const KeyBinding focused_key_bindings[];
	static const KeyBinding unfocused_key_bindings[];
	bool key_focus_next(unsigned long p_scancode, bool p_shift);
	bool key_focus_towards(unsigned long p_scancode, bool p_shift);
	bool key_escape(unsigned long p_scancode, bool p_shift);
	bool key_focus_first(unsigned long p_scancode, bool p_shift);

public:
	Signal<> popup_cancel_signal; // a popup was closed by a click outside or by Escape
	Signal<Method5<unsigned long, unsigned long, bool, bool, int> > key_unhandled_signal;
	Signal<> skin_changed_signal;
	Signal<> update_signal; // one-shot: emitted at the next check_for_updates, then emptied
	Signal<> frame_signal; // emitted at every check_for_updates

	// The root window over the painter, timer and skin, which must outlive it.
	Window(Painter *p_painter, Timer *p_timer, Skin *p_skin);
	// A child window, hidden until shown, at the bottom of the parent's stack.
	Window(Window *p_parent, Mode p_mode = MODE_NORMAL, SizeMode p_size_mode = SIZE_NORMAL);
	// Deletes the root frame and every child window.
	virtual ~Window();

	// Called after a root frame was set.
	virtual void set_root_frame_internal(Container *p_frame);
	// Passes a skin change to the frames and the child windows, then emits skin_changed_signal.
	virtual void skin_changed();

	// Moves the window to the top of its parent's stack; queues nothing.
	void raise();
	void raise_window(Window *p_child);
	Window *get_parent() const { return parent; }
	Window *get_root() const { return root; }
	Mode get_mode() const { return mode; }
	// The window's own flag, not its parents'.
	bool is_visible() const { return visible; }
	Container *get_root_frame() const { return root_frame; }
	Point get_pos() const { return pos; }
	Point get_size() const { return size; }
	// In root coordinates.
	Point get_global_pos() const;

	// Null, with a report, for a window without a root.
	Painter *get_painter() const;
	Timer *get_timer() const;
	Skin *get_skin() const;

	void show();
	// Also runs for a hidden window.
	void hide();
	void set_pos(const Point &p_pos);
	// Never below the root frame's minimum size; the flag has no effect.
	void set_size(const Point &p_size, bool p_force = false);
	void adjust_size_type();
	void set_no_local_updates(bool p_enable);
	void set_no_stretch_root_frames(bool p_enable);

	// The window owns the container from now on; ignored when it has one already.
	void set_root_frame(Container *p_frame);
	void top_frame_resized(Point p_size);
	void set_tree_size_changed();
	void frame_request_resize(Frame *p_frame);

	// Input enters at the root in root coordinates; a child window takes its own coordinates.
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask);
	void mouse_motion(const Point &p_pos, const Point &p_relative, int p_button_mask);
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask);
	void key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask);
	// Ends the bubbling of the event being dispatched after the current handler.
	void stop_event();
	// A frame of another window is ignored; null only takes the focus away.
	void set_focus(Frame *p_frame);
	void clear_focus();
	Frame *get_focused_child() const { return focused; }
	void frame_hide_notify(Frame *p_frame);
	// Every reference to the dying frame becomes null.
	void frame_deleted_notify(Frame *p_frame);
	Window *find_window_at_pos(const Point &p_pos);
	Frame *find_frame_at_pos(Point p_pos, Point *r_local);
	void check_tooltip_and_cursor_at_pos(const Point &p_pos, bool p_reset);
	void tooltip_timer_cbk();
	void remove_from_modal_stack();
	// Before this window opens as a popup: closes, as a click outside would, each
	// open popup on top of the modal stack that this window is not inside.
	// False when this window went with one of them.
	bool close_unrelated_popups();

	// The per-frame step on the root: layout, then redraw of the queued areas only.
	void check_for_updates();
	// Queues a rectangle given in this window's coordinates.
	void update(const Rect &p_rect);
	// Asks the painter to refresh the whole screen; queues nothing.
	void update();
	// Draws at once, the whole window when the rectangle has no area.
	void redraw_all(Rect p_rect = Rect());
	// On the root, in root coordinates.
	void add_update_rect(const Rect &p_rect);
	void update_rect_merge(UpdateRectList **p_list);
	void check_size_updates();
	// Carries out this window's pending size update now, shown or not (the
	// layout check_size_updates runs for each shown window of the tree), so
	// that its size can be read before the next update pass.
	void check_own_size();
	void redraw_contents_over_area(const Rect &p_rect);
	void redraw_screen_over_area(const Rect &p_rect);

	// A script's delete. Outside every HandlerScope the window is freed at
	// once. Inside one it is withdrawn at once (its watches marked, no script
	// value naming it, hidden, out of the modal stack and the event role, it
	// and every window inside it) and freed as the outermost scope ends; a
	// parent freed first frees it with its other children.
	static void delete_when_idle(Window *p_window);
	bool is_withdrawn() const { return withdrawn; }

	// Called at the start of every window's destruction, when set: the script
	// bridge uses it so that no script value keeps naming a destroyed window.
	static void (*destroy_hook)(Window *p_window);
	// Called at the very end of every window's destruction, when set: the
	// script bridge lets go of what it kept alive for the window (its painter,
	// timer and skin among them).
	static void (*freed_hook)(const void *p_window);

	Window(const Window &) = delete;
	Window &operator=(const Window &) = delete;
};

} // namespace GUI

#endif
