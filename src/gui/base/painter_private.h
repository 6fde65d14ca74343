// The painter's private record: the 32 font slots and the two rectangle stacks, one fixed block.
#ifndef GUI_PAINTER_PRIVATE_H
#define GUI_PAINTER_PRIVATE_H

#include "gui/base/painter.h"

namespace GUI {

struct PainterGlyph {
	unsigned int v_offset; // how far the glyph's top lies below the line's top
	int bitmap;
	unsigned int code;
	Rect src;
	PainterGlyph *next; // next record of the same bucket
};

struct PainterFont {
	enum {
		BUCKETS = 256,
	};
	PainterGlyph *glyphs[BUCKETS]; // by the code's low eight bits
	int height;
	int ascent;
	bool valid;
};

class PainterPrivate {
public:
	PainterFont fonts[Painter::MAX_FONTS];
	Rect clip_stack[Painter::RECT_STACK_MAX];
	int clip_depth;
	Rect local_stack[Painter::RECT_STACK_MAX];
	int local_depth;
	// Moved on by every change of a font's metrics or glyphs (see get_font_revision).
	uint64_t font_revision = 0;

	PainterPrivate();
	~PainterPrivate();
	// Frees every glyph record of the slot (its bitmaps stay).
	void free_glyphs(int p_font);
	PainterGlyph *find_glyph(int p_font, unsigned int p_code) const;
};

} // namespace GUI

#endif
