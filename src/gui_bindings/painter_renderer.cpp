// PainterRenderer: placement and clipping of quads, the bitmap table over renderer textures, pixel access, the built-in font atlas and pointer.
#include "gui_bindings/painter_renderer.h"

#include <stdint.h>

#include "fileio/image_loader.h"
#include "gui_bindings/builtin_font.h"
#include "render/renderer.h"
#include "types/color.h"
#include "types/dvector.h"
#include "types/math/vector3.h"
#include "types/typedefs.h"

using GUI::Point;
using GUI::Rect;

namespace {

// Draws GUI rectangles and bitmaps as coloured or textured quads, and keeps the table of textures
// that bitmap ids index. Drawing calls take positions relative to the local rectangle; place()
// shifts them to the screen and cuts them, and what is left goes to the renderer as four vertices.
// Bitmaps come from files, images, blank textures or existing textures, and end up in the lowest
// free slot, whose index is the id. The constructor fills the first slots before other bitmaps can
// take them, because the font and the pointer refer to fixed ids.
const unsigned int BUILTIN_TEXTURE_FLAGS = Texture::FLAG_MIPMAPS | Texture::FLAG_REPEAT | Texture::FLAG_FILTER; // 22

// A rectangle as edges in 64 bits, so that hostile positions and sizes cannot overflow while cut.
struct Edges {
	int64_t x0, y0, x1, y1;

	// The position is widened before the size is added, so the sum is made in 64 bits: 2147483647
	// + 10 gives 2147483657 instead of overflowing.
	explicit Edges(const Rect &p_r) :
			x0(p_r.pos.x), y0(p_r.pos.y), x1((int64_t)p_r.pos.x + p_r.size.x), y1((int64_t)p_r.pos.y + p_r.size.y) {}
	Edges(int64_t p_x0, int64_t p_y0, int64_t p_x1, int64_t p_y1) :
			x0(p_x0), y0(p_y0), x1(p_x1), y1(p_y1) {}

	// Keeps the larger left and top and the smaller right and bottom. Rectangles that do not meet
	// come out inverted: 0..10 cut with 20..30 gives 20..10, which has_pixels() rejects because
	// the width is -10. Callers must test has_pixels() before using the edges as a size.
	void cut(const Edges &p_other) {
		x0 = x0 > p_other.x0 ? x0 : p_other.x0;
		y0 = y0 > p_other.y0 ? y0 : p_other.y0;
		x1 = x1 < p_other.x1 ? x1 : p_other.x1;
		y1 = y1 < p_other.y1 ? y1 : p_other.y1;
	}
	bool has_pixels() const { return x1 - x0 >= 1 && y1 - y0 >= 1; }
};

// Saturates instead of wrapping, so a position beyond the 32-bit range stays at the far end of it
// rather than reappearing on the opposite side of the screen.
int32_t clamp_int32(int64_t p_v) {
	return p_v < INT32_MIN ? INT32_MIN : (p_v > INT32_MAX ? INT32_MAX : (int32_t)p_v);
}

// The smallest power of two at or above the size; 0 stays 0. Sizes are at most 4096 here.
int next_power_of_two(int p_size) {
	if (p_size <= 0) {
		return 0;
	}
	// Doubles from 1 until the size is reached: 100 gives 128, 64 stays 64.
	int p = 1;
	while (p < p_size) {
		p <<= 1;
	}
	return p;
}

::Color engine_color(const GUI::Color &p_c) {
	return ::Color(p_c.r, p_c.g, p_c.b, p_c.a);
}

// The grey levels of a FORMAT_GRAYSCALE image as the alpha of white pixels.
Image alpha_mask_of(const Image &p_image) {
	int w = p_image.get_width();
	int h = p_image.get_height();
	int count = w * h;
	DVector<uint8_t> grey = p_image.get_data();
	// With too little data for the stated size, or no memory for the result, the image goes back
	// unchanged and stays grey; a caller cannot assume the alpha format.
	if (grey.size() < count) {
		return p_image;
	}
	DVector<uint8_t> data;
	if (data.resize(count * 2) != OK) {
		return p_image;
	}
	grey.read_lock();
	data.write_lock();
	const uint8_t *src = grey.read();
	uint8_t *dst = data.write();
	// Two bytes for each pixel, white then alpha: a grey level of 200 becomes (255, 200), so the
	// modulate colour supplies the tint and the old grey level the coverage.
	for (int i = 0; i < count; i++) {
		dst[i * 2] = 255;
		dst[i * 2 + 1] = src[i];
	}
	data.write_unlock();
	grey.read_unlock();
	return Image(w, h, Image::FORMAT_GRAYSCALE_ALPHA, data);
}

} // namespace

