// A window for the layout tests: set_size lays its root frame out at exactly the size given, also below the minimum and again at the same size, so containers can be driven through every case.
#ifndef TESTS_GUI_LAYOUT_WINDOW_H
#define TESTS_GUI_LAYOUT_WINDOW_H

#include "gui/base/container.h"
#include "gui/base/window.h"

class LayoutWindow : public GUI::Window {
public:
	using GUI::Window::Window;
	// Hides the window's own sizing, which never goes below the minimum and skips an unchanged size.
	void set_size(const GUI::Point &p_size) {
		if (get_root_frame()) {
			get_root_frame()->resize_tree(p_size);
		}
	}
};

#endif
