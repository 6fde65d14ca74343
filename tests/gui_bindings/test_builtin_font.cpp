// The built-in font's atlas and glyph rows against the font file rendered by FreeType: every Latin-1 glyph, its advance, its place in the line and its coverage.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "gui_bindings/builtin_font.h"

namespace {

class BuiltinFont : public ::testing::Test {
protected:
	FT_Library library = nullptr;
	FT_Face face = nullptr;

	void SetUp() override {
		ASSERT_EQ(FT_Init_FreeType(&library), 0);
		ASSERT_EQ(FT_New_Face(library, KESTRIN_BUILTIN_FONT_FILE, 0, &face), 0) << KESTRIN_BUILTIN_FONT_FILE;
		ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, KESTRIN_BUILTIN_FONT_PIXELS), 0);
	}
	void TearDown() override {
		if (face) {
			FT_Done_Face(face);
		}
		if (library) {
			FT_Done_FreeType(library);
		}
	}

	// FreeType's coverage of the glyph in its cell: p_advance wide, 16 rows with the baseline at 13.
	std::vector<int> cell(int p_code, int &r_advance) {
		EXPECT_EQ(FT_Load_Char(face, (FT_ULong)p_code, FT_LOAD_RENDER), 0) << p_code;
		FT_GlyphSlot g = face->glyph;
		r_advance = (int)((g->advance.x + 32) >> 6);
		std::vector<int> out((size_t)r_advance * 16, 0);
		for (int r = 0; r < (int)g->bitmap.rows; r++) {
			for (int c = 0; c < (int)g->bitmap.width; c++) {
				int row = 13 - g->bitmap_top + r;
				int col = g->bitmap_left + c;
				if (row >= 0 && row < 16 && col >= 0 && col < r_advance) {
					out[(size_t)row * r_advance + col] = g->bitmap.buffer[r * g->bitmap.pitch + c];
				}
			}
		}
		return out;
	}
};

const int SIZE = BUILTIN_FONT_TEXTURE_SIZE;

} // namespace

TEST_F(BuiltinFont, TheRowsCoverLatinOneWithoutTheControlCodes) {
	std::vector<int> codes;
	for (int i = 0; i < BUILTIN_FONT_CHAR_COUNT; i++) {
		codes.push_back(builtin_font_charrects[i][0]);
	}
	std::vector<int> expected;
	for (int c = 32; c <= 126; c++) {
		expected.push_back(c);
	}
	for (int c = 160; c <= 254; c++) {
		expected.push_back(c);
	}
	EXPECT_EQ(codes, expected);
}

TEST_F(BuiltinFont, EachGlyphHasFreeTypesAdvanceAndCoverageInsideTheLine) {
	std::vector<int> owner((size_t)SIZE * SIZE, -1);
	for (int i = 0; i < BUILTIN_FONT_CHAR_COUNT; i++) {
		const int *row = builtin_font_charrects[i];
		int code = row[0], x = row[1], y = row[2], w = row[3], h = row[4], v = row[5];
		int advance = 0;
		std::vector<int> expected = cell(code, advance);
		EXPECT_EQ(w, advance) << code;
		ASSERT_TRUE(x >= 0 && y >= 0 && h >= 1 && x + w <= SIZE && y + h <= SIZE) << code;
		EXPECT_TRUE(v >= 0 && v + h <= BUILTIN_FONT_HEIGHT) << code;
		for (int r = 0; r < 16; r++) {
			for (int c = 0; c < w; c++) {
				int want = expected[(size_t)r * w + c];
				if (r < v || r >= v + h) {
					// Rows left out of the rectangle hold nothing.
					EXPECT_EQ(want, 0) << code << " row " << r;
					continue;
				}
				size_t at = (size_t)(y + r - v) * SIZE + x + c;
				EXPECT_EQ(owner[at], -1) << code << " overlaps " << owner[at];
				owner[at] = code;
				EXPECT_EQ((int)builtin_font_texture[at], want) << code << " at " << c << "," << r;
			}
		}
	}
	// Nothing is drawn outside the glyphs' rectangles.
	for (size_t i = 0; i < owner.size(); i++) {
		if (owner[i] < 0) {
			ASSERT_EQ(builtin_font_texture[i], 0) << "atlas pixel " << i % SIZE << "," << i / SIZE;
		}
	}
}

TEST_F(BuiltinFont, CapitalsSitOnTheBaselineAndDescendersReachTheLinesBottom) {
	auto row_of = [](int p_code) {
		for (int i = 0; i < BUILTIN_FONT_CHAR_COUNT; i++) {
			if (builtin_font_charrects[i][0] == p_code) {
				return builtin_font_charrects[i];
			}
		}
		return (const int *)nullptr;
	};
	const int *a = row_of('A');
	const int *g = row_of('g');
	ASSERT_TRUE(a && g);
	EXPECT_EQ(a[5] + a[4], BUILTIN_FONT_ASCENT);
	EXPECT_EQ(g[5] + g[4], BUILTIN_FONT_HEIGHT);
}

TEST(BuiltinCursor, TheArrowIsElevenColumnsByNineteenRowsWithItsTipAtTheCorner) {
	int right = -1, bottom = -1;
	for (int y = 0; y < BUILTIN_CURSOR_SIZE; y++) {
		for (int x = 0; x < BUILTIN_CURSOR_SIZE; x++) {
			char c = _default_cursor[y][x];
			if (c == '.' || c == 'X') {
				right = x > right ? x : right;
				bottom = y > bottom ? y : bottom;
			}
		}
	}
	EXPECT_EQ(_default_cursor[0][0], 'X');
	EXPECT_EQ(right + 1, 11);
	EXPECT_EQ(bottom + 1, 19);
}
