// ImagePainter: a painter back end for tests that records every call and draws into an Image, so layouts and themes can be checked as pixels.
#ifndef TESTS_GUI_IMAGE_PAINTER_H
#define TESTS_GUI_IMAGE_PAINTER_H

#include <string>
#include <vector>

#include "gui/base/painter.h"
#include "types/image/image.h"

class ImagePainter : public GUI::Painter {
public:
	enum {
		MAX_BITMAPS = 4096,
	};

	struct Bitmap {
		bool valid = false;
		GUI::BitmapMode mode = GUI::MODE_PIXMAP;
		bool with_alpha = false;
		int width = 0;
		int height = 0;
		std::vector<GUI::Color> pixels;
	};

	// One entry per call, its name then its numbers: "draw_fill_rect 0 0 10 1 250 250 250 255".
	std::vector<std::string> calls;
	// Off: calls are not recorded (for long runs such as fuzzing).
	bool recording = true;

	// The target holds the display: opaque, filled with the colour.
	ImagePainter(int p_width, int p_height, const GUI::Color &p_fill = GUI::Color(0, 0, 0, 255));

	const Image &get_image() const;
	GUI::Color pixel(int p_x, int p_y) const;
	// Calls whose entry begins with the text.
	int count_calls(const std::string &p_prefix) const;
	void clear_calls() { calls.clear(); }
	bool is_clip_enabled() const { return clip_enabled; }
	const Bitmap *get_bitmap(int p_id) const;
	int bitmap_count() const;

	GUI::Rect get_clip_rect() const override;
	GUI::Rect get_local_rect() const override;
	void draw_rect(const GUI::Point &p_pos, const GUI::Point &p_size, const GUI::Color &p_color) override;
	void draw_fill_rect(const GUI::Point &p_pos, const GUI::Point &p_size, const GUI::Color &p_color) override;
	using GUI::Painter::draw_fill_rect;
	int load_bitmap(String p_path) override;
	int create_bitmap(const GUI::Point &p_size, GUI::BitmapMode p_mode = GUI::MODE_PIXMAP, bool p_with_alpha = false) override;
	GUI::Color get_bitmap_pixel(int p_bitmap, const GUI::Point &p_pos) override;
	void set_bitmap_pixel(int p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_color, unsigned char p_alpha = 255) override;
	bool is_bitmap_valid(int p_bitmap) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_modulate) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_src, const GUI::Color &p_modulate) override;
	void draw_line(const GUI::Point &p_from, const GUI::Point &p_to, const GUI::Color &p_color, int p_width = 1, unsigned char p_alpha = 255) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, GUI::Direction p_dir, const GUI::Color &p_modulate) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_src, GUI::Direction p_dir, const GUI::Color &p_modulate) override;
	void draw_tiled_bitmap(int p_bitmap, const GUI::Rect &p_dest, const GUI::Point &p_offset, const GUI::Color &p_modulate) override;
	using GUI::Painter::draw_tiled_bitmap;
	GUI::Point get_bitmap_size(int p_bitmap) override;
	void remove_bitmap(int p_bitmap) override;
	void update_screen() override;
	void update_screen_rect(const GUI::Rect &p_rect) override;
	GUI::Point get_display_size() override;
	void set_cursor_pos(const GUI::Point &p_pos, bool p_warp = false) override;
	int get_fullscreen_mode_count() override;
	GUI::Point get_fullscreen_mode(int p_index) override;
	void set_fullscreen(bool p_fullscreen, int p_mode = -1) override;
	bool is_fullscreen() override;
	void set_key_repeat(int p_delay, int p_rate) override;
	int get_key_repeat_rate() override;
	int get_key_repeat_delay() override;
	void set_window_icon(int p_bitmap) override;
	void set_cursor_visible(bool p_visible) override;
	void set_default_cursor_bitmap(int p_bitmap, const GUI::Point &p_hotspot) override;
	void set_cursor_bitmap(int p_bitmap, const GUI::Point &p_hotspot) override;
	void set_display_title(String p_title, String p_short_title) override;

protected:
	void set_local_rect(const GUI::Rect &p_rect) override;
	void set_clip_rect(bool p_enabled, const GUI::Rect &p_rect) override;
	bool has_clip_rect() const override;

private:
	// The target's pixels, row by row: written directly, since a locked
	// Image write per pixel made the drawing most of the GUI tests' time.
	std::vector<::Color> target;
	// The target as an Image, copied again when asked for after drawing.
	mutable Image image;
	mutable bool image_current = false;
	int width;
	int height;
	GUI::Rect local_rect;
	GUI::Rect clip_rect;
	bool clip_enabled = false;
	std::vector<Bitmap> bitmaps;
	bool fullscreen = false;
	int key_delay = 0;
	int key_rate = 0;

	void record(const char *p_name, std::initializer_list<long long> p_numbers);
	// The absolute area drawing may touch now: the target, cut to the local rectangle and the clip.
	void drawable_area(long long &r_x0, long long &r_y0, long long &r_x1, long long &r_y1) const;
	// Blends the colour over the target pixel at absolute (x, y), which the caller keeps inside the drawable area.
	void blend(int p_x, int p_y, const GUI::Color &p_color);
	void plot_local(long long p_x, long long p_y, const GUI::Color &p_color);
	void blit(int p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_src, GUI::Direction p_dir, const GUI::Color &p_modulate);
};

#endif
