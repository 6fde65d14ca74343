// ImagePainter: every primitive clipped to the target, the local rectangle and the clip before a pixel is touched.
#include "gui/image_painter.h"

#include <stdlib.h>

#include <algorithm>

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;

// Drawing goes into target, and image is a copy that get_image brings up to date on request. The
// alpha of p_fill is ignored, as target pixels are kept opaque.
ImagePainter::ImagePainter(int p_width, int p_height, const GColor &p_fill) :
		image(p_width, p_height, Image::FORMAT_RGBA), width(p_width), height(p_height) {
	local_rect = Rect(Point(), Point(p_width, p_height));
	// A negative side cast to size_t would ask for an enormous buffer. With target left empty,
	// drawable_area comes out empty too, so no primitive reaches blend.
	if (width > 0 && height > 0) {
		target.assign((size_t)width * (size_t)height, ::Color(p_fill.r, p_fill.g, p_fill.b, 255));
	}
}

// Copies the whole target when something was blended since the last copy, and otherwise returns
// the image as it stands. A caller holding the reference sees later drawing after calling this
// again.
const Image &ImagePainter::get_image() const {
	if (!image_current) {
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				image.put_pixel(x, y, target[(size_t)y * (size_t)width + (size_t)x]);
			}
		}
		image_current = true;
	}
	return image;
}

// An entry is the name followed by its numbers, each after a space: enabling a 10 x 5 clip at the
// origin gives "set_clip_rect 1 0 0 10 5". Callers record before they check their arguments, so
// rejected calls are listed as well.
void ImagePainter::record(const char *p_name, std::initializer_list<long long> p_numbers) {
	if (!recording) {
		return;
	}
	std::string entry = p_name;
	for (long long n : p_numbers) {
		entry += " " + std::to_string(n);
	}
	calls.push_back(entry);
}

// Positions inside are read straight from target, which spares the full copy in get_image after
// each draw.
GColor ImagePainter::pixel(int p_x, int p_y) const {
	// Outside the target: the Image's own answer and report.
	::Color c = p_x >= 0 && p_y >= 0 && p_x < width && p_y < height ? target[(size_t)p_y * (size_t)width + (size_t)p_x] :
																		get_image().get_pixel(p_x, p_y);
	return GColor(c.r, c.g, c.b, c.a);
}

int ImagePainter::count_calls(const std::string &p_prefix) const {
	int n = 0;
	for (const std::string &c : calls) {
		// The prefix has to end where a word ends: "draw_bitmap 3" matches calls for bitmap 3 but
		// not 30, and "draw_bitmap" does not match "draw_bitmap_src". An entry shorter than the
		// prefix fails the comparison, so the index after it stays in bounds.
		if (c.compare(0, p_prefix.size(), p_prefix) == 0 && (c.size() == p_prefix.size() || c[p_prefix.size()] == ' ')) {
			n++;
		}
	}
	return n;
}

// Returns null for an id out of range or a removed bitmap. The pointer leads into bitmaps, so do
// not keep it across create_bitmap, which may grow the list.
const ImagePainter::Bitmap *ImagePainter::get_bitmap(int p_id) const {
	if (p_id < 0 || p_id >= (int)bitmaps.size() || !bitmaps[p_id].valid) {
		return nullptr;
	}
	return &bitmaps[p_id];
}

// Counts the slots in use, as removed bitmaps leave their slot in the list.
int ImagePainter::bitmap_count() const {
	int n = 0;
	for (const Bitmap &b : bitmaps) {
		n += b.valid ? 1 : 0;
	}
	return n;
}

// Replaces the previous rectangle without cutting it to the target. drawable_area does that at
// each draw.
void ImagePainter::set_local_rect(const Rect &p_rect) {
	record("set_local_rect", { p_rect.pos.x, p_rect.pos.y, p_rect.size.x, p_rect.size.y });
	local_rect = p_rect;
}

