// StyleBox: the value that describes how a rectangle's background and border are drawn and how far content stays from its edges.
#ifndef GUI_STYLE_BOX_H
#define GUI_STYLE_BOX_H

#include "gui/base/gui_types.h"
#include "types/signals/method.h"

namespace GUI {

class Painter;

struct StyleBox {
	enum {
		MODE_NONE = 0,
		MODE_FLAT = 1,
		MODE_FLAT_BITMAP = 2,
		MODE_BITMAP = 3,
		MODE_CUSTOM_METHOD = 4,
	};

	struct Flat {
		Color border_upleft; // top and left border lines
		Color border_downright; // bottom and right border lines
		int margin; // border width in pixels (rings)
		Color center; // inside fill, and what blended rings fade toward
		bool blend;
	};

	int mode;
	Flat flat;
	// Content margins by Margin; a negative entry follows from the mode.
	int margins[4];
	int bitmap; // painter bitmap id of a bitmap box, -1 for none
	// Left, top, right and bottom bands that cut the bitmap into nine parts.
	int bitmap_margins[4];
	bool draw_center; // flat boxes only
	// Travels with the box; nothing draws through it.
	Method2<const Rect &, Painter *> custom_draw_method;

	// MODE_NONE: flat margin 1, margins -1, black colours, no blend, centre drawn.
	StyleBox();
	// A filled flat box with all content margins equal to the border width.
	StyleBox(int p_margin, const Color &p_center, const Color &p_upleft, const Color &p_downright, bool p_blend = true);
	// A flat outline: black centre, no blend, centre not drawn.
	StyleBox(int p_margin, const Color &p_upleft, const Color &p_downright);
};

// The box with its border width and margins held to the range layouts compute
// in, as themes and scripts may give any int: what skins and containers store.
StyleBox held_to_layout(const StyleBox &p_box);

} // namespace GUI

#endif
