// Frame: the base of every element of a GUI tree; it knows its parent, its window and that window's skin.
#ifndef GUI_FRAME_H
#define GUI_FRAME_H

#include <exception>

#include "gui/base/gui_types.h"
#include "gui/base/style_box.h"
#include "os/memory.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

template <class T>
class WithdrawnQueue;

class Container;
class Window;
class Skin;
class FramePrivate;

// One remapping of a skin index, newest first in its list.
struct _StyleOverride {
	int from;
	int to;
	_StyleOverride *next;
};

class Frame : public SignalTarget {
	FramePrivate *fp;

public:
	Signal<> deleted_signal; // emitted once while the frame is destroyed

	// Skin lookups after the frame's own override remapping; fixed defaults before it is attached.
	virtual const StyleBox &stylebox(int p_which);
	virtual int font(int p_which);
	virtual int bitmap(int p_which);
	virtual int constant(int p_which);
	virtual const Color &color(int p_which);
	// Called after the window link changed.
	virtual void set_in_window();
	virtual void check_minimum_size();
	// The cursor bitmap id (-1: the default); writes the hotspot when r_hotspot is not null.
	virtual int get_cursor(const Point &p_pos, Point *r_hotspot = nullptr);
	virtual void set_cursor(int p_cursor, const Point &p_hotspot);
	virtual String get_tooltip(const Point &p_pos = Point());
	virtual void adjust_minimum_size();
	virtual void update();
	virtual void set_minimum_size(const Point &p_size) = 0;
	virtual Point get_minimum_size() = 0;
	virtual void resize(const Point &p_size);
	// The frame hit at p_pos (local), or null; writes the hit frame's local position through r_local.
	virtual Frame *get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local);
	virtual void draw_tree(const Point &p_pos, const Point &p_size, const Rect &p_exposed) = 0;
	virtual void resize_tree(const Point &p_size);
	virtual void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) = 0;
	virtual void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) = 0;
	virtual void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) = 0;
	virtual void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) = 0;
	// True when the key was consumed.
	virtual bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) = 0;
	virtual void mouse_enter();
	virtual void mouse_leave();
	virtual void focus_enter();
	virtual void focus_leave();
	virtual void window_hid();
	virtual void skin_changed();
	// Relative to the window's top-left corner.
	virtual Point get_global_pos();
	virtual Frame *next_in_focus(Frame *p_from = nullptr);
	virtual Frame *prev_in_focus(Frame *p_from = nullptr);
	// Attaching to a second window while attached to one does nothing; null detaches.
	virtual void set_window(Window *p_window);
	virtual void set_parent(Container *p_parent);
	virtual Container *get_parent();
	virtual String get_type();
	virtual Frame *find_closest_focusable_to(Point p_from, Direction p_dir, int &r_best_distance) = 0;
	virtual ~Frame();

	void set_tooltip(String p_tooltip);
	void add_stylebox_override(int p_from, int p_to);
	void add_font_override(int p_from, int p_to);
	void add_bitmap_override(int p_from, int p_to);
	void add_constant_override(int p_from, int p_to);
	void add_color_override(int p_from, int p_to);
	void set_fill_vertical(bool p_fill);
	void set_fill_horizontal(bool p_fill);
	bool can_fill_vertical() const;
	bool can_fill_horizontal() const;
	void set_focus_mode(FocusMode p_mode);
	FocusMode get_focus_mode() const;
	bool has_focus();
	void get_focus();
	void set_clipping(bool p_clipping);
	bool is_clipping() const;
	void set_bg_on_updates(bool p_bg);
	bool has_bg_on_updates() const;
	Window *get_window() const;
	// The frame's own flag, not its parents'.
	bool is_visible() const;
	void show();
	void hide();
	// The rectangle in the frame's coordinates, or the whole frame when p_only_rect is false or the rectangle empty.
	void update(bool p_only_rect, const Rect &p_rect = Rect());
	Point get_size_cache() const;
	// The size the parent gave the frame; (0, 0) without a parent.
	Point get_assigned_size();
	// True when this frame is p_frame or one of its parents.
	bool is_far_parent_of(Frame *p_frame);

	// Called at the start of every frame's destruction, when set: the script
	// bridge uses it so that no script value keeps naming a destroyed frame.
	static void (*destroy_hook)(Frame *p_frame);
	// Called at the very end of every frame's destruction, when set: the
	// script bridge lets go of what it kept alive for the frame.
	static void (*freed_hook)(const void *p_frame);

	// Whether the pointer names a frame that exists now.
	static bool exists(const Frame *p_frame);

	// A script's delete. Outside every HandlerScope the frame is freed at
	// once. Inside one it is withdrawn at once (its watches marked, no script
	// value naming it, out of its parent and its window, so that it gets no
	// events and is not drawn) and freed as the outermost scope ends, since a
	// handler of it, or of what holds it, may still be running. A frame
	// being destroyed already is left to that destruction.
	static void delete_when_idle(Frame *p_frame);
	// True while a withdrawn frame waits to be freed.
	bool is_withdrawn() const;
	// Frees the frame now. From the start, before any part of its destructor
	// runs, no script value names it and it counts as being destroyed: a
	// delete of it that a slot of what it frees reaches meanwhile (through a
	// value pushed again, or from C++) does nothing, and the frame is freed once.
	static void destroy(Frame *p_frame);
	// True from the start of the frame's destruction.
	bool is_being_destroyed() const;

	// Kept on the stack by code that calls out (a signal's slots, a script, a
	// handler of another frame) and touches the frame again afterwards: a slot
	// may delete the frame, its parent or its window, from a script or from
	// C++. The watch is marked when the frame is destroyed meanwhile, so that
	// the code stops instead of touching freed memory. Watches end in the
	// reverse order of their start (they live on the stack).
	class Watch {
		const Frame *frame;
		bool destroyed;
		Watch *outer;
		friend class Frame;

	public:
		explicit Watch(const Frame *p_frame);
		~Watch();
		// True once the watched frame was destroyed; never for a null frame.
		bool gone() const { return destroyed; }
		Watch(const Watch &) = delete;
		Watch &operator=(const Watch &) = delete;
	};

	// Links that scripts may set by hand (set_parent, set_window) must not
	// outlive what they name: a destroyed container, window or skin is dropped
	// from every frame that still names it.
	static void forget_container(const Container *p_container);
	static void forget_window(const Window *p_window);
	static void forget_skin(const Skin *p_skin);

	Frame();
	Frame(const Frame &) = delete;
	Frame &operator=(const Frame &) = delete;

