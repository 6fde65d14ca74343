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

#endif