// Both ids start at safe defaults before the built-ins are made: -1 for the cursor bitmap means
// none is set, which makes draw_cursor() use the default pointer.
PainterRenderer::PainterRenderer() :
		clip_enabled(false),
		cursor_bitmap(-1),
		default_cursor_bitmap(-1),
		cursor_visible(false) {
	// The font must come first: slots are given out from the lowest, so the atlas takes 0 and the
	// pointer 1. Swapping these calls would make the glyphs refer to the pointer's texture.
	make_builtin_font();
	make_builtin_cursor();
	default_cursor_bitmap = 1;
	cursor_visible = true;
}

PainterRenderer::~PainterRenderer() {
	for (int i = 0; i < MAX_BITMAPS; i++) {
		bitmaps[i] = Bitmap();
	}
}

void PainterRenderer::make_builtin_font() {
	Renderer *renderer = Renderer::get_singleton();
	IRef<Texture> texture = renderer ? renderer->create_texture() : IRef<Texture>();
	const int size = BUILTIN_FONT_TEXTURE_SIZE;
	DVector<uint8_t> data;
	if (!texture.is_null() && data.resize(size * size * 2) == OK) {
		data.write_lock();
		uint8_t *dst = data.write();
		// The atlas has one byte per pixel, stored here as the alpha of a white pixel, the same
		// layout that alpha_mask_of() produces, so text takes its colour from the modulate.
		for (int i = 0; i < size * size; i++) {
			dst[i * 2] = 255;
			dst[i * 2 + 1] = builtin_font_texture[i];
		}
		data.write_unlock();
		if (texture->load(Image(size, size, Image::FORMAT_GRAYSCALE_ALPHA, data), BUILTIN_TEXTURE_FLAGS) == OK) {
			create_bitmap_from_texture(texture);
		}
	}
	// The font is created even if the atlas failed, so that id 0 is taken by the built-in font.
	// The glyphs below name font 0 and bitmap 0 outright, hence the check of both before they are
	// added.
	int font = create_font(BUILTIN_FONT_HEIGHT, BUILTIN_FONT_ASCENT);
	// Without a renderer there is no atlas: the font stays, without glyphs.
	if (font != 0 || !holds_texture(0)) {
		ERR_PRINT("Condition ' !is_bitmap_valid(0) ' failed. Continuing..:");
		return;
	}
	for (int i = 0; i < BUILTIN_FONT_CHAR_COUNT; i++) {
		const int *row = builtin_font_charrects[i];
		font_add_char(0, (unsigned int)row[0], 0, Rect(Point(row[1], row[2]), Point(row[3], row[4])), (unsigned int)row[5]);
	}
}

