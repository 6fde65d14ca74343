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

// Folded as String::nocasecmp_to compares: only a to z take their capitals.
std::wstring Skin::NameIndex::fold(const String &p_name) {
	int len = p_name.length();
	const String::CharType *src = p_name.c_str();
	std::wstring key(src, (size_t)len);
	for (wchar_t &c : key) {
		if (c >= 'a' && c <= 'z') {
			c = (wchar_t)(c - ('a' - 'A'));
		}
	}
	return key;
}

void Skin::NameIndex::add(int p_index, const String &p_name) {
	entries[fold(p_name)].insert(p_index);
}

void Skin::NameIndex::rename(int p_index, const String &p_old, const String &p_new) {
	auto old = entries.find(fold(p_old));
	if (old != entries.end()) {
		old->second.erase(p_index);
		if (old->second.empty()) {
			entries.erase(old);
		}
	}
	add(p_index, p_new);
}

int Skin::NameIndex::find(const String &p_name) const {
	auto it = entries.find(fold(p_name));
	return it == entries.end() || it->second.empty() ? -1 : *it->second.begin();
}

// Every entry of a table just made, under its name.
static void index_names(Skin::NameIndex &r_index, const String *p_names, int p_count) {
	for (int i = 0; i < p_count; i++) {
		r_index.add(i, p_names[i]);
	}
}

// Names the entry and keeps the table's index; an index outside the table does nothing.
static void store_name(String *p_names, Skin::NameIndex &r_index, int p_count, int p_index, const String &p_name) {
	if (p_index < 0 || p_index >= p_count) {
		return;
	}
	r_index.rename(p_index, p_names[p_index], p_name);
	p_names[p_index] = p_name;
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
	index_names(stylebox_index, stylebox_names, stylebox_count);
	index_names(constant_index, constant_names, constant_count);
	index_names(bitmap_index, bitmap_names, bitmap_count);
	index_names(font_index, font_names, font_count);
	index_names(color_index, color_names, color_count);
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
	store_name(stylebox_names, stylebox_index, stylebox_count, p_index, p_name);
}
void Skin::set_constant_name(int p_index, String p_name) {
	store_name(constant_names, constant_index, constant_count, p_index, p_name);
}
void Skin::set_bitmap_name(int p_index, String p_name) {
	store_name(bitmap_names, bitmap_index, bitmap_count, p_index, p_name);
}
void Skin::set_font_name(int p_index, String p_name) {
	store_name(font_names, font_index, font_count, p_index, p_name);
}
void Skin::set_color_name(int p_index, String p_name) {
	store_name(color_names, color_index, color_count, p_index, p_name);
}

int Skin::find_stylebox(String p_name) const {
	return stylebox_index.find(p_name);
}
int Skin::find_constant(String p_name) const {
	return constant_index.find(p_name);
}
int Skin::find_bitmap(String p_name) const {
	return bitmap_index.find(p_name);
}
int Skin::find_font(String p_name) const {
	return font_index.find(p_name);
}
int Skin::find_color(String p_name) const {
	return color_index.find(p_name);
}

} // namespace GUI
