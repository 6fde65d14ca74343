// Painter: the 32 bitmap fonts it keeps itself, text measuring and text drawing.
#include <string.h>

#include "gui/base/painter.h"
#include "gui/base/painter_private.h"
#include "os/memory.h"

namespace GUI {

// Keeps bitmap fonts in fixed slots, each a hash table of glyph records, and measures and draws
// text from them. A font must be created before glyphs are added, and a glyph's bitmap must
// already be valid. Measuring sums the source widths that drawing uses as advances, so the two
// agree when no clip width is set. One revision counter, shared by all slots, moves on with each
// change, so that callers can notice stale widths.
#define FONT_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

PainterPrivate::PainterPrivate() {
	for (int i = 0; i < Painter::MAX_FONTS; i++) {
		for (int b = 0; b < PainterFont::BUCKETS; b++) {
			// PainterFont has no constructor, so the bucket heads must be nulled here before a
			// lookup or free_glyphs walks them.
			fonts[i].glyphs[b] = nullptr;
		}
		fonts[i].height = 0;
		fonts[i].ascent = 0;
		fonts[i].valid = false;
	}
	clip_depth = 0;
	local_depth = 0;
}

PainterPrivate::~PainterPrivate() {
	for (int i = 0; i < Painter::MAX_FONTS; i++) {
		// Only the records go. The glyph bitmaps belong to the back end and need
		// erase_font_and_bitmaps while the painter is still alive.
		free_glyphs(i);
		fonts[i].valid = false;
	}
}

void PainterPrivate::free_glyphs(int p_font) {
	PainterFont &f = fonts[p_font];
	for (int b = 0; b < PainterFont::BUCKETS; b++) {
		PainterGlyph *g = f.glyphs[b];
		while (g) {
			// The link is read before its record is freed. Nulling the head afterwards lets the
			// slot be freed again or reused.
			PainterGlyph *next = g->next;
			memdelete(g);
			g = next;
		}
		f.glyphs[b] = nullptr;
	}
}

PainterGlyph *PainterPrivate::find_glyph(int p_font, unsigned int p_code) const {
	// p_font is not checked here, so callers test is_font_valid first. Codes 65 and 321 share
	// bucket 65, hence the comparison of the full code.
	for (PainterGlyph *g = fonts[p_font].glyphs[p_code & 255]; g; g = g->next) {
		if (g->code == p_code) {
			return g;
		}
	}
	return nullptr;
}

bool Painter::is_font_valid(int p_font) {
	return p_font >= 0 && p_font < MAX_FONTS && p->fonts[p_font].valid;
}

int Painter::create_font(int p_height, int p_ascent) {
	for (int i = 0; i < MAX_FONTS; i++) {
		// Erased ids are handed out again, so an id kept after erase_font may later name a
		// different font.
		if (!p->fonts[i].valid) {
			p->free_glyphs(i);
			p->fonts[i].valid = true;
			p->fonts[i].height = p_height;
			p->fonts[i].ascent = p_ascent;
			p->font_revision++;
			return i;
		}
	}
	return -1;
}

void Painter::erase_font(int p_font) {
	if (!is_font_valid(p_font)) {
		return;
	}
	p->free_glyphs(p_font);
	p->fonts[p_font].height = 0;
	p->fonts[p_font].ascent = 0;
	p->fonts[p_font].valid = false;
	p->font_revision++;
}

void Painter::erase_font_and_bitmaps(int p_font) {
	if (!is_font_valid(p_font)) {
		return;
	}
	// The bitmaps go first because erase_font frees the records that hold their ids. A bitmap
	// shared with another font is removed for that font too.
	for (int b = 0; b < PainterFont::BUCKETS; b++) {
		for (PainterGlyph *g = p->fonts[p_font].glyphs[b]; g; g = g->next) {
			// A shared atlas is removed once: later glyphs find it invalid.
			if (is_bitmap_valid(g->bitmap)) {
				remove_bitmap(g->bitmap);
			}
		}
	}
	erase_font(p_font);
}

void Painter::font_add_char(int p_font, unsigned int p_code, int p_bitmap, const Rect &p_src, unsigned int p_v_offset) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid font");
		return;
	}
	if (!is_bitmap_valid(p_bitmap)) {
		FONT_REPORT("Invalid bitmap");
		return;
	}
	// An existing record is updated in place, so a code never has two records in a slot. The
	// bitmap it named before is not removed.
	PainterGlyph *g = p->find_glyph(p_font, p_code);
	if (!g) {
		g = memnew(PainterGlyph);
		if (!g) {
			return;
		}
		memset((void *)g, 0, sizeof(PainterGlyph));
		g->code = p_code;
		g->next = p->fonts[p_font].glyphs[p_code & 255];
		p->fonts[p_font].glyphs[p_code & 255] = g;
	}
	g->bitmap = p_bitmap;
	g->src = p_src;
	g->v_offset = p_v_offset;
	p->font_revision++;
}

