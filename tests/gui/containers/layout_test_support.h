// What the layout container tests share: a window over the test font's skin with a container as its root, a leaf that remembers the size it was told, and a child's laid-out rectangle.
#ifndef TESTS_GUI_CONTAINERS_LAYOUT_TEST_SUPPORT_H
#define TESTS_GUI_CONTAINERS_LAYOUT_TEST_SUPPORT_H

#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/label_test_font.h"
#include "gui/layout_window.h"

namespace layout_test {

struct Gui {
	ImagePainter painter{ 200, 120 };
	GUI::Skin skin;
	LayoutWindow window{ &painter, nullptr, &skin };
	explicit Gui(GUI::Container *p_root) {
		label_test::install(painter, skin);
		window.set_root_frame(p_root);
	}
};

class SizedWidget : public BlockWidget {
public:
	GUI::Point told;
	using BlockWidget::BlockWidget;
	void resize_tree(const GUI::Point &p_size) override {
		told = p_size;
		BlockWidget::resize_tree(p_size);
	}
};

// The child's element rectangle; (-1, -1, -1, -1) for a frame that is not a child.
inline GUI::Rect element_rect(GUI::Container *p_container, GUI::Frame *p_frame) {
	for (GUI::Container::Element *e = p_container->get_element_list(); e; e = e->next) {
		if (e->frame == p_frame) {
			return e->rect;
		}
	}
	return GUI::Rect(GUI::Point(-1, -1), GUI::Point(-1, -1));
}

} // namespace layout_test

#endif
