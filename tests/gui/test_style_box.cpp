// Style boxes and the default theme as pixels: every ring, corner and centre against a per-pixel model of the look.
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;
using GUI::StyleBox;

namespace {

// No look in these tests uses this colour, so a pixel that still has it was not drawn.
const GColor BG(1, 2, 3);

// The field order differs from the StyleBox constructor: here the ring colours come before the
// centre, there the centre comes first.
struct FlatLook {
	int margin;
	GColor upleft, downright, center;
	bool blend, draw_center;
};

// The colour a flat box shows at (x, y) of a w x h box, worked out per pixel:
// ring r is the r-th pixel from the nearest edge; its top and left sides show
// the up-left colour, the rest the down-right one.
GColor flat_model(const FlatLook &p_look, int x, int y, int w, int h, const GColor &p_under) {
	int ring = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
	if (ring < p_look.margin) {
		// The up-left colour owns the top-right and bottom-left corner pixels of a ring. In a 10 x
		// 10 box, (9, 0) passes the first test with x < 10, (0, 9) passes the second with y < 10,
		// and (9, 9) passes neither and is down-right.
		bool upleft = (y == ring && x < w - ring) || (x == ring && y < h - ring);
		GColor c = upleft ? p_look.upleft : p_look.downright;
		if (p_look.blend) {
			int n = p_look.margin;
			// Moves from the ring colour towards the centre colour by ring / n, each product
			// divided and cut off on its own. With n = 2, ring 1, b = 255 and m = 0 it gives 127 +
			// 0. Ring 0 keeps b as it is, so blending never shows with a margin of 1. n can't be
			// 0, since ring < margin holds here.
			auto mix = [&](int b, int m) { return (uint8_t)(b * (n - ring) / n + m * ring / n); };
			c = GColor(mix(c.r, p_look.center.r), mix(c.g, p_look.center.g), mix(c.b, p_look.center.b), c.a);
		}
		return c;
	}
	return p_look.draw_center ? p_look.center : p_under;
}

void expect_flat(ImagePainter &p, const FlatLook &look, Point at, Point size, const char *name) {
	for (int y = 0; y < size.y; y++) {
		for (int x = 0; x < size.x; x++) {
			// ASSERT_EQ leaves only this helper; the calling test goes on with its next case.
			// Pixels outside the box are not looked at.
			ASSERT_EQ(p.pixel(at.x + x, at.y + y), flat_model(look, x, y, size.x, size.y, BG))
					<< name << " at " << x << "," << y;
		}
	}
}

TEST(StyleBox, ConstructorsGiveTheirDocumentedFields) {
	StyleBox none;
	EXPECT_EQ(none.mode, StyleBox::MODE_NONE);
	EXPECT_EQ(none.flat.margin, 1);
	// -1 means that the entry sets no content margin of its own and the mode decides.
	EXPECT_EQ(none.margins[0], -1);
	EXPECT_TRUE(none.draw_center);
	EXPECT_EQ(none.bitmap, -1);
	StyleBox filled(3, GColor(1, 1, 1), GColor(2, 2, 2), GColor(3, 3, 3));
	EXPECT_EQ(filled.mode, StyleBox::MODE_FLAT);
	EXPECT_TRUE(filled.flat.blend);
	EXPECT_TRUE(filled.draw_center);
	EXPECT_EQ(filled.margins[3], 3);
	StyleBox outline(2, GColor(2, 2, 2), GColor(3, 3, 3));
	EXPECT_FALSE(outline.draw_center);
	EXPECT_FALSE(outline.flat.blend);
	EXPECT_EQ(outline.flat.center, GColor(0, 0, 0));
}

TEST(StyleBox, BlendedTwoRingBoxShowsItsRingsAndCentre) {
	ImagePainter p(10, 10, BG);
	StyleBox box(2, GColor(0, 0, 0), GColor(255, 255, 255), GColor(128, 128, 128), true);
	p.draw_stylebox(box, Point(0, 0), Point(10, 10));
	// These pixels are written out as numbers first, so that flat_model, which is used on the same
	// box afterwards, is itself held to them.
	EXPECT_EQ(p.pixel(9, 0), GColor(255, 255, 255));
	EXPECT_EQ(p.pixel(0, 9), GColor(255, 255, 255));
	EXPECT_EQ(p.pixel(9, 9), GColor(128, 128, 128));
	EXPECT_EQ(p.pixel(1, 1), GColor(127, 127, 127));
	EXPECT_EQ(p.pixel(2, 2), GColor(0, 0, 0));
	EXPECT_EQ(p.pixel(7, 7), GColor(0, 0, 0));
	expect_flat(p, { 2, GColor(255, 255, 255), GColor(128, 128, 128), GColor(0, 0, 0), true, true }, Point(), Point(10, 10), "2-ring");
}

TEST(StyleBox, FlatBoxesOfOddShapes) {
	// Margin 0 leaves only the centre and hides both ring colours; the second case is an outline
	// with the background left inside; margin 4 on 13 x 11 leaves a centre of 5 x 3.
	struct Case {
		FlatLook look;
		Point size;
	} cases[] = {
		{ { 0, GColor(9, 9, 9), GColor(9, 9, 9), GColor(40, 50, 60), false, true }, Point(7, 5) },
		{ { 1, GColor(200, 0, 0), GColor(0, 200, 0), GColor(0, 0, 0), false, false }, Point(6, 6) },
		{ { 4, GColor(250, 10, 10), GColor(10, 250, 10), GColor(10, 10, 250), true, true }, Point(13, 11) },
	};
	for (const Case &c : cases) {
		ImagePainter p(20, 20, BG);
		StyleBox box(c.look.margin, c.look.center, c.look.upleft, c.look.downright, c.look.blend);
		box.draw_center = c.look.draw_center;
		p.draw_stylebox(box, Point(2, 3), c.size);
		expect_flat(p, c.look, Point(2, 3), c.size, "case");
	}
}

TEST(StyleBox, RingsOfALowBoxCrossOver) {
	// Margin 3 on a box 4 high: the third ring has height 0, so its bottom line lands
	// on row 1 and its top line on row 2; the centre is skipped.
	ImagePainter p(12, 6, BG);
	const GColor ul(200, 0, 0), dr(0, 200, 0);
	StyleBox box(3, GColor(10, 10, 10), ul, dr, false);
	p.draw_stylebox(box, Point(0, 0), Point(10, 4));
	// The third ring starts at x = 2 and is 10 - 2 * 2 = 6 wide, hence columns 2 to 7. flat_model
	// can't serve here: going by the nearest edge, it would put the up-left colour on row 1.
	for (int x = 2; x < 8; x++) {
		EXPECT_EQ(p.pixel(x, 1), dr) << x;
		EXPECT_EQ(p.pixel(x, 2), ul) << x;
	}
	EXPECT_EQ(p.pixel(0, 0), ul);
	EXPECT_EQ(p.pixel(9, 3), dr);
}

TEST(StyleBox, ModesWithoutDrawingDrawNothing) {
	// The box has colours and a margin, so the mode alone stops the drawing. 9 and -3 stand for
	// values that match no mode.
	for (int mode : { (int)StyleBox::MODE_NONE, (int)StyleBox::MODE_CUSTOM_METHOD, 9, -3 }) {
		ImagePainter p(10, 10, BG);
		StyleBox box(2, GColor(1, 1, 1), GColor(2, 2, 2), GColor(3, 3, 3));
		box.mode = mode;
		p.clear_calls();
		p.draw_stylebox(box, Point(), Point(10, 10));
		EXPECT_TRUE(p.calls.empty()) << mode;
	}
}

TEST(StyleBox, MarginsComeFromTheEntryThenTheMode) {
	ImagePainter p(4, 4);
	StyleBox none;
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(p.get_stylebox_margin(none, (GUI::Margin)m), 0);
	}
	StyleBox flat(3, GColor(), GColor(), GColor());
	// A margin set in the entry wins, while -1 falls back on the mode, here the ring margin 3. The
	// offset is the left and top margins together, so (7, 3).
	flat.margins[GUI::MARGIN_LEFT] = 7;
	flat.margins[GUI::MARGIN_TOP] = -1;
	EXPECT_EQ(p.get_stylebox_margin(flat, GUI::MARGIN_LEFT), 7);
	EXPECT_EQ(p.get_stylebox_margin(flat, GUI::MARGIN_TOP), 3);
	EXPECT_EQ(p.get_stylebox_offset(flat), Point(7, 3));
	int bmp = p.create_bitmap(Point(30, 20));
	StyleBox bitmap;
	bitmap.mode = StyleBox::MODE_BITMAP;
	bitmap.bitmap = bmp;
	for (int i = 0; i < 4; i++) {
		bitmap.bitmap_margins[i] = 5;
	}
	// The margins alone give 5 + 5 each way. The flag brings in the bitmap's own 30 x 20, but not
	// for MODE_FLAT_BITMAP, where the same box stays at 10 x 10.
	EXPECT_EQ(p.get_stylebox_min_size(bitmap, false), Point(10, 10));
	EXPECT_EQ(p.get_stylebox_min_size(bitmap, true), Point(30, 20));
	bitmap.mode = StyleBox::MODE_FLAT_BITMAP;
	EXPECT_EQ(p.get_stylebox_min_size(bitmap, true), Point(10, 10));
}