// The clip is in target coordinates, not relative to the local rectangle. It is stored even when
// disabled, so get_clip_rect returns it either way.
void ImagePainter::set_clip_rect(bool p_enabled, const Rect &p_rect) {
	record("set_clip_rect", { p_enabled, p_rect.pos.x, p_rect.pos.y, p_rect.size.x, p_rect.size.y });
	clip_enabled = p_enabled;
	clip_rect = p_rect;
}

bool ImagePainter::has_clip_rect() const {
	return clip_enabled;
}

Rect ImagePainter::get_clip_rect() const {
	return clip_rect;
}

Rect ImagePainter::get_local_rect() const {
	return local_rect;
}

// Gives the half-open area x0 <= x < x1, y0 <= y < y1 in target coordinates. On a target 100 wide,
// a local rectangle at 10 of width 50 and a clip at 40 of width 100 leave 40 to 60. When nothing
// is left, an end lies at or before its start, and loops over the area do not run.
void ImagePainter::drawable_area(long long &r_x0, long long &r_y0, long long &r_x1, long long &r_y1) const {
	r_x0 = 0;
	r_y0 = 0;
	r_x1 = width;
	r_y1 = height;
	auto cut = [&](const Rect &p_r) {
		r_x0 = std::max<long long>(r_x0, p_r.pos.x);
		r_y0 = std::max<long long>(r_y0, p_r.pos.y);
		// The sum is made in long long because position plus size can exceed int.
		r_x1 = std::min<long long>(r_x1, (long long)p_r.pos.x + p_r.size.x);
		r_y1 = std::min<long long>(r_y1, (long long)p_r.pos.y + p_r.size.y);
	};
	cut(local_rect);
	if (clip_enabled) {
		cut(clip_rect);
	}
}

// Does no bounds check: the caller must have cut the position to drawable_area. Each write to
// target goes with clearing image_current, or get_image would return old pixels.
void ImagePainter::blend(int p_x, int p_y, const GColor &p_color) {
	::Color &d = target[(size_t)p_y * (size_t)width + (size_t)p_x];
	if (p_color.a == 255) {
		d = ::Color(p_color.r, p_color.g, p_color.b, 255);
		image_current = false;
		return;
	}
	if (p_color.a == 0) {
		return;
	}
	int a = p_color.a;
	// Adding 127 rounds to the nearest value. For s = 101, t = 100 and a = 128 the sum is 25628,
	// and 25755 / 255 gives 101 where plain division would give 100.
	auto mix = [a](int s, int t) { return (uint8_t)((s * a + t * (255 - a) + 127) / 255); };
	d = ::Color(mix(p_color.r, d.r), mix(p_color.g, d.g), mix(p_color.b, d.b), 255);
	image_current = false;
}

// Takes coordinates relative to the local rectangle, in long long so that the offset cannot
// overflow. Past the check they lie inside the target and fit an int.
void ImagePainter::plot_local(long long p_x, long long p_y, const GColor &p_color) {
	long long x0, y0, x1, y1;
	drawable_area(x0, y0, x1, y1);
	long long x = p_x + local_rect.pos.x;
	long long y = p_y + local_rect.pos.y;
	if (x < x0 || y < y0 || x >= x1 || y >= y1) {
		return;
	}
	blend((int)x, (int)y, p_color);
}

void ImagePainter::draw_rect(const Point &p_pos, const Point &p_size, const GColor &p_color) {
	record("draw_rect", { p_pos.x, p_pos.y, p_size.x, p_size.y, p_color.r, p_color.g, p_color.b, p_color.a });
	if (p_size.x <= 0 || p_size.y <= 0) {
		return;
	}
	// x1 and y1 are the last pixels of the outline, not one past it: position 2 and size 5 cover 2
	// to 6.
	long long x0 = p_pos.x, y0 = p_pos.y, x1 = x0 + p_size.x - 1, y1 = y0 + p_size.y - 1;
	for (long long x = x0; x <= x1; x++) {
		plot_local(x, y0, p_color);
		// In a rectangle one pixel high both edges are the same row, and a translucent colour
		// would be blended twice.
		if (y1 != y0) {
			plot_local(x, y1, p_color);
		}
	}
	// The side columns leave out the first and last row, whose corners are already painted.
	for (long long y = y0 + 1; y < y1; y++) {
		plot_local(x0, y, p_color);
		if (x1 != x0) {
			plot_local(x1, y, p_color);
		}
	}
}

