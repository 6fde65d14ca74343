// ScrollBox: the parts placed in a two-column grid, then bars and arrows bound to the scroll container's ranges without owning them.
#include "gui/widgets/scroll_box.h"

#include "gui/containers/box_container.h"
#include "gui/containers/scroll_container.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/scroll_bar.h"
#include "os/memory.h"

namespace GUI {

// Builds a grid whose cells fill row by row: the scroll container, the box with the vertical bar,
// then the box with the horizontal bar. The scroll container holds the content, the scroll and
// expand settings and both ranges, and the public setters and getters other than get_arrow pass
// straight to it. Bars and arrows work on those same two ranges, so a step on an arrow and a drag
// on a bar change one shared value. The scroll container has to exist before the wiring, since its
// ranges are what gets shared.
ScrollBox::ScrollBox(bool p_arrows) :
		GridContainer(2),
		up_arrow(nullptr),
		down_arrow(nullptr),
		left_arrow(nullptr),
		right_arrow(nullptr) {
	scroll = memnew(ScrollContainer);
	add_frame(scroll, true, true);
	v_box = memnew(VBoxContainer);
	v_box->set_separation(0);
	add_frame(v_box, false, true);
	h_box = memnew(HBoxContainer);
	h_box->set_separation(0);
	add_frame(h_box, true, false);
	// The fourth cell (below the vertical bar) stays empty.

	v_scrollbar = memnew(VScrollBar);
	h_scrollbar = memnew(HScrollBar);
	if (p_arrows) {
		// Frames are added in the order they appear along the bar: first arrow, bar, second arrow.
		// Hence the arrows are created in separate steps around the bar.
		up_arrow = add_arrow(v_box, UP);
	}
	v_box->add_frame(v_scrollbar, 1);
	if (p_arrows) {
		down_arrow = add_arrow(v_box, DOWN);
		left_arrow = add_arrow(h_box, LEFT);
	}
	h_box->add_frame(h_scrollbar, 1);
	if (p_arrows) {
		right_arrow = add_arrow(h_box, RIGHT);
		wire_arrow(up_arrow, scroll->get_v_range());
		wire_arrow(down_arrow, scroll->get_v_range());
		wire_arrow(left_arrow, scroll->get_h_range());
		wire_arrow(right_arrow, scroll->get_h_range());
	}

	// The ranges stay the scroll container's: the bars only share them.
	v_scrollbar->set_range(scroll->get_v_range(), false);
	h_scrollbar->set_range(scroll->get_h_range(), false);
	v_scrollbar->set_auto_hide(true);
	h_scrollbar->set_auto_hide(true);
}

ScrollBox::~ScrollBox() {
}

ArrowButton *ScrollBox::add_arrow(BoxContainer *p_box, Direction p_dir) {
	ArrowButton *arrow = memnew(ArrowButton(p_dir, false));
	p_box->add_frame(arrow, 0);
	return arrow;
}

// Both arrows of an axis get the same range; only the direction given in add_arrow tells them
// apart.
void ScrollBox::wire_arrow(ArrowButton *p_arrow, RangeBase *p_range) {
	p_arrow->set_range(p_range);
	p_arrow->set_auto_hide(true);
	p_arrow->set_page_increment(true);
}

// Content must come this way to scroll: a frame added to the box itself would land in the free
// fourth grid cell.
void ScrollBox::set_frame(Frame *p_frame) {
	scroll->set_frame(p_frame);
}

void ScrollBox::set_expand_h(bool p_expand) {
	scroll->set_expand_h(p_expand);
}

void ScrollBox::set_expand_v(bool p_expand) {
	scroll->set_expand_v(p_expand);
}

bool ScrollBox::get_expand_h() const {
	return scroll->get_expand_h();
}

bool ScrollBox::get_expand_v() const {
	return scroll->get_expand_v();
}

void ScrollBox::set_scroll_h(bool p_scroll) {
	scroll->set_scroll_h(p_scroll);
}

void ScrollBox::set_scroll_v(bool p_scroll) {
	scroll->set_scroll_v(p_scroll);
}

bool ScrollBox::get_scroll_h() const {
	return scroll->get_scroll_h();
}

bool ScrollBox::get_scroll_v() const {
	return scroll->get_scroll_v();
}

RangeBase *ScrollBox::get_h_range() {
	return scroll->get_h_range();
}

RangeBase *ScrollBox::get_v_range() {
	return scroll->get_v_range();
}

// The arrow pointers are set only in the constructor, so a box built without arrows gives null for
// each direction.
ArrowButton *ScrollBox::get_arrow(Direction p_dir) const {
	switch (p_dir) {
		case UP:
			return up_arrow;
		case DOWN:
			return down_arrow;
		case LEFT:
			return left_arrow;
		case RIGHT:
			return right_arrow;
	}
	return nullptr;
}

} // namespace GUI