void PainterRenderer::make_builtin_cursor() {
	Renderer *renderer = Renderer::get_singleton();
	IRef<Texture> texture = renderer ? renderer->create_texture() : IRef<Texture>();
	if (texture.is_null()) {
		return;
	}
	Image image(BUILTIN_CURSOR_SIZE, BUILTIN_CURSOR_SIZE, Image::FORMAT_RGBA);
	for (int y = 0; y < BUILTIN_CURSOR_SIZE; y++) {
		const char *line = _default_cursor[y];
		for (int x = 0; x < BUILTIN_CURSOR_SIZE; x++) {
			char c = line[x];
			// '.' is a white pixel, 'X' a black one, and other characters are fully transparent.
			image.put_pixel(x, y, c == '.' ? ::Color(255, 255, 255, 255) : (c == 'X' ? ::Color(0, 0, 0, 255) : ::Color(0, 0, 0, 0)));
		}
	}
	// Slot 1 follows the atlas; without the atlas the pointer still takes slot 1 so the ids keep their meaning.
	if (texture->load(image, BUILTIN_TEXTURE_FLAGS) != OK) {
		return;
	}
	if (holds_texture(0)) {
		create_bitmap_from_texture(texture);
	} else {
		bitmaps[1].texture = texture;
		bitmaps[1].size = Point(texture->get_width(), texture->get_height());
	}
}

/* The rectangles */

void PainterRenderer::set_local_rect(const Rect &p_rect) {
	local_rect = p_rect;
}

// The rectangle is stored even when clipping is switched off; place() and draw_tiled_bitmap()
// consult it only while clip_enabled is set.
void PainterRenderer::set_clip_rect(bool p_enabled, const Rect &p_rect) {
	clip_enabled = p_enabled;
	clip_rect = p_rect;
}

bool PainterRenderer::has_clip_rect() const {
	return clip_enabled;
}

Rect PainterRenderer::get_clip_rect() const {
	return clip_rect;
}

Rect PainterRenderer::get_local_rect() const {
	return local_rect;
}

// While the size is (0, 0), the screen cut in place() leaves no pixels, so the host must set it
// before drawing and again whenever the display changes.
void PainterRenderer::set_screen_size(Point p_size) {
	screen_size = p_size;
}

Point PainterRenderer::get_display_size() {
	return screen_size;
}

bool PainterRenderer::place(const Point &p_pos, const Point &p_size, Rect &r_placed) const {
	// With a local rectangle at (100, 50) sized (200, 100), a quad at (-10, 5) sized (30, 20)
	// spans x 90..120 and y 55..75 on the screen. The local cut removes x 90..100, leaving
	// position (100, 55) and size (20, 20). Since r_placed holds only the remainder, draw_bitmap()
	// works out for itself how much was lost.
	int64_t x = (int64_t)p_pos.x + local_rect.pos.x;
	int64_t y = (int64_t)p_pos.y + local_rect.pos.y;
	Edges e(x, y, x + p_size.x, y + p_size.y);
	e.cut(Edges(local_rect));
	if (clip_enabled) {
		e.cut(Edges(clip_rect));
	}
	e.cut(Edges(0, 0, screen_size.x, screen_size.y));
	if (!e.has_pixels()) {
		return false;
	}
	// Inside the screen now, so every edge fits 32 bits.
	r_placed = Rect(Point((int)e.x0, (int)e.y0), Point((int)(e.x1 - e.x0), (int)(e.y1 - e.y0)));
	return true;
}

/* Drawing */

void PainterRenderer::draw_rect(const Point &p_pos, const Point &p_size, const GUI::Color &p_color) {
	if (p_size.x < 1 || p_size.y < 1) {
		return;
	}
	// The far edges lie inside the rectangle, hence the -1: position (10, 10) with size (5, 4)
	// puts the right column at x 14 and the bottom row at y 13. Each side is a one-pixel fill that
	// place() cuts separately, so a partly hidden frame shows just its visible sides.
	int right = clamp_int32((int64_t)p_pos.x + p_size.x - 1);
	int bottom = clamp_int32((int64_t)p_pos.y + p_size.y - 1);
	draw_fill_rect(p_pos, Point(p_size.x, 1), p_color);
	draw_fill_rect(Point(p_pos.x, bottom), Point(p_size.x, 1), p_color);
	draw_fill_rect(p_pos, Point(1, p_size.y), p_color);
	draw_fill_rect(Point(right, p_pos.y), Point(1, p_size.y), p_color);
}