void ImagePainter::draw_fill_rect(const Point &p_pos, const Point &p_size, const GColor &p_color) {
	record("draw_fill_rect", { p_pos.x, p_pos.y, p_size.x, p_size.y, p_color.r, p_color.g, p_color.b, p_color.a });
	long long x0, y0, x1, y1;
	drawable_area(x0, y0, x1, y1);
	// The rectangle is cut to the drawable area before the loops, so a huge size costs no more
	// than the target's pixels. A zero or negative size gives an empty range.
	long long fx0 = std::max<long long>(x0, (long long)local_rect.pos.x + p_pos.x);
	long long fy0 = std::max<long long>(y0, (long long)local_rect.pos.y + p_pos.y);
	long long fx1 = std::min<long long>(x1, (long long)local_rect.pos.x + p_pos.x + p_size.x);
	long long fy1 = std::min<long long>(y1, (long long)local_rect.pos.y + p_pos.y + p_size.y);
	for (long long y = fy0; y < fy1; y++) {
		for (long long x = fx0; x < fx1; x++) {
			blend((int)x, (int)y, p_color);
		}
	}
}

int ImagePainter::load_bitmap(String p_path) {
	(void)p_path;
	// Reads no file. The -1 returned is an id that get_bitmap rejects.
	record("load_bitmap", {});
	return -1;
}

// Returns the id of the new bitmap, or -1 when the size is outside the Image limits or no slot is
// left.
int ImagePainter::create_bitmap(const Point &p_size, GUI::BitmapMode p_mode, bool p_with_alpha) {
	record("create_bitmap", { p_size.x, p_size.y, p_mode, p_with_alpha });
	if (p_size.x < 1 || p_size.y < 1 || p_size.x > Image::MAX_WIDTH || p_size.y > Image::MAX_HEIGHT) {
		return -1;
	}
	int id = -1;
	// The lowest free slot is used first, so an id kept after remove_bitmap may come to mean
	// another bitmap.
	for (int i = 0; i < (int)bitmaps.size(); i++) {
		if (!bitmaps[i].valid) {
			id = i;
			break;
		}
	}
	if (id < 0) {
		if ((int)bitmaps.size() >= MAX_BITMAPS) {
			return -1;
		}
		bitmaps.emplace_back();
		id = (int)bitmaps.size() - 1;
	}
	Bitmap &b = bitmaps[id];
	b.valid = true;
	b.mode = p_mode;
	b.with_alpha = p_with_alpha;
	b.width = p_size.x;
	b.height = p_size.y;
	// Pixels start out black, transparent where the bitmap keeps alpha and opaque otherwise.
	b.pixels.assign((size_t)p_size.x * p_size.y, GColor(0, 0, 0, p_with_alpha || p_mode == GUI::MODE_ALPHA_MASK ? 0 : 255));
	return id;
}

// An invalid id or a position outside the bitmap gives a default colour.
GColor ImagePainter::get_bitmap_pixel(int p_bitmap, const Point &p_pos) {
	record("get_bitmap_pixel", { p_bitmap, p_pos.x, p_pos.y });
	const Bitmap *b = get_bitmap(p_bitmap);
	if (!b || p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= b->width || p_pos.y >= b->height) {
		return GColor();
	}
	return b->pixels[(size_t)p_pos.y * b->width + p_pos.x];
}

