// Skin: the five tables (style boxes, constants, bitmaps, fonts, colours) every frame draws with, addressed by index or by name.
#ifndef GUI_SKIN_H
#define GUI_SKIN_H

#include "gui/base/gui_types.h"
#include "gui/base/skin_indices.h"
#include "gui/base/style_box.h"
#include "types/string/rstring.h"

#include <set>
#include <string>
#include <unordered_map>

namespace GUI {

class Skin {
public:
	// The entries of one table by name with the letter case folded, so that a
	// lookup by name costs the same at any table size; the smallest index of a
	// name is the first match.
	class NameIndex {
		std::unordered_map<std::wstring, std::set<int> > entries;

	public:
		static std::wstring fold(const String &p_name);
		// The entry at the index, named p_old until now, is named p_new.
		void rename(int p_index, const String &p_old, const String &p_new);
		void add(int p_index, const String &p_name);
		int find(const String &p_name) const;
	};

private:
	StyleBox *styleboxes;
	String *stylebox_names;
	int32_t stylebox_count;
	int *constants;
	String *constant_names;
	int32_t constant_count;
	int *bitmaps;
	String *bitmap_names;
	int32_t bitmap_count;
	int *fonts;
	String *font_names;
	int32_t font_count;
	Color *colors;
	String *color_names;
	int32_t color_count;
	NameIndex stylebox_index;
	NameIndex constant_index;
	NameIndex bitmap_index;
	NameIndex font_index;
	NameIndex color_index;

	void set_default_styleboxes();

public:
	// Called at the end of every set_default; empty here, for subclasses.
	virtual void set_default_extra();
	virtual ~Skin();

	// Each count is raised to at least the built-in entries of its table; the tables never change size.
	Skin(int p_styleboxes = SB_MAX, int p_constants = C_MAX, int p_bitmaps = BITMAP_MAX, int p_fonts = FONT_MAX, int p_colors = COLOR_MAX);

	// Out of range: a shared MODE_NONE box, 0, -1, font 0 and a shared opaque black.
	const StyleBox &get_stylebox(unsigned int p_index) const;
	int get_constant(unsigned int p_index) const;
	int get_bitmap(unsigned int p_index) const;
	int get_font(unsigned int p_index) const;
	const Color &get_color(unsigned int p_index) const;

	// Setters ignore an index outside the table.
	void set_stylebox(int p_index, const StyleBox &p_box);
	void set_constant(int p_index, int p_value);
	void set_bitmap(int p_index, int p_bitmap);
	void set_font(int p_index, int p_font);
	void set_color(int p_index, const Color &p_color);

	void set_stylebox_name(int p_index, String p_name);
	void set_constant_name(int p_index, String p_name);
	void set_bitmap_name(int p_index, String p_name);
	void set_font_name(int p_index, String p_name);
	void set_color_name(int p_index, String p_name);

	// The first entry whose name matches without regard to letter case, or -1.
	int find_stylebox(String p_name) const;
	int find_constant(String p_name) const;
	int find_bitmap(String p_name) const;
	int find_font(String p_name) const;
	int find_color(String p_name) const;

	int get_stylebox_count() const { return stylebox_count; }
	int get_constant_count() const { return constant_count; }
	int get_bitmap_count() const { return bitmap_count; }
	int get_font_count() const { return font_count; }
	int get_color_count() const { return color_count; }

	// Writes the built-in theme's names and values into the built-in entries, then calls set_default_extra.
	void set_default();

	Skin(const Skin &) = delete;
	Skin &operator=(const Skin &) = delete;
};

} // namespace GUI

#endif
