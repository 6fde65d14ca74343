// Painter: drawing style boxes and measuring their margins.
#include "gui/base/painter.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter_private.h"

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
// In 64 bits: a colour level times a ring count of any int fits.
static Color blend_ring(const Color &p_border, const Color &p_center, long long p_ring, long long p_rings) {
	Color c = p_border;
	c.r = (uint8_t)(((long long)p_border.r * (p_rings - p_ring)) / p_rings + ((long long)p_center.r * p_ring) / p_rings);
	c.g = (uint8_t)(((long long)p_border.g * (p_rings - p_ring)) / p_rings + ((long long)p_center.g * p_ring) / p_rings);
	c.b = (uint8_t)(((long long)p_border.b * (p_rings - p_ring)) / p_rings + ((long long)p_center.b * p_ring) / p_rings);
	return c;
}

// A fill given in 64 bits, cut to the clip first so that every number the
// back end gets fits its int.
void Painter::fill_within(long long p_x, long long p_y, long long p_w, long long p_h, const Color &p_color, const Rect &p_clip) {
	long long x0 = p_x > p_clip.pos.x ? p_x : p_clip.pos.x;
	long long y0 = p_y > p_clip.pos.y ? p_y : p_clip.pos.y;
	long long x1 = p_x + p_w;
	long long y1 = p_y + p_h;
	long long cx1 = (long long)p_clip.pos.x + p_clip.size.x;
	long long cy1 = (long long)p_clip.pos.y + p_clip.size.y;
	x1 = x1 < cx1 ? x1 : cx1;
	y1 = y1 < cy1 ? y1 : cy1;
	if (x1 - x0 < 1 || y1 - y0 < 1) {
		return;
	}
	draw_fill_rect(Point((int)x0, (int)y0), Point((int)(x1 - x0), (int)(y1 - y0)), p_color);
}

// What the back end can show, in local coordinates: the display cut to the
// local rectangle and to the top of the clip stack.
Rect Painter::visible_local_rect() {
	Rect local = current_local_rect();
	Rect shown = local.clip(Rect(Point(), get_display_size()));
	if (p->clip_depth > 0) {
		shown = shown.clip(p->clip_stack[p->clip_depth - 1]);
	}
	return Rect(Point(shown.pos.x - local.pos.x, shown.pos.y - local.pos.y), shown.size);
}

namespace {

// Rings from..to-1.
struct RingSpan {
	long long from, to;
};

// Ring i's lines lie i pixels inside the box's edges, so the rings with a line
// on a visible row or column form four spans; with the rings that still have
// an inside as the limit, at most the view's size of rings is ever drawn, how
// wide the border may be.
int visible_rings(long long p_x, long long p_y, long long p_w, long long p_h, long long p_limit, const Rect &p_view, RingSpan r_spans[4]) {
	long long vx0 = p_view.pos.x, vx1 = (long long)p_view.pos.x + p_view.size.x - 1;
	long long vy0 = p_view.pos.y, vy1 = (long long)p_view.pos.y + p_view.size.y - 1;
	RingSpan all[4] = {
		{ vy0 - p_y, vy1 - p_y + 1 }, // top lines
		{ p_y + p_h - 1 - vy1, p_y + p_h - 1 - vy0 + 1 }, // bottom lines
		{ vx0 - p_x, vx1 - p_x + 1 }, // left lines
		{ p_x + p_w - 1 - vx1, p_x + p_w - 1 - vx0 + 1 }, // right lines
	};
	// In ring order, merged where they meet, cut to 0..limit.
	for (int i = 1; i < 4; i++) {
		for (int j = i; j > 0 && all[j].from < all[j - 1].from; j--) {
			RingSpan t = all[j];
			all[j] = all[j - 1];
			all[j - 1] = t;
		}
	}
	int count = 0;
	for (const RingSpan &s : all) {
		long long from = s.from < 0 ? 0 : s.from;
		long long to = s.to > p_limit ? p_limit : s.to;
		if (from >= to) {
			continue;
		}
		if (count > 0 && from <= r_spans[count - 1].to) {
			r_spans[count - 1].to = to > r_spans[count - 1].to ? to : r_spans[count - 1].to;
		} else {
			r_spans[count++] = RingSpan{ from, to };
		}
	}
	return count;
}

} // namespace

void Painter::draw_flat_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip) {
	long long x = p_pos.x;
	long long y = p_pos.y;
	long long w = p_size.x;
	long long h = p_size.y;
	long long n = p_box.flat.margin > 0 ? p_box.flat.margin : 0;
	// Once the box has no inside either way, later rings draw nothing.
	long long widest = w > h ? w : h;
	long long limit = widest > 0 ? (widest + 1) / 2 : 0;
	limit = limit < n ? limit : n;
	Rect view = p_clip.clip(visible_local_rect());
	RingSpan spans[4];
	int span_count = view.size.x > 0 && view.size.y > 0 ? visible_rings(x, y, w, h, limit, view, spans) : 0;
	for (int s = 0; s < span_count; s++) {
		for (long long i = spans[s].from; i < spans[s].to; i++) {
			Color ul = p_box.flat.border_upleft;
			Color dr = p_box.flat.border_downright;
			if (p_box.flat.blend) {
				ul = blend_ring(ul, p_box.flat.center, i, n);
				dr = blend_ring(dr, p_box.flat.center, i, n);
			}
			long long rx = x + i, ry = y + i, rw = w - 2 * i, rh = h - 2 * i;
			fill_within(rx, ry + rh - 1, rw, 1, dr, p_clip);
			fill_within(rx + rw - 1, ry, 1, rh, dr, p_clip);
			fill_within(rx, ry, rw, 1, ul, p_clip);
			fill_within(rx, ry, 1, rh, ul, p_clip);
		}
	}
	if (p_box.draw_center) {
		fill_within(x + n, y + n, w - 2 * n, h - 2 * n, p_box.flat.center, p_clip);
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
		return p_box.margins[m] > LAYOUT_LIMIT ? (int)LAYOUT_LIMIT : p_box.margins[m];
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
	// Boxes built by scripts may carry any int: held to what layouts add up.
	return v < 0 ? 0 : (v > LAYOUT_LIMIT ? (int)LAYOUT_LIMIT : v);
}

Point Painter::get_stylebox_offset(const StyleBox &p_box) {
	return Point(get_stylebox_margin(p_box, MARGIN_LEFT), get_stylebox_margin(p_box, MARGIN_TOP));
}

Point Painter::get_stylebox_min_size(const StyleBox &p_box, bool p_with_center) {
	long long x = (long long)get_stylebox_margin(p_box, MARGIN_LEFT) + get_stylebox_margin(p_box, MARGIN_RIGHT);
	long long y = (long long)get_stylebox_margin(p_box, MARGIN_TOP) + get_stylebox_margin(p_box, MARGIN_BOTTOM);
	if (p_box.mode == StyleBox::MODE_BITMAP && p_with_center) {
		Point bs = is_bitmap_valid(p_box.bitmap) ? get_bitmap_size(p_box.bitmap) : Point();
		x += (long long)bs.x - p_box.bitmap_margins[MARGIN_LEFT] - p_box.bitmap_margins[MARGIN_RIGHT];
		y += (long long)bs.y - p_box.bitmap_margins[MARGIN_TOP] - p_box.bitmap_margins[MARGIN_BOTTOM];
	}
	return layout_clamp(x, y);
}

} // namespace GUI
