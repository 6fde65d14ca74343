// ThemeLoader: reads a theme directory's "skin.cfg" (named style boxes, the five skin tables by name, bitmap fonts) into a root window's skin.
#ifndef GUI_THEME_LOADER_H
#define GUI_THEME_LOADER_H

#include "gui/base/style_box.h"
#include "types/signals/signal_target.h"
#include "types/table.h"
#include "types/string/rstring.h"

class ConfigFile;

namespace GUI {

class Painter;
class Window;

class ThemeLoader : public SignalTarget {
public:
	enum SectionKind {
		SECTION_NONE = 0,
		SECTION_STYLEBOX = 1,
		SECTION_CONSTANT_LIST = 2,
		SECTION_BITMAP_LIST = 3,
		SECTION_COLOR_LIST = 4,
		SECTION_FONT_LIST = 5,
		SECTION_STYLEBOX_LIST = 6,
	};

private:
	struct Definition {
		String name;
		StyleBox box;
		Definition *next;
	};
	struct CacheEntry {
		String file;
		int handle;
		CacheEntry *next;
	};
	// A bitmap or font that the last open made in the painter, released by the next one.
	struct Created {
		bool is_font;
		int id;
		Created *next;
	};

	Window *window; // not owned
	ConfigFile *config_file; // not owned
	int section_kind;
	Definition *definitions; // newest first
	Definition *current; // what "stylebox" entries change
	CacheEntry *bitmap_cache; // newest first
	CacheEntry *font_cache; // newest first
	// Beside the lists, so that a theme of many entries is read in linear
	// time: the newest definition of each name, and each cached file's handle.
	Table<String, Definition *> definition_by_name;
	Table<String, int> bitmap_by_file;
	Table<String, int> font_by_file;
	String theme_path;
	String theme_dir;
	int font_handle; // the font being read from a font file, -1 while none
	int font_height;
	int font_ascent;
	Created *created;
	Painter *created_in; // the painter that holds what `created` lists
	// Set while open reads skin.cfg: the handlers act only then, so a load of
	// the configuration file by anyone else (another loader sharing it, a
	// script) changes nothing here.
	bool opening;

	void clear_lists();
	// Gives back to the painter every bitmap and font the previous open made,
	// and drops their ids from the skin entries that still name them.
	void release_created();
	void note_created(bool p_is_font, int p_id);
	Painter *painter() const;
	// theme directory + "/" + file, or an empty string for a name that would
	// leave the theme directory (absolute, a ".." part, or a "scheme://" prefix).
	String theme_file(const String &p_file) const;
	// The painter's load_bitmap of the theme file, not cached; -1 on failure.
	int load_theme_bitmap(const String &p_file);
	void read_stylebox_entry(const String &p_key, const String &p_value);

public:
	// Both stay the caller's. The window must be a root window or lie inside
	// one, so that it has a skin and a painter.
	ThemeLoader(ConfigFile *p_config_file, Window *p_window);
	~ThemeLoader();

	void set_theme_path(String p_path);
	// Resets the window's skin to the default theme, then applies
	// theme path/name/skin.cfg. A missing or unreadable file leaves the default
	// theme. The bitmaps and fonts that the previous open made are released first.
	// While it reads, a script (a slot of the file's) cannot delete the loader.
	void open(String p_name);

	// The skin.cfg handlers.
	void section_begin(String p_name);
	void section_end(String p_name);
	void read_entry(String p_section, String p_key, String p_value);

	// One integer v as (v, v, v) or three as (r, g, b), low 8 bits each, alpha
	// 255; any other field count gives opaque black.
	static Color parse_color(String p_text);
	// Exactly four integers: left, top, right, bottom; otherwise nothing changes.
	void read_sb_margins(StyleBox *p_box, String p_text);
	// Four integers and a file; the box changes only when the bitmap loads.
	void read_sb_bitmaps(StyleBox *p_box, String p_text);
	// Handles from this open's caches, loading on a miss; -1 when the file gives nothing.
	int get_bitmap_cache_for(String p_file);
	int get_font_cache_for(String p_file);
	// The font file handlers.
	void read_font_entry(String p_section, String p_key, String p_value);
	void read_font_section(String p_name);

	ThemeLoader(const ThemeLoader &) = delete;
	ThemeLoader &operator=(const ThemeLoader &) = delete;
};

} // namespace GUI

#endif