void ImagePainter::set_bitmap_pixel(int p_bitmap, const Point &p_pos, const GColor &p_color, unsigned char p_alpha) {
	record("set_bitmap_pixel", { p_bitmap, p_pos.x, p_pos.y, p_color.r, p_color.g, p_color.b, p_color.a, p_alpha });
	if (!get_bitmap(p_bitmap)) {
		return;
	}
	Bitmap &b = bitmaps[p_bitmap];
	if (p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= b.width || p_pos.y >= b.height) {
		return;
	}
	bool has_alpha = b.with_alpha || b.mode == GUI::MODE_ALPHA_MASK;
	// The stored alpha comes from p_alpha. The alpha of p_color is recorded but has no effect on
	// the pixel.
	b.pixels[(size_t)p_pos.y * b.width + p_pos.x] = GColor(p_color.r, p_color.g, p_color.b, has_alpha ? p_alpha : 255);
}

bool ImagePainter::is_bitmap_valid(int p_bitmap) {
	return get_bitmap(p_bitmap) != nullptr;
}

// Shared by the draw_bitmap overloads, which do the recording. It walks destination pixels and
// maps each back to the source, so a turned bitmap has no gaps.
void ImagePainter::blit(int p_bitmap, const Point &p_pos, const Rect &p_src, GUI::Direction p_dir, const GColor &p_modulate) {
	const Bitmap *b = get_bitmap(p_bitmap);
	if (!b) {
		return;
	}
	// The part of the source inside the bitmap.
	long long sx0 = std::max<long long>(0, p_src.pos.x);
	long long sy0 = std::max<long long>(0, p_src.pos.y);
	long long sx1 = std::min<long long>(b->width, (long long)p_src.pos.x + p_src.size.x);
	long long sy1 = std::min<long long>(b->height, (long long)p_src.pos.y + p_src.size.y);
	if (sx1 <= sx0 || sy1 <= sy0) {
		return;
	}
	long long w = p_src.size.x;
	long long h = p_src.size.y;
	// A quarter turn swaps the sides: an 8 x 3 source covers 3 x 8 pixels.
	bool turned = (p_dir == GUI::DOWN || p_dir == GUI::UP);
	long long dw = turned ? h : w;
	long long dh = turned ? w : h;
	long long ox = (long long)local_rect.pos.x + p_pos.x;
	long long oy = (long long)local_rect.pos.y + p_pos.y;
	long long x0, y0, x1, y1;
	drawable_area(x0, y0, x1, y1);
	// Only the destination pixels inside the drawable area are visited, however far away the position lies.
	long long dx0 = std::max<long long>(x0, ox), dy0 = std::max<long long>(y0, oy);
	long long dx1 = std::min<long long>(x1, ox + dw), dy1 = std::min<long long>(y1, oy + dh);
	for (long long y = dy0; y < dy1; y++) {
		for (long long x = dx0; x < dx1; x++) {
			long long tx = x - ox;
			long long ty = y - oy;
			long long u, v; // within the source rectangle
			switch (p_dir) {
				case GUI::DOWN: // a quarter turn clockwise: the top faces +x
					u = ty;
					// With an 8 x 3 source, the destination's top left pixel reads u = 0, v = 2,
					// the source's bottom left.
					v = h - 1 - tx;
					break;
				// A quarter turn anticlockwise: with an 8 x 3 source, the top left pixel reads u =
				// 7, v = 0, the source's top right.
				case GUI::UP:
					u = w - 1 - ty;
					v = tx;
					break;
				// A half turn, not a mirror image, as both axes run backwards.
				case GUI::LEFT:
					u = w - 1 - tx;
					v = h - 1 - ty;
					break;
				default:
					u = tx;
					v = ty;
			}
			long long bx = p_src.pos.x + u;
			long long by = p_src.pos.y + v;
			// Where the source rectangle reaches past the bitmap, the destination pixels stay as
			// they were and the rest keeps its place.
			if (bx < sx0 || by < sy0 || bx >= sx1 || by >= sy1) {
				continue;
			}
			GColor c = b->pixels[(size_t)by * b->width + (size_t)bx];
			// A modulate channel of 255 leaves the bitmap's value unchanged, and smaller ones
			// scale it down with truncation: 200 * 128 / 255 gives 100.
			GColor m((uint8_t)(c.r * p_modulate.r / 255), (uint8_t)(c.g * p_modulate.g / 255), (uint8_t)(c.b * p_modulate.b / 255),
					(uint8_t)(c.a * p_modulate.a / 255));
			blend((int)x, (int)y, m);
		}
	}
}

