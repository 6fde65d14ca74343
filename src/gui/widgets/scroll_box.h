// ScrollBox: one frame in a scroll container with a vertical bar to its right and a horizontal one below it, optionally with arrow buttons at the bars' ends; bars and arrows share the container's ranges.
#ifndef GUI_SCROLL_BOX_H
#define GUI_SCROLL_BOX_H

#include "gui/containers/grid_container.h"

namespace GUI {

class ArrowButton;
class BoxContainer;
class HScrollBar;
class RangeBase;
class ScrollContainer;
class VScrollBar;

// The content comes through set_frame; a child that load_gui adds goes to the
// box's grid, as for any grid container.
class ScrollBox : public GridContainer {
	ScrollContainer *scroll;
	HScrollBar *h_scrollbar;
	VScrollBar *v_scrollbar;
	BoxContainer *v_box; // right of the scrolled area
	BoxContainer *h_box; // below it
	// Null when the box was built without arrows.
	ArrowButton *up_arrow;
	ArrowButton *down_arrow;
	ArrowButton *left_arrow;
	ArrowButton *right_arrow;

	ArrowButton *add_arrow(BoxContainer *p_box, Direction p_dir);
	void wire_arrow(ArrowButton *p_arrow, RangeBase *p_range);

public:
	// The frame goes into the scroll container; a second frame is ignored there.
	void set_frame(Frame *p_frame);
	void set_expand_h(bool p_expand);
	void set_expand_v(bool p_expand);
	bool get_expand_h() const;
	bool get_expand_v() const;
	void set_scroll_h(bool p_scroll);
	void set_scroll_v(bool p_scroll);
	bool get_scroll_h() const;
	bool get_scroll_v() const;

	ScrollContainer *get_scroll_container() { return scroll; }
	// The scroll container's ranges: valid as long as the box lives.
	RangeBase *get_h_range();
	RangeBase *get_v_range();
	HScrollBar *get_h_scrollbar() { return h_scrollbar; }
	VScrollBar *get_v_scrollbar() { return v_scrollbar; }
	// Null without arrows.
	ArrowButton *get_arrow(Direction p_dir) const;

	// The parts belong to the box's frame tree, which destroys them.
	~ScrollBox() override;
	explicit ScrollBox(bool p_arrows = false);
};

} // namespace GUI

#endif