void PainterRenderer::draw_fill_rect(const Point &p_pos, const Point &p_size, const GUI::Color &p_color) {
	Renderer *renderer = Renderer::get_singleton();
	Rect r;
	if (!renderer || !place(p_pos, p_size, r)) {
		return;
	}
	float x0 = (float)r.pos.x, y0 = (float)r.pos.y;
	// The right and bottom vertices sit one past the last pixel, so a rectangle at x 10 with width
	// 5 runs from 10 to 15.
	float x1 = (float)(r.pos.x + r.size.x), y1 = (float)(r.pos.y + r.size.y);
	Vector3 vertices[4] = { Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0) };
	::Color c = engine_color(p_color);
	::Color colors[4] = { c, c, c, c };
	renderer->render_primitive(4, vertices, nullptr, nullptr, colors, nullptr);
}

void PainterRenderer::draw_bitmap(int p_bitmap, const Point &p_pos, const Rect &p_src, const GUI::Color &p_modulate) {
	Renderer *renderer = Renderer::get_singleton();
	// Uses holds_texture() so that an unusable id draws nothing without an error report; the
	// overload without a source rectangle does report it.
	if (!renderer || !holds_texture(p_bitmap)) {
		return;
	}
	Rect r;
	// The destination takes the size of the source rectangle, so bitmaps are drawn one to one and
	// not scaled.
	if (!place(p_pos, p_src.size, r)) {
		return;
	}
	const IRef<Texture> &texture = bitmaps[p_bitmap].texture;
	int tw = texture->get_width();
	int th = texture->get_height();
	// The texture's size is divided by below, so an empty texture has to stop here.
	if (tw < 1 || th < 1) {
		return;
	}
	// The source moves by what the cut took off the destination's left and top.
	int64_t src_x = (int64_t)p_src.pos.x + (r.pos.x - ((int64_t)p_pos.x + local_rect.pos.x));
	// For a quad asked for at screen x 90 but cut to start at 100, a source x of 0 becomes 10.
	// With 20 pixels left and a texture 64 wide, u runs from 10/64 = 0.15625 to 30/64 = 0.46875.
	// Dividing by the texture's width and not the bitmap's keeps padded textures unscaled.
	int64_t src_y = (int64_t)p_src.pos.y + (r.pos.y - ((int64_t)p_pos.y + local_rect.pos.y));
	float iw = 1.0f / (float)tw;
	float ih = 1.0f / (float)th;
	float left = (float)src_x * iw;
	float right = (float)(src_x + r.size.x) * iw;
	float top = (float)src_y * ih;
	float bottom = (float)(src_y + r.size.y) * ih;
	float x0 = (float)r.pos.x, y0 = (float)r.pos.y;
	float x1 = (float)(r.pos.x + r.size.x), y1 = (float)(r.pos.y + r.size.y);
	Vector3 vertices[4] = { Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0), Vector3(x0, y1, 0) };
	float uvs[8] = { left, top, right, top, right, bottom, left, bottom };
	::Color c = engine_color(p_modulate);
	::Color colors[4] = { c, c, c, c };
	// The texture has to be bound before the quad that samples it is sent.
	renderer->render_primitive_change_texture(texture);
	renderer->render_primitive(4, vertices, nullptr, nullptr, colors, uvs);
}

void PainterRenderer::draw_bitmap(int p_bitmap, const Point &p_pos, const GUI::Color &p_modulate) {
	if (!is_bitmap_valid(p_bitmap)) {
		ERR_PRINT("Condition ' !is_bitmap_valid(p_bitmap) ' failed.");
		return;
	}
	// The registered size is used, not the texture's, so padding beyond the picture is left out.
	draw_bitmap(p_bitmap, p_pos, Rect(Point(), get_bitmap_size(p_bitmap)), p_modulate);
}

