// UpDown: a spinner of two halves, an up arrow over a down arrow; presses on the upper half raise the range's value, on the lower half lower it.
#ifndef GUI_UP_DOWN_H
#define GUI_UP_DOWN_H

#include "gui/widgets/range_owner.h"

namespace GUI {

class UpDown : public RangeOwner {
	Point size; // as last given to resize; input and drawing use it

public:
	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	// Presses only: left steps, middle pages, right goes to the end; the wheel steps either way.
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	String get_type() override;
	~UpDown() override;
	// (0, 0) outside a window.
	Point get_minimum_size_internal() override;

	UpDown();
};

} // namespace GUI

#endif
