// Frame: skin lookups through the override lists, visibility, redraw requests and the parent and window links.
#include "gui/base/frame.h"

#include "gui/base/container.h"
#include "gui/base/pointer_index.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "os/memory.h"
#include "types/no_raise_scope.h"

#include <vector>

namespace GUI {

// The links a frame keeps that name something another object owns: each
// named object finds the frames naming it through a list of its own.
enum {
	LINK_PARENT,
	LINK_WINDOW,
	LINK_SKIN,
	LINK_KINDS,
};

class FramePrivate;

// The head of each named object's list, by its address. Made once and never
// freed: frames may still go during exit's static destructors.
static PointerIndex<FramePrivate *> &naming(int p_kind) {
	static PointerIndex<FramePrivate *> *heads = new PointerIndex<FramePrivate *>[LINK_KINDS];
	return heads[p_kind];
}

// Every frame that exists (the GUI runs on one thread); made once, as naming.
static PointerIndex<bool> &live_frames() {
	static PointerIndex<bool> *frames = new PointerIndex<bool>;
	return *frames;
}

enum {
	OVERRIDE_STYLEBOX,
	OVERRIDE_FONT,
	OVERRIDE_BITMAP,
	OVERRIDE_CONSTANT,
	OVERRIDE_COLOR,
	OVERRIDE_LISTS,
};

class FramePrivate {
public:
	bool fill_vertical = true;
	bool fill_horizontal = true;
	// Set through link(), which keeps the lists of naming().
	Container *parent = nullptr;
	Window *window = nullptr;
	FocusMode focus_mode = FOCUS_NONE;
	bool visible = true;
	bool clipping = false;
	bool bg_on_updates = true;
	Skin *skin = nullptr; // set through link(), as parent
	Point size_cache;
	String tooltip;
	int cursor = -1;
	Point cursor_hotspot;
	_StyleOverride *overrides[OVERRIDE_LISTS] = {};
	// This frame's place in the list of each object it names.
	FramePrivate *named_prev[LINK_KINDS] = {};
	FramePrivate *named_next[LINK_KINDS] = {};
	// The container whose list took the frame, and the frame's element there.
	Container *listed_in = nullptr;
	void *element = nullptr;
	// The further lists that hold it (null: none, as for nearly every frame):
	// a script that clears the parent of a listed frame may add it elsewhere.
	struct Listing {
		Container *container;
		void *element;
	};
	std::vector<Listing> *more_listings = nullptr;
	// From the start of the frame's destruction (see Frame::destroy).
	bool dying = false;
	// Withdrawn by a script's delete, waiting in the queue to be freed.
	bool withdrawn = false;
	Frame *next_withdrawn = nullptr;
	Frame *prev_withdrawn = nullptr;

	const void *named(int p_kind) const {
		switch (p_kind) {
			case LINK_PARENT:
				return parent;
			case LINK_WINDOW:
				return window;
			default:
				return skin;
		}
	}

	void set_named(int p_kind, const void *p_to) {
		switch (p_kind) {
			case LINK_PARENT:
				parent = (Container *)p_to;
				break;
			case LINK_WINDOW:
				window = (Window *)p_to;
				break;
			default:
				skin = (Skin *)p_to;
				break;
		}
	}

	void leave_list(int p_kind) {
		const void *target = named(p_kind);
		if (!target) {
			return;
		}
		FramePrivate *prev = named_prev[p_kind];
		FramePrivate *next = named_next[p_kind];
		if (prev) {
			prev->named_next[p_kind] = next;
		} else if (next) {
			naming(p_kind).set(target, next);
		} else {
			naming(p_kind).erase(target);
		}
		if (next) {
			next->named_prev[p_kind] = prev;
		}
		named_prev[p_kind] = nullptr;
		named_next[p_kind] = nullptr;
	}

	// Names p_to (null: nothing) in place of what the link named.
	void link(int p_kind, const void *p_to) {
		if (named(p_kind) == p_to) {
			return;
		}
		leave_list(p_kind);
		set_named(p_kind, nullptr);
		if (!p_to) {
			return;
		}
		FramePrivate **head = naming(p_kind).find(p_to);
		FramePrivate *next = head ? *head : nullptr;
		if (!naming(p_kind).set(p_to, this)) {
			return; // no memory: a link the named object could not cut is not kept
		}
		set_named(p_kind, p_to);
		named_next[p_kind] = next;
		if (next) {
			next->named_prev[p_kind] = this;
		}
	}

