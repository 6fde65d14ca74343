// Fonts and text: slots, glyph tables, advances and the baseline, clipping, drawn through the image painter.
#include <gtest/gtest.h>

#include <map>

#include "gui/gui_test_support.h"
#include "gui/image_painter.h"

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;

namespace {

const GColor BLACK(0, 0, 0);
const GColor GREEN(0, 200, 0);

// A font whose glyph for each letter is a solid white block of its own width,
// glyph_height rows tall, with the top at v_offset below the line's top.
struct BlockFont {
	int font;
	int atlas;
	// The map iterates in character order, A, B, W, i, which sets the places in the atlas: x 0, 6,
	// 10 and 19. The widths add up to 21 and must stay within the atlas's 64 columns.
	std::map<char, int> widths;
	// The block's 10 rows start 3 below the line's top and end at 13, the ascent, so each glyph
	// stands exactly on the baseline with nothing in the descent.
	int height = 16, ascent = 13, glyph_height = 10, v_offset = 3;

	explicit BlockFont(GUI::Painter &p) {
		widths = { { 'A', 6 }, { 'B', 4 }, { 'i', 2 }, { 'W', 9 } };
		font = p.create_font(height, ascent);
		// The glyphs are white in a mask bitmap, so the colour given to draw_text is what arrives
		// on the target.
		atlas = p.create_bitmap(Point(64, glyph_height), GUI::MODE_ALPHA_MASK);
		for (int y = 0; y < glyph_height; y++) {
			for (int x = 0; x < 64; x++) {
				p.set_bitmap_pixel(atlas, Point(x, y), GColor(255, 255, 255), 255);
			}
		}
		int x = 0;
		for (auto &g : widths) {
			// The cast keeps a character above 127 from becoming a negative, and then huge, code.
			p.font_add_char(font, (unsigned char)g.first, atlas, Rect(Point(x, 0), Point(g.second, glyph_height)), v_offset);
			x += g.second;
		}
	}
};

TEST(PainterText, FontSlotsRunOutAfter32AndReuseTheLowestFreed) {
	ImagePainter p(10, 10);
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(p.create_font(16, 13), i);
	}
	// Slots 0 to 31 are taken, so the next request gets -1 instead of growing the table.
	EXPECT_EQ(p.create_font(16, 13), -1);
	p.erase_font(5);
	EXPECT_FALSE(p.is_font_valid(5));
	EXPECT_EQ(p.create_font(10, 8), 5);
	EXPECT_FALSE(p.is_font_valid(-1));
	// 32 is one past the last slot, the first index that a wrong bound would let through.
	EXPECT_FALSE(p.is_font_valid(32));
}

TEST(PainterText, MetricsOfAFontAndOfAnInvalidOne) {
	ImagePainter p(10, 10);
	int f = p.create_font(16, 13);
	EXPECT_EQ(p.get_font_height(f), 16);
	EXPECT_EQ(p.get_font_ascent(f), 13);
	// Descent is not passed to create_font: it is the height less the ascent, 16 - 13 = 3.
	EXPECT_EQ(p.get_font_descent(f), 3);
	test_support::ReportCapture reports;
	EXPECT_EQ(p.get_font_height(9), -1);
	EXPECT_EQ(p.get_font_descent(9), -1);
	EXPECT_EQ(p.get_font_char_width(9, 'A'), -1);
	// The string width of an invalid font is 0, unlike the other metrics, which give -1. Callers
	// cannot test it for failure in the same way.
	EXPECT_EQ(p.get_font_string_width(9, "A"), 0);
	EXPECT_TRUE(has_report(reports, "Invalid Font"));
}