protected:
	Skin *get_skin() const;
	// What destroy() does first, for a destructor reached by a plain memdelete:
	// the frame counts as being destroyed and script values stop naming it.
	void begin_destruction();

private:
	// The element of this frame in p_container's list, kept by the container
	// as it links and unlinks the frame; null when it holds none there.
	// (An element is a Container::Element, which this header cannot name.)
	// A frame is in one list, or in several once a script cleared the parent
	// of a listed frame and another container took it.
	void *listing(const Container *p_container) const;
	void add_listing(Container *p_container, void *p_element);
	void drop_listing(Container *p_container, void *p_element);
	void drop_listings();
	// A container other than the parent whose list holds the frame, or null.
	Container *listed_elsewhere() const;
	// Counts the frame in (or out of) the visible children of every list holding it.
	void note_visible_listing(bool p_counted);
	void count_visible_in(Container *p_container, bool p_counted);
	friend class Container;
	// As get_parent()->is_child(this), without asking whether this frame exists.
	bool is_listed_in_parent() const;
	void withdraw();
	Frame *&withdrawn_link();
	Frame *&withdrawn_prev_link();
	friend class HandlerScope;
	friend class WithdrawnQueue<Frame>;
	static void free_now(Frame *p_frame) { destroy(p_frame); }
	// Frees the oldest withdrawn frame; false when none waits.
	static bool free_one_withdrawn();
};

// Kept on the stack by every entry of events into a GUI tree: a window's
// input, focus, layout and redraw, and a timer's callbacks. While one lives,
// frames and windows that scripts delete are withdrawn, and they are freed
// when the outermost one ends.
//
// A Lua error that unwinds the outermost scope frees nothing on its way:
// what waits is freed as the next outermost scope ends, outside the unwinding,
// where the slots that freeing runs may raise errors of their own.
class HandlerScope {
	static inline int depth = 0;
	int unwinding; // exceptions in flight as the scope began
	// Frees what waits, as the outermost scope ends.
	static void end_outermost();
	// Frees the oldest object given to free_when_idle; false when none waits.
	static bool free_one_queued();

public:
	// Inline: every walk of a container's children holds one.
	HandlerScope() :
			unwinding(std::uncaught_exceptions()) { depth++; }
	~HandlerScope() {
		if (depth > 1 || std::uncaught_exceptions() > unwinding) {
			depth--;
			return;
		}
		end_outermost();
	}
	// True while a scope is on the stack.
	static bool active() {
		return depth > 0;
	}
	// Frees p_object through p_free as the outermost scope ends, or at once
	// outside every scope: for what a widget's own walk over its items stands
	// on (a tree's items, a group's records) when a slot or an override takes
	// it away meanwhile. What waits is freed oldest first.
	static void free_when_idle(void (*p_free)(void *), void *p_object);
	HandlerScope(const HandlerScope &) = delete;
	HandlerScope &operator=(const HandlerScope &) = delete;
};

// The frames or windows a script deleted during an event, oldest first, each
// naming the next and the one before through links of its own. T gives
// is_withdrawn(), withdraw(), withdrawn_link() and withdrawn_prev_link(); its
// destructor calls unlink.
template <class T>
class WithdrawnQueue {
	T *first = nullptr;
	T *last = nullptr;

public:
	// Frees the oldest waiting object (its destructor unlinks it); false when none waits.
	bool free_oldest() {
		if (!first) {
			return false;
		}
		T::free_now(first);
		return true;
	}
	// Frees p_object at once outside every HandlerScope; inside one, withdraws it and queues it.
	void delete_when_idle(T *p_object) {
		if (!p_object || p_object->is_withdrawn()) {
			return;
		}
		if (!HandlerScope::active()) {
			T::free_now(p_object);
			return;
		}
		p_object->withdraw();
		p_object->withdrawn_link() = nullptr;
		p_object->withdrawn_prev_link() = last;
		if (last) {
			last->withdrawn_link() = p_object;
		} else {
			first = p_object;
		}
		last = p_object;
	}
	void unlink(T *p_object) {
		T *prev = p_object->withdrawn_prev_link();
		T *next = p_object->withdrawn_link();
		if (prev) {
			prev->withdrawn_link() = next;
		} else if (first == p_object) {
			first = next;
		} else {
			return; // not queued
		}
		if (next) {
			next->withdrawn_prev_link() = prev;
		} else {
			last = prev;
		}
		p_object->withdrawn_link() = nullptr;
		p_object->withdrawn_prev_link() = nullptr;
	}
};

} // namespace GUI

#endif