	// Every frame that names p_target through the link names nothing any more.
	static void forget(int p_kind, const void *p_target) {
		PointerIndex<FramePrivate *> &heads = naming(p_kind);
		FramePrivate **found = heads.find(p_target);
		if (!found) {
			return;
		}
		FramePrivate *f = *found;
		heads.erase(p_target);
		while (f) {
			FramePrivate *next = f->named_next[p_kind];
			f->named_prev[p_kind] = nullptr;
			f->named_next[p_kind] = nullptr;
			f->set_named(p_kind, nullptr);
			f = next;
		}
	}

	~FramePrivate() {
		for (int i = 0; i < LINK_KINDS; i++) {
			leave_list(i);
		}
		delete more_listings;
		for (int i = 0; i < OVERRIDE_LISTS; i++) {
			_StyleOverride *o = overrides[i];
			while (o) {
				_StyleOverride *next = o->next;
				memdelete(o);
				o = next;
			}
		}
	}

	int remap(int p_list, int p_which) const {
		for (_StyleOverride *o = overrides[p_list]; o; o = o->next) {
			if (o->from == p_which) {
				return o->to;
			}
		}
		return p_which;
	}

	void add(int p_list, int p_from, int p_to) {
		_StyleOverride *o = memnew(_StyleOverride);
		if (!o) {
			return;
		}
		o->from = p_from;
		o->to = p_to;
		o->next = overrides[p_list];
		overrides[p_list] = o;
	}
};

// What an unattached frame reads: there is no skin yet.
static const StyleBox &unattached_stylebox() {
	static const StyleBox box;
	return box;
}

static const Color &unattached_color() {
	static const Color c(0, 0, 0, 255);
	return c;
}

// The watches of every frame, innermost first (the GUI runs on one thread).
static Frame::Watch *frame_watches = nullptr;

// The head comes back as a watch ends, by a return or a Lua error unwinding it.
Frame::Watch::Watch(const Frame *p_frame) :
		frame(p_frame), destroyed(false), outer(frame_watches) {
	frame_watches = this;
}

Frame::Watch::~Watch() {
	frame_watches = outer;
}

// The withdrawn frames, oldest first.
static WithdrawnQueue<Frame> withdrawn_frames;

// What free_when_idle keeps, oldest first.
struct QueuedFree {
	void (*free)(void *);
	void *object;
	QueuedFree *next;
};
static QueuedFree *queued_first = nullptr;
static QueuedFree *queued_last = nullptr;

void HandlerScope::free_when_idle(void (*p_free)(void *), void *p_object) {
	if (!p_free || !p_object) {
		return;
	}
	if (!active()) {
		p_free(p_object);
		return;
	}
	QueuedFree *q = memnew(QueuedFree);
	if (!q) {
		return; // no memory: kept for good rather than freed under a walk
	}
	q->free = p_free;
	q->object = p_object;
	q->next = nullptr;
	if (queued_last) {
		queued_last->next = q;
	} else {
		queued_first = q;
	}
	queued_last = q;
}

bool HandlerScope::free_one_queued() {
	QueuedFree *q = queued_first;
	if (!q) {
		return false;
	}
	queued_first = q->next;
	if (!queued_first) {
		queued_last = nullptr;
	}
	void (*f)(void *) = q->free;
	void *object = q->object;
	memdelete(q);
	f(object);
	return true;
}

void HandlerScope::end_outermost() {
	// Freed at depth 1: a deleted_signal slot that deletes more frames or
	// windows then queues them here too, instead of re-entering this loop.
	while (Frame::free_one_withdrawn() || Window::free_one_withdrawn() || Container::free_one_gone() || free_one_queued()) {
	}
	depth--;
}

bool Frame::free_one_withdrawn() {
	return withdrawn_frames.free_oldest();
}

void Frame::delete_when_idle(Frame *p_frame) {
	if (p_frame && p_frame->fp->dying) {
		return; // freed by the destruction under way
	}
	withdrawn_frames.delete_when_idle(p_frame);
}

void Frame::destroy(Frame *p_frame) {
	if (!p_frame || p_frame->fp->dying) {
		return;
	}
	p_frame->begin_destruction();
	memdelete(p_frame);
}

bool Frame::is_being_destroyed() const {
	return fp->dying;
}

void Frame::begin_destruction() {
	if (fp->dying) {
		return;
	}
	fp->dying = true;
	for (Watch *w = frame_watches; w; w = w->outer) {
		if (w->frame == this) {
			w->destroyed = true;
		}
	}
	if (destroy_hook) {
		destroy_hook(this);
	}
}

Frame *&Frame::withdrawn_link() {
	return fp->next_withdrawn;
}

Frame *&Frame::withdrawn_prev_link() {
	return fp->prev_withdrawn;
}

bool Frame::is_withdrawn() const {
	return fp->withdrawn;
}

void Frame::withdraw() {
	fp->withdrawn = true;
	// What is inside goes with it: code watching a child (focus moving to it,
	// an event bubbling through it) stops as it would if the child were freed.
	// (A watch not yet marked names a frame that exists.)
	for (Watch *w = frame_watches; w; w = w->outer) {
		if (!w->destroyed && w->frame && is_far_parent_of(const_cast<Frame *>(w->frame))) {
			w->destroyed = true;
		}
	}
	if (destroy_hook) {
		destroy_hook(this);
	}
	Window *window = fp->window;
	Container *parent = fp->parent;
	if (window) {
		// Where it was is drawn again without it.
		update(false, Rect());
	}
	if (parent && is_listed_in_parent()) {
		parent->remove_frame(this);
	}
	fp->link(LINK_PARENT, nullptr);
	if (window) {
		window->set_tree_size_changed();
		// Also makes the window forget its focus, hover, grab and tooltip
		// links into the frame and everything inside it.
		set_window(nullptr);
	}
}

Frame::Frame() {
	fp = memnew(FramePrivate);
	live_frames().set(this, true);
}

bool Frame::exists(const Frame *p_frame) {
	return live_frames().has(p_frame);
}

void Frame::forget_container(const Container *p_container) {
	FramePrivate::forget(LINK_PARENT, p_container);
}

void Frame::forget_window(const Window *p_window) {
	FramePrivate::forget(LINK_WINDOW, p_window);
}

void Frame::forget_skin(const Skin *p_skin) {
	FramePrivate::forget(LINK_SKIN, p_skin);
}

void (*Frame::destroy_hook)(Frame *p_frame) = nullptr;
void (*Frame::freed_hook)(const void *p_frame) = nullptr;

Frame::~Frame() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	fp->dying = true;
	// Marked before the hook and deleted_signal's slots run: from the start
	// of its destruction the frame counts as gone to everyone watching it.
	for (Watch *w = frame_watches; w; w = w->outer) {
		if (w->frame == this) {
			w->destroyed = true;
		}
	}
	if (fp->withdrawn) {
		withdrawn_frames.unlink(this);
	}
	// (Again: a slot of what a container freed may have pushed it anew.)
	if (destroy_hook) {
		destroy_hook(this);
	}
	if (fp->parent && is_listed_in_parent()) {
		fp->parent->remove_frame(this);
	}
	deleted_signal.call();
	if (fp->window) {
		fp->window->frame_deleted_notify(this);
	}
	// Lists other than the parent's that hold it (a script cleared its parent
	// and added it elsewhere) let it go too: none keeps naming a freed frame.
	while (Container *c = listed_elsewhere()) {
		void *element = listing(c);
		c->remove_frame(this);
		drop_listing(c, element); // (gone already, unless the element was changed by hand)
	}
	live_frames().erase(this);
	// (Still listed only where a script moved its parent: out of the count.)
	drop_listings();
	memdelete(fp);
	fp = nullptr;
	if (freed_hook) {
		freed_hook(this);
	}
}

