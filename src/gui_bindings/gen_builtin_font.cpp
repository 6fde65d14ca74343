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

// Unhinted outlines: hinting at this size widens the round lower-case letters
// until the font no longer has the proportions the painter's rows expect.
const FT_Int32 LOAD_FLAGS = FT_LOAD_RENDER | FT_LOAD_NO_HINTING;
// A column is ink when some pixel in it is at least this opaque; fainter
// columns at a glyph's sides are antialiasing fringe and are dropped.
const int INK_THRESHOLD = 48;
// The no-break space has no picture and takes no room.
const int EMPTY_CODE = 160;

// The glyph in its cell: its ink columns followed by one free column that
// spaces it from the next glyph (glyphs sit edge to edge), the line's 16 rows
// high with the baseline on row 13. A blank glyph's ink is its advance wide.
struct Cell {
	int width = 0;
	std::vector<unsigned char> coverage; // width × LINE_HEIGHT
	int first_row = LINE_HEIGHT;
	int last_row = -1;
};

// The glyph's bitmap placed in the line's rows.
struct Placed {
	int width = 0;
	std::vector<unsigned char> pixels; // width × LINE_HEIGHT
	unsigned char at(int p_col, int p_row) const { return pixels[(size_t)p_row * width + p_col]; }
};

void place(const FT_GlyphSlot p_slot, Placed &r_placed) {
	const FT_Bitmap &bm = p_slot->bitmap;
	r_placed.width = (int)bm.width;
	r_placed.pixels.assign((size_t)r_placed.width * LINE_HEIGHT, 0);
	for (int r = 0; r < (int)bm.rows; r++) {
		int row = ASCENT - p_slot->bitmap_top + r;
		if (row < 0 || row >= LINE_HEIGHT) {
			continue;
		}
		for (int c = 0; c < (int)bm.width; c++) {
			r_placed.pixels[(size_t)row * r_placed.width + c] = bm.buffer[r * bm.pitch + c];
		}
	}
}

// The first and last ink columns, or false when the glyph has none.
bool ink_columns(const Placed &p_placed, int &r_first, int &r_last) {
	r_first = -1;
	r_last = -1;
	for (int c = 0; c < p_placed.width; c++) {
		for (int r = 0; r < LINE_HEIGHT; r++) {
			if (p_placed.at(c, r) >= INK_THRESHOLD) {
				r_first = r_first < 0 ? c : r_first;
				r_last = c;
				break;
			}
		}
	}
	return r_first >= 0;
}

bool render_cell(FT_Face p_face, int p_code, Cell &r_cell) {
	if (FT_Load_Char(p_face, (FT_ULong)p_code, LOAD_FLAGS) != 0) {
		return false;
	}
	if (p_code == EMPTY_CODE) {
		return true;
	}
	Placed placed;
	place(p_face->glyph, placed);
	int first = 0, last = 0;
	if (!ink_columns(placed, first, last)) {
		r_cell.width = (int)((p_face->glyph->advance.x + 32) >> 6) + 1;
		r_cell.coverage.assign((size_t)r_cell.width * LINE_HEIGHT, 0);
		return true;
	}
	r_cell.width = last - first + 2;
	r_cell.coverage.assign((size_t)r_cell.width * LINE_HEIGHT, 0);
	for (int row = 0; row < LINE_HEIGHT; row++) {
		for (int c = first; c <= last; c++) {
			unsigned char v = placed.at(c, row);
			if (v == 0) {
				continue;
			}
			r_cell.coverage[(size_t)row * r_cell.width + c - first] = v;
			r_cell.first_row = row < r_cell.first_row ? row : r_cell.first_row;
			r_cell.last_row = row > r_cell.last_row ? row : r_cell.last_row;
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
		// A blank glyph keeps one transparent row, so its rectangle still has an
		// area; the empty glyph has none and sits on the baseline.
		bool empty = cell.width == 0;
		int first = empty ? ASCENT : blank ? 0 : cell.first_row;
		int rows = empty ? 0 : blank ? 1 : cell.last_row - cell.first_row + 1;
		if (pen_x + cell.width > ATLAS_SIZE) {
			pen_x = 0;
			pen_y += LINE_HEIGHT + GAP;
		}
		if (pen_y + LINE_HEIGHT > ATLAS_SIZE) {
			fprintf(stderr, "%s: the glyphs do not fit the atlas\n", argv[0]);
			return 1;
		}
		for (int r = 0; r < rows; r++) {
			for (int c = 0; c < cell.width; c++) {
				atlas[(size_t)(pen_y + r) * ATLAS_SIZE + pen_x + c] = cell.coverage[(size_t)(first + r) * cell.width + c];
			}
		}
		glyphs.push_back(Glyph{ code, pen_x, pen_y, cell.width, rows, first });
		pen_x += cell.width + GAP;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	if (!write_source(argv[3], atlas, glyphs, argv[1], pixels)) {
		fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
		return 1;
	}
	return 0;
}
