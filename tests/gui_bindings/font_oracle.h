// The built-in font's oracle for the tests: the same font file rendered by FreeType at the same size, each glyph kept inside its advance and the line's 16 rows.
#ifndef TESTS_GUI_BINDINGS_FONT_ORACLE_H
#define TESTS_GUI_BINDINGS_FONT_ORACLE_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace font_oracle {

const int LINE_HEIGHT = 16;
const int BASELINE = 13;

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

	// The glyph's coverage in its cell: advance wide, the baseline on row 13;
	// false when the font has no such glyph.
	bool cell(unsigned int p_code, Cell &r_cell) {
		if (!face || FT_Load_Char(face, p_code, FT_LOAD_RENDER) != 0) {
			return false;
		}
		FT_GlyphSlot g = face->glyph;
		r_cell.advance = (int)((g->advance.x + 32) >> 6);
		r_cell.coverage.assign((size_t)r_cell.advance * LINE_HEIGHT, 0);
		for (int r = 0; r < (int)g->bitmap.rows; r++) {
			for (int c = 0; c < (int)g->bitmap.width; c++) {
				int row = BASELINE - g->bitmap_top + r;
				int col = g->bitmap_left + c;
				if (row >= 0 && row < LINE_HEIGHT && col >= 0 && col < r_cell.advance) {
					r_cell.coverage[(size_t)row * r_cell.advance + col] = g->bitmap.buffer[r * g->bitmap.pitch + c];
				}
			}
		}
		return true;
	}
};

} // namespace font_oracle

#endif
