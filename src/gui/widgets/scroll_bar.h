// ScrollBar: a track with a grabber whose position and length show a range's value and page; clicks page, the grabber drags, the wheel and arrow keys step. HScrollBar and VScrollBar fix the orientation.
#ifndef GUI_SCROLL_BAR_H
#define GUI_SCROLL_BAR_H

#include "gui/widgets/range_owner.h"

namespace GUI {

class ScrollBar : public RangeOwner {
	Orientation orientation;
	Point size; // as last given to resize; all geometry is measured on it
	bool grabbing;
	float drag_from; // the pointer along the track, in track units, at the press that began the drag
	float drag_unit_value; // the range's unit value at that press

	static bool focus_by_default;

	int along(const Point &p_point) const;
	int across(const Point &p_point) const;
	const StyleBox &bar_box();
	const StyleBox &grabber_box();
	// The along length less the margins; never below 0.
	int get_track();

public:
	// The bar box's two margins along the axis; 0 outside a window.
	int get_margins_size();
	// The grabber's length along the track (it is drawn one pixel longer).
	int get_grabber_size();
	// Pixels from the start of the track to the grabber, without the leading margin.
	int get_grabber_offset();
	// The point's along coordinate in track units; 0 when there is no track.
	double get_click_pos(const Point &p_pos);

	// Only bars made afterwards take the keyboard focus by default or not.
	static void set_can_focus_by_default(bool p_can_focus);

	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	String get_type() override;
	~ScrollBar() override;
	// (0, 0) outside a window.
	Point get_minimum_size_internal() override;

	Orientation get_orientation() const { return orientation; }
	bool is_grabbing() const { return grabbing; }

	explicit ScrollBar(Orientation p_orientation = VERTICAL);
};

class HScrollBar : public ScrollBar {
public:
	HScrollBar() :
			ScrollBar(HORIZONTAL) {}
	~HScrollBar() override {}
};

class VScrollBar : public ScrollBar {
public:
	VScrollBar() :
			ScrollBar(VERTICAL) {}
	~VScrollBar() override {}
};

} // namespace GUI

#endif
