// WindowTop: the title strip of a dialog window; dragging it with the left button moves its window.
#ifndef GUI_WINDOW_TOP_H
#define GUI_WINDOW_TOP_H

#include "gui/base/widget.h"

namespace GUI {

class WindowTop : public Widget {
	String text;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	// Moves the window by the pointer's motion while the left button is held.
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	// As tall as the title font inside its box; the title never widens it.
	Point get_minimum_size_internal() override;
	~WindowTop() override;

	// Redraws; the minimum size does not depend on the title.
	void set_text(String p_text);
	String get_text() const { return text; }

	explicit WindowTop(String p_text = "");
};

} // namespace GUI

#endif
