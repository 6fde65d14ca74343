// The built-in font's oracle for the tests: the same font file rendered by FreeType at the same size, unhinted, each glyph cut to its ink columns and the line's 16 rows.
#ifndef TESTS_GUI_BINDINGS_FONT_ORACLE_H
#define TESTS_GUI_BINDINGS_FONT_ORACLE_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace font_oracle {

const int LINE_HEIGHT = 16;
const int BASELINE = 13;
// Columns with a pixel at least this opaque are ink; the rest is fringe.
const int INK_THRESHOLD = 48;
// The no-break space: no picture, no width.
const unsigned int EMPTY_CODE = 160;

// A glyph's cell: its ink columns and one free column after them (a blank
// glyph: its advance and that column), so "advance" is the glyph's width.
struct Cell {
	int advance = 0;
	std::vector<int> coverage; // advance × LINE_HEIGHT, 0 to 255, row by row

	int at(int p_col, int p_row) const { return coverage[(size_t)p_row * advance + p_col]; }
};

class FreeTypeFont {
	FT_Library library = nullptr;
	FT_Face face = nullptr;

public:
	FreeTypeFont() {
		if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, KESTRIN_BUILTIN_FONT_FILE, 0, &face) == 0 &&
				FT_Set_Pixel_Sizes(face, 0, KESTRIN_BUILTIN_FONT_PIXELS) != 0) {
			FT_Done_Face(face);
			face = nullptr;
		}
	}
	~FreeTypeFont() {
		if (face) {
			FT_Done_Face(face);
		}
		if (library) {
			FT_Done_FreeType(library);
		}
	}
	FreeTypeFont(const FreeTypeFont &) = delete;
	FreeTypeFont &operator=(const FreeTypeFont &) = delete;

	bool ready() const { return face != nullptr; }

	// The glyph's coverage in its cell, the baseline on row 13; false when
	// the font has no such glyph.
	bool cell(unsigned int p_code, Cell &r_cell) {
		if (!face || FT_Load_Char(face, p_code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
			return false;
		}
		r_cell = Cell();
		if (p_code == EMPTY_CODE) {
			return true;
		}
		FT_GlyphSlot g = face->glyph;
		int width = (int)g->bitmap.width;
		std::vector<int> line((size_t)width * LINE_HEIGHT, 0);
		for (int r = 0; r < (int)g->bitmap.rows; r++) {
			int row = BASELINE - g->bitmap_top + r;
			for (int c = 0; c < width && row >= 0 && row < LINE_HEIGHT; c++) {
				line[(size_t)row * width + c] = g->bitmap.buffer[r * g->bitmap.pitch + c];
			}
		}
		int first = -1, last = -1;
		for (int c = 0; c < width; c++) {
			for (int row = 0; row < LINE_HEIGHT; row++) {
				if (line[(size_t)row * width + c] >= INK_THRESHOLD) {
					first = first < 0 ? c : first;
					last = c;
				}
			}
		}
		if (first < 0) {
			r_cell.advance = (int)((g->advance.x + 32) >> 6) + 1;
			r_cell.coverage.assign((size_t)r_cell.advance * LINE_HEIGHT, 0);
			return true;
		}
		r_cell.advance = last - first + 2;
		r_cell.coverage.assign((size_t)r_cell.advance * LINE_HEIGHT, 0);
		for (int row = 0; row < LINE_HEIGHT; row++) {
			for (int c = first; c <= last; c++) {
				r_cell.coverage[(size_t)row * r_cell.advance + c - first] = line[(size_t)row * width + c];
			}
		}
		return true;
	}
};

} // namespace font_oracle

#endif
