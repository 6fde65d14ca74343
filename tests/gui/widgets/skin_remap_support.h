// A skin whose every entry is told apart from the others, and the checks that a widget answers a lookup with the entry a model names.
#ifndef TESTS_GUI_WIDGETS_SKIN_REMAP_SUPPORT_H
#define TESTS_GUI_WIDGETS_SKIN_REMAP_SUPPORT_H

#include <functional>

#include <gtest/gtest.h>

#include "gui/base/frame.h"
#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"

namespace skin_remap {

// The expected index for an asked index, or VALUE_BASE + v for a fixed value v.
typedef std::function<int(int)> Model;
enum {
	VALUE_BASE = 100000,
};

// Constant i reads 1000 + i, font i is 2000 + i, bitmap i 3000 + i, colour i (i, 2i, 3i).
inline void mark_entries(GUI::Skin &r_skin) {
	for (int i = 0; i < GUI::C_MAX; i++) {
		r_skin.set_constant(i, 1000 + i);
	}
	for (int i = 0; i < GUI::FONT_MAX; i++) {
		r_skin.set_font(i, 2000 + i);
	}
	for (int i = 0; i < GUI::BITMAP_MAX; i++) {
		r_skin.set_bitmap(i, 3000 + i);
	}
	for (int i = 0; i < GUI::COLOR_MAX; i++) {
		r_skin.set_color(i, GUI::Color(i, 2 * i, 3 * i));
	}
}

inline void expect_remaps(GUI::Frame &p_frame, GUI::Skin &p_skin, const Model &p_stylebox, const Model &p_font,
		const Model &p_bitmap, const Model &p_constant, const Model &p_color) {
	for (int i = 0; i < GUI::SB_MAX; i++) {
		EXPECT_EQ(&p_frame.stylebox(i), &p_skin.get_stylebox(p_stylebox(i))) << "stylebox " << i;
	}
	for (int i = 0; i < GUI::FONT_MAX; i++) {
		EXPECT_EQ(p_frame.font(i), 2000 + p_font(i)) << "font " << i;
	}
	for (int i = 0; i < GUI::BITMAP_MAX; i++) {
		EXPECT_EQ(p_frame.bitmap(i), 3000 + p_bitmap(i)) << "bitmap " << i;
	}
	for (int i = 0; i < GUI::C_MAX; i++) {
		int m = p_constant(i);
		EXPECT_EQ(p_frame.constant(i), m >= VALUE_BASE ? m - VALUE_BASE : 1000 + m) << "constant " << i;
	}
	for (int i = 0; i < GUI::COLOR_MAX; i++) {
		int m = p_color(i);
		EXPECT_EQ(p_frame.color(i), GUI::Color(m, 2 * m, 3 * m)) << "colour " << i;
	}
}

} // namespace skin_remap

#endif
