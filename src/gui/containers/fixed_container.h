// FixedContainer: each child at the position and size its caller gives, raised to the child's minimum size.
#ifndef GUI_FIXED_CONTAINER_H
#define GUI_FIXED_CONTAINER_H

#include "gui/base/container.h"

namespace GUI {

class FixedContainer : public Container {
public:
	class FixedElement : public Element {
	public:
		Point requested_pos;
		Point requested_size;
	};

private:
	FixedElement *find_fixed_element(Frame *p_frame) const;

public:
	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	Element *create_new_element() override;
	~FixedContainer() override;

	void add_frame(Frame *p_frame, const Point &p_pos = Point(), const Point &p_size = Point());
	// A frame that is not a child is ignored (hidden children count).
	void set_child_pos(Frame *p_frame, const Point &p_pos);
	void set_child_size(Frame *p_frame, const Point &p_size);
	// The requested position and size, not the laid-out ones; (0, 0) for a frame that is not a child.
	Point get_child_pos(Frame *p_frame) const;
	Point get_child_size(Frame *p_frame) const;

	FixedContainer();
};

} // namespace GUI

#endif
