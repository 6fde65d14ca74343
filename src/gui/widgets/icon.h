// Icon: one painter bitmap drawn unscaled and centred in the widget's area, the skin's default icon when it has none of its own.
#ifndef GUI_ICON_H
#define GUI_ICON_H

#include "gui/base/widget.h"
#include "types/signals/signals.h"

namespace GUI {

class Icon : public Widget {
	int bitmap_id; // negative: the skin's default icon

public:
	Signal<Method> draw_viewport_signal; // for scripts; the icon never emits it

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	// The bitmap's size; (0, 0) when there is none.
	Point get_minimum_size_internal() override;
	~Icon() override;

	// The shown bitmap, the skin's default when the id is negative.
	int get_effective_bitmap();
	void set_bitmap(int p_bitmap);
	// The id as set, negative ones included.
	int get_bitmap() const { return bitmap_id; }

	explicit Icon(int p_bitmap = -1);
};

} // namespace GUI

#endif