TEST(PainterText, GlyphsAreReplacedAndCodesSharingABucketAreBothFound) {
	ImagePainter p(10, 10);
	int f = p.create_font(16, 13);
	int b = p.create_bitmap(Point(32, 16));
	p.font_add_char(f, 65, b, Rect(Point(0, 0), Point(5, 16)));
	// 321 is 65 + 256, so both codes have the same low byte. The differing widths 5 and 7 tell
	// whether a lookup compares the full code.
	p.font_add_char(f, 321, b, Rect(Point(5, 0), Point(7, 16)));
	EXPECT_EQ(p.get_font_char_width(f, 65), 5);
	EXPECT_EQ(p.get_font_char_width(f, 321), 7);
	// Adding a code again replaces its glyph, so the width goes from 5 to 9.
	p.font_add_char(f, 65, b, Rect(Point(0, 0), Point(9, 16)));
	EXPECT_EQ(p.get_font_char_width(f, 65), 9);
	// In a valid font a code without a glyph measures 0, not the -1 of an invalid font.
	EXPECT_EQ(p.get_font_char_width(f, 66), 0);
	test_support::ReportCapture reports;
	p.font_add_char(f, 70, 99, Rect(Point(), Point(1, 1)));
	p.font_add_char(12, 70, b, Rect(Point(), Point(1, 1)));
	EXPECT_TRUE(has_report(reports, "Invalid bitmap"));
	EXPECT_TRUE(has_report(reports, "Invalid font"));
	// The refused add must leave no entry for 70 behind, so its width is still that of an unknown
	// code.
	EXPECT_EQ(p.get_font_char_width(f, 70), 0);
}

TEST(PainterText, StringWidthIsTheSumOfTheAdvancesOfKnownCharacters) {
	ImagePainter p(10, 10);
	BlockFont bf(p);
	struct Case {
		const char *text;
	} cases[] = { { "AB" }, { "WiW" }, { "A?B" }, { "???" }, { "" } };
	// Unknown characters add nothing and do not end the sum: A?B is 6 + 4 = 10, the same as AB,
	// and WiW is 9 + 2 + 9 = 20.
	for (const Case &c : cases) {
		int want = 0;
		for (const char *ch = c.text; *ch; ch++) {
			auto it = bf.widths.find(*ch);
			want += it == bf.widths.end() ? 0 : it->second;
		}
		EXPECT_EQ(p.get_font_string_width(bf.font, c.text), want) << c.text;
	}
}

TEST(PainterText, TextIsDrawnEdgeToEdgeWithItsTopAtAscentAboveTheBaseline) {
	ImagePainter p(80, 40);
	BlockFont bf(p);
	const Point base(5, 20);
	p.draw_text(bf.font, base, "AiW?B", GREEN);
	// Expected coverage: each known glyph a block at the pen, from baseline - ascent + v_offset down.
	std::vector<std::pair<int, int>> spans;
	int pen = base.x;
	for (const char *ch = "AiW?B"; *ch; ch++) {
		auto it = bf.widths.find(*ch);
		// The question mark has no glyph and does not move the pen. From x 5 the spans are A
		// 5..11, i 11..13, W 13..22 and B 22..26, with no gap between them.
		if (it == bf.widths.end()) {
			continue;
		}
		spans.push_back({ pen, pen + it->second });
		pen += it->second;
	}
	// With the baseline at 20 the top is 20 - 13 + 3 = 10, so the blocks cover rows 10 to 19 and
	// stop just above the baseline row.
	int top = base.y - bf.ascent + bf.v_offset;
	for (int y = 0; y < 40; y++) {
		for (int x = 0; x < 80; x++) {
			bool in = false;
			for (auto &s : spans) {
				in = in || (x >= s.first && x < s.second);
			}
			in = in && y >= top && y < top + bf.glyph_height;
			ASSERT_EQ(p.pixel(x, y), in ? GREEN : BLACK) << x << "," << y;
		}
	}
}

TEST(PainterText, ClipWidthStopsAtTheFirstGlyphThatWouldCrossIt) {
	struct Case {
		int clip_width;
		// Each glyph is 6 wide, so the second one ends at 12: a width of 12 takes two, while 11
		// and 10 take one. Zero allows none, and -1 means no limit.
		int glyphs;
	} cases[] = { { 10, 1 }, { 0, 0 }, { -1, 3 }, { 12, 2 }, { 11, 1 } };
	for (const Case &c : cases) {
		ImagePainter p(10, 10);
		int f = p.create_font(16, 13);
		int b = p.create_bitmap(Point(6, 16));
		p.font_add_char(f, 'x', b, Rect(Point(), Point(6, 16)));
		p.clear_calls();
		p.draw_text(f, Point(0, 13), "xxx", BLACK, c.clip_width);
		EXPECT_EQ(p.count_calls("draw_bitmap_src"), c.glyphs) << c.clip_width;
	}
}