void PainterRenderer::draw_line(const Point &p_from, const Point &p_to, const GUI::Color &p_color, int p_width, unsigned char p_alpha) {
	(void)p_from;
	(void)p_to;
	(void)p_color;
	(void)p_width;
	(void)p_alpha;
}

void PainterRenderer::draw_bitmap(int p_bitmap, const Point &p_pos, GUI::Direction p_dir, const GUI::Color &p_modulate) {
	(void)p_bitmap;
	(void)p_pos;
	(void)p_dir;
	(void)p_modulate;
	ERR_FAIL();
}

void PainterRenderer::draw_bitmap(int p_bitmap, const Point &p_pos, const Rect &p_src, GUI::Direction p_dir, const GUI::Color &p_modulate) {
	(void)p_bitmap;
	(void)p_pos;
	(void)p_src;
	(void)p_dir;
	(void)p_modulate;
	ERR_FAIL();
}

void PainterRenderer::draw_tiled_bitmap(int p_bitmap, const Rect &p_dest, const Point &p_offset, const GUI::Color &p_modulate) {
	if (!is_bitmap_valid(p_bitmap)) {
		ERR_PRINT("Condition ' !is_bitmap_valid(p_bitmap) ' failed.");
		return;
	}
	if (p_dest.size.x < 1 || p_dest.size.y < 1) {
		return;
	}
	Point size = bitmaps[p_bitmap].size;
	// A bitmap can be registered with a width or height of 0, and the remainders below would then
	// divide by zero.
	if (size.x < 1 || size.y < 1) {
		return;
	}
	// Only the part of the destination that can show is tiled, with the tiles
	// kept on the same grid: a small bitmap over a huge area costs no more
	// pieces than the screen holds.
	Edges visible(local_rect);
	if (clip_enabled) {
		visible.cut(Edges(clip_rect));
	}
	visible.cut(Edges(0, 0, screen_size.x, screen_size.y));
	Edges dest(p_dest);
	// The visible area is in screen coordinates while the destination is relative to the local
	// rectangle, so the local origin is subtracted before the two are cut against each other.
	dest.cut(Edges(visible.x0 - local_rect.pos.x, visible.y0 - local_rect.pos.y, visible.x1 - local_rect.pos.x,
			visible.y1 - local_rect.pos.y));
	if (!dest.has_pixels()) {
		return;
	}
	// The grid's anchor moved to the last tile edge at or before the cut destination.
	int64_t dx = ((int64_t)dest.x0 - p_offset.x) % size.x;
	int64_t dy = ((int64_t)dest.y0 - p_offset.y) % size.y;
	// The remainder keeps the sign of the dividend and is brought into 0..size-1 here. With tiles
	// 16 wide and an offset of 5, a cut start of 40 gives 35 % 16 = 3 and an anchor of 37, which
	// is 5 + 2 * 16. A cut start of 0 gives -5, corrected to 11, and an anchor of -11, which is 5
	// - 16.
	dx += dx < 0 ? size.x : 0;
	dy += dy < 0 ? size.y : 0;
	Rect cut_dest(Point((int)dest.x0, (int)dest.y0), Point((int)(dest.x1 - dest.x0), (int)(dest.y1 - dest.y0)));
	Point offset((int)(dest.x0 - dx), (int)(dest.y0 - dy));
	draw_tiled_bitmap_region(p_bitmap, Rect(Point(), size), cut_dest, offset, p_modulate);
}

void PainterRenderer::draw_cursor(const Point &p_mouse) {
	// The pointer is drawn through draw_bitmap(), so the local rectangle and the clip in force at
	// the time shift and cut it like any other bitmap.
	if (!cursor_visible) {
		return;
	}
	const GUI::Color white(255, 255, 255, 255);
	if (is_bitmap_valid(cursor_bitmap)) {
		draw_bitmap(cursor_bitmap, Point(clamp_int32((int64_t)p_mouse.x - cursor_hotspot.x), clamp_int32((int64_t)p_mouse.y - cursor_hotspot.y)), white);
	} else {
		draw_bitmap(default_cursor_bitmap,
				Point(clamp_int32((int64_t)p_mouse.x - default_cursor_hotspot.x), clamp_int32((int64_t)p_mouse.y - default_cursor_hotspot.y)), white);
	}
}