// Each overload records under a name of its own, so count_calls can tell them apart.
void ImagePainter::draw_bitmap(int p_bitmap, const Point &p_pos, const GColor &p_modulate) {
	record("draw_bitmap", { p_bitmap, p_pos.x, p_pos.y, p_modulate.r, p_modulate.g, p_modulate.b, p_modulate.a });
	const Bitmap *b = get_bitmap(p_bitmap);
	if (b) {
		blit(p_bitmap, p_pos, Rect(Point(), Point(b->width, b->height)), GUI::RIGHT, p_modulate);
	}
}

void ImagePainter::draw_bitmap(int p_bitmap, const Point &p_pos, const Rect &p_src, const GColor &p_modulate) {
	record("draw_bitmap_src", { p_bitmap, p_pos.x, p_pos.y, p_src.pos.x, p_src.pos.y, p_src.size.x, p_src.size.y,
									  p_modulate.r, p_modulate.g, p_modulate.b, p_modulate.a });
	blit(p_bitmap, p_pos, p_src, GUI::RIGHT, p_modulate);
}

void ImagePainter::draw_bitmap(int p_bitmap, const Point &p_pos, GUI::Direction p_dir, const GColor &p_modulate) {
	record("draw_bitmap_dir", { p_bitmap, p_pos.x, p_pos.y, p_dir, p_modulate.r, p_modulate.g, p_modulate.b, p_modulate.a });
	const Bitmap *b = get_bitmap(p_bitmap);
	if (b) {
		blit(p_bitmap, p_pos, Rect(Point(), Point(b->width, b->height)), p_dir, p_modulate);
	}
}

void ImagePainter::draw_bitmap(int p_bitmap, const Point &p_pos, const Rect &p_src, GUI::Direction p_dir, const GColor &p_modulate) {
	record("draw_bitmap_src_dir", { p_bitmap, p_pos.x, p_pos.y, p_src.pos.x, p_src.pos.y, p_src.size.x, p_src.size.y, p_dir,
										  p_modulate.r, p_modulate.g, p_modulate.b, p_modulate.a });
	blit(p_bitmap, p_pos, p_src, p_dir, p_modulate);
}

void ImagePainter::draw_line(const Point &p_from, const Point &p_to, const GColor &p_color, int p_width, unsigned char p_alpha) {
	record("draw_line", { p_from.x, p_from.y, p_to.x, p_to.y, p_color.r, p_color.g, p_color.b, p_color.a, p_width, p_alpha });
	// The two alphas multiply: 128 with 128 gives 64.
	GColor c(p_color.r, p_color.g, p_color.b, (uint8_t)(p_color.a * p_alpha / 255));
	int thick = p_width < 1 ? 1 : (p_width > 64 ? 64 : p_width);
	long long x = p_from.x, y = p_from.y;
	// dy is kept negative, so that err = dx + dy holds the balance between the axes and the two
	// tests below can share it.
	long long dx = llabs((long long)p_to.x - x), dy = -llabs((long long)p_to.y - y);
	long long stepx = x < p_to.x ? 1 : -1, stepy = y < p_to.y ? 1 : -1;
	long long err = dx + dy;
	// A line crossing the whole target is enough: longer ones are cut to it first.
	long long budget = 4LL * (width + height) + 8;
	while (budget-- > 0) {
		for (int oy = 0; oy < thick; oy++) {
			for (int ox = 0; ox < thick; ox++) {
				// Centres the square brush on the line: a width of 3 covers -1 to 1. An even width
				// has its extra pixel to the right and below, so 2 covers 0 to 1.
				plot_local(x + ox - (thick - 1) / 2, y + oy - (thick - 1) / 2, c);
			}
		}
		// Tested after plotting, so the end point is painted and a line of no length still leaves
		// one brush mark.
		if (x == p_to.x && y == p_to.y) {
			break;
		}
		// e2 is taken before err changes, so both tests see the same balance and a step can go
		// diagonally. From 0,0 to 2,1 the line visits 0,0, then 1,1, then 2,1.
		long long e2 = 2 * err;
		if (e2 >= dy) {
			err += dy;
			x += stepx;
		}
		if (e2 <= dx) {
			err += dx;
			y += stepy;
		}
	}
}