Skin *Frame::get_skin() const {
	return fp->skin;
}

const StyleBox &Frame::stylebox(int p_which) {
	if (!fp->skin) {
		return unattached_stylebox();
	}
	return fp->skin->get_stylebox((unsigned int)fp->remap(OVERRIDE_STYLEBOX, p_which));
}

int Frame::font(int p_which) {
	if (!fp->skin) {
		return -1;
	}
	return fp->skin->get_font((unsigned int)fp->remap(OVERRIDE_FONT, p_which));
}

int Frame::bitmap(int p_which) {
	if (!fp->skin) {
		return -1;
	}
	return fp->skin->get_bitmap((unsigned int)fp->remap(OVERRIDE_BITMAP, p_which));
}

int Frame::constant(int p_which) {
	if (!fp->skin) {
		return 0;
	}
	return fp->skin->get_constant((unsigned int)fp->remap(OVERRIDE_CONSTANT, p_which));
}

const Color &Frame::color(int p_which) {
	if (!fp->skin) {
		return unattached_color();
	}
	return fp->skin->get_color((unsigned int)fp->remap(OVERRIDE_COLOR, p_which));
}

void Frame::set_in_window() {
}

void Frame::check_minimum_size() {
	if (!fp->window) {
		return;
	}
	if (fp->parent) {
		fp->parent->check_minimum_size();
	} else {
		fp->window->frame_request_resize(this);
	}
}

int Frame::get_cursor(const Point &p_pos, Point *r_hotspot) {
	(void)p_pos;
	if (r_hotspot) {
		*r_hotspot = fp->cursor_hotspot;
	}
	return fp->cursor;
}

