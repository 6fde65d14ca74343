// Widget: the base of every leaf of a GUI tree; an explicit minimum size and empty handlers.
#ifndef GUI_WIDGET_H
#define GUI_WIDGET_H

#include "gui/base/frame.h"

namespace GUI {

class Painter;
class Timer;

struct WidgetPrivate {
	Point minimum_size;
};

class Widget : public Frame {
	WidgetPrivate *wp;

public:
	void set_minimum_size(const Point &p_size) override;
	// Detached: the stored size. Attached: per axis the larger of the content's size and the stored one.
	Point get_minimum_size() override;
	void resize(const Point &p_size) override;
	void draw_tree(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	// A leaf is tested by its parent container.
	Frame *find_closest_focusable_to(Point p_from, Direction p_dir, int &r_best_distance) override;
	~Widget() override;
	// The size the content needs.
	virtual Point get_minimum_size_internal();

	// The window's painter and timer; null when not attached.
	Painter *get_painter() const;
	Timer *get_timer() const;

	Widget();
};

} // namespace GUI

#endif
