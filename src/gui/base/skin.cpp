// Skin: the tables, their bounds rules and the lookups by name.
#include "gui/base/skin.h"

#include "gui/base/frame.h"
#include "gui/base/layout_math.h"
#include "os/memory.h"

namespace GUI {

template <class T>
static T *make_table(int p_count) {
	return memnew_arr(T, (uint32_t)p_count);
}

template <class T>
static void free_table(T *p_table) {
	if (p_table) {
		memdelete_arr(p_table);
	}
}

static int at_least(int p_count, int p_minimum) {
	return p_count < p_minimum ? p_minimum : p_count;
}

template <class T>
static int find_name(const T *p_names, int p_count, const String &p_name) {
	if (!p_names) {
		return -1;
	}
	for (int i = 0; i < p_count; i++) {
		if (p_names[i].nocasecmp_to(p_name) == 0) {
			return i;
		}
	}
	return -1;
}

Skin::Skin(int p_styleboxes, int p_constants, int p_bitmaps, int p_fonts, int p_colors) {
	stylebox_count = at_least(p_styleboxes, SB_MAX);
	constant_count = at_least(p_constants, C_MAX);
	bitmap_count = at_least(p_bitmaps, BITMAP_MAX);
	font_count = at_least(p_fonts, FONT_MAX);
	color_count = at_least(p_colors, COLOR_MAX);

	styleboxes = make_table<StyleBox>(stylebox_count);
	stylebox_names = make_table<String>(stylebox_count);
	constants = make_table<int>(constant_count);
	constant_names = make_table<String>(constant_count);
	bitmaps = make_table<int>(bitmap_count);
	bitmap_names = make_table<String>(bitmap_count);
	fonts = make_table<int>(font_count);
	font_names = make_table<String>(font_count);
	colors = make_table<Color>(color_count);
	color_names = make_table<String>(color_count);

	// A table that could not be had counts as empty: every lookup then falls back.
	if (!styleboxes || !stylebox_names) {
		stylebox_count = 0;
	}
	if (!constants || !constant_names) {
		constant_count = 0;
	}
	if (!bitmaps || !bitmap_names) {
		bitmap_count = 0;
	}
	if (!fonts || !font_names) {
		font_count = 0;
	}
	if (!colors || !color_names) {
		color_count = 0;
	}
	for (int i = 0; i < constant_count; i++) {
		constants[i] = 0;
	}
	for (int i = 0; i < bitmap_count; i++) {
		bitmaps[i] = -1;
	}
	for (int i = 0; i < font_count; i++) {
		fonts[i] = -1;
	}
	set_default();
}

Skin::~Skin() {
	// Frames copy the skin pointer when attached; none may read a freed skin.
	Frame::forget_skin(this);
	free_table(styleboxes);
	free_table(stylebox_names);
	free_table(constants);
	free_table(constant_names);
	free_table(bitmaps);
	free_table(bitmap_names);
	free_table(fonts);
	free_table(font_names);
	free_table(colors);
	free_table(color_names);
}

void Skin::set_default_extra() {
}

const StyleBox &Skin::get_stylebox(unsigned int p_index) const {
	if (p_index >= (unsigned int)stylebox_count) {
		static const StyleBox fallback;
		return fallback;
	}
	return styleboxes[p_index];
}

int Skin::get_constant(unsigned int p_index) const {
	return p_index < (unsigned int)constant_count ? constants[p_index] : 0;
}

int Skin::get_bitmap(unsigned int p_index) const {
	return p_index < (unsigned int)bitmap_count ? bitmaps[p_index] : -1;
}

int Skin::get_font(unsigned int p_index) const {
	return p_index < (unsigned int)font_count ? fonts[p_index] : 0;
}

const Color &Skin::get_color(unsigned int p_index) const {
	if (p_index >= (unsigned int)color_count) {
		static const Color fallback(0, 0, 0, 255);
		return fallback;
	}
	return colors[p_index];
}

// Stores the value at the index; an index outside the table does nothing.
template <class T>
static void store(T *p_table, int p_count, int p_index, const T &p_value) {
	if (p_index >= 0 && p_index < p_count) {
		p_table[p_index] = p_value;
	}
}

// Themes and scripts may give any int: margins and constants are held to the
// range layouts compute in, so that no sum of them overflows.
void Skin::set_stylebox(int p_index, const StyleBox &p_box) {
	// The method's assignment releases the old binding and clones the new one.
	store(styleboxes, stylebox_count, p_index, held_to_layout(p_box));
}
void Skin::set_constant(int p_index, int p_value) {
	store(constants, constant_count, p_index, layout_clamp(p_value));
}
void Skin::set_bitmap(int p_index, int p_bitmap) {
	store(bitmaps, bitmap_count, p_index, p_bitmap);
}
void Skin::set_font(int p_index, int p_font) {
	store(fonts, font_count, p_index, p_font);
}
void Skin::set_color(int p_index, const Color &p_color) {
	store(colors, color_count, p_index, p_color);
}
void Skin::set_stylebox_name(int p_index, String p_name) {
	store(stylebox_names, stylebox_count, p_index, p_name);
}
void Skin::set_constant_name(int p_index, String p_name) {
	store(constant_names, constant_count, p_index, p_name);
}
void Skin::set_bitmap_name(int p_index, String p_name) {
	store(bitmap_names, bitmap_count, p_index, p_name);
}
void Skin::set_font_name(int p_index, String p_name) {
	store(font_names, font_count, p_index, p_name);
}
void Skin::set_color_name(int p_index, String p_name) {
	store(color_names, color_count, p_index, p_name);
}

int Skin::find_stylebox(String p_name) const {
	return find_name(stylebox_names, stylebox_count, p_name);
}
int Skin::find_constant(String p_name) const {
	return find_name(constant_names, constant_count, p_name);
}
int Skin::find_bitmap(String p_name) const {
	return find_name(bitmap_names, bitmap_count, p_name);
}
int Skin::find_font(String p_name) const {
	return find_name(font_names, font_count, p_name);
}
int Skin::find_color(String p_name) const {
	return find_name(color_names, color_count, p_name);
}

} // namespace GUI
