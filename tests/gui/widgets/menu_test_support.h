// What the popup-menu tests share: a skin whose menus have a flat coloured background and entries of known size, and where an entry lies.
#ifndef TESTS_GUI_WIDGETS_MENU_TEST_SUPPORT_H
#define TESTS_GUI_WIDGETS_MENU_TEST_SUPPORT_H

#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/widget_test_fixture.h"

namespace menu_test {

const GUI::Color MENU_BG(30, 140, 60);
const int MENU_MARGIN = 2;
// An entry: the text line inside its box's margins; no icon, no extra margin.
const int ENTRY_HEIGHT = widget_test::FONT_HEIGHT + 2 * widget_test::BOX_MARGIN;

// Menus in MENU_BG with MENU_MARGIN; entries in grey boxes of the fixture's margin, without extras or icons.
inline void set_menu_skin(GUI::Skin &r_skin) {
	r_skin.set_stylebox(GUI::SB_POPUP_MENU_BG, GUI::StyleBox(MENU_MARGIN, MENU_BG, MENU_BG, MENU_BG, false));
	GUI::Color entry_bg(200, 200, 200);
	for (int sb = GUI::SB_MENUBUTTON_NORMAL; sb <= GUI::SB_MENUBUTTON_UNCHECKED; sb++) {
		r_skin.set_stylebox(sb, GUI::StyleBox(widget_test::BOX_MARGIN, entry_bg, entry_bg, entry_bg, false));
	}
	r_skin.set_constant(GUI::C_MENUBUTTON_EXTRA_MARGIN, 0);
	r_skin.set_constant(GUI::C_MENUBUTTON_DISPLACEMENT, 0);
	r_skin.set_constant(GUI::C_MENUBUTTON_CHECKBOX_SIZE, 0);
	r_skin.set_bitmap(GUI::BITMAP_BUTTON_DEFAULT_ICON, -1);
}

// The middle of entry p_index of a menu opened at p_at, in display coordinates (entries 1 pixel apart, no separators).
inline GUI::Point entry_point(const GUI::Point &p_at, int p_index) {
	return GUI::Point(p_at.x + MENU_MARGIN + 4, p_at.y + MENU_MARGIN + p_index * (ENTRY_HEIGHT + 1) + ENTRY_HEIGHT / 2);
}

} // namespace menu_test

#endif
