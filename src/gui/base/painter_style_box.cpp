// Painter: drawing style boxes and measuring their margins.
#include "gui/base/painter.h"

namespace GUI {

static const Color BITMAP_MODULATE(255, 255, 255, 255);

void Painter::draw_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size) {
	draw_stylebox(p_box, p_pos, p_size, Rect(p_pos, p_size));
}

void Painter::draw_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip) {
	switch (p_box.mode) {
		case StyleBox::MODE_FLAT:
			draw_flat_stylebox(p_box, p_pos, p_size, p_clip);
			break;
		case StyleBox::MODE_FLAT_BITMAP:
		case StyleBox::MODE_BITMAP:
			draw_bitmap_stylebox(p_box, p_pos, p_size, p_clip);
			break;
		default:
			break; // MODE_NONE, MODE_CUSTOM_METHOD and unknown modes draw nothing
	}
}

// The ring's colour: from the border colour toward the centre, by ring.
static Color blend_ring(const Color &p_border, const Color &p_center, int p_ring, int p_rings) {
	Color c = p_border;
	c.r = (uint8_t)(((int)p_border.r * (p_rings - p_ring)) / p_rings + ((int)p_center.r * p_ring) / p_rings);
	c.g = (uint8_t)(((int)p_border.g * (p_rings - p_ring)) / p_rings + ((int)p_center.g * p_ring) / p_rings);
	c.b = (uint8_t)(((int)p_border.b * (p_rings - p_ring)) / p_rings + ((int)p_center.b * p_ring) / p_rings);
	return c;
}

void Painter::draw_flat_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip) {
	int x = p_pos.x;
	int y = p_pos.y;
	int w = p_size.x;
	int h = p_size.y;
	int n = p_box.flat.margin;
	for (int i = 0; i < n; i++) {
		Color ul = p_box.flat.border_upleft;
		Color dr = p_box.flat.border_downright;
		if (p_box.flat.blend) {
			ul = blend_ring(ul, p_box.flat.center, i, n);
			dr = blend_ring(dr, p_box.flat.center, i, n);
		}
		draw_fill_rect(Point(x, y + h - 1), Point(w, 1), dr, p_clip);
		draw_fill_rect(Point(x + w - 1, y), Point(1, h), dr, p_clip);
		draw_fill_rect(Point(x, y), Point(w, 1), ul, p_clip);
		draw_fill_rect(Point(x, y), Point(1, h), ul, p_clip);
		x++;
		y++;
		w -= 2;
		h -= 2;
	}
	if (p_box.draw_center) {
		draw_fill_rect(Point(x, y), Point(w, h), p_box.flat.center, p_clip);
	}
}

void Painter::draw_bitmap_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip) {
	int bmp = p_box.bitmap;
	if (!is_bitmap_valid(bmp)) {
		return;
	}
	Point bs = get_bitmap_size(bmp);
	int l = p_box.bitmap_margins[MARGIN_LEFT];
	int t = p_box.bitmap_margins[MARGIN_TOP];
	int r = p_box.bitmap_margins[MARGIN_RIGHT];
	int b = p_box.bitmap_margins[MARGIN_BOTTOM];
	int cw = bs.x - l - r;
	int ch = bs.y - t - b;

	struct Piece {
		Rect src;
		Rect dest; // corners use only its position
	};
	const Piece corners[4] = {
		{ Rect(Point(0, 0), Point(l, t)), Rect(p_pos) },
		{ Rect(Point(bs.x - r, 0), Point(r, t)), Rect(Point(p_pos.x + p_size.x - r, p_pos.y)) },
		{ Rect(Point(0, bs.y - b), Point(l, b)), Rect(Point(p_pos.x, p_pos.y + p_size.y - b)) },
		{ Rect(Point(bs.x - r, bs.y - b), Point(r, b)), Rect(Point(p_pos.x + p_size.x - r, p_pos.y + p_size.y - b)) },
	};
	for (const Piece &c : corners) {
		if (c.src.size.x > 0 && c.src.size.y > 0) {
			draw_bitmap(bmp, c.dest.pos, c.src, BITMAP_MODULATE);
		}
	}
	int inner_w = p_size.x - l - r;
	int inner_h = p_size.y - t - b;
	const Piece tiled[5] = {
		{ Rect(Point(l, 0), Point(cw, t)), Rect(Point(p_pos.x + l, p_pos.y), Point(inner_w, t)) },
		{ Rect(Point(l, bs.y - b), Point(cw, b)), Rect(Point(p_pos.x + l, p_pos.y + p_size.y - b), Point(inner_w, b)) },
		{ Rect(Point(0, t), Point(l, ch)), Rect(Point(p_pos.x, p_pos.y + t), Point(l, inner_h)) },
		{ Rect(Point(bs.x - r, t), Point(r, ch)), Rect(Point(p_pos.x + p_size.x - r, p_pos.y + t), Point(r, inner_h)) },
		{ Rect(Point(l, t), Point(cw, ch)), Rect(Point(p_pos.x + l, p_pos.y + t), Point(inner_w, inner_h)) },
	};
	for (const Piece &e : tiled) {
		if (e.src.size.x > 0 && e.src.size.y > 0) {
			// Tiles line up with the box, not with the clip.
			draw_tiled_bitmap_region(bmp, e.src, e.dest.clip(p_clip), e.dest.pos, BITMAP_MODULATE);
		}
	}
}

int Painter::get_stylebox_margin(const StyleBox &p_box, const Margin &p_margin) {
	int m = (int)p_margin;
	if (m < 0 || m > 3) {
		return 0;
	}
	if (p_box.margins[m] >= 0) {
		return p_box.margins[m];
	}
	int v = 0;
	switch (p_box.mode) {
		case StyleBox::MODE_FLAT:
			v = p_box.flat.margin;
			break;
		case StyleBox::MODE_FLAT_BITMAP:
		case StyleBox::MODE_BITMAP:
			v = p_box.bitmap_margins[m];
			break;
		default:
			v = 0;
	}
	return v < 0 ? 0 : v;
}

Point Painter::get_stylebox_offset(const StyleBox &p_box) {
	return Point(get_stylebox_margin(p_box, MARGIN_LEFT), get_stylebox_margin(p_box, MARGIN_TOP));
}

Point Painter::get_stylebox_min_size(const StyleBox &p_box, bool p_with_center) {
	Point s(get_stylebox_margin(p_box, MARGIN_LEFT) + get_stylebox_margin(p_box, MARGIN_RIGHT),
			get_stylebox_margin(p_box, MARGIN_TOP) + get_stylebox_margin(p_box, MARGIN_BOTTOM));
	if (p_box.mode == StyleBox::MODE_BITMAP && p_with_center) {
		Point bs = is_bitmap_valid(p_box.bitmap) ? get_bitmap_size(p_box.bitmap) : Point();
		s.x += bs.x - p_box.bitmap_margins[MARGIN_LEFT] - p_box.bitmap_margins[MARGIN_RIGHT];
		s.y += bs.y - p_box.bitmap_margins[MARGIN_TOP] - p_box.bitmap_margins[MARGIN_BOTTOM];
	}
	return s;
}

} // namespace GUI
