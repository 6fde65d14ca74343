// A test font whose glyphs are solid boxes of known widths, and a skin set up so that layouts and labels have round numbers the tests can work out by hand.
#ifndef TESTS_GUI_LABEL_TEST_FONT_H
#define TESTS_GUI_LABEL_TEST_FONT_H

#include <string>

#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/image_painter.h"

namespace label_test {

enum {
	FONT_HEIGHT = 10,
	FONT_ASCENT = 8,
	GLYPH_HEIGHT = 8, // drawn from the line's top (baseline - ascent)
	LABEL_MARGIN = 3,
	BOX_SEPARATION = 2,
};

// Letters and digits are 3 to 6 pixels wide, by their code; a space is 4; other codes have no glyph.
inline int glyph_width(unsigned int p_code) {
	if (p_code == ' ') {
		return 4;
	}
	bool letter = (p_code >= 'a' && p_code <= 'z') || (p_code >= 'A' && p_code <= 'Z') || (p_code >= '0' && p_code <= '9');
	return letter ? 3 + (int)(p_code % 4) : 0;
}

inline int text_width(const std::string &p_text) {
	int w = 0;
	for (char c : p_text) {
		w += glyph_width((unsigned char)c);
	}
	return w;
}

// Makes the font in the painter (solid white glyphs, coloured by the text colour) and puts
// it, the margin, the separation, plain container boxes and opaque label colours in the skin.
inline int install(ImagePainter &p_painter, GUI::Skin &p_skin) {
	int bitmap = p_painter.create_bitmap(GUI::Point(8, GLYPH_HEIGHT), GUI::MODE_PIXMAP, true);
	for (int y = 0; y < GLYPH_HEIGHT; y++) {
		for (int x = 0; x < 8; x++) {
			p_painter.set_bitmap_pixel(bitmap, GUI::Point(x, y), GUI::Color(255, 255, 255, 255), 255);
		}
	}
	int font = p_painter.create_font(FONT_HEIGHT, FONT_ASCENT);
	for (unsigned int c = 32; c < 128; c++) {
		int w = glyph_width(c);
		if (w > 0) {
			p_painter.font_add_char(font, c, bitmap, GUI::Rect(GUI::Point(), GUI::Point(w, GLYPH_HEIGHT)));
		}
	}
	p_skin.set_font(GUI::FONT_LABEL, font);
	p_skin.set_constant(GUI::C_LABEL_MARGIN, LABEL_MARGIN);
	p_skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, BOX_SEPARATION);
	p_skin.set_stylebox(GUI::SB_ROOT_CONTAINER, GUI::StyleBox());
	p_skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox());
	p_skin.set_color(GUI::COLOR_LABEL_FONT, GUI::Color(250, 240, 230, 255));
	p_skin.set_color(GUI::COLOR_LABEL_FONT_SHADOW, GUI::Color(20, 40, 60, 255));
	return font;
}

} // namespace label_test

#endif