/* The bitmap table */

int PainterRenderer::find_free_slot() const {
	// A slot counts as free by its null texture alone, so the index freed lowest is handed out
	// next and an id kept after removal may come to name a different bitmap.
	for (int i = 0; i < MAX_BITMAPS; i++) {
		if (bitmaps[i].texture.is_null()) {
			return i;
		}
	}
	return -1;
}

bool PainterRenderer::holds_texture(int p_bitmap) const {
	return p_bitmap >= 0 && p_bitmap < MAX_BITMAPS && !bitmaps[p_bitmap].texture.is_null();
}

bool PainterRenderer::is_bitmap_valid(int p_bitmap) {
	// -1 is the ordinary "no bitmap" value and is answered without a report; other ids outside the
	// table are reported. An empty slot within range gives a quiet false.
	if (p_bitmap == -1) {
		return false;
	}
	ERR_FAIL_INDEX_V(p_bitmap, MAX_BITMAPS, false);
	return !bitmaps[p_bitmap].texture.is_null();
}

Point PainterRenderer::get_bitmap_size(int p_bitmap) {
	if (!is_bitmap_valid(p_bitmap)) {
		return Point();
	}
	return bitmaps[p_bitmap].size;
}

int PainterRenderer::create_bitmap_from_texture(IRef<Texture> p_texture, int p_width, int p_height, String p_name) {
	// A null texture would look like a free slot.
	ERR_FAIL_COND_V(p_texture.is_null(), GUI::INVALID_BITMAP_ID);
	int slot = find_free_slot();
	if (slot < 0) {
		ERR_PRINT("Bitmap array full!");
		return GUI::INVALID_BITMAP_ID;
	}
	Bitmap &b = bitmaps[slot];
	b.texture = p_texture;
	// Only a negative value asks for the texture's own measure; 0 is kept as 0.
	b.size = Point(p_width < 0 ? p_texture->get_width() : p_width, p_height < 0 ? p_texture->get_height() : p_height);
	// load_bitmap() compares this name with requested paths, so a bitmap registered under a file's
	// path is shared instead of that file being read.
	b.path = p_name;
	return slot;
}

int PainterRenderer::create_bitmap_from_image(const Image &p_image, String p_name) {
	int width = p_image.get_width();
	int height = p_image.get_height();
	Image copy = p_image;
	int pw = next_power_of_two(width);
	int ph = next_power_of_two(height);
	// A 100 by 60 picture is enlarged to 128 by 64 in the copy, while the bitmap is registered
	// below at 100 by 60, so drawing and pixel access stay within the picture.
	if (pw != width || ph != height) {
		copy.crop(pw, ph);
	}
	Renderer *renderer = Renderer::get_singleton();
	IRef<Texture> texture = renderer ? renderer->create_texture() : IRef<Texture>();
	if (texture.is_null()) {
		ERR_PRINT("Condition ' !texture ' failed. returned: GUI::INVALID_BITMAP_ID");
		return GUI::INVALID_BITMAP_ID;
	}
	// Grey images made by load_bitmap() normally arrive here already turned into white with alpha;
	// this flag serves grey images passed in directly, or those the conversion handed back
	// unchanged.
	unsigned int flags = p_image.get_format() == Image::FORMAT_GRAYSCALE ? Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY : 0;
	Error err = texture->load(copy, flags);
	if (err != OK) {
		ERR_PRINT("Condition ' err != OK ' failed. returned: GUI::INVALID_BITMAP_ID");
		return GUI::INVALID_BITMAP_ID;
	}
	int id = create_bitmap_from_texture(texture, width, height, "");
	if (id >= 0) {
		bitmaps[id].path = p_name;
	}
	return id;
}

