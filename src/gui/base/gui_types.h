// The toolkit's value types (point, rectangle, colour) and the enumerations every GUI class shares.
#ifndef GUI_TYPES_H
#define GUI_TYPES_H

#include <stdint.h>

namespace GUI {

enum Margin {
	MARGIN_LEFT = 0,
	MARGIN_TOP = 1,
	MARGIN_RIGHT = 2,
	MARGIN_BOTTOM = 3,
};

enum Direction {
	UP = 0,
	LEFT = 1,
	DOWN = 2,
	RIGHT = 3,
};

enum FocusMode {
	FOCUS_NONE = 0, // never focused by a click, Tab, the arrow keys or get_focus
	FOCUS_CLICK = 1, // focused by a left click and by get_focus
	FOCUS_ALL = 2, // also reachable by Tab and the arrow keys
};

enum Orientation {
	VERTICAL = 0,
	HORIZONTAL = 1,
};

enum {
	BUTTON_LEFT = 1,
	BUTTON_MIDDLE = 2,
	BUTTON_RIGHT = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
	MOUSEBUTTON_MAX = 6,
};

enum {
	BUTTON_MASK_LEFT = 1,
	BUTTON_MASK_MIDDLE = 2,
	BUTTON_MASK_RIGHT = 4,
};

enum {
	INVALID_TIMER_ID = -1,
	INVALID_BITMAP_ID = -1,
	INVALID_FONT_ID = -1,
};

enum BitmapMode {
	MODE_ALPHA_MASK = 0,
	MODE_PIXMAP = 1,
};

// An integer point; also used as a size (x is the width, y the height).
struct Point {
	int32_t x;
	int32_t y;

	Point() :
			x(0), y(0) {}
	Point(int p_x, int p_y) :
			x(p_x), y(p_y) {}

	bool operator==(const Point &p_other) const { return x == p_other.x && y == p_other.y; }
	bool operator!=(const Point &p_other) const { return !(*this == p_other); }
	Point operator+(const Point &p_other) const { return Point(x + p_other.x, y + p_other.y); }
	Point operator-(const Point &p_other) const { return Point(x - p_other.x, y - p_other.y); }
	Point operator*(int p_factor) const { return Point(x * p_factor, y * p_factor); }
	// Integer division toward zero on both axes; the divisor must not be 0.
	Point operator/(int p_divisor) const { return Point(x / p_divisor, y / p_divisor); }
	void swap_xy() {
		int32_t t = x;
		x = y;
		y = t;
	}
};

typedef Point Size;

// Position and size; x runs from pos.x up to but not including pos.x + size.x, the same for y.
struct Rect {
	Point pos;
	Point size;

	Rect() {}
	explicit Rect(const Point &p_pos) :
			pos(p_pos) {}
	Rect(const Point &p_pos, const Point &p_size) :
			pos(p_pos), size(p_size) {}

	bool has_point(const Point &p) const {
		return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
	}
	// Edges may coincide.
	bool contains(const Rect &r) const {
		return r.pos.x >= pos.x && r.pos.y >= pos.y && r.pos.x + r.size.x <= pos.x + size.x &&
				r.pos.y + r.size.y <= pos.y + size.y;
	}
	// Rectangles that only touch intersect.
	bool intersects_with(const Rect &r) const {
		return r.pos.x + r.size.x >= pos.x && pos.x + size.x >= r.pos.x && r.pos.y + r.size.y >= pos.y &&
				pos.y + size.y >= r.pos.y;
	}
	bool has_no_area() const { return size.x <= 0 || size.y <= 0; }
	bool no_area() const { return has_no_area(); }
	// The overlap: Rect() when the two do not intersect, zero width or height where they only touch.
	Rect clip(const Rect &r) const;
	// The smallest rectangle holding both.
	Rect merge(const Rect &r) const;

	bool operator==(const Rect &p_other) const { return pos == p_other.pos && size == p_other.size; }
	bool operator!=(const Rect &p_other) const { return !(*this == p_other); }
};

inline Rect Rect::clip(const Rect &r) const {
	if (!intersects_with(r)) {
		return Rect();
	}
	Rect res;
	res.pos.x = pos.x > r.pos.x ? pos.x : r.pos.x;
	res.pos.y = pos.y > r.pos.y ? pos.y : r.pos.y;
	int right = pos.x + size.x < r.pos.x + r.size.x ? pos.x + size.x : r.pos.x + r.size.x;
	int bottom = pos.y + size.y < r.pos.y + r.size.y ? pos.y + size.y : r.pos.y + r.size.y;
	res.size.x = right - res.pos.x;
	res.size.y = bottom - res.pos.y;
	return res;
}

inline Rect Rect::merge(const Rect &r) const {
	Rect res;
	res.pos.x = pos.x < r.pos.x ? pos.x : r.pos.x;
	res.pos.y = pos.y < r.pos.y ? pos.y : r.pos.y;
	int right = pos.x + size.x > r.pos.x + r.size.x ? pos.x + size.x : r.pos.x + r.size.x;
	int bottom = pos.y + size.y > r.pos.y + r.size.y ? pos.y + size.y : r.pos.y + r.size.y;
	res.size.x = right - res.pos.x;
	res.size.y = bottom - res.pos.y;
	return res;
}

// Four plain bytes r, g, b, a; opaque black by default.
struct Color {
	uint8_t r;
	uint8_t g;
	uint8_t b;
	uint8_t a;

	explicit Color(uint8_t p_v = 0) :
			r(p_v), g(p_v), b(p_v), a(255) {}
	Color(uint8_t p_r, uint8_t p_g, uint8_t p_b) :
			r(p_r), g(p_g), b(p_b), a(255) {}
	Color(uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}

	int get_v() const { return ((int)r + (int)g + (int)b) / 3; }

	bool operator==(const Color &p_other) const {
		return r == p_other.r && g == p_other.g && b == p_other.b && a == p_other.a;
	}
	bool operator!=(const Color &p_other) const { return !(*this == p_other); }
};

} // namespace GUI

#endif