// A 30 x 30 bitmap whose pixel tells where it came from.
int coded_bitmap(ImagePainter &p) {
	int bmp = p.create_bitmap(Point(30, 30));
	for (int y = 0; y < 30; y++) {
		for (int x = 0; x < 30; x++) {
			// The largest value is 29 * 8 = 232, so it fits a colour channel without wrapping.
			p.set_bitmap_pixel(bmp, Point(x, y), GColor(x * 8, y * 8, 100));
		}
	}
	return bmp;
}

// The bitmap pixel a nine-part box of margins 10 shows at (x, y) of a w x h box: corners unscaled, the rest tiled from the box's corner.
GColor nine_part_model(int x, int y, int w, int h) {
	// Bitmap columns 0 to 9 and 20 to 29 are the ends, and 10 to 19 repeat between them. For size
	// 100, v = 37 gives 10 + 27 % 10 = 17 and v = 95 gives 20 + 5 = 25. The size must be at least
	// 20, or the two ends overlap and the first test wins.
	auto axis = [](int v, int size) {
		if (v < 10) {
			return v;
		}
		if (v >= size - 10) {
			return 20 + (v - (size - 10));
		}
		return 10 + (v - 10) % 10;
	};
	return GColor(axis(x, w) * 8, axis(y, h) * 8, 100);
}