uint64_t Painter::get_font_revision() const {
	return p->font_revision;
}

int Painter::get_font_height(int p_font) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid Font");
		return -1;
	}
	return p->fonts[p_font].height;
}

int Painter::get_font_ascent(int p_font) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid Font");
		return -1;
	}
	return p->fonts[p_font].ascent;
}

int Painter::get_font_descent(int p_font) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid Font");
		return -1;
	}
	return p->fonts[p_font].height - p->fonts[p_font].ascent;
}

int Painter::get_font_char_width(int p_font, unsigned int p_code) {
	if (!is_font_valid(p_font)) {
		return -1;
	}
	PainterGlyph *g = p->find_glyph(p_font, p_code);
	// The glyph's source width doubles as its advance; there is no separate spacing or kerning.
	return g ? g->src.size.x : 0;
}

int Painter::get_font_string_width(int p_font, const String &p_text) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid Font");
		return 0;
	}
	int w = 0;
	int len = p_text.length();
	for (int i = 0; i < len; i++) {
		PainterGlyph *g = p->find_glyph(p_font, (unsigned int)p_text[i]);
		if (g) {
			w += g->src.size.x;
		}
	}
	return w;
}

void Painter::draw_char(int p_font, const Point &p_pos, String::CharType &p_char, const Color &p_color) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid Font");
		return;
	}
	PainterGlyph *g = p->find_glyph(p_font, (unsigned int)p_char);
	if (!g) {
		return;
	}
	// p_pos.y is the baseline: at y 100, with ascent 12 and v_offset 3, the glyph's top lands at
	// 91.
	draw_bitmap(g->bitmap, Point(p_pos.x, p_pos.y - p->fonts[p_font].ascent + (int)g->v_offset), g->src, p_color);
}

void Painter::draw_text(int p_font, const Point &p_pos, const String &p_text, const Color &p_color, int p_clip_width) {
	draw_text(p_font, p_pos, p_text, RIGHT, p_color, p_clip_width);
}

void Painter::draw_text(int p_font, const Point &p_pos, const String &p_text, Direction p_dir, const Color &p_color, int p_clip_width) {
	if (!is_font_valid(p_font)) {
		FONT_REPORT("Invalid Font");
		return;
	}
	int ascent = p->fonts[p_font].ascent;
	int pen = 0;
	int len = p_text.length();
	for (int i = 0; i < len; i++) {
		PainterGlyph *g = p->find_glyph(p_font, (unsigned int)p_text[i]);
		if (!g) {
			continue;
		}
		// Stops at the first glyph that would not fit whole, even if a later one is narrower. With
		// limit 20 and advances of 8, two glyphs are drawn, since the third would reach 24. A
		// negative limit means none.
		if (p_clip_width >= 0 && pen + g->src.size.x > p_clip_width) {
			break;
		}
		if (p_dir == RIGHT) {
			draw_bitmap(g->bitmap, Point(p_pos.x + pen, p_pos.y - ascent + (int)g->v_offset), g->src, p_color);
		} else if (p_dir == DOWN) {
			// The line's top faces right and the pen runs down. At x 100 with source height 8,
			// ascent 12 and v_offset 3, the left edge is 101 and the right edge 109, which is 100
			// + 12 - 3.
			draw_bitmap(g->bitmap, Point(p_pos.x - g->src.size.y + ascent - (int)g->v_offset, p_pos.y + pen), g->src, DOWN, p_color);
		} else {
			FONT_REPORT("Only drawing text right and down is supported as for now");
		}
		pen += g->src.size.x;
	}
}

} // namespace GUI
