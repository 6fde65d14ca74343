// A window over the image painter for widget tests: a block font of known advances, a skin whose boxes have known margins, and a column root.
#ifndef TESTS_GUI_WIDGET_TEST_FIXTURE_H
#define TESTS_GUI_WIDGET_TEST_FIXTURE_H

#include <string>

#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"

namespace widget_test {

// Every glyph of the test font is a solid block GLYPH_ROWS tall, starting
// GLYPH_TOP rows below the line's top; the line is FONT_HEIGHT tall.
enum {
	FONT_HEIGHT = 16,
	FONT_ASCENT = 13,
	GLYPH_TOP = 3,
	GLYPH_ROWS = 10,
	BOX_MARGIN = 3, // every margin of the boxes the fixture's skin gives the widgets
	EDIT_INSET = 1, // C_LINE_EDIT_MARGIN
};

// The advance of a character of the test font: '*' 4, 'W' 12, every other printable one 6.
inline int advance(unsigned int p_code) {
	return p_code == '*' ? 4 : (p_code == 'W' ? 12 : 6);
}

// The text as plain bytes, one per character (the tests' texts are ASCII).
inline std::string str(const String &p_text) {
	std::string out;
	for (int i = 0; i < p_text.length(); i++) {
		out += (char)p_text[i];
	}
	return out;
}

// A colour as "r,g,b", for failure messages that name it.
inline std::string colour_text(const GUI::Color &p_color) {
	return std::to_string(p_color.r) + "," + std::to_string(p_color.g) + "," + std::to_string(p_color.b);
}

// The smallest rectangle holding every pixel of the colour inside the area; empty when there is none.
inline GUI::Rect bounds_of(const ImagePainter &p_painter, const GUI::Color &p_color, const GUI::Rect &p_area) {
	int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
	for (int y = p_area.pos.y; y < p_area.pos.y + p_area.size.y; y++) {
		for (int x = p_area.pos.x; x < p_area.pos.x + p_area.size.x; x++) {
			if (p_painter.pixel(x, y) == p_color) {
				x0 = x < x0 ? x : x0;
				y0 = y < y0 ? y : y0;
				x1 = x > x1 ? x : x1;
				y1 = y > y1 ? y : y1;
			}
		}
	}
	if (x1 < 0) {
		return GUI::Rect();
	}
	return GUI::Rect(GUI::Point(x0, y0), GUI::Point(x1 - x0 + 1, y1 - y0 + 1));
}

const GUI::Color FIELD_BG(250, 250, 250);
const GUI::Color FIELD_FONT(10, 10, 10);
const GUI::Color SELECTED_FONT(255, 255, 0);
const GUI::Color SELECTION_BG(40, 80, 200);
const GUI::Color CURSOR(200, 0, 0);
const GUI::Color SLIDER_BG(90, 90, 90);
const GUI::Color GRABBER(0, 220, 0);

struct Gui {
	ImagePainter painter;
	GUI::Skin skin;
	GUI::Window window{ &painter, nullptr, &skin };
	ColumnContainer *root = nullptr; // the root frame unless the test gives its own
	int font = -1;

	// With p_root the window's root frame is that container; otherwise a column.
	explicit Gui(int p_width = 200, int p_height = 60, GUI::Container *p_root = nullptr) :
			painter(p_width, p_height) {
		make_font();
		for (int i = 0; i < GUI::FONT_MAX; i++) {
			skin.set_font(i, font);
		}
		GUI::StyleBox field(BOX_MARGIN, FIELD_BG, FIELD_BG, FIELD_BG);
		skin.set_stylebox(GUI::SB_LINE_EDIT_NORMAL, field);
		skin.set_stylebox(GUI::SB_LINE_EDIT_FOCUS, GUI::StyleBox());
		skin.set_constant(GUI::C_LINE_EDIT_MARGIN, EDIT_INSET);
		skin.set_color(GUI::COLOR_LINE_EDIT_FONT, FIELD_FONT);
		skin.set_color(GUI::COLOR_LINE_EDIT_FONT_SELECTED, SELECTED_FONT);
		skin.set_color(GUI::COLOR_LINE_EDIT_SELECTION, SELECTION_BG);
		skin.set_color(GUI::COLOR_LINE_EDIT_CURSOR, CURSOR);
		GUI::StyleBox slider(BOX_MARGIN, SLIDER_BG, SLIDER_BG, SLIDER_BG);
		skin.set_stylebox(GUI::SB_SLIDER_NORMAL_H, slider);
		skin.set_stylebox(GUI::SB_SLIDER_NORMAL_V, slider);
		skin.set_stylebox(GUI::SB_SLIDER_FOCUS, GUI::StyleBox());
		GUI::StyleBox grabber(0, GRABBER, GRABBER, GRABBER);
		skin.set_stylebox(GUI::SB_SLIDER_GRABBER_H, grabber);
		skin.set_stylebox(GUI::SB_SLIDER_GRABBER_V, grabber);
		if (!p_root) {
			root = memnew(ColumnContainer);
			p_root = root;
		}
		window.set_root_frame(p_root);
		window.set_size(GUI::Point(p_width, p_height));
	}

	// Runs the window's pending layout (and redraw), as a frame of the program would.
	void layout() { window.check_for_updates(); }

	// Redraws the whole window into the painter's image.
	void draw() { window.redraw_all(); }

private:
	void make_font() {
		font = painter.create_font(FONT_HEIGHT, FONT_ASCENT);
		int atlas = painter.create_bitmap(GUI::Point(12, GLYPH_ROWS), GUI::MODE_ALPHA_MASK);
		for (int y = 0; y < GLYPH_ROWS; y++) {
			for (int x = 0; x < 12; x++) {
				painter.set_bitmap_pixel(atlas, GUI::Point(x, y), GUI::Color(255, 255, 255), 255);
			}
		}
		for (unsigned int c = 32; c < 127; c++) {
			painter.font_add_char(font, c, atlas, GUI::Rect(GUI::Point(), GUI::Point(advance(c), GLYPH_ROWS)), GLYPH_TOP);
		}
	}
};

} // namespace widget_test

#endif
