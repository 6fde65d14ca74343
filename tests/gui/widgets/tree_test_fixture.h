// A tree in a widget test window with known tree spacings: rows 20 pixels tall, levels indented by 10, no box margins.
#ifndef TESTS_GUI_WIDGETS_TREE_TEST_FIXTURE_H
#define TESTS_GUI_WIDGETS_TREE_TEST_FIXTURE_H

#include <map>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/tree.h"

namespace widget_test {

enum {
	TREE_HSPACING = 3,
	TREE_VSPACING = 2,
	TREE_GUIDE = 10,
	TREE_CHECK = 8,
	TREE_BOX = 6,
	ROW = FONT_HEIGHT + 2 * TREE_VSPACING, // 20
};

inline void set_tree_skin(GUI::Skin &p_skin) {
	p_skin.set_constant(GUI::C_TREE_HSPACING, TREE_HSPACING);
	p_skin.set_constant(GUI::C_TREE_VSPACING, TREE_VSPACING);
	p_skin.set_constant(GUI::C_TREE_GUIDE_WIDTH, TREE_GUIDE);
	p_skin.set_constant(GUI::C_TREE_CHECK_SIZE, TREE_CHECK);
	p_skin.set_constant(GUI::C_TREE_GUIDE_BOX_SIZE, TREE_BOX);
	p_skin.set_stylebox(GUI::SB_TREE_NORMAL, GUI::StyleBox());
	p_skin.set_stylebox(GUI::SB_TREE_FOCUS, GUI::StyleBox());
}

// Counts the emissions of an item's signals, per signal and column.
struct ItemSignals : public SignalTarget {
	std::map<std::string, int> counts;
	int last_column = -99;
	void selected(int p_c) { hit("selected", p_c); }
	void deselected(int p_c) { hit("deselected", p_c); }
	void changed(int p_c) { hit("changed", p_c); }
	void edited(int p_c) { hit("edited", p_c); }
	void double_click(int p_c) { hit("double_click", p_c); }
	void collapsed() { hit("collapsed", 0); }
	void custom_popup(int p_c, GUI::Rect p_rect) {
		hit("custom_popup", p_c);
		popup_rect = p_rect;
	}
	GUI::Rect popup_rect;
	void hit(const char *p_name, int p_c) {
		counts[p_name]++;
		last_column = p_c;
	}
	int operator[](const char *p_name) const {
		auto it = counts.find(p_name);
		return it == counts.end() ? 0 : it->second;
	}
	void watch(GUI::TreeItem *p_item) {
		p_item->selected_signal.connect(Method1<int>(this, &ItemSignals::selected));
		p_item->deselected_signal.connect(Method1<int>(this, &ItemSignals::deselected));
		p_item->changed_signal.connect(Method1<int>(this, &ItemSignals::changed));
		p_item->edited_signal.connect(Method1<int>(this, &ItemSignals::edited));
		p_item->double_click_signal.connect(Method1<int>(this, &ItemSignals::double_click));
		p_item->collapsed_signal.connect(Method(this, &ItemSignals::collapsed));
		p_item->custom_popup_signal.connect(Method2<int, GUI::Rect>(this, &ItemSignals::custom_popup));
	}
};

// Items made in order, each under the item at its parent index (-1: a new root).
inline std::vector<GUI::TreeItem *> make_items(GUI::Tree *p_tree, std::initializer_list<int> p_parents) {
	std::vector<GUI::TreeItem *> items;
	for (int parent : p_parents) {
		items.push_back(p_tree->create_item(parent < 0 ? nullptr : items[(size_t)parent]));
	}
	return items;
}

// A tree as the window's only content, 200 wide.
struct TreeGui {
	Gui gui;
	GUI::Tree *tree;
	explicit TreeGui(int p_columns = 1, int p_height = 200) :
			gui(200, p_height) {
		set_tree_skin(gui.skin);
		tree = memnew(GUI::Tree(p_columns));
		gui.root->add(tree);
		gui.layout();
	}
	// A left click (press and release) at the point in the window, as the window hands it on.
	void click(int p_x, int p_y, int p_button = GUI::BUTTON_LEFT, int p_mask = 0) {
		gui.window.mouse_button(GUI::Point(p_x, p_y), p_button, true, p_mask);
		gui.window.mouse_button(GUI::Point(p_x, p_y), p_button, false, p_mask);
	}
};

} // namespace widget_test

#endif
