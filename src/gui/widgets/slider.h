// Slider: a bar with a grabber that follows a range; dragged, turned with the wheel or moved with the arrow keys. HSlider and VSlider are its two presets.
#ifndef GUI_SLIDER_H
#define GUI_SLIDER_H

#include "gui/widgets/range_owner.h"

namespace GUI {

class Slider : public RangeOwner {
	Orientation orientation;
	int width;
	int height; // the slider's own size as last given to resize
	bool dragging;
	float click_pos; // in units of travel, where the drag began
	float unit_value_at_click;

	// L: the slider's own length along its axis.
	int get_length() const;
	const StyleBox &background();

public:
	// G: the grabber's length along the axis.
	int get_grabber_size();
	// M: the background's two margins along the axis.
	int get_margins_size();
	// Pixels from the start of the travel to the grabber's corner; a vertical slider counts from the bottom.
	int get_grabber_offset();
	// The point's position in units of travel (0 where the travel starts); over
	// a travel of 0 it is infinite, or not a number at the travel's start.
	double get_click_pos(const Point &p_pos);

	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;

	Orientation get_orientation() const { return orientation; }
	bool is_dragging() const { return dragging; }

	explicit Slider(Orientation p_orientation = HORIZONTAL);
};

class HSlider : public Slider {
public:
	HSlider() :
			Slider(HORIZONTAL) {}
};

class VSlider : public Slider {
public:
	VSlider() :
			Slider(VERTICAL) {}
};

} // namespace GUI

#endif