TEST(PainterText, DownwardTextTurnsEachGlyphAndLeftwardTextReportsPerGlyph) {
	ImagePainter p(60, 60);
	BlockFont bf(p);
	p.clear_calls();
	p.draw_text(bf.font, Point(30, 5), "AB", GUI::DOWN, GREEN);
	ASSERT_EQ(p.count_calls("draw_bitmap_src_dir"), 2);
	// The glyph's top faces +x, so it lies left of the baseline x by its descent part.
	int x_left = 30 - bf.glyph_height + bf.ascent - bf.v_offset;
	EXPECT_EQ(p.pixel(x_left, 5), GREEN);
	EXPECT_EQ(p.pixel(x_left + bf.glyph_height - 1, 5 + 6 + 4 - 1), GREEN);
	EXPECT_EQ(p.pixel(x_left, 5 + 10), BLACK);
	test_support::ReportCapture reports;
	p.clear_calls();
	p.draw_text(bf.font, Point(30, 5), "A?B", GUI::LEFT, GREEN);
	EXPECT_EQ(p.count_calls("draw_bitmap_src"), 0);
	int n = 0;
	for (const std::string &t : reports.texts()) {
		n += t.find("Only drawing text right and down is supported as for now") != std::string::npos;
	}
	// Only A and B report. The unknown character in the middle is skipped before the direction
	// matters.
	EXPECT_EQ(n, 2);
}

TEST(PainterText, TextOutsideTheClipOrTheTargetTouchesNoPixel) {
	ImagePainter p(50, 30);
	BlockFont bf(p);
	p.push_clip_rect(Rect(Point(10, 5), Point(20, 10)));
	test_support::ReportCapture reports;
	// The points lie left, right, below and above the clip, some inside the target and some far
	// out. The two billions are close to the int limit of 2147483647, so adding pen and glyph
	// offsets comes near to overflowing. At (12, 2) the glyph rows run from -8 to 1 and end above
	// the clip's top at 5.
	const Point far[] = { Point(-1000000, 10), Point(40, 12), Point(2000000000, 2000000000), Point(-2000000000, -2000000000),
		Point(12, 100000), Point(12, 2) };
	for (const Point &at : far) {
		p.draw_text(bf.font, at, "WWWWAAAA", GREEN);
	}
	p.pop_clip_rect();
	for (int y = 0; y < 30; y++) {
		for (int x = 0; x < 50; x++) {
			ASSERT_EQ(p.pixel(x, y), BLACK) << x << "," << y;
		}
	}
	// Text out of view is ordinary input, so drawing it must stay silent too.
	EXPECT_TRUE(reports.texts().empty());
}

TEST(PainterText, TextHalfInsideTheClipIsCutAtItsEdge) {
	ImagePainter p(50, 30);
	BlockFont bf(p);
	p.push_clip_rect(Rect(Point(10, 0), Point(8, 30)));
	p.draw_text(bf.font, Point(5, 13), "WW", GREEN);
	for (int x = 0; x < 50; x++) {
		// The two glyphs span x 5..14 and 14..23 on rows 3 to 12, so row 8 crosses both. The clip
		// cuts the first on its left and the second on its right.
		bool in = x >= 10 && x < 18;
		EXPECT_EQ(p.pixel(x, 8), in ? GREEN : BLACK) << x;
	}
}

TEST(PainterText, ErasingAFontWithItsBitmapsRemovesASharedAtlasOnce) {
	ImagePainter p(10, 10);
	int f = p.create_font(16, 13);
	int atlas = p.create_bitmap(Point(95 * 2, 16));
	// The 95 codes from 32 to 126 all name the same atlas. Removing it once per glyph would ask 94
	// times for a bitmap that is already gone.
	for (unsigned c = 32; c < 127; c++) {
		p.font_add_char(f, c, atlas, Rect(Point((c - 32) * 2, 0), Point(2, 16)));
	}
	p.clear_calls();
	p.erase_font_and_bitmaps(f);
	EXPECT_EQ(p.count_calls("remove_bitmap"), 1);
	EXPECT_FALSE(p.is_bitmap_valid(atlas));
	EXPECT_FALSE(p.is_font_valid(f));
}

} // namespace
