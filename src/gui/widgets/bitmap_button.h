// BitmapButton: a button drawn only from bitmaps, one per draw state with fallbacks to the normal one and the skin's, and an optional centred icon over it.
#ifndef GUI_BITMAP_BUTTON_H
#define GUI_BITMAP_BUTTON_H

#include "gui/widgets/base_button.h"

namespace GUI {

class BitmapButton : public BaseButton {
	int normal_bitmap;
	int pressed_bitmap;
	int hover_bitmap;
	int icon_bitmap;
	int disabled_bitmap;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	// The normal bitmap's size (the skin's when the button has none); other states and the icon do not count.
	Point get_minimum_size_internal() override;
	~BitmapButton() override;

	// The bitmap drawn in a draw mode, -1 for none.
	int get_state_bitmap(int p_draw_mode);

	// Each setter only stores the id: the next redraw shows it, and the minimum size is not re-checked.
	void set_normal_bitmap(int p_bitmap);
	void set_pressed_bitmap(int p_bitmap);
	void set_hover_bitmap(int p_bitmap);
	void set_disabled_bitmap(int p_bitmap);
	void set_icon_bitmap(int p_bitmap);

	// Not stretched vertically by containers.
	explicit BitmapButton(int p_normal = -1, int p_pressed = -1, int p_hover = -1, int p_icon = -1, int p_disabled = -1);
};

} // namespace GUI

#endif
