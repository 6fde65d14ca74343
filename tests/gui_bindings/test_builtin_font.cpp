// The built-in font's atlas and glyph rows against the font file rendered by FreeType: every Latin-1 glyph, its advance, its place in the line and its coverage.
#include <gtest/gtest.h>

#include <vector>

#include "gui_bindings/builtin_font.h"
#include "gui_bindings/font_oracle.h"

namespace {

// Checks the font tables from two sides: a fresh FreeType rendering supplies the expected widths
// and pixels, and fixed numbers pin selected rows. A glyph row reads as code, atlas x, atlas y,
// width, height and top offset within the text line, and the tests follow it from there to the
// pixels in the atlas. The fixture loads the font anew for each of its tests, and a failed load
// ends the test before its body runs. The fixed-size and cursor tests need no font file and run
// without the fixture.
class BuiltinFont : public ::testing::Test {
protected:
	font_oracle::FreeTypeFont font;

	void SetUp() override { ASSERT_TRUE(font.ready()) << KESTRIN_BUILTIN_FONT_FILE; }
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
	// Comparing whole vectors also fixes the order: 95 codes from 32 to 126, then 95 from 160 to
	// 254, without gaps or repeats.
	EXPECT_EQ(codes, expected);
}

TEST_F(BuiltinFont, EachGlyphHasFreeTypesAdvanceAndCoverageInsideTheLine) {
	// Holds the code of the glyph that claimed each atlas pixel, or -1; it serves both the overlap
	// check and the final sweep.
	std::vector<int> owner((size_t)SIZE * SIZE, -1);
	for (int i = 0; i < BUILTIN_FONT_CHAR_COUNT; i++) {
		const int *row = builtin_font_charrects[i];
		int code = row[0], x = row[1], y = row[2], w = row[3], h = row[4], v = row[5];
		font_oracle::Cell expected;
		ASSERT_TRUE(font.cell((unsigned int)code, expected)) << code;
		EXPECT_EQ(w, expected.advance) << code;
		// Only the empty glyph has no area.
		ASSERT_TRUE(x >= 0 && y >= 0 && (h >= 1 || (w == 0 && h == 0 && code == 160)) && x + w <= SIZE && y + h <= SIZE)
				<< code;
		EXPECT_TRUE(v >= 0 && v + h <= BUILTIN_FONT_HEIGHT) << code;
		for (int r = 0; r < 16; r++) {
			for (int c = 0; c < w; c++) {
				int want = expected.at(c, r);
				if (r < v || r >= v + h) {
					// Rows left out of the rectangle hold nothing.
					EXPECT_EQ(want, 0) << code << " row " << r;
					continue;
				}
				// Line row v is the rectangle's first atlas row: with v = 3 and h = 10, line rows
				// 3 to 12 map to atlas rows y to y + 9.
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

namespace {

struct TellingRow {
	int code, w, h, v_offset;
};

// The glyph rows that fix the font's metrics: width, height and top below the line's top.
const TellingRow TELLING_ROWS[] = {
	{ 32, 5, 1, 0 },
	{ 65, 10, 10, 3 },
	{ 97, 7, 9, 5 },
	{ 103, 8, 11, 5 },
	{ 105, 3, 10, 3 },
	{ 160, 0, 0, 13 },
};

} // namespace

TEST(BuiltinFontRows, TheTellingRowsHaveTheirFixedSizesAndPlaces) {
	for (const TellingRow &t : TELLING_ROWS) {
		const int *row = nullptr;
		for (int i = 0; i < BUILTIN_FONT_CHAR_COUNT; i++) {
			// Keeps the last match, and stays null when the code has no row.
			row = builtin_font_charrects[i][0] == t.code ? builtin_font_charrects[i] : row;
		}
		ASSERT_NE(row, nullptr) << t.code;
		EXPECT_EQ(row[3], t.w) << t.code;
		EXPECT_EQ(row[4], t.h) << t.code;
		EXPECT_EQ(row[5], t.v_offset) << t.code;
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
	// Offset plus height is the row just below the glyph: 3 + 10 = 13 for 'A', 5 + 11 = 16 for
	// 'g'.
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
	// The maxima are zero-based indexes, so column 10 means eleven columns.
	EXPECT_EQ(right + 1, 11);
	EXPECT_EQ(bottom + 1, 19);
}
