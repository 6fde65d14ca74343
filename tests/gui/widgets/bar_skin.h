// Scroll bars of a known thickness for the tests of widgets built around them: no margins, a plain grabber, no grip.
#ifndef TESTS_GUI_WIDGETS_BAR_SKIN_H
#define TESTS_GUI_WIDGETS_BAR_SKIN_H

#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/base/style_box.h"

namespace bar_skin {

const GUI::Color BAR(60, 60, 60);
const GUI::Color GRABBER(0, 220, 0);

// Every scroll bar made afterwards is p_thickness across.
inline void dress(GUI::Skin &r_skin, int p_thickness) {
	GUI::StyleBox bar(0, BAR, BAR, BAR);
	r_skin.set_stylebox(GUI::SB_SCROLLBAR_NORMAL_H, bar);
	r_skin.set_stylebox(GUI::SB_SCROLLBAR_NORMAL_V, bar);
	r_skin.set_stylebox(GUI::SB_SCROLLBAR_FOCUS, GUI::StyleBox());
	GUI::StyleBox grabber(0, GRABBER, GRABBER, GRABBER);
	r_skin.set_stylebox(GUI::SB_SCROLLBAR_GRABBER_H, grabber);
	r_skin.set_stylebox(GUI::SB_SCROLLBAR_GRABBER_V, grabber);
	r_skin.set_bitmap(GUI::BITMAP_SCROLLBAR_GRIP_H, -1);
	r_skin.set_bitmap(GUI::BITMAP_SCROLLBAR_GRIP_V, -1);
	r_skin.set_constant(GUI::C_SCROLLBAR_GRABBER_SIZE, p_thickness);
}

} // namespace bar_skin

#endif
