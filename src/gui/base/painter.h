// Painter: the toolkit's only way to draw and to reach the display; back ends supply the primitives, the painter builds the rest on them.
#ifndef GUI_PAINTER_H
#define GUI_PAINTER_H

#include <stdint.h>

#include "gui/base/gui_types.h"
#include "gui/base/style_box.h"
#include "types/string/rstring.h"

namespace GUI {

class PainterPrivate;

class Painter {
	PainterPrivate *p;

	friend class PainterPrivate;

protected:
	// The back end adopts this absolute rectangle as the origin of all drawing and as an outer clip.
	virtual void set_local_rect(const Rect &p_rect) = 0;
	// The back end adopts this absolute clip rectangle, or drops clipping when p_enabled is false.
	virtual void set_clip_rect(bool p_enabled, const Rect &p_rect) = 0;
	virtual bool has_clip_rect() const = 0;

public:
	enum {
		MAX_FONTS = 32,
		RECT_STACK_MAX = 128,
	};

	virtual Rect get_clip_rect() const = 0;
	virtual Rect get_local_rect() const = 0;

	// A one-pixel outline.
	virtual void draw_rect(const Point &p_pos, const Point &p_size, const Color &p_color) = 0;
	virtual void draw_fill_rect(const Point &p_pos, const Point &p_size, const Color &p_color) = 0;
	// The fill limited to p_clip; nothing when less than one pixel of it is left.
	virtual void draw_fill_rect(const Point &p_pos, const Point &p_size, const Color &p_color, const Rect &p_clip);

	// -1 on failure.
	virtual int load_bitmap(String p_path) = 0;
	// A new blank bitmap; -1 on failure.
	virtual int create_bitmap(const Point &p_size, BitmapMode p_mode = MODE_PIXMAP, bool p_with_alpha = false) = 0;
	virtual Color get_bitmap_pixel(int p_bitmap, const Point &p_pos) = 0;
	virtual void set_bitmap_pixel(int p_bitmap, const Point &p_pos, const Color &p_color, unsigned char p_alpha = 255) = 0;
	virtual bool is_bitmap_valid(int p_bitmap) = 0;
	virtual void draw_bitmap(int p_bitmap, const Point &p_pos, const Color &p_modulate = Color(255, 255, 255, 255)) = 0;
	// The part p_src of the bitmap, its top-left corner at p_pos, unscaled.
	virtual void draw_bitmap(int p_bitmap, const Point &p_pos, const Rect &p_src, const Color &p_modulate = Color(255, 255, 255, 255)) = 0;
	virtual void draw_line(const Point &p_from, const Point &p_to, const Color &p_color, int p_width = 1, unsigned char p_alpha = 255) = 0;
	// A filled ellipse inside the box with opposite corners p_a and p_b; nothing for a box of no width.
	virtual void draw_circle(const Point &p_a, const Point &p_b, const Color &p_color);
	// The whole bitmap turned to the direction.
	virtual void draw_bitmap(int p_bitmap, const Point &p_pos, Direction p_dir, const Color &p_modulate = Color(255, 255, 255, 255)) = 0;
	virtual void draw_bitmap(int p_bitmap, const Point &p_pos, const Rect &p_src, Direction p_dir, const Color &p_modulate = Color(255, 255, 255, 255)) = 0;
	// Tiles p_src over p_dest with tiles aligned to p_offset; pieces are cut to p_dest.
	virtual void draw_tiled_bitmap_region(int p_bitmap, const Rect &p_src, const Rect &p_dest, const Point &p_offset, const Color &p_modulate = Color(255, 255, 255, 255));
	virtual void draw_tiled_bitmap(int p_bitmap, const Rect &p_dest, const Point &p_offset, const Color &p_modulate = Color(255, 255, 255, 255)) = 0;
	virtual void draw_tiled_bitmap(int p_bitmap, const Rect &p_dest, const Color &p_modulate = Color(255, 255, 255, 255));
	virtual Point get_bitmap_size(int p_bitmap) = 0;
	virtual void remove_bitmap(int p_bitmap) = 0;