TEST(StyleBox, BitmapBoxTilesEdgesAndCentreBetweenUnscaledCorners) {
	ImagePainter p(120, 60, BG);
	StyleBox box;
	box.mode = StyleBox::MODE_BITMAP;
	box.bitmap = coded_bitmap(p);
	box.draw_center = false; // flat boxes only: the centre is still drawn
	for (int i = 0; i < 4; i++) {
		box.bitmap_margins[i] = 10;
	}
	p.clear_calls();
	// The middle is 80 x 30, whole multiples of the 10-pixel tile, so no tile is cut and the
	// number of calls is exact.
	p.draw_stylebox(box, Point(0, 0), Point(100, 50));
	// 4 corners, 8 + 8 tiles on top and bottom, 3 + 3 on the sides, 8 x 3 in the centre.
	EXPECT_EQ(p.count_calls("draw_bitmap_src"), 4 + 16 + 6 + 24);
	for (int y = 0; y < 50; y++) {
		for (int x = 0; x < 100; x++) {
			ASSERT_EQ(p.pixel(x, y), nine_part_model(x, y, 100, 50)) << x << "," << y;
		}
	}
}

TEST(StyleBox, ClippedBitmapBoxStillDrawsItsCornersWhole) {
	ImagePainter p(120, 60, BG);
	StyleBox box;
	box.mode = StyleBox::MODE_FLAT_BITMAP;
	box.bitmap = coded_bitmap(p);
	for (int i = 0; i < 4; i++) {
		box.bitmap_margins[i] = 10;
	}
	p.draw_stylebox(box, Point(0, 0), Point(100, 50), Rect(Point(0, 0), Point(50, 50)));
	for (int y = 0; y < 50; y++) {
		for (int x = 0; x < 100; x++) {
			// The clip ends at x = 50, on a tile edge. The two left corners lie inside it anyway;
			// the right ones, from x = 90, must appear although they are wholly outside.
			bool corner = (x >= 90) && (y < 10 || y >= 40);
			bool drawn = x < 50 || corner;
			ASSERT_EQ(p.pixel(x, y), drawn ? nine_part_model(x, y, 100, 50) : BG) << x << "," << y;
		}
	}
}

// The default theme's look, entry by entry: margin, up-left, down-right, centre, blend, draw centre.
struct ThemeRow {
	int index;
	const char *name;
	FlatLook look;
};