void Frame::set_cursor(int p_cursor, const Point &p_hotspot) {
	fp->cursor = p_cursor;
	fp->cursor_hotspot = p_hotspot;
}

String Frame::get_tooltip(const Point &p_pos) {
	(void)p_pos;
	return fp->tooltip;
}

void Frame::adjust_minimum_size() {
	if (fp->window) {
		fp->window->frame_request_resize(this);
	}
}

void Frame::update() {
	update(false, Rect());
}

void Frame::resize(const Point &p_size) {
	(void)p_size;
}

Frame *Frame::get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local) {
	if (p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= p_size.x || p_pos.y >= p_size.y) {
		return nullptr;
	}
	if (r_local) {
		*r_local = p_pos;
	}
	return this;
}

void Frame::resize_tree(const Point &p_size) {
	fp->size_cache = p_size;
	resize(p_size);
}

void Frame::mouse_enter() {
}
void Frame::mouse_leave() {
}
void Frame::focus_enter() {
}
void Frame::focus_leave() {
}
void Frame::window_hid() {
}
void Frame::skin_changed() {
}

Point Frame::get_global_pos() {
	if (!fp->parent) {
		return Point();
	}
	return fp->parent->get_global_pos() + fp->parent->get_child_pos(this);
}

Frame *Frame::next_in_focus(Frame *p_from) {
	(void)p_from;
	return fp->focus_mode == FOCUS_ALL ? this : nullptr;
}

Frame *Frame::prev_in_focus(Frame *p_from) {
	(void)p_from;
	return fp->focus_mode == FOCUS_ALL ? this : nullptr;
}

void Frame::set_window(Window *p_window) {
	if (p_window && fp->window) {
		return;
	}
	if (!p_window && fp->window) {
		// The window keeps no focus, hover or grab link to a frame it no longer holds.
		Window *old = fp->window;
		fp->link(LINK_WINDOW, nullptr);
		old->frame_deleted_notify(this);
	}
	fp->link(LINK_WINDOW, p_window);
	if (p_window) {
		fp->link(LINK_SKIN, p_window->get_skin());
	}
	set_in_window();
}

void Frame::set_parent(Container *p_parent) {
	fp->link(LINK_PARENT, p_parent);
}

Container *Frame::get_parent() {
	return fp->parent;
}

String Frame::get_type() {
	return "Frame";
}

void Frame::set_tooltip(String p_tooltip) {
	fp->tooltip = p_tooltip;
}

void Frame::add_stylebox_override(int p_from, int p_to) {
	fp->add(OVERRIDE_STYLEBOX, p_from, p_to);
}
void Frame::add_font_override(int p_from, int p_to) {
	fp->add(OVERRIDE_FONT, p_from, p_to);
}
void Frame::add_bitmap_override(int p_from, int p_to) {
	fp->add(OVERRIDE_BITMAP, p_from, p_to);
}
void Frame::add_constant_override(int p_from, int p_to) {
	fp->add(OVERRIDE_CONSTANT, p_from, p_to);
}
void Frame::add_color_override(int p_from, int p_to) {
	fp->add(OVERRIDE_COLOR, p_from, p_to);
}

void Frame::set_fill_vertical(bool p_fill) {
	fp->fill_vertical = p_fill;
}
void Frame::set_fill_horizontal(bool p_fill) {
	fp->fill_horizontal = p_fill;
}
bool Frame::can_fill_vertical() const {
	return fp->fill_vertical;
}
bool Frame::can_fill_horizontal() const {
	return fp->fill_horizontal;
}

void Frame::set_focus_mode(FocusMode p_mode) {
	fp->focus_mode = p_mode;
}
FocusMode Frame::get_focus_mode() const {
	return fp->focus_mode;
}

bool Frame::has_focus() {
	return fp->window && fp->window->get_focused_child() == this;
}

void Frame::get_focus() {
	if (fp->window && fp->focus_mode != FOCUS_NONE) {
		fp->window->set_focus(this);
	}
}

void Frame::set_clipping(bool p_clipping) {
	fp->clipping = p_clipping;
}
bool Frame::is_clipping() const {
	return fp->clipping;
}
void Frame::set_bg_on_updates(bool p_bg) {
	fp->bg_on_updates = p_bg;
}
bool Frame::has_bg_on_updates() const {
	return fp->bg_on_updates;
}
Window *Frame::get_window() const {
	return fp->window;
}
bool Frame::is_visible() const {
	return fp->visible;
}

