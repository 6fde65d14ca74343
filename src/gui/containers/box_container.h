// BoxContainer: children in one row or one column, at their minimum lengths or sharing the free space by weight; HBoxContainer and VBoxContainer preset the direction.
#ifndef GUI_BOX_CONTAINER_H
#define GUI_BOX_CONTAINER_H

#include "gui/base/container.h"

namespace GUI {

class BoxContainer : public Container {
public:
	class BoxElement : public Element {
	public:
		bool expanding = false; // set by the last layout
		int min_length = 0; // along the box's axis, measured by the last layout
		int stretch = 0; // 0 or less: keeps its minimum length; else its weight in the free space
	};

private:
	bool vertical;
	int separation; // negative: the skin's default separation

	int get_separation();
	// Along the box's axis (x of a row, y of a column).
	int axis(const Point &p_point) const { return vertical ? p_point.y : p_point.x; }
	int across(const Point &p_point) const { return vertical ? p_point.x : p_point.y; }
	// Runs the layout's measuring and sharing steps; false when the children do not fit.
	bool share_free_space(int p_length, int p_separation, long long &r_free, long long &r_stretch_total);
	void place_children(const Point &p_size, int p_separation, long long p_free, long long p_stretch_total);
	// Links the child in with its stretch; false when refused.
	bool link_child(Frame *p_frame, int p_stretch, bool p_new);

public:
	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	Element *create_new_element() override;
	~BoxContainer() override;

	// Adds the child as the last of the run, with its weight in the free space.
	void add_frame(Frame *p_frame, int p_stretch = 0);
	// As add_frame, for a frame just made (which this box cannot hold yet),
	// but leaves measuring the box to the window's next size check: filling
	// a box with many children then takes time linear in their number. The
	// caller marks the change (adjust_minimum_size) and has the check run
	// before it reads the window's size.
	void add_new_frame(Frame *p_frame, int p_stretch = 0);
	// Takes effect at the next layout; negative follows the skin.
	void set_separation(int p_separation);

	explicit BoxContainer(bool p_vertical = true);
};

class HBoxContainer : public BoxContainer {
public:
	HBoxContainer() :
			BoxContainer(false) {}
};

class VBoxContainer : public BoxContainer {
public:
	VBoxContainer() :
			BoxContainer(true) {}
};

} // namespace GUI

#endif