// Some values have no pixel to show them: the ring colours where the margin is 0, the centre
// colour where nothing is blended and no centre is drawn, and the blend flag where the margin is 0
// or 1.
const ThemeRow theme_rows[] = {
	{ GUI::SB_ROOT_CONTAINER, "root", { 0, GColor(250, 250, 250), GColor(90, 90, 90), GColor(200, 200, 200), true, true } },
	{ GUI::SB_POPUP_BG, "popup", { 2, GColor(250, 250, 250), GColor(90, 90, 90), GColor(200, 200, 200), true, true } },
	{ GUI::SB_TABBOX, "tabbox", { 2, GColor(250, 250, 250), GColor(90, 90, 90), GColor(200, 200, 200), true, true } },
	{ GUI::SB_TOOLTIP_BG, "tooltip", { 1, GColor(80, 80, 0), GColor(80, 80, 0), GColor(230, 230, 200), true, true } },
	{ GUI::SB_SEPARATOR, "separator", { 2, GColor(130, 130, 130), GColor(200, 200, 200), GColor(160, 160, 160), true, true } },
	{ GUI::SB_WINDOWTOP, "windowtop", { 0, GColor(0, 0, 0), GColor(0, 0, 0), GColor(20, 50, 255), true, true } },
	{ GUI::SB_BUTTON_NORMAL, "button", { 2, GColor(250, 250, 250), GColor(50, 50, 50), GColor(150, 150, 150), true, true } },
	{ GUI::SB_SCROLLBAR_GRABBER_V, "grabber", { 2, GColor(250, 250, 250), GColor(50, 50, 50), GColor(150, 150, 150), true, true } },
	{ GUI::SB_TABBAR_TAB, "tab", { 1, GColor(250, 250, 250), GColor(50, 50, 50), GColor(150, 150, 150), true, true } },
	{ GUI::SB_BUTTON_PRESSED, "pressed", { 2, GColor(50, 50, 50), GColor(200, 200, 200), GColor(110, 110, 110), true, true } },
	{ GUI::SB_BUTTON_DISABLED, "disabled", { 2, GColor(50, 50, 50), GColor(200, 200, 200), GColor(110, 110, 110), true, true } },
	{ GUI::SB_BUTTON_HOVER, "hover", { 2, GColor(250, 250, 250), GColor(50, 50, 50), GColor(190, 190, 190), true, true } },
	{ GUI::SB_CHECKBUTTON_HOVER, "check hover", { 0, GColor(250, 250, 250), GColor(50, 50, 50), GColor(190, 190, 190), true, true } },
	{ GUI::SB_BUTTON_FOCUS, "focus", { 1, GColor(255, 50, 50), GColor(255, 50, 50), GColor(0, 0, 0), false, false } },
	{ GUI::SB_TABBAR_FOCUS, "tab focus", { 1, GColor(255, 50, 50), GColor(255, 50, 50), GColor(0, 0, 0), false, false } },
	{ GUI::SB_LIST_FOCUS, "list focus", { 1, GColor(255, 80, 80), GColor(255, 80, 80), GColor(0, 0, 0), false, false } },
	{ GUI::SB_TREE_FOCUS, "tree focus", { 1, GColor(255, 80, 80), GColor(255, 80, 80), GColor(0, 0, 0), true, false } },
	{ GUI::SB_CHECKBUTTON_CHECKED, "checked", { 2, GColor(240, 240, 240), GColor(240, 240, 240), GColor(0, 0, 0), true, true } },
	{ GUI::SB_MENUBUTTON_UNCHECKED, "unchecked", { 1, GColor(0, 0, 0), GColor(0, 0, 0), GColor(240, 240, 240), true, true } },
	{ GUI::SB_LINE_EDIT_NORMAL, "line edit", { 2, GColor(60, 60, 60), GColor(150, 150, 150), GColor(240, 240, 240), true, true } },
	{ GUI::SB_PROGRESSBAR_FRAME, "progress frame", { 2, GColor(60, 60, 60), GColor(150, 150, 150), GColor(200, 200, 200), true, true } },
	{ GUI::SB_SLIDER_NORMAL_H, "slider", { 2, GColor(60, 60, 60), GColor(180, 180, 180), GColor(120, 120, 120), true, true } },
	{ GUI::SB_LIST_SELECTED, "selected", { 0, GColor(70, 100, 255), GColor(70, 100, 255), GColor(70, 100, 255), true, true } },
	{ GUI::SB_PROGRESSBAR_PROGRESS, "progress", { 0, GColor(70, 100, 255), GColor(70, 100, 255), GColor(70, 100, 255), true, true } },
	{ GUI::SB_LIST_CURSOR, "list cursor", { 1, GColor(0, 0, 0), GColor(0, 0, 0), GColor(0, 0, 0), false, false } },
	{ GUI::SB_TREE_CURSOR, "tree cursor", { 1, GColor(0, 0, 0), GColor(0, 0, 0), GColor(0, 0, 0), true, true } },
};

