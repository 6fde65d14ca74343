// Painter: the rectangle stacks and the drawing operations built on the back end's primitives.
#include "gui/base/painter.h"

#include <math.h>

#include "gui/base/painter_private.h"
#include "os/memory.h"

namespace GUI {

// Turns nested clip and local rectangles into absolute ones, and builds filled ellipses, arrows
// and tiled bitmaps from the back end's fills and bitmap draws. Both stacks store rectangles
// already made absolute, so a pop hands the back end the entry below without working it out again.
// A clip push reads the top of the local stack, so the local rectangle must be in place first;
// later local pushes do not move clips already stacked.
#define PAINTER_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

// Overlap of two rectangles; touching ones overlap with no area, disjoint ones give (0, 0, 0, 0).
static Rect overlap(const Rect &p_a, const Rect &p_b) {
	return p_a.clip(p_b);
}

Painter::Painter() {
	p = memnew(PainterPrivate);
}

Painter::~Painter() {
	memdelete(p);
}

// With an empty stack the whole display stands in, so a push has an origin to add and an area to
// cut to.
Rect Painter::current_local_rect() {
	if (p->local_depth > 0) {
		return p->local_stack[p->local_depth - 1];
	}
	return Rect(Point(), get_display_size());
}

void Painter::push_clip_rect(const Rect &p_rect) {
	if (p->clip_depth >= RECT_STACK_MAX) {
		PAINTER_REPORT("Clip Rect stack is Full!");
		return;
	}
	Rect local = current_local_rect();
	// With a local rectangle at (100, 50) sized 200 by 100, pushing (10, 10) sized 300 by 20 gives
	// (110, 60), then cut to 190 by 20.
	Rect r(p_rect.pos + local.pos, p_rect.size);
	r = overlap(r, local);
	if (p->clip_depth > 0) {
		// Nesting can only shrink the clip. One disjoint from the entry below becomes empty but is
		// still pushed, so its pop stays paired.
		r = overlap(r, p->clip_stack[p->clip_depth - 1]);
	}
	set_clip_rect(true, r);
	p->clip_stack[p->clip_depth++] = r;
}

void Painter::pop_clip_rect() {
	if (p->clip_depth <= 0) {
		PAINTER_REPORT("Clip Rect stack is Empty!");
		return;
	}
	p->clip_depth--;
	if (p->clip_depth > 0) {
		set_clip_rect(true, p->clip_stack[p->clip_depth - 1]);
	} else {
		set_clip_rect(false, Rect());
	}
}

void Painter::reset_clip_rect_stack() {
	p->clip_depth = 0;
	set_clip_rect(false, Rect());
}

void Painter::push_local_rect(const Rect &p_rect) {
	if (p->local_depth >= RECT_STACK_MAX) {
		PAINTER_REPORT("Local Rect stack is Full!");
		return;
	}
	Rect local = current_local_rect();
	Rect r(p_rect.pos + local.pos, p_rect.size);
	set_local_rect(r);
	p->local_stack[p->local_depth++] = r;
}

void Painter::pop_local_rect() {
	if (p->local_depth <= 0) {
		PAINTER_REPORT("Local Rect stack is Empty!");
		return;
	}
	p->local_depth--;
	set_local_rect(current_local_rect());
}

void Painter::reset_local_rect_stack() {
	p->local_depth = 0;
	set_local_rect(Rect(Point(), get_display_size()));
}

void Painter::draw_fill_rect(const Point &p_pos, const Point &p_size, const Color &p_color, const Rect &p_clip) {
	Rect r = overlap(Rect(p_pos, p_size), p_clip);
	if (r.size.x < 1 || r.size.y < 1) {
		return;
	}
	draw_fill_rect(r.pos, r.size, p_color);
}

void Painter::draw_circle(const Point &p_a, const Point &p_b, const Color &p_color) {
	int x0 = p_a.x < p_b.x ? p_a.x : p_b.x;
	int x1 = p_a.x < p_b.x ? p_b.x : p_a.x;
	int y0 = p_a.y < p_b.y ? p_a.y : p_b.y;
	int y1 = p_a.y < p_b.y ? p_b.y : p_a.y;
	int w = x1 - x0;
	int h = y1 - y0;
	if (w <= 0) {
		// One column of height 0 would be all there is, and its position needs a division by the width.
		return;
	}
	// t runs from -1 to 1 across the box and s scales the column's height. For a box from (0, 0)
	// to (4, 10), i = 1 gives t = -0.5 and s about 0.87: a fill at y 0, 8 high.
	for (int i = 0; i <= w; i++) {
		float t = ((float)i / (float)w) * 2.0f - 1.0f;
		if (t < -1.0f) {
			t = -1.0f;
		} else if (t > 1.0f) {
			t = 1.0f;
		}
		float s = sqrtf(1.0f - t * t);
		float y = (float)((double)y0 + (double)(1.0f - s) * (double)h * 0.5);
		float sh = (float)h * s;
		draw_fill_rect(Point(x0 + i, (int)y), Point(1, (int)sh), p_color);
	}
}

void Painter::draw_arrow(const Point &p_pos, const Point &p_size, Direction p_dir, const Color &p_color, bool p_keep_proportion) {
	Point pos = p_pos;
	int w = p_size.x;
	int h = p_size.y;
	if (w <= 0 || h <= 0) {
		return;
	}
	if (p_keep_proportion) {
		if (p_dir == UP || p_dir == DOWN) {
			// A box 9 wide and 20 high pointing up keeps height 5 and moves down 7, staying
			// centred; the rounding to even sizes below then makes it 8 by 4.
			int hp = (w + 1) / 2;
			if (h > hp) {
				pos.y += (h - hp) / 2;
				h = hp;
			}
		} else if (p_dir == LEFT || p_dir == RIGHT) {
			int wp = (h + 1) / 2;
			if (w > wp) {
				pos.x += (w - wp) / 2;
				w = wp;
			}
		}
	}
	w &= ~1;
	h &= ~1;
	// Height 1 rounds down to 0. Past this test h is at least 2, so neither h nor half divides by
	// zero.
	if (h == 0) {
		return;
	}
	int half = h / 2;
	for (int i = 0; i < h; i++) {
		int start, end;
		switch (p_dir) {
			case UP: {
				// For w 8 and h 4 the top row has a = 3 and is 1 pixel wide, the bottom row a = 0
				// and 7 wide, because end is exclusive.
				int a = ((h - 1 - i) * (w / 2)) / h;
				start = a;
				end = w - 1 - a;
			} break;
			case DOWN: {
				int a = (i * (w / 2)) / h;
				start = a;
				end = w - 1 - a;
			} break;
			case LEFT:
			case RIGHT: {
				// c restarts at the middle row, which is the longest. For w 4 and h 8 the rows are
				// 0, 0, 1, 2, 3, 2, 1 and 0 pixels wide.
				int c = ((i % half) * w) / half;
				int a = i < half ? w - c : c;
				if (p_dir == LEFT) {
					start = a;
					end = w - 1;
				} else {
					start = 1;
					end = w - a;
				}
			} break;
			default:
				return;
		}
		if (end > start) {
			draw_fill_rect(Point(pos.x + start, pos.y + i), Point(end - start, 1), p_color);
		}
	}
}

// First tile position at or before p_dest_pos of a grid of step p_step anchored at p_offset.
static int first_tile(int p_dest_pos, int p_offset, int p_step) {
	if (p_offset < p_dest_pos) {
		return p_dest_pos - ((p_dest_pos - p_offset) % p_step);
	}
	if (p_offset > p_dest_pos) {
		// For p_dest_pos 10 and step 4, offset 12 gives 8. Offset 14 gives 6, a tile that ends
		// right at 10; the caller cuts it to nothing and skips it.
		return p_dest_pos - (p_step - ((p_offset - p_dest_pos) % p_step));
	}
	return p_dest_pos;
}

void Painter::draw_tiled_bitmap_region(int p_bitmap, const Rect &p_src, const Rect &p_dest, const Point &p_offset, const Color &p_modulate) {
	if (!is_bitmap_valid(p_bitmap)) {
		return;
	}
	// The source size is the divisor in first_tile and the step of both loops, so it must be at
	// least 1.
	if (p_dest.size.x < 1 || p_dest.size.y < 1 || p_src.size.x < 1 || p_src.size.y < 1) {
		return;
	}
	int tw = p_src.size.x;
	int th = p_src.size.y;
	int sx = first_tile(p_dest.pos.x, p_offset.x, tw);
	int sy = first_tile(p_dest.pos.y, p_offset.y, th);
	int dest_right = p_dest.pos.x + p_dest.size.x;
	int dest_bottom = p_dest.pos.y + p_dest.size.y;
	for (int y = sy; y < dest_bottom; y += th) {
		for (int x = sx; x < dest_right; x += tw) {
			Point at(x, y);
			Rect src = p_src;
			// The source moves by the same cut, which keeps the pattern aligned. A destination
			// from x 10 to 20 with offset 8 and tiles 4 wide gets pieces of 2, 4 and 4 pixels.
			if (at.x < p_dest.pos.x) {
				int cut = p_dest.pos.x - at.x;
				at.x += cut;
				src.pos.x += cut;
				src.size.x -= cut;
			}
			if (at.y < p_dest.pos.y) {
				int cut = p_dest.pos.y - at.y;
				at.y += cut;
				src.pos.y += cut;
				src.size.y -= cut;
			}
			if (at.x + src.size.x > dest_right) {
				src.size.x = dest_right - at.x;
			}
			if (at.y + src.size.y > dest_bottom) {
				src.size.y = dest_bottom - at.y;
			}
			if (src.size.x <= 0 || src.size.y <= 0) {
				continue;
			}
			draw_bitmap(p_bitmap, at, src, p_modulate);
		}
	}
}

void Painter::draw_tiled_bitmap(int p_bitmap, const Rect &p_dest, const Color &p_modulate) {
	draw_tiled_bitmap(p_bitmap, p_dest, p_dest.pos, p_modulate);
}

} // namespace GUI
