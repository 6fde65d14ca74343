// ThemeLoader: skin.cfg and font-file parsing, the per-open bitmap and font caches, and the release of what a previous theme made.
#include "gui/base/theme_loader.h"

#include "fileio/config_file.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "os/access_owner.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "types/running_operation.h"

namespace GUI {

namespace {

// Loads a theme into the window's skin. open resets the skin, releases the painter bitmaps and
// fonts the previous theme made and reads skin.cfg, whose signals drive section_begin, read_entry
// and section_end. Style boxes are gathered as named definitions and reach the skin only through
// stylebox_list, so a definition must come before its use in the file. Font files are read by a
// second ConfigFile with handlers of their own. Definitions and caches last for one open; the
// created list lasts until the next, which needs it for the release.
template <class T>
void free_list(T *&r_head) {
	while (r_head) {
		T *next = r_head->next;
		memdelete(r_head);
		r_head = next;
	}
}

int field_count(const String &p_text) {
	return p_text.get_slice_count(",");
}

int field_int(const String &p_text, int p_index) {
	return p_text.get_slice(",", p_index).to_int();
}

} // namespace

ThemeLoader::ThemeLoader(ConfigFile *p_config_file, Window *p_window) :
		window(p_window),
		config_file(p_config_file),
		section_kind(SECTION_NONE),
		definitions(nullptr),
		current(nullptr),
		bitmap_cache(nullptr),
		font_cache(nullptr),
		font_handle(-1),
		font_height(-1),
		font_ascent(-1),
		created(nullptr),
		created_in(nullptr),
		opening(false) {
	// The handlers stay connected between themes, so they check opening and ignore any read of
	// this file that open did not start.
	if (config_file) {
		config_file->read_entry_signal.connect(Method3<String, String, String>(this, &ThemeLoader::read_entry));
		config_file->read_section_begin_signal.connect(Method1<String>(this, &ThemeLoader::section_begin));
		config_file->read_section_end_signal.connect(Method1<String>(this, &ThemeLoader::section_end));
	}
}

ThemeLoader::~ThemeLoader() {
	clear_lists();
	// What the last theme made stays in the painter: the skin still shows it.
	free_list(created);
}

// The name map and current point into the definitions list, so they are cleared along with it. The
// created list is left alone: release_created still needs it.
void ThemeLoader::clear_lists() {
	free_list(definitions);
	free_list(bitmap_cache);
	free_list(font_cache);
	definition_by_name.clear();
	bitmap_by_file.clear();
	font_by_file.clear();
	current = nullptr;
	section_kind = SECTION_NONE;
}

// Asked of the window each time, so a painter changed between themes is noticed by comparing it
// with created_in.
Painter *ThemeLoader::painter() const {
	return window ? window->get_painter() : nullptr;
}

// Each id the painter hands out during a read must pass through here, or the next open cannot
// release it.
void ThemeLoader::note_created(bool p_is_font, int p_id) {
	Painter *p = painter();
	if (created_in != p) {
		// A theme loaded through another painter: its ids mean nothing here.
		free_list(created);
		created_in = p;
	}
	Created *c = memnew(Created);
	c->is_font = p_is_font;
	c->id = p_id;
	c->next = created;
	created = c;
}

// Expects set_default to have run, so that no built-in entry still names an id released here. If
// the painter has changed or is gone, only the records are dropped and nothing is released.
void ThemeLoader::release_created() {
	Painter *p = painter();
	if (!p || p != created_in) {
		free_list(created);
		created_in = p;
		return;
	}
	Skin *skin = window->get_skin();
	// Fonts first: their glyphs name bitmaps released below.
	for (int pass = 0; pass < 2; pass++) {
		bool fonts = pass == 0;
		for (Created *c = created; c; c = c->next) {
			if (c->is_font != fonts) {
				continue;
			}
			if (fonts) {
				p->erase_font(c->id);
			} else {
				p->remove_bitmap(c->id);
			}
			if (!skin) {
				continue;
			}
			// The built-in entries were just reset by set_default; the ones beyond
			// them keep what they were given and may still name a released id.
			for (int i = FONT_MAX; fonts && i < skin->get_font_count(); i++) {
				if (skin->get_font(i) == c->id) {
					skin->set_font(i, 0);
				}
			}
			for (int i = BITMAP_MAX; !fonts && i < skin->get_bitmap_count(); i++) {
				if (skin->get_bitmap(i) == c->id) {
					skin->set_bitmap(i, -1);
				}
			}
			for (int i = SB_MAX; !fonts && i < skin->get_stylebox_count(); i++) {
				if (skin->get_stylebox(i).bitmap == c->id) {
					// get_stylebox gives a const reference, so the box is copied, changed and
					// stored again through the setter.
					StyleBox box = skin->get_stylebox(i);
					box.bitmap = -1;
					skin->set_stylebox(i, box);
				}
			}
		}
	}
	// Freed only now, because both passes walk the same list.
	free_list(created);
}

void ThemeLoader::set_theme_path(String p_path) {
	theme_path = p_path;
}

void ThemeLoader::open(String p_name) {
	clear_lists();
	theme_dir = theme_path + "/" + p_name;
	Skin *skin = window ? window->get_skin() : nullptr;
	if (!config_file || !skin || !painter()) {
		ERR_PRINT("A theme needs a configuration file and a window with a skin and a painter.");
		return;
	}
	config_file->set_path(theme_dir + "/skin.cfg");
	// Before release_created, so that the built-in entries have let go of the old bitmaps and
	// fonts when those are erased.
	skin->set_default();
	release_created();
	// A missing or unreadable skin.cfg has been reported by the reader and leaves the default theme.
	// The file's other slots may be scripts: none may delete this loader while it reads.
	RunningOperation running(this);
	// The read's slots may raise a script error: as it unwinds, the handlers
	// stop acting and what the read gathered goes, as after a whole read.
	struct Reading {
		ThemeLoader *loader;
		explicit Reading(ThemeLoader *p_loader) :
				loader(p_loader) { loader->opening = true; }
		// Being declared after running, this object is destroyed first, so the loader is still
		// held while these lines use it.
		~Reading() {
			loader->opening = false;
			loader->clear_lists();
		}
	} reading(this);
	config_file->load();
}

// Gives an empty string for a name that starts with a slash, contains "://" or has ".." as a whole
// part between slashes. "a/../b.png" is refused, while "a..b.png" passes, since its only part is
// not "..". Callers treat the empty string as a failed load.
String ThemeLoader::theme_file(const String &p_file) const {
	if (p_file.length() > 0 && p_file[0] == '/') {
		return String();
	}
	if (p_file.find("://") >= 0) {
		return String();
	}
	int parts = p_file.get_slice_count("/");
	for (int i = 0; i < parts; i++) {
		if (p_file.get_slice("/", i) == "..") {
			return String();
		}
	}
	return theme_dir + "/" + p_file;
}

int ThemeLoader::load_theme_bitmap(const String &p_file) {
	Painter *p = painter();
	String path = theme_file(p_file);
	if (!p || path.empty()) {
		return -1;
	}
	int id = p->load_bitmap(path);
	if (id >= 0) {
		note_created(false, id);
	}
	return id;
}

// An unknown section sets SECTION_NONE, so its entries are skipped instead of being read as part
// of the section before.
void ThemeLoader::section_begin(String p_name) {
	if (!opening) {
		return;
	}
	if (p_name == "stylebox") {
		section_kind = SECTION_STYLEBOX;
	} else if (p_name == "constant_list") {
		section_kind = SECTION_CONSTANT_LIST;
	} else if (p_name == "bitmap_list") {
		section_kind = SECTION_BITMAP_LIST;
	} else if (p_name == "color_list") {
		section_kind = SECTION_COLOR_LIST;
	} else if (p_name == "font_list") {
		section_kind = SECTION_FONT_LIST;
	} else if (p_name == "stylebox_list") {
		section_kind = SECTION_STYLEBOX_LIST;
	} else {
		section_kind = SECTION_NONE;
	}
}

void ThemeLoader::section_end(String p_name) {
	(void)p_name;
	// Keys of a later stylebox section that come before its name must not change the definition
	// that has just ended.
	current = nullptr;
}

// One number gives a grey, three give red, green and blue; any other count gives opaque black.
// Only the low eight bits of a number are kept, so 300 becomes 44 and -1 becomes 255.
Color ThemeLoader::parse_color(String p_text) {
	int n = field_count(p_text);
	if (n == 1) {
		uint8_t v = (uint8_t)((unsigned int)p_text.to_int() & 0xff);
		return Color(v, v, v, 255);
	}
	if (n == 3) {
		return Color((uint8_t)((unsigned int)field_int(p_text, 0) & 0xff), (uint8_t)((unsigned int)field_int(p_text, 1) & 0xff),
				(uint8_t)((unsigned int)field_int(p_text, 2) & 0xff), 255);
	}
	return Color(0, 0, 0, 255);
}

// Anything but four fields leaves the margins as they were.
void ThemeLoader::read_sb_margins(StyleBox *p_box, String p_text) {
	if (!p_box || field_count(p_text) != 4) {
		return;
	}
	for (int i = 0; i < 4; i++) {
		p_box->margins[i] = field_int(p_text, i);
	}
}

void ThemeLoader::read_sb_bitmaps(StyleBox *p_box, String p_text) {
	if (!p_box || field_count(p_text) != 5) {
		return;
	}
	// The file name is the fifth field, after the four bands. The bands are stored only once the
	// bitmap has loaded, so a failure leaves the box as it was. This load goes past the bitmap
	// cache: two definitions naming one file load it twice.
	int id = load_theme_bitmap(p_text.get_slice(",", 4));
	if (id < 0) {
		return;
	}
	p_box->bitmap = id;
	for (int i = 0; i < 4; i++) {
		p_box->bitmap_margins[i] = field_int(p_text, i);
	}
}

void ThemeLoader::read_stylebox_entry(const String &p_key, const String &p_value) {
	// A name starts a new definition, so it must come first; keys before it have no box to go to
	// and are dropped.
	if (p_key == "name") {
		Definition *d = memnew(Definition);
		d->name = p_value;
		d->next = definitions;
		definitions = d;
		definition_by_name.set(d->name, d);
		current = d;
		return;
	}
	if (!current) {
		return;
	}
	StyleBox &box = current->box;
	if (p_key == "mode") {
		if (p_value == "flat") {
			box.mode = StyleBox::MODE_FLAT;
		} else if (p_value == "flat_bitmap") {
			box.mode = StyleBox::MODE_FLAT_BITMAP;
		} else if (p_value == "bitmap") {
			box.mode = StyleBox::MODE_BITMAP;
		} else {
			box.mode = StyleBox::MODE_NONE;
		}
	} else if (p_key == "color_upleft") {
		box.flat.border_upleft = parse_color(p_value);
	} else if (p_key == "color_downright") {
		box.flat.border_downright = parse_color(p_value);
	} else if (p_key == "color_center") {
		box.flat.center = parse_color(p_value);
	} else if (p_key == "flat_margin") {
		box.flat.margin = p_value.to_int();
	} else if (p_key == "margins") {
		read_sb_margins(&box, p_value);
	} else if (p_key == "bitmaps") {
		read_sb_bitmaps(&box, p_value);
	} else if (p_key == "draw_center") {
		box.draw_center = p_value == "true";
	}
}

void ThemeLoader::read_entry(String p_section, String p_key, String p_value) {
	(void)p_section;
	Skin *skin = window ? window->get_skin() : nullptr;
	if (!skin || !opening) {
		return;
	}
	switch (section_kind) {
		case SECTION_STYLEBOX:
			read_stylebox_entry(p_key, p_value);
			break;
		case SECTION_STYLEBOX_LIST: {
			// The lookup ignores letter case, so the key button_normal finds SB_BUTTON_NORMAL.
			// Unknown keys are skipped.
			int index = skin->find_stylebox("SB_" + p_key);
			if (index < 0) {
				break;
			}
			Definition **d = definition_by_name.getptr(p_value);
			if (d) {
				skin->set_stylebox(index, (*d)->box);
			}
		} break;
		case SECTION_CONSTANT_LIST: {
			int index = skin->find_constant("C_" + p_key);
			if (index >= 0) {
				// Truncated toward zero; out-of-range values are clamped first.
				double v = p_value.to_double();
				// Stays 0 when the value is not a number, which fails all three tests below. The
				// clamping comes first because converting a double outside the range of int is
				// undefined.
				int n = 0;
				if (v >= 2147483647.0) {
					n = 2147483647;
				} else if (v <= -2147483648.0) {
					n = -2147483647 - 1;
				} else if (v == v) {
					n = (int)v;
				}
				skin->set_constant(index, n);
			}
		} break;
		case SECTION_BITMAP_LIST: {
			int index = skin->find_bitmap("BITMAP_" + p_key);
			if (index >= 0) {
				int id = get_bitmap_cache_for(p_value);
				// A failed load keeps the built-in value set by set_default.
				if (id >= 0) {
					skin->set_bitmap(index, id);
				}
			}
		} break;
		case SECTION_FONT_LIST: {
			int index = skin->find_font("FONT_" + p_key);
			if (index >= 0) {
				int id = get_font_cache_for(p_value);
				if (id >= 0) {
					skin->set_font(index, id);
				}
			}
		} break;
		case SECTION_COLOR_LIST: {
			int index = skin->find_color("COLOR_" + p_key);
			if (index >= 0) {
				skin->set_color(index, parse_color(p_value));
			}
		} break;
		default:
			break;
	}
}

int ThemeLoader::get_bitmap_cache_for(String p_file) {
	int *cached = bitmap_by_file.getptr(p_file);
	if (cached) {
		return *cached;
	}
	int id = load_theme_bitmap(p_file);
	// Failures are not cached, so a later entry with the same file tries again.
	if (id != -1) {
		CacheEntry *e = memnew(CacheEntry);
		e->file = p_file;
		e->handle = id;
		e->next = bitmap_cache;
		bitmap_cache = e;
		bitmap_by_file.set(p_file, id);
	}
	return id;
}

int ThemeLoader::get_font_cache_for(String p_file) {
	int *cached = font_by_file.getptr(p_file);
	if (cached) {
		return *cached;
	}
	String path = theme_file(p_file);
	if (path.empty()) {
		return -1;
	}
	// The handlers report through these members, so values left by the previous font must not
	// reach this one.
	font_handle = -1;
	font_height = -1;
	font_ascent = -1;
	// The read's handlers call the painter, which may be a script's: a script
	// error unwinding the read still closes and frees the file and its reader
	// (the reader first, since it uses the file).
	FileAccessRef file(FileAccess::create());
	if (!file) {
		return -1;
	}
	struct Reader {
		ConfigFile *config;
		~Reader() { memdelete(config); }
	} font_file{ memnew(ConfigFile(file.get())) };
	font_file.config->set_path(path);
	font_file.config->read_entry_signal.connect(Method3<String, String, String>(this, &ThemeLoader::read_font_entry));
	font_file.config->read_section_end_signal.connect(Method1<String>(this, &ThemeLoader::read_font_section));
	Error err = font_file.config->load();
	int handle = font_handle;
	font_handle = -1;
	// A font created before the read failed is not used, but note_created has recorded it, so the
	// next open erases it.
	if (err != OK || handle < 0) {
		return -1;
	}
	CacheEntry *e = memnew(CacheEntry);
	e->file = p_file;
	e->handle = handle;
	e->next = font_cache;
	font_cache = e;
	font_by_file.set(p_file, handle);
	return handle;
}

void ThemeLoader::read_font_section(String p_name) {
	Painter *p = painter();
	// The font is made when the info section ends, as both height and ascent must be known and
	// positive. A second info section does not make a second font.
	if (p_name != "info" || font_handle >= 0 || font_height <= 0 || font_ascent <= 0 || !p) {
		return;
	}
	font_handle = p->create_font(font_height, font_ascent);
	if (font_handle >= 0) {
		note_created(true, font_handle);
	}
}

void ThemeLoader::read_font_entry(String p_section, String p_key, String p_value) {
	if (p_section == "info") {
		if (p_key == "height") {
			font_height = p_value.to_int();
		} else if (p_key == "ascent") {
			font_ascent = p_value.to_int();
		}
		return;
	}
	// Characters listed before the info section has ended have no font to join and are dropped.
	if (p_section != "characters" || font_handle < 0) {
		return;
	}
	int n = field_count(p_value);
	if (n != 5 && n != 6) {
		return;
	}
	int x = field_int(p_value, 0);
	int y = field_int(p_value, 1);
	int w = field_int(p_value, 2);
	int h = field_int(p_value, 3);
	// Six fields carry an offset before the file name, five do not: "0,0,8,12,9,a.png" has offset
	// 9, and "0,0,8,12,a.png" has offset 0. The file is the last field in both.
	int offset = n == 6 ? field_int(p_value, 4) : 0;
	// Goes through the cache, so glyphs cut from one image load it once.
	int bitmap_id = get_bitmap_cache_for(p_value.get_slice(",", n - 1));
	Painter *p = painter();
	if (bitmap_id < 0 || w <= 0 || h <= 0 || !p) {
		return;
	}
	p->font_add_char(font_handle, (unsigned int)p_key.to_int(), bitmap_id, Rect(Point(x, y), Point(w, h)), (unsigned int)offset);
}

} // namespace GUI
