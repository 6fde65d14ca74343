// WindowButton: the box per draw state, the glyph (bitmap or text) and the close action.
#include "gui/widgets/window_button.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"

namespace GUI {

WindowButton::WindowButton(Mode p_mode) :
		mode(p_mode) {
	set_focus_mode(FOCUS_NONE);
}

WindowButton::~WindowButton() {
}

int WindowButton::glyph_bitmap() {
	switch (mode) {
		case MODE_CLOSE:
			return bitmap(BITMAP_WINDOWBUTTON_CLOSE);
		case MODE_FULL:
			return bitmap(BITMAP_WINDOWBUTTON_MAXIMIZE);
		case MODE_MIN:
			return bitmap(BITMAP_WINDOWBUTTON_MINIMIZE);
	}
	// The size and drawing code both take this as no bitmap and fall back to glyph_text, which is
	// empty for such a mode.
	return -1; // a number a script passed that names no mode
}

String WindowButton::glyph_text() const {
	switch (mode) {
		case MODE_CLOSE:
			return "X";
		case MODE_FULL:
			return "^";
		case MODE_MIN:
			return "_";
	}
	return "";
}

// Only the close mode acts here, and only inside a window; a press in the other modes has no
// effect of its own.
void WindowButton::pressed() {
	Window *window = get_window();
	if (mode == MODE_CLOSE && window) {
		window->hide();
	}
}

Point WindowButton::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter) {
		return Point();
	}
	// Measured from the normal box whatever the draw state, so hovering or pressing never changes
	// the size asked for.
	Point box = layout_clamp(painter->get_stylebox_min_size(stylebox(SB_WINDOWBUTTON_NORMAL)));
	long long w = box.x;
	long long h = box.y;
	int b = glyph_bitmap();
	if (b > 0) {
		Point size = layout_clamp(painter->get_bitmap_size(b));
		w += size.x;
		h += size.y;
	} else {
		int f = font(FONT_WINDOWBUTTON);
		// Every mode is as wide as an "X"; an invalid font (height -1) adds nothing.
		long long fh = layout_clamp(painter->get_font_height(f));
		long long fw = layout_clamp(painter->get_font_char_width(f, 'X'));
		h += fh > 0 ? fh : 0;
		w += fw > 0 ? fw : 0;
	}
	// Room for the shift of a pressed glyph, added once to each axis. A box of 6 by 6, a glyph of
	// 10 by 10 and a displacement of 1 give 17 by 17.
	long long d = layout_clamp(constant(C_WINDOWBUTTON_DISPLACEMENT));
	return layout_clamp(w + d, h + d);
}

void WindowButton::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	int draw_mode = get_draw_mode();
	switch (draw_mode) {
		case DRAW_PRESSED:
			painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_PRESSED), Point(), p_size, p_exposed);
			break;
		case DRAW_HOVER: {
			const StyleBox &hover = stylebox(SB_WINDOWBUTTON_HOVER);
			// A skin that leaves the hover box empty gets the normal box, so the button does not
			// lose its frame under the pointer.
			painter->draw_stylebox(hover.mode != StyleBox::MODE_NONE ? hover : stylebox(SB_WINDOWBUTTON_NORMAL), Point(), p_size, p_exposed);
		} break;
		case DRAW_NORMAL:
			painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_NORMAL), Point(), p_size, p_exposed);
			break;
		default: // disabled: the glyph alone
			break;
	}
	// The glyph is placed by the normal box's margins in every state, so a skin whose boxes have
	// different margins does not make it jump; only the displacement moves it.
	const StyleBox &normal = stylebox(SB_WINDOWBUTTON_NORMAL);
	long long d = layout_clamp(constant(C_WINDOWBUTTON_DISPLACEMENT));
	long long left = painter->get_stylebox_margin(normal, MARGIN_LEFT);
	long long top = painter->get_stylebox_margin(normal, MARGIN_TOP);
	long long x = left;
	long long y = top;
	// The displacement is taken off the area even when the button is up, which keeps the shifted
	// glyph inside the right margin. Width 17, margins of 3 and a displacement of 1 leave 10: a
	// glyph 10 wide starts at 3, or at 4 when pressed, and then ends at 14, where the margin
	// begins.
	long long area_w = (long long)layout_clamp(p_size.x) - left - painter->get_stylebox_margin(normal, MARGIN_RIGHT) - d;
	long long area_h = (long long)layout_clamp(p_size.y) - top - painter->get_stylebox_margin(normal, MARGIN_BOTTOM) - d;
	if (draw_mode == DRAW_PRESSED) {
		x += d;
		y += d;
	}
	int b = glyph_bitmap();
	if (b > 0) {
		Point size = layout_clamp(painter->get_bitmap_size(b));
		painter->draw_bitmap(b, layout_clamp(x + (area_w - size.x) / 2, y + (area_h - size.y) / 2), Color(255, 255, 255, 255));
	} else {
		int f = font(FONT_WINDOWBUTTON);
		// Unlike a bitmap, text is not centred: it starts at the left margin, with its baseline
		// one ascent below the top margin.
		painter->draw_text(f, layout_clamp(x, y + layout_clamp(painter->get_font_ascent(f))), glyph_text(), color(COLOR_WINDOWBUTTON_FONT), -1);
	}
	// Drawn last, so the focus box lies over the glyph.
	if (has_focus()) {
		painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_FOCUS), Point(), p_size, p_exposed);
	}
}

} // namespace GUI
