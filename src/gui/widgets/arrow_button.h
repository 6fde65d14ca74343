// ArrowButton: a push button showing an arrow; bound to a range, each press steps the range's value in the arrow's direction, and it can hide while the range has nothing to scroll.
#ifndef GUI_ARROW_BUTTON_H
#define GUI_ARROW_BUTTON_H

#include "gui/widgets/base_button.h"
#include "gui/widgets/range_link.h"

namespace GUI {

class ArrowButton : public BaseButton {
	Direction dir;
	bool compact; // the painted arrow adds nothing to the minimum size
	RangeLink range;
	bool auto_hide;
	bool page_increment;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	~ArrowButton() override;
	Point get_minimum_size_internal() override;

	// Redraws; the minimum size stays as it was.
	void set_dir(Direction p_dir);
	Direction get_dir() const;
	// Presses step this range from now on; a range set before keeps reporting
	// its changes here, which then look at this one. The range is not owned.
	void set_range(RangeBase *p_range);
	// Takes effect at the range's next change.
	void set_auto_hide(bool p_auto_hide);
	// Presses step a quarter of the page instead of the step.
	void set_page_increment(bool p_page_increment);
	// The skin's arrow bitmap of the direction, or -1.
	int get_bitmap();

	void press_slot();
	void _range_changed();
	void _check_auto_hide();

	explicit ArrowButton(Direction p_dir = UP, bool p_compact = false);
};

} // namespace GUI

#endif
