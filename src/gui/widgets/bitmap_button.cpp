// BitmapButton: the state bitmap chosen by the draw mode, the icon drawn over it, and the minimum size.
#include "gui/widgets/bitmap_button.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

// Keeps five bitmap ids, where a negative one means absent, and resolves them only when the button
// is measured or painted. draw passes the current draw mode to get_state_bitmap for the
// background, then centres the icon over it. The minimum size rests on the normal bitmap alone, so
// it does not vary with the state.
BitmapButton::BitmapButton(int p_normal, int p_pressed, int p_hover, int p_icon, int p_disabled) :
		normal_bitmap(p_normal),
		pressed_bitmap(p_pressed),
		hover_bitmap(p_hover),
		icon_bitmap(p_icon),
		disabled_bitmap(p_disabled) {
	set_fill_vertical(false);
}

BitmapButton::~BitmapButton() {
}

void BitmapButton::set_normal_bitmap(int p_bitmap) {
	normal_bitmap = p_bitmap;
}

void BitmapButton::set_pressed_bitmap(int p_bitmap) {
	pressed_bitmap = p_bitmap;
}

void BitmapButton::set_hover_bitmap(int p_bitmap) {
	hover_bitmap = p_bitmap;
}

void BitmapButton::set_disabled_bitmap(int p_bitmap) {
	disabled_bitmap = p_bitmap;
}

void BitmapButton::set_icon_bitmap(int p_bitmap) {
	icon_bitmap = p_bitmap;
}

int BitmapButton::get_state_bitmap(int p_draw_mode) {
	int own = normal_bitmap;
	int skin_state = -1;
	switch (p_draw_mode) {
		case DRAW_PRESSED:
			own = pressed_bitmap;
			skin_state = BITMAP_BUTTON_PRESSED;
			break;
		case DRAW_HOVER:
			own = hover_bitmap;
			skin_state = BITMAP_BUTTON_HOVER;
			break;
		case DRAW_DISABLED:
			own = disabled_bitmap;
			skin_state = BITMAP_BUTTON_DISABLED;
			break;
		// Normal mode leaves skin_state at -1, which skips the skin's state lookup below.
		default:
			break;
	}
	// Own state bitmap, own normal bitmap, the skin's state bitmap, the skin's normal one.
	if (own >= 0) {
		return own;
	}
	// The button's own normal bitmap goes before the skin's state bitmap: with normal 4 and
	// pressed -1, a press draws 4 even if the skin has a pressed bitmap.
	if (normal_bitmap >= 0) {
		return normal_bitmap;
	}
	if (skin_state >= 0) {
		int b = bitmap(skin_state);
		if (b >= 0) {
			return b;
		}
	}
	int b = bitmap(BITMAP_BUTTON_NORMAL);
	return b >= 0 ? b : -1;
}

Point BitmapButton::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter) {
		return Point();
	}
	int b = normal_bitmap >= 0 ? normal_bitmap : bitmap(BITMAP_BUTTON_NORMAL);
	return b >= 0 ? layout_clamp(painter->get_bitmap_size(b)) : Point();
}

void BitmapButton::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	const Color white(255, 255, 255, 255);
	int state = get_state_bitmap(get_draw_mode());
	if (state >= 0) {
		// No size is passed, so the bitmap starts at the top left corner and is not fitted to
		// p_size.
		painter->draw_bitmap(state, Point(), white);
	}
	if (icon_bitmap >= 0) {
		Point size = layout_clamp(painter->get_bitmap_size(icon_bitmap));
		Point area = layout_clamp(p_size);
		// A 16x16 icon in a 40x30 button lands at (12, 7); an icon larger than the button gets a
		// negative offset and overhangs on both sides.
		painter->draw_bitmap(icon_bitmap, Point((area.x - size.x) / 2, (area.y - size.y) / 2), white);
	}
}

} // namespace GUI
