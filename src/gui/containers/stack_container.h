// StackContainer: children on top of each other filling the content area, one of them shown at a time.
#ifndef GUI_STACK_CONTAINER_H
#define GUI_STACK_CONTAINER_H

#include "gui/base/container.h"

namespace GUI {

class StackContainer : public Container {
	// Shows the child that has the index (or is the frame) and hides the others;
	// the index of the match, or -1.
	int show_only(int p_index, Frame *p_frame);
	// Hides every child, as show_only with no match does.
	void hide_all();

public:
	// Emitted with the raised child's index (-1 from raise_frame with a stranger).
	Signal<Method1<int> > child_raised_signal;

	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	~StackContainer() override;

	// Children are indexed from 0 in the order they were added; one added with
	// p_raise becomes index 0 and the only one shown.
	void add_frame(Frame *p_frame, bool p_raise = false);
	void raise(int p_index);
	void raise_frame(Frame *p_frame);

	StackContainer();
};

} // namespace GUI

#endif
