// ScrollContainer: shows one child at its full minimum size through a window of the container's own size, scrolled by two ranges.
#ifndef GUI_SCROLL_CONTAINER_H
#define GUI_SCROLL_CONTAINER_H

#include "gui/base/container.h"
#include "gui/base/range.h"

namespace GUI {

class ScrollContainer : public Container {
	Range h_range; // horizontal offset in pixels
	Range v_range; // vertical offset in pixels
	bool expand_h;
	bool expand_v;
	bool scroll_h;
	bool scroll_v;

	Element *child_element() const;
	void refit_minimum();

public:
	void check_minimum_size() override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	~ScrollContainer() override;
	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;

	// Takes the one child; a second call while a child is present does nothing.
	void set_frame(Frame *p_frame);
	// Expanding makes the child at least as wide (tall) as the container.
	void set_expand_h(bool p_expand);
	void set_expand_v(bool p_expand);
	// Scrolling leaves the child's width (height) out of the container's minimum size.
	void set_scroll_h(bool p_scroll);
	void set_scroll_v(bool p_scroll);
	bool get_expand_h() const { return expand_h; }
	bool get_expand_v() const { return expand_v; }
	bool get_scroll_h() const { return scroll_h; }
	bool get_scroll_v() const { return scroll_v; }
	// The container's own ranges; valid as long as the container lives.
	RangeBase *get_h_range() { return &h_range; }
	RangeBase *get_v_range() { return &v_range; }

	void h_scroll_changed(double p_value);
	void v_scroll_changed(double p_value);
	// Sets the ranges from the child's and the container's sizes and lays the child out.
	void adjust_child_size();

	ScrollContainer();
};

} // namespace GUI

#endif
