// Icon: the effective bitmap, its size as minimum size and its centred drawing.
#include "gui/widgets/icon.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

Icon::Icon(int p_bitmap) :
		bitmap_id(p_bitmap) {
}

Icon::~Icon() {
}

String Icon::get_type() {
	return "Icon";
}

// Id 0 counts as a real bitmap. The skin's own answer may be negative too, so both callers test
// the result again.
int Icon::get_effective_bitmap() {
	return bitmap_id >= 0 ? bitmap_id : bitmap(BITMAP_ICON_DEFAULT);
}

void Icon::set_bitmap(int p_bitmap) {
	bitmap_id = p_bitmap;
	// The new bitmap may differ in size, so the minimum is checked along with the redraw.
	check_minimum_size();
	update();
}

Point Icon::get_minimum_size_internal() {
	Painter *painter = get_painter();
	int b = get_effective_bitmap();
	if (!painter || b < 0) {
		return Point();
	}
	return layout_clamp(painter->get_bitmap_size(b));
}

void Icon::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	int b = get_effective_bitmap();
	if (!painter || b < 0) {
		return;
	}
	Point size = layout_clamp(painter->get_bitmap_size(b));
	Point area = layout_clamp(p_size);
	// A 16 pixel wide bitmap in a 40 pixel area starts at 12; in a 10 pixel area it starts at -3.
	painter->draw_bitmap(b, Point((area.x - size.x) / 2, (area.y - size.y) / 2), Color(255, 255, 255, 255));
}

} // namespace GUI
