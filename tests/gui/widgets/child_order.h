// A container's children in the order they were added (its own list runs from the newest).
#ifndef TESTS_GUI_WIDGETS_CHILD_ORDER_H
#define TESTS_GUI_WIDGETS_CHILD_ORDER_H

#include <vector>

#include "gui/base/container.h"

inline std::vector<GUI::Frame *> children_of(GUI::Container *p_container) {
	std::vector<GUI::Frame *> out;
	for (GUI::ChildIterator it = p_container->first_child(); !it.end(); it = p_container->next_child(it)) {
		out.insert(out.begin(), it.get());
	}
	return out;
}

// The children of type T of the containers among the container's children
// (a color picker's sliders, in its grid), in the order they were added.
template <class T>
std::vector<T *> grandchildren_of(GUI::Container *p_container) {
	std::vector<T *> out;
	for (GUI::Frame *part : children_of(p_container)) {
		if (GUI::Container *inner = dynamic_cast<GUI::Container *>(part)) {
			for (GUI::Frame *child : children_of(inner)) {
				if (T *t = dynamic_cast<T *>(child)) {
					out.push_back(t);
				}
			}
		}
	}
	return out;
}

#endif