int PainterRenderer::load_bitmap(String p_path) {
	if (!p_path.empty()) {
		for (int i = 0; i < MAX_BITMAPS; i++) {
			if (bitmaps[i].texture.is_null() || bitmaps[i].path != p_path) {
				continue;
			}
			int slot = find_free_slot();
			if (slot < 0) {
				ERR_PRINT("Bitmap array full!");
				return GUI::INVALID_BITMAP_ID;
			}
			// The whole entry is copied, path included, so the file is still found after the first
			// id is removed. Both ids refer to one texture: a pixel set through one also changes
			// what the other shows.
			bitmaps[slot] = bitmaps[i];
			return slot;
		}
	}
	Image image;
	Error err = ImageLoader::load_image(p_path, &image);
	if (err != OK) {
		ERR_PRINT(("can't load: " + p_path).utf8().get_data());
		ERR_PRINT("Condition ' err != OK ' failed. returned: GUI::INVALID_BITMAP_ID");
		return GUI::INVALID_BITMAP_ID;
	}
	if (image.get_format() == Image::FORMAT_GRAYSCALE) {
		// Text and icons tinted by the modulate colour come as grey levels.
		image = alpha_mask_of(image);
	}
	return create_bitmap_from_image(image, p_path);
}

int PainterRenderer::create_bitmap(const Point &p_size, GUI::BitmapMode p_mode, bool p_with_alpha) {
	(void)p_mode;
	Renderer *renderer = Renderer::get_singleton();
	IRef<Texture> texture = renderer ? renderer->create_texture() : IRef<Texture>();
	// Sizes an image can have: a hostile one never reaches the GL as a huge allocation.
	bool size_ok = p_size.x >= 0 && p_size.y >= 0 && p_size.x <= Image::MAX_WIDTH && p_size.y <= Image::MAX_HEIGHT;
	// A missing texture and a size out of range are folded into one error, so both leave through
	// the same report below.
	Error err = (texture.is_null() || !size_ok) ? ERR_INVALID_PARAMETER : OK;
	if (err == OK) {
		err = texture->create(next_power_of_two(p_size.x), next_power_of_two(p_size.y),
				p_with_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB, BUILTIN_TEXTURE_FLAGS);
	}
	if (err) {
		ERR_PRINT("Condition ' err ' failed. returned: GUI::INVALID_BITMAP_ID");
		return GUI::INVALID_BITMAP_ID;
	}
	// Registered at the requested size, not the enlarged one, so the padding counts as outside the
	// bitmap.
	return create_bitmap_from_texture(texture, p_size.x, p_size.y, "");
}

void PainterRenderer::remove_bitmap(int p_bitmap) {
	if (!is_bitmap_valid(p_bitmap)) {
		ERR_PRINT("Condition ' !is_bitmap_valid( p_bitmap ) ' failed.");
		return;
	}
	// Clears this slot alone; other ids sharing the texture hold their own reference and remain
	// usable.
	bitmaps[p_bitmap] = Bitmap();
}

/* Pixels */

void PainterRenderer::set_bitmap_pixel(int p_bitmap, const Point &p_pos, const GUI::Color &p_color, unsigned char p_alpha) {
	if (!is_bitmap_valid(p_bitmap)) {
		ERR_PRINT("Condition ' !is_bitmap_valid(p_bitmap) ' failed.");
		return;
	}
	const Bitmap &b = bitmaps[p_bitmap];
	// Outside the bitmap lies another bitmap's part of a shared texture, or the padding.
	if (p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= b.size.x || p_pos.y >= b.size.y) {
		return;
	}
	// The one-pixel image is made in the texture's own format, so that the pasted data matches
	// what the texture stores; the alpha given has an effect only if that format has alpha.
	Image pixel(1, 1, b.texture->get_format());
	pixel.put_pixel(0, 0, ::Color(p_color.r, p_color.g, p_color.b, p_alpha));
	b.texture->paste_area(p_pos.x, p_pos.y, pixel);
}