// Tiles the whole bitmap by passing its full rectangle as the region. The modulate colour is not
// part of the record.
void ImagePainter::draw_tiled_bitmap(int p_bitmap, const Rect &p_dest, const Point &p_offset, const GColor &p_modulate) {
	record("draw_tiled_bitmap", { p_bitmap, p_dest.pos.x, p_dest.pos.y, p_dest.size.x, p_dest.size.y, p_offset.x, p_offset.y });
	const Bitmap *b = get_bitmap(p_bitmap);
	if (b) {
		draw_tiled_bitmap_region(p_bitmap, Rect(Point(), Point(b->width, b->height)), p_dest, p_offset, p_modulate);
	}
}

Point ImagePainter::get_bitmap_size(int p_bitmap) {
	const Bitmap *b = get_bitmap(p_bitmap);
	return b ? Point(b->width, b->height) : Point();
}

void ImagePainter::remove_bitmap(int p_bitmap) {
	record("remove_bitmap", { p_bitmap });
	if (get_bitmap(p_bitmap)) {
		// The slot is emptied instead of erased, so the ids of later bitmaps stay the same.
		bitmaps[p_bitmap] = Bitmap();
	}
}

void ImagePainter::update_screen() {
	record("update_screen", {});
}
void ImagePainter::update_screen_rect(const Rect &p_rect) {
	record("update_screen_rect", { p_rect.pos.x, p_rect.pos.y, p_rect.size.x, p_rect.size.y });
}
// The target stands for the whole display, and fullscreen does not change its size.
Point ImagePainter::get_display_size() {
	return Point(width, height);
}
void ImagePainter::set_cursor_pos(const Point &p_pos, bool p_warp) {
	record("set_cursor_pos", { p_pos.x, p_pos.y, p_warp });
}
int ImagePainter::get_fullscreen_mode_count() {
	return 0;
}
Point ImagePainter::get_fullscreen_mode(int p_index) {
	(void)p_index;
	return Point();
}
void ImagePainter::set_fullscreen(bool p_fullscreen, int p_mode) {
	record("set_fullscreen", { p_fullscreen, p_mode });
	// Just remembers the flag for is_fullscreen. The mode is recorded and otherwise unused, as the
	// mode list is empty.
	fullscreen = p_fullscreen;
}
bool ImagePainter::is_fullscreen() {
	return fullscreen;
}
void ImagePainter::set_key_repeat(int p_delay, int p_rate) {
	record("set_key_repeat", { p_delay, p_rate });
	key_delay = p_delay;
	key_rate = p_rate;
}
int ImagePainter::get_key_repeat_rate() {
	return key_rate;
}
int ImagePainter::get_key_repeat_delay() {
	return key_delay;
}
void ImagePainter::set_window_icon(int p_bitmap) {
	record("set_window_icon", { p_bitmap });
}
void ImagePainter::set_cursor_visible(bool p_visible) {
	record("set_cursor_visible", { p_visible });
}
void ImagePainter::set_default_cursor_bitmap(int p_bitmap, const Point &p_hotspot) {
	record("set_default_cursor_bitmap", { p_bitmap, p_hotspot.x, p_hotspot.y });
}
void ImagePainter::set_cursor_bitmap(int p_bitmap, const Point &p_hotspot) {
	record("set_cursor_bitmap", { p_bitmap, p_hotspot.x, p_hotspot.y });
}
void ImagePainter::set_display_title(String p_title, String p_short_title) {
	(void)p_title;
	(void)p_short_title;
	// The titles are left out of the record, which holds numbers only.
	record("set_display_title", {});
}
