// Container: the base of every element with children; owns them, draws and hit-tests them, and orders the focus.
#ifndef GUI_CONTAINER_H
#define GUI_CONTAINER_H

#include "gui/base/frame.h"

namespace GUI {

class ContainerPrivate;

class Container : public Frame {
public:
	// One per child; layout containers derive their own to keep more per child.
	class Element {
	public:
		Rect rect; // within the content area, inside the container's style box
		Frame *frame = nullptr;
		Element *next = nullptr;
		Element *prev = nullptr;
		// Its place in the container's index of elements (see element_at).
		long long place = 0;

		// Places the frame in a slot: a frame that cannot fill an axis keeps its minimum size there, centred.
		void set_rect(const Rect &p_slot);
		// Called as every element is destroyed, when set (the script bridge forgets its values).
		static void (*destroy_hook)(Element *p_element);
		virtual ~Element() {
			if (destroy_hook) {
				destroy_hook(this);
			}
		}
	};

private:
	ContainerPrivate *cp;
	// Listed children whose own flag is visible, and the last frame that became
	// one (see Frame::add_listing, show and hide): with one such child, it is
	// found without a walk when it is the last.
	int visible_listed = 0;
	Frame *last_visible_listed = nullptr;
	friend class Frame;

	// While a HandlerScope lives, an element that goes keeps its place in the
	// list without its frame, and is freed as the outermost scope ends: a walk
	// of the list that calls out (a child's operation may be a script's
	// override, which may remove or delete children) holds one, so the
	// element it stands on and the one it goes to next stay.
	void unlink_element(Element *p_element);
	void free_element(Element *p_element);
	// The element no longer stands for its frame in the index of children.
	void drop_frame_index(Element *p_element);
	// Out of the list of containers whose lists hold elements that went.
	void leave_gone_list();
	friend class HandlerScope;
	// Frees the elements left in the lists of one container; false when none waits.
	static bool free_one_gone();
	Frame *focus_walk(Frame *p_from, bool p_forward);
	// The child's rectangle in the container's coordinates; false for a hidden child.
	bool visible_area(const Element *p_element, const Point &p_offset, Rect &r_area) const;
	// The index of elements counted from the tail, made anew after a removal
	// that was not at either end.
	void rebuild_places();
	// p_may_be_listed: the frame may be one of this list's already, and is refused then.
	Element *link_frame(Frame *p_frame, bool p_append, bool p_may_be_listed);

protected:
	// Links the frame in (at the tail with p_append, else at the head); null when refused.
	Element *add_frame_internal(Frame *p_frame, bool p_append = false);
	// As add_frame_internal, for a frame just made, which this list cannot
	// hold yet: without the walk of the list that refuses a second add, so
	// that filling a container with many children takes linear time.
	Element *add_new_frame_internal(Frame *p_frame, bool p_append = false);

public:
	Signal<Method1<Point> > top_size_adjust_signal;

	void check_minimum_size() override;
	void set_minimum_size(const Point &p_size) override;
	Point get_minimum_size() override;
	Frame *get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local) override;
	void draw_tree(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void resize_tree(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	void skin_changed() override;
	Frame *next_in_focus(Frame *p_from = nullptr) override;
	Frame *prev_in_focus(Frame *p_from = nullptr) override;
	void set_window(Window *p_window) override;
	String get_type() override;
	Frame *find_closest_focusable_to(Point p_from, Direction p_dir, int &r_best_distance) override;
	~Container() override;
	virtual Point get_minimum_size_internal() = 0;
	// Places each child (its element's rect) in a content area of the size, and lays each child out.
	virtual void resize_internal(const Point &p_size) = 0;
	virtual Element *create_new_element();

	// Unlinks the child's element; the frame is neither deleted nor told.
	// (While the container is destroyed, a child deleted meanwhile leaves at once.)
	void remove_frame(Frame *p_frame);
	// Gives up every child: each is unlinked, detached from the window and left
	// for the caller to own, so none keeps a link to this container.
	void clear();
	bool is_child(Frame *p_frame) const;
	// The element of the child; null when the frame is not one.
	Element *find_element(Frame *p_frame) const;
	Point get_child_pos(Frame *p_frame);
	Point get_child_size(Frame *p_frame);
	struct ChildIterator first_child();
	struct ChildIterator next_child(const struct ChildIterator &p_from);
	Element *get_element_list() const;
	Element *get_element_list_end() const;
	// The elements counted from the tail (index 0), those that went during a
	// walk included, as a walk from the tail counts them: the element at the
	// index (null out of range), and the index of an element of this list.
	Element *element_at(int p_index);
	int element_index(Element *p_element);
	// Changes as any element is linked or freed: a walk that calls out tells by
	// it whether the indices it holds still stand.
	unsigned long long get_list_version() const;
	// The only listed child whose visible flag is set, when just one is and it
	// is known without a walk; null otherwise (none, several, or not known).
	Frame *sole_visible_child() const;
	// The number of listed children whose visible flag is set.
	int visible_child_count() const { return visible_listed; }
	void set_stylebox_override(const StyleBox &p_box);
	const StyleBox &container_stylebox();
	Point get_margin_offset();

	Container();
};

struct ChildIterator {
	Container::Element *element = nullptr;
	Frame *frame = nullptr;

	bool end() const { return element == nullptr; }
	bool empty() const { return element == nullptr; }
	Frame *get() const { return frame; }
	Frame *operator*() const { return frame; }
};

} // namespace GUI

#endif