TEST(DefaultTheme, EachFlatStyleBoxShowsItsColoursAtEveryPixel) {
	GUI::Skin skin;
	for (const ThemeRow &row : theme_rows) {
		// Margin 2 leaves a single centre pixel in 5 x 5. A 1 x 3 box is all ring 0 and, wherever
		// the margin isn't 0, shows the up-left colour alone, as each pixel has x = 0.
		for (Point size : { Point(12, 9), Point(5, 5), Point(1, 3) }) {
			ImagePainter p(20, 20, BG);
			p.draw_stylebox(skin.get_stylebox(row.index), Point(3, 4), size);
			expect_flat(p, row.look, Point(3, 4), size, row.name);
		}
	}
}

TEST(DefaultTheme, StyleBoxesWithoutALookDrawNothing) {
	GUI::Skin skin;
	const int none[] = { GUI::SB_EMPTY, GUI::SB_CONTAINER, GUI::SB_BUTTON_CHECKED, GUI::SB_BUTTON_UNCHECKED,
		GUI::SB_CHECKBUTTON_NORMAL, GUI::SB_CHECKBUTTON_PRESSED, GUI::SB_MENUBUTTON_NORMAL, GUI::SB_MENUBOX_NORMAL,
		GUI::SB_TABBAR_RIGHT, GUI::SB_TABBAR_LEFT };
	for (int index : none) {
		ImagePainter p(20, 20, BG);
		p.clear_calls();
		p.draw_stylebox(skin.get_stylebox(index), Point(0, 0), Point(20, 20));
		EXPECT_TRUE(p.calls.empty()) << index;
	}
	ImagePainter p(4, 4);
	// A box that draws nothing can still take up room: its left margin of 5 moves the content in.
	EXPECT_EQ(p.get_stylebox_margin(skin.get_stylebox(GUI::SB_TABBAR_LEFT), GUI::MARGIN_LEFT), 5);
	EXPECT_EQ(p.get_stylebox_margin(skin.get_stylebox(GUI::SB_TABBAR_LEFT), GUI::MARGIN_TOP), 0);
}

TEST(DefaultTheme, ContentMarginsOfTheEntriesThatSetTheirOwn) {
	GUI::Skin skin;
	ImagePainter p(4, 4);
	struct Case {
		int index;
		Point offset, min_size;
	} cases[] = {
		{ GUI::SB_POPUP_BG, Point(10, 10), Point(20, 20) },
		{ GUI::SB_POPUP_MENU_BG, Point(10, 10), Point(20, 20) },
		{ GUI::SB_WINDOWTOP, Point(4, 0), Point(4, 0) },
		{ GUI::SB_TABBAR_RAISED, Point(4, 4), Point(8, 8) },
		{ GUI::SB_TABBAR_TAB, Point(3, 3), Point(6, 6) },
		{ GUI::SB_TABBOX, Point(4, 4), Point(8, 8) },
		{ GUI::SB_BUTTON_NORMAL, Point(2, 2), Point(4, 4) },
		{ GUI::SB_ROOT_CONTAINER, Point(0, 0), Point(0, 0) },
		{ GUI::SB_CONTAINER, Point(0, 0), Point(0, 0) },
	};
	// The minimum size is left + right by top + bottom. The window top shows that the sides are
	// separate: offset 4 and width 4 mean a left margin of 4 and a right one of 0. The tab draws 1
	// ring but keeps 3 pixels of margin.
	for (const Case &c : cases) {
		EXPECT_EQ(p.get_stylebox_offset(skin.get_stylebox(c.index)), c.offset) << c.index;
		EXPECT_EQ(p.get_stylebox_min_size(skin.get_stylebox(c.index)), c.min_size) << c.index;
	}
}

} // namespace
