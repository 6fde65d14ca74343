// The frames of one class in a window's whole tree, depth first in the order they were added.
#ifndef TESTS_GUI_WIDGETS_WINDOW_FRAMES_H
#define TESTS_GUI_WIDGETS_WINDOW_FRAMES_H

#include <vector>

#include "gui/base/window.h"
#include "gui/widgets/child_order.h"

template <class T>
void collect_frames(GUI::Frame *p_frame, std::vector<T *> &r_out) {
	if (T *t = dynamic_cast<T *>(p_frame)) {
		r_out.push_back(t);
	}
	if (GUI::Container *c = dynamic_cast<GUI::Container *>(p_frame)) {
		for (GUI::Frame *child : children_of(c)) {
			collect_frames(child, r_out);
		}
	}
}

template <class T>
std::vector<T *> frames_of(GUI::Window *p_window) {
	std::vector<T *> out;
	if (p_window->get_root_frame()) {
		collect_frames((GUI::Frame *)p_window->get_root_frame(), out);
	}
	return out;
}

#endif
