// Build-time generator of the painter's built-in font: renders the Latin-1 glyphs of a font file through FreeType into the 256 × 256 alpha atlas and its glyph table, written as a C++ source.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const int ATLAS_SIZE = 256;
const int LINE_HEIGHT = 16;
const int ASCENT = 13;
// A free column and row between glyphs, so filtering never reaches a neighbour.
const int GAP = 1;

struct Glyph {
	int code, x, y, w, h, v_offset;
};

bool included(int p_code) {
	return (p_code >= 32 && p_code <= 126) || (p_code >= 160 && p_code <= 254);
}

// The glyph's coverage inside its cell: advance wide, the line's 16 rows high,
// the baseline on row 13; what the glyph draws outside the cell is dropped.
struct Cell {
	int advance = 0;
	std::vector<unsigned char> coverage; // advance × LINE_HEIGHT
	int first_row = LINE_HEIGHT;
	int last_row = -1;
};

bool render_cell(FT_Face p_face, int p_code, Cell &r_cell) {
	if (FT_Load_Char(p_face, (FT_ULong)p_code, FT_LOAD_RENDER) != 0) {
		return false;
	}
	FT_GlyphSlot slot = p_face->glyph;
	r_cell.advance = (int)((slot->advance.x + 32) >> 6);
	if (r_cell.advance < 1) {
		r_cell.advance = 1;
	}
	r_cell.coverage.assign((size_t)r_cell.advance * LINE_HEIGHT, 0);
	const FT_Bitmap &bm = slot->bitmap;
	for (int r = 0; r < (int)bm.rows; r++) {
		int row = ASCENT - slot->bitmap_top + r;
		if (row < 0 || row >= LINE_HEIGHT) {
			continue;
		}
		for (int c = 0; c < (int)bm.width; c++) {
			int col = slot->bitmap_left + c;
			if (col < 0 || col >= r_cell.advance) {
				continue;
			}
			unsigned char v = bm.buffer[r * bm.pitch + c];
			if (v == 0) {
				continue;
			}
			r_cell.coverage[(size_t)row * r_cell.advance + col] = v;
			if (row < r_cell.first_row) {
				r_cell.first_row = row;
			}
			if (row > r_cell.last_row) {
				r_cell.last_row = row;
			}
		}
	}
	return true;
}

bool write_source(const char *p_path, const std::vector<unsigned char> &p_atlas, const std::vector<Glyph> &p_glyphs,
		const char *p_font, int p_pixels) {
	std::string out;
	out += "// The built-in font, generated at build time from " + std::string(p_font) + " at " + std::to_string(p_pixels) +
			" pixels; not edited by hand.\n";
	out += "#include \"gui_bindings/builtin_font.h\"\n\n";
	out += "const unsigned char builtin_font_texture[BUILTIN_FONT_TEXTURE_SIZE * BUILTIN_FONT_TEXTURE_SIZE] = {\n";
	for (size_t i = 0; i < p_atlas.size(); i++) {
		out += std::to_string((int)p_atlas[i]);
		out += (i % 32 == 31) ? ",\n" : ",";
	}
	out += "};\n\n";
	out += "const int builtin_font_charrects[BUILTIN_FONT_CHAR_COUNT][6] = {\n";
	for (const Glyph &g : p_glyphs) {
		char line[96];
		snprintf(line, sizeof(line), "\t{ %d, %d, %d, %d, %d, %d },\n", g.code, g.x, g.y, g.w, g.h, g.v_offset);
		out += line;
	}
	out += "};\n";
	// Written beside the target and renamed, so an interrupted run leaves no half file.
	std::string tmp = std::string(p_path) + ".part";
	FILE *f = fopen(tmp.c_str(), "wb");
	if (!f) {
		return false;
	}
	bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
	ok = (fclose(f) == 0) && ok;
	return ok && rename(tmp.c_str(), p_path) == 0;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 4) {
		fprintf(stderr, "usage: %s FONT_FILE PIXELS OUTPUT.cpp\n", argv[0]);
		return 2;
	}
	int pixels = atoi(argv[2]);
	FT_Library library;
	FT_Face face;
	if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
			FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels) != 0) {
		fprintf(stderr, "%s: cannot open the font %s at %d pixels\n", argv[0], argv[1], pixels);
		return 1;
	}
	std::vector<unsigned char> atlas((size_t)ATLAS_SIZE * ATLAS_SIZE, 0);
	std::vector<Glyph> glyphs;
	int pen_x = 0;
	int pen_y = 0;
	for (int code = 0; code < 256; code++) {
		if (!included(code)) {
			continue;
		}
		Cell cell;
		if (!render_cell(face, code, cell)) {
			fprintf(stderr, "%s: the font has no glyph %d\n", argv[0], code);
			return 1;
		}
		bool blank = cell.last_row < 0;
		// A blank glyph keeps one transparent row, so its rectangle still has an area.
		int first = blank ? 0 : cell.first_row;
		int rows = blank ? 1 : cell.last_row - cell.first_row + 1;
		if (pen_x + cell.advance > ATLAS_SIZE) {
			pen_x = 0;
			pen_y += LINE_HEIGHT + GAP;
		}
		if (pen_y + LINE_HEIGHT > ATLAS_SIZE) {
			fprintf(stderr, "%s: the glyphs do not fit the atlas\n", argv[0]);
			return 1;
		}
		for (int r = 0; r < rows; r++) {
			for (int c = 0; c < cell.advance; c++) {
				atlas[(size_t)(pen_y + r) * ATLAS_SIZE + pen_x + c] = cell.coverage[(size_t)(first + r) * cell.advance + c];
			}
		}
		glyphs.push_back(Glyph{ code, pen_x, pen_y, cell.advance, rows, first });
		pen_x += cell.advance + GAP;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	if (!write_source(argv[3], atlas, glyphs, argv[1], pixels)) {
		fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
		return 1;
	}
	return 0;
}