GUI::Color PainterRenderer::get_bitmap_pixel(int p_bitmap, const Point &p_pos) {
	if (!is_bitmap_valid(p_bitmap)) {
		ERR_PRINT("Condition ' !is_bitmap_valid(p_bitmap) ' failed. returned: GUI::Color()");
		return GUI::Color(0, 0, 0, 255);
	}
	const Bitmap &b = bitmaps[p_bitmap];
	if (p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= b.size.x || p_pos.y >= b.size.y) {
		return GUI::Color(0, 0, 0, 255);
	}
	Image pixel;
	// Each call copies a single pixel out of the texture. A failed or empty copy yields the same
	// opaque black as an invalid id, so a caller cannot tell failure from a black pixel by the
	// result.
	if (b.texture->copy_area(p_pos.x, p_pos.y, 1, 1, pixel, false) != OK || pixel.get_width() < 1 || pixel.get_height() < 1) {
		return GUI::Color(0, 0, 0, 255);
	}
	::Color c = pixel.get_pixel(0, 0);
	return GUI::Color(c.r, c.g, c.b, c.a);
}

/* Display services: the window, its modes and the pointer's position belong to the host. */

void PainterRenderer::update_screen() {
}

void PainterRenderer::update_screen_rect(const Rect &p_rect) {
	(void)p_rect;
}

void PainterRenderer::set_cursor_pos(const Point &p_pos, bool p_warp) {
	(void)p_pos;
	(void)p_warp;
}

int PainterRenderer::get_fullscreen_mode_count() {
	// With no modes to list, get_fullscreen_mode() answers a default point whatever the index.
	return 0;
}

Point PainterRenderer::get_fullscreen_mode(int p_index) {
	(void)p_index;
	return Point();
}

void PainterRenderer::set_fullscreen(bool p_fullscreen, int p_mode) {
	(void)p_fullscreen;
	(void)p_mode;
}

bool PainterRenderer::is_fullscreen() {
	// A fixed answer: set_fullscreen() stores nothing, so calling it does not change this.
	return true;
}

void PainterRenderer::set_key_repeat(int p_delay, int p_rate) {
	(void)p_delay;
	(void)p_rate;
}

int PainterRenderer::get_key_repeat_rate() {
	return 0;
}

int PainterRenderer::get_key_repeat_delay() {
	return 0;
}

void PainterRenderer::set_window_icon(int p_bitmap) {
	(void)p_bitmap;
}

void PainterRenderer::set_cursor_visible(bool p_visible) {
	// Read by draw_cursor() alone; the chosen bitmaps and hotspots are kept while the pointer is
	// hidden.
	cursor_visible = p_visible;
}

void PainterRenderer::set_default_cursor_bitmap(int p_bitmap, const Point &p_hotspot) {
	// Slot 1 is where the constructor put the built-in pointer. Other ids are stored unchecked,
	// and one that is invalid when drawn is reported by draw_bitmap(), since nothing stands behind
	// the default pointer.
	if (p_bitmap == -1) {
		default_cursor_bitmap = 1;
		default_cursor_hotspot = Point();
		return;
	}
	default_cursor_bitmap = p_bitmap;
	default_cursor_hotspot = p_hotspot;
}

void PainterRenderer::set_cursor_bitmap(int p_bitmap, const Point &p_hotspot) {
	// Passing -1 takes the custom pointer off, and draw_cursor() then uses the default bitmap with
	// the default hotspot, not the one stored here.
	cursor_bitmap = p_bitmap;
	cursor_hotspot = p_hotspot;
}

void PainterRenderer::set_display_title(String p_title, String p_short_title) {
	(void)p_title;
	(void)p_short_title;
}
