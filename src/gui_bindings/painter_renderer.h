// PainterRenderer: the GUI painter that draws through the engine renderer as screen-aligned quads, with its table of texture bitmaps and the built-in font and pointer.
#ifndef PAINTER_RENDERER_H
#define PAINTER_RENDERER_H

#include "gui/base/painter.h"
#include "render/texture.h"
#include "types/iapi/iref.h"
#include "types/image/image.h"
#include "types/string/rstring.h"

// The host gives the display size (set_screen_size), sets the renderer up for
// 2D drawing in pixels (y downward, the GUI material) around the window's
// drawing, and calls draw_cursor; this class sets no matrix and no material.
// Bitmap 0 is the built-in font atlas (font 0), bitmap 1 the built-in pointer.
class PainterRenderer : public GUI::Painter {
public:
	enum {
		MAX_BITMAPS = 4096,
	};

	struct Bitmap {
		IRef<Texture> texture; // null marks a free slot
		GUI::Point size; // (-1, -1) when free
		String path; // the file loaded from, or the name given at creation

		Bitmap() :
				size(-1, -1) {}
	};

private:
	GUI::Rect local_rect;
	GUI::Rect clip_rect;
	bool clip_enabled;
	GUI::Point screen_size;
	int cursor_bitmap;
	GUI::Point cursor_hotspot;
	int default_cursor_bitmap;
	GUI::Point default_cursor_hotspot;
	bool cursor_visible;
	Bitmap bitmaps[MAX_BITMAPS];

	// The lowest free slot, or -1.
	int find_free_slot() const;
	// Valid without any report: in range and holding a texture.
	bool holds_texture(int p_bitmap) const;
	// The caller's rectangle moved by the local origin and cut to the local
	// rectangle, the clip (when on) and the screen; false when less than one
	// pixel is left.
	bool place(const GUI::Point &p_pos, const GUI::Point &p_size, GUI::Rect &r_placed) const;
	void make_builtin_font();
	void make_builtin_cursor();

protected:
	void set_local_rect(const GUI::Rect &p_rect) override;
	void set_clip_rect(bool p_enabled, const GUI::Rect &p_rect) override;
	bool has_clip_rect() const override;

public:
	PainterRenderer();
	~PainterRenderer() override;

	// The display size: what get_display_size answers, the outermost local
	// rectangle of the stacks, and the bound of everything drawn. (0, 0) until set.
	void set_screen_size(GUI::Point p_size);
	// The pointer (the cursor bitmap, else the default one) at the mouse position less its hotspot.
	void draw_cursor(const GUI::Point &p_mouse);
	// Registers an existing texture; a negative width or height is the texture's.
	// A smaller size makes the bitmap the texture's top-left part. -1 when the table is full.
	virtual int create_bitmap_from_texture(IRef<Texture> p_texture, int p_width = -1, int p_height = -1, String p_name = "");
	// A texture made from the image (enlarged to powers of two, the picture at
	// the top-left), registered at the image's size; -1 on failure.
	virtual int create_bitmap_from_image(const Image &p_image, String p_name = "");

	GUI::Rect get_clip_rect() const override;
	GUI::Rect get_local_rect() const override;
	void draw_rect(const GUI::Point &p_pos, const GUI::Point &p_size, const GUI::Color &p_color) override;
	void draw_fill_rect(const GUI::Point &p_pos, const GUI::Point &p_size, const GUI::Color &p_color) override;
	using GUI::Painter::draw_fill_rect;
	// The same file loaded again shares the first texture under a new id; each id is removed on its own.
	int load_bitmap(String p_path) override;
	// The texture is enlarged to powers of two; its content is undefined until written.
	int create_bitmap(const GUI::Point &p_size, GUI::BitmapMode p_mode = GUI::MODE_PIXMAP, bool p_with_alpha = false) override;
	// The pixel's colour with alpha 255 (the texture is read without alpha);
	// (0, 0, 0, 255) for an invalid bitmap or a position outside it.
	GUI::Color get_bitmap_pixel(int p_bitmap, const GUI::Point &p_pos) override;
	// A position outside the bitmap writes nothing.
	void set_bitmap_pixel(int p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_color, unsigned char p_alpha = 255) override;
	bool is_bitmap_valid(int p_bitmap) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_modulate = GUI::Color(255, 255, 255, 255)) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_src, const GUI::Color &p_modulate = GUI::Color(255, 255, 255, 255)) override;
	// Lines are not drawn by this painter.
	void draw_line(const GUI::Point &p_from, const GUI::Point &p_to, const GUI::Color &p_color, int p_width = 1, unsigned char p_alpha = 255) override;
	// Turned bitmaps are not drawn by this painter: reported, nothing drawn.
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, GUI::Direction p_dir, const GUI::Color &p_modulate = GUI::Color(255, 255, 255, 255)) override;
	void draw_bitmap(int p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_src, GUI::Direction p_dir, const GUI::Color &p_modulate = GUI::Color(255, 255, 255, 255)) override;
	void draw_tiled_bitmap(int p_bitmap, const GUI::Rect &p_dest, const GUI::Point &p_offset, const GUI::Color &p_modulate = GUI::Color(255, 255, 255, 255)) override;
	using GUI::Painter::draw_tiled_bitmap;
	// (0, 0) for an invalid id.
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
	// -1 restores the built-in pointer with hotspot (0, 0).
	void set_default_cursor_bitmap(int p_bitmap, const GUI::Point &p_hotspot) override;
	// Stored as given; an id that is not valid when drawn falls back to the default pointer.
	void set_cursor_bitmap(int p_bitmap, const GUI::Point &p_hotspot) override;
	void set_display_title(String p_title, String p_short_title) override;
};

#endif