void Frame::show() {
	if (fp->visible) {
		return;
	}
	fp->visible = true;
	note_visible_listing(true);
	if (fp->parent) {
		fp->parent->adjust_minimum_size();
	}
	check_minimum_size();
	update();
	if (fp->window) {
		fp->window->set_tree_size_changed();
	}
}

void Frame::hide() {
	if (!fp->visible) {
		return;
	}
	fp->visible = false;
	note_visible_listing(false);
	if (fp->parent) {
		fp->parent->adjust_minimum_size();
	}
	if (fp->window) {
		fp->window->frame_hide_notify(this);
	}
	check_minimum_size();
}

void Frame::update(bool p_only_rect, const Rect &p_rect) {
	if (!fp->window) {
		return;
	}
	Rect area;
	if (p_only_rect && p_rect.size.x > 0 && p_rect.size.y > 0) {
		area = Rect(p_rect.pos + get_global_pos(), p_rect.size);
	} else {
		area = Rect(get_global_pos(), fp->size_cache);
	}
	if (area.size.x <= 0 || area.size.y <= 0) {
		return;
	}
	for (Frame *f = this; f; f = f->get_parent()) {
		if (!f->is_visible()) {
			return;
		}
	}
	fp->window->update(area);
}

Point Frame::get_size_cache() const {
	return fp->size_cache;
}

Point Frame::get_assigned_size() {
	if (!fp->parent) {
		return Point();
	}
	return fp->parent->get_child_size(this);
}

bool Frame::is_listed_in_parent() const {
	return fp->parent && listing(fp->parent);
}

void *Frame::listing(const Container *p_container) const {
	if (!p_container) {
		return nullptr;
	}
	if (fp->listed_in == p_container) {
		return fp->element;
	}
	if (fp->more_listings) {
		for (const FramePrivate::Listing &l : *fp->more_listings) {
			if (l.container == p_container) {
				return l.element;
			}
		}
	}
	return nullptr;
}

Container *Frame::listed_elsewhere() const {
	if (fp->listed_in && fp->listed_in != fp->parent) {
		return fp->listed_in;
	}
	if (fp->more_listings) {
		for (const FramePrivate::Listing &l : *fp->more_listings) {
			if (l.container != fp->parent) {
				return l.container;
			}
		}
	}
	return nullptr;
}

void Frame::add_listing(Container *p_container, void *p_element) {
	if (!fp->listed_in) {
		fp->listed_in = p_container;
		fp->element = p_element;
	} else {
		if (!fp->more_listings) {
			fp->more_listings = new std::vector<FramePrivate::Listing>();
		}
		fp->more_listings->push_back(FramePrivate::Listing{ p_container, p_element });
	}
	if (fp->visible) {
		count_visible_in(p_container, true);
	}
}

void Frame::drop_listing(Container *p_container, void *p_element) {
	std::vector<FramePrivate::Listing> *more = fp->more_listings;
	if (fp->listed_in == p_container && fp->element == p_element) {
		if (more && !more->empty()) {
			fp->listed_in = more->back().container;
			fp->element = more->back().element;
			more->pop_back();
		} else {
			fp->listed_in = nullptr;
			fp->element = nullptr;
		}
	} else {
		bool found = false;
		for (size_t i = 0; more && i < more->size(); i++) {
			if ((*more)[i].container == p_container && (*more)[i].element == p_element) {
				(*more)[i] = more->back();
				more->pop_back();
				found = true;
				break;
			}
		}
		if (!found) {
			return;
		}
	}
	if (more && more->empty()) {
		delete more;
		fp->more_listings = nullptr;
	}
	if (fp->visible) {
		count_visible_in(p_container, false);
	}
}

void Frame::drop_listings() {
	while (fp->listed_in) {
		drop_listing(fp->listed_in, fp->element);
	}
}

void Frame::note_visible_listing(bool p_counted) {
	count_visible_in(fp->listed_in, p_counted);
	if (fp->more_listings) {
		for (const FramePrivate::Listing &l : *fp->more_listings) {
			count_visible_in(l.container, p_counted);
		}
	}
}

void Frame::count_visible_in(Container *p_container, bool p_counted) {
	Container *c = p_container;
	if (!c) {
		return;
	}
	if (p_counted) {
		c->visible_listed++;
		c->last_visible_listed = this;
	} else {
		c->visible_listed--;
		if (c->last_visible_listed == this) {
			c->last_visible_listed = nullptr;
		}
	}
}

bool Frame::is_far_parent_of(Frame *p_frame) {
	for (Frame *f = p_frame; f; f = f->get_parent()) {
		if (f == this) {
			return true;
		}
	}
	return false;
}

} // namespace GUI
