// StyleBox constructors, and boxes held to the range layouts compute in.
#include "gui/base/style_box.h"

#include "gui/base/layout_math.h"

namespace GUI {

// Builds the three kinds of StyleBox and clamps finished ones. Each constructor picks the mode,
// content margins and draw_center and leaves the other plain fields to set_flat, which also clears
// the bitmap id and bands, as the struct gives them no initial values.
static void set_flat(StyleBox &r_box, int p_margin, const Color &p_center, const Color &p_upleft,
		const Color &p_downright, bool p_blend) {
	r_box.flat.border_upleft = p_upleft;
	r_box.flat.border_downright = p_downright;
	r_box.flat.margin = p_margin;
	r_box.flat.center = p_center;
	r_box.flat.blend = p_blend;
	r_box.bitmap = -1;
	for (int i = 0; i < 4; i++) {
		r_box.bitmap_margins[i] = 0;
	}
}

StyleBox::StyleBox() {
	mode = MODE_NONE;
	set_flat(*this, 1, Color(), Color(), Color(), false);
	for (int i = 0; i < 4; i++) {
		// Negative, so that the mode decides the margin.
		margins[i] = -1;
	}
	draw_center = true;
}

StyleBox::StyleBox(int p_margin, const Color &p_center, const Color &p_upleft, const Color &p_downright, bool p_blend) {
	mode = MODE_FLAT;
	set_flat(*this, p_margin, p_center, p_upleft, p_downright, p_blend);
	for (int i = 0; i < 4; i++) {
		margins[i] = p_margin;
	}
	draw_center = true;
}

StyleBox::StyleBox(int p_margin, const Color &p_upleft, const Color &p_downright) {
	mode = MODE_FLAT;
	set_flat(*this, p_margin, Color(), p_upleft, p_downright, false);
	for (int i = 0; i < 4; i++) {
		margins[i] = p_margin;
	}
	draw_center = false;
}

// Works on a copy, so the caller's box keeps its own numbers; mode, colours and bitmap id pass
// through unchanged.
StyleBox held_to_layout(const StyleBox &p_box) {
	StyleBox box = p_box;
	box.flat.margin = layout_clamp(box.flat.margin);
	for (int i = 0; i < 4; i++) {
		box.margins[i] = layout_clamp(box.margins[i]);
		box.bitmap_margins[i] = layout_clamp(box.bitmap_margins[i]);
	}
	return box;
}

} // namespace GUI