	// Text and fonts; p_pos is a point on the baseline.
	virtual void draw_text(int p_font, const Point &p_pos, const String &p_text, const Color &p_color = Color(), int p_clip_width = -1);
	virtual void draw_char(int p_font, const Point &p_pos, String::CharType &p_char, const Color &p_color = Color());
	// draw_char for a code given by value (scripts pass numbers).
	void draw_char(int p_font, const Point &p_pos, unsigned int p_code, const Color &p_color = Color()) {
		String::CharType c = (String::CharType)p_code;
		draw_char(p_font, p_pos, c, p_color);
	}
	virtual void draw_text(int p_font, const Point &p_pos, const String &p_text, Direction p_dir, const Color &p_color = Color(), int p_clip_width = -1);
	// -1 for an invalid font, 0 for a code the font lacks.
	virtual int get_font_char_width(int p_font, unsigned int p_code);
	// The sum of the advances of the characters the font holds; 0 for an invalid font.
	virtual int get_font_string_width(int p_font, const String &p_text);
	virtual int get_font_height(int p_font);
	virtual int get_font_ascent(int p_font);
	virtual int get_font_descent(int p_font);
	// The lowest free font id, or -1 when all 32 are in use.
	virtual int create_font(int p_height, int p_ascent);
	virtual bool is_font_valid(int p_font);
	virtual void erase_font(int p_font);
	// Also removes each glyph bitmap once.
	virtual void erase_font_and_bitmaps(int p_font);
	// Adds or replaces one glyph.
	virtual void font_add_char(int p_font, unsigned int p_code, int p_bitmap, const Rect &p_src, unsigned int p_v_offset = 0);
	// Moves on whenever this painter makes or erases a font or adds a glyph:
	// a width of a text measured before it moved may no longer hold.
	uint64_t get_font_revision() const;

	// Display services.
	virtual void update_screen() = 0;
	virtual void update_screen_rect(const Rect &p_rect) = 0;
	virtual Point get_display_size() = 0;
	virtual void set_cursor_pos(const Point &p_pos, bool p_warp = false) = 0;
	virtual int get_fullscreen_mode_count() = 0;
	virtual Point get_fullscreen_mode(int p_index) = 0;
	virtual void set_fullscreen(bool p_fullscreen, int p_mode = -1) = 0;
	virtual bool is_fullscreen() = 0;
	virtual void set_key_repeat(int p_delay, int p_rate) = 0;
	virtual int get_key_repeat_rate() = 0;
	virtual int get_key_repeat_delay() = 0;
	virtual void set_window_icon(int p_bitmap) = 0;
	virtual void set_cursor_visible(bool p_visible) = 0;
	virtual void set_default_cursor_bitmap(int p_bitmap, const Point &p_hotspot) = 0;
	virtual void set_cursor_bitmap(int p_bitmap, const Point &p_hotspot) = 0;
	virtual void set_display_title(String p_title, String p_short_title) = 0;

	virtual ~Painter();

	// The clip stack: each entry is the pushed rectangle in local coordinates,
	// made absolute and cut to the local rectangle and the entry below.
	void push_clip_rect(const Rect &p_rect);
	void pop_clip_rect();
	void reset_clip_rect_stack();
	// The local stack: each entry is the pushed rectangle moved by the one below, not cut to it.
	void push_local_rect(const Rect &p_rect);
	void pop_local_rect();
	void reset_local_rect_stack();

	// A solid triangle pointing to the direction, built from one-pixel rows.
	void draw_arrow(const Point &p_pos, const Point &p_size, Direction p_dir, const Color &p_color, bool p_keep_proportion = true);

	// A bitmap from the lines of an XPM body (values, colours, rows); -1 on bad
	// data, and then no bitmap is left behind. The array must hold every line the
	// values line announces.
	int load_xpm(const char **p_lines);
	// The same with the array's length known: fewer lines than announced is bad data too.
	int load_xpm(const char **p_lines, int p_line_count);

	void draw_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip);
	void draw_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size);
	// The content margin on one side: the box's own entry, or the mode's when negative; never negative.
	int get_stylebox_margin(const StyleBox &p_box, const Margin &p_margin);
	// Where content begins inside the box.
	Point get_stylebox_offset(const StyleBox &p_box);
	// The margins' sums, plus the centre part of a MODE_BITMAP box when asked.
	Point get_stylebox_min_size(const StyleBox &p_box, bool p_with_center = false);

	Painter();
	Painter(const Painter &) = delete;
	Painter &operator=(const Painter &) = delete;

private:
	Rect current_local_rect();
	Rect visible_local_rect();
	void fill_within(long long p_x, long long p_y, long long p_w, long long p_h, const Color &p_color, const Rect &p_clip);
	void draw_flat_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip);
	void draw_bitmap_stylebox(const StyleBox &p_box, const Point &p_pos, const Point &p_size, const Rect &p_clip);
};

} // namespace GUI

#endif
