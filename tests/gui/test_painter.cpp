// Painter tests: the rectangle stacks, clipped fills, circles, arrows and tiles, drawn through the image painter.
#include <gtest/gtest.h>

#include <math.h>

#include "gui/gui_test_support.h"
#include "gui/image_painter.h"

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;

namespace {

const GColor RED(255, 0, 0);
// An untouched pixel reads back as this colour, so the checks use it to mean that nothing was
// drawn there.
const GColor BLACK(0, 0, 0);

// Expose the protected hooks' results for the checks.
class StackPainter : public ImagePainter {
public:
	// The 200 x 100 target is what the loops over every pixel span, and what get_local_rect gives
	// once the local stack is empty.
	StackPainter() :
			ImagePainter(200, 100) {}
	using ImagePainter::has_clip_rect;
};

TEST(Painter, ClipStackRefusesThe129thRectAndKeepsTheBackEndsClip) {
	StackPainter p;
	// The loop fills all 128 places. Since each rect is cut to the one below, the left edge climbs
	// to 49 while the right edge stays at 100, so the clip settles at (49, 0) with size 51 x 100
	// and stays non-empty.
	for (int i = 0; i < 128; i++) {
		p.push_clip_rect(Rect(Point(i % 50, 0), Point(100, 100)));
	}
	Rect before = p.get_clip_rect();
	test_support::ReportCapture reports;
	// The rect ends at x 5, left of the current clip's start at 49. Had the refused push changed
	// the clip after all, the comparison with before would show it.
	p.push_clip_rect(Rect(Point(0, 0), Point(5, 5)));
	EXPECT_TRUE(has_report(reports, "Clip Rect stack is Full!"));
	EXPECT_EQ(p.get_clip_rect(), before);
}

TEST(Painter, PoppingTheLastClipTurnsClippingOffAndAnEmptyStackReports) {
	StackPainter p;
	p.push_clip_rect(Rect(Point(10, 10), Point(20, 20)));
	EXPECT_TRUE(p.has_clip_rect());
	p.pop_clip_rect();
	// has_clip_rect reads the painter's own state, while the last recorded call shows that the
	// back end was told as well. Checking just one would miss the two drifting apart.
	EXPECT_FALSE(p.has_clip_rect());
	EXPECT_EQ(p.calls.back(), "set_clip_rect 0 0 0 0 0");
	test_support::ReportCapture reports;
	p.pop_clip_rect();
	EXPECT_TRUE(has_report(reports, "Clip Rect stack is Empty!"));
}

TEST(Painter, ClipRectsAreMadeAbsoluteAndCutToTheLocalRectAndTheOneBelow) {
	StackPainter p;
	p.push_local_rect(Rect(Point(100, 50), Point(50, 40)));
	p.push_clip_rect(Rect(Point(-10, 5), Point(30, 100)));
	// The pushed origin is relative to the local rect: (-10, 5) + (100, 50) = (90, 55), reaching
	// to (120, 155). Cut to the local rect, which spans (100, 50) to (150, 90), that leaves (100,
	// 55) to (120, 90), a size of 20 x 35.
	EXPECT_EQ(p.get_clip_rect(), Rect(Point(100, 55), Point(20, 35)));
	// Disjoint from the current clip: everything until the pop is clipped away.
	p.push_clip_rect(Rect(Point(40, 0), Point(5, 5)));
	// In absolute terms the new rect begins at x 140, past the current clip's right edge at 120,
	// and an empty overlap is stored as the zero Rect. The painter must still treat that as
	// clipping on, or the fill below would show.
	EXPECT_EQ(p.get_clip_rect(), Rect());
	p.draw_fill_rect(Point(0, 0), Point(50, 40), RED);
	for (int y = 0; y < 100; y++) {
		for (int x = 0; x < 200; x++) {
			ASSERT_EQ(p.pixel(x, y), BLACK) << x << "," << y;
		}
	}
}

TEST(Painter, LocalRectsNestByOriginWithoutBeingCut) {
	StackPainter p;
	p.push_local_rect(Rect(Point(100, 50), Point(20, 20)));
	p.push_local_rect(Rect(Point(10, 10), Point(80, 90)));
	// Only the origins add up: (100, 50) + (10, 10) = (110, 60). The size stays 80 x 90 although
	// the outer rect is just 20 x 20 and the result runs past the target's bottom edge.
	EXPECT_EQ(p.get_local_rect(), Rect(Point(110, 60), Point(80, 90)));
	p.pop_local_rect();
	EXPECT_EQ(p.get_local_rect(), Rect(Point(100, 50), Point(20, 20)));
	p.pop_local_rect();
	// With nothing left on the stack the local rect is the whole target, so the next pop has
	// nothing to remove and reports.
	EXPECT_EQ(p.get_local_rect(), Rect(Point(0, 0), Point(200, 100)));
	test_support::ReportCapture reports;
	p.pop_local_rect();
	EXPECT_TRUE(has_report(reports, "Local Rect stack is Empty!"));
}

TEST(Painter, ClippedFillWithATouchingClipDrawsNothing) {
	StackPainter p;
	p.clear_calls();
	// The fill covers x 0 to 9 and the clip starts at 10, so they share an edge but no pixel. No
	// call may go out, not even one of zero width.
	p.draw_fill_rect(Point(0, 0), Point(10, 10), RED, Rect(Point(10, 0), Point(5, 5)));
	EXPECT_EQ(p.count_calls("draw_fill_rect"), 0);
	p.draw_fill_rect(Point(0, 0), Point(10, 10), RED, Rect(Point(8, 2), Point(5, 5)));
	ASSERT_EQ(p.count_calls("draw_fill_rect"), 1);
	// Fill 0..10 by 0..10 against clip 8..13 by 2..7 leaves 8..10 by 2..7, which is 2 wide and 5
	// high.
	EXPECT_EQ(p.calls.back(), "draw_fill_rect 8 2 2 5 255 0 0 255");
}

// The strips the ellipse algorithm asks for, computed here on their own.
std::vector<std::string> expected_circle(int x0, int y0, int x1, int y1) {
	std::vector<std::string> out;
	int w = x1 - x0, h = y1 - y0;
	// The end is inclusive, so a width of w gives w + 1 strips. The corners must come sorted with
	// x1 above x0, because i / w has no value for a width of 0.
	for (int i = 0; i <= w; i++) {
		// t runs from -1 at the left edge to 1 at the right, and s is the ellipse's height there
		// as a fraction of h. For 10 x 6, column 0 has s = 0, giving y 3 and height 0, and column
		// 5 has s = 1, giving y 0 and height 6. The max keeps a tiny negative rounding error out
		// of sqrt.
		double t = (double)i / w * 2.0 - 1.0;
		double s = sqrt(std::max(0.0, 1.0 - t * t));
		int y = (int)(y0 + (1.0 - s) * h * 0.5);
		int sh = (int)(h * s);
		out.push_back("draw_fill_rect " + std::to_string(x0 + i) + " " + std::to_string(y) + " 1 " + std::to_string(sh) +
				" 255 0 0 255");
	}
	return out;
}

TEST(Painter, CircleIssuesOneStripPerColumn) {
	struct Case {
		Point a, b;
	} cases[] = { { Point(0, 0), Point(10, 6) }, { Point(10, 6), Point(0, 0) }, { Point(3, 40), Point(50, 2) } };
	// The corners come in different orders, and the expectation sorts them by min and max, so the
	// strips must not depend on which corner is named first. Comparing whole call lists also fixes
	// the left-to-right order.
	for (const Case &c : cases) {
		StackPainter p;
		p.clear_calls();
		p.draw_circle(c.a, c.b, RED);
		std::vector<std::string> want = expected_circle(std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y),
				std::max(c.a.x, c.b.x), std::max(c.a.y, c.b.y));
		EXPECT_EQ(p.calls, want) << c.a.x << "," << c.a.y;
	}
	StackPainter p;
	p.clear_calls();
	p.draw_circle(Point(0, 0), Point(10, 6), RED);
	ASSERT_EQ(p.calls.size(), 11u);
	// A strip of zero height is still issued at the rim, which is why the count is 11 for a width
	// of 10.
	EXPECT_EQ(p.calls[0], "draw_fill_rect 0 3 1 0 255 0 0 255");
	EXPECT_EQ(p.calls[5], "draw_fill_rect 5 0 1 6 255 0 0 255");
}

TEST(Painter, CircleOfZeroWidthDrawsNothing) {
	StackPainter p;
	p.clear_calls();
	p.draw_circle(Point(5, 0), Point(5, 30), RED);
	EXPECT_TRUE(p.calls.empty());
	EXPECT_EQ(p.pixel(5, 10), BLACK);
}

TEST(Painter, ArrowKeepsProportionAndEvenSides) {
	StackPainter p;
	p.clear_calls();
	p.draw_arrow(Point(0, 0), Point(9, 20), GUI::UP, RED, true);
	// H becomes 5, pos.y moves down by 7, then W rounds to 8 and H to 4.
	std::vector<std::string> want;
	for (int i = 0; i < 4; i++) {
		// The inset a shrinks by one per row: 3, 2, 1, 0 give widths 1, 3, 5, 7 on rows 7 to 10,
		// so each row is centred and the point is on top.
		int a = ((4 - 1 - i) * (8 / 2)) / 4;
		if (8 - 1 - a > a) {
			want.push_back("draw_fill_rect " + std::to_string(a) + " " + std::to_string(7 + i) + " " +
					std::to_string(8 - 1 - 2 * a) + " 1 255 0 0 255");
		}
	}
	EXPECT_EQ(p.calls, want);
}

TEST(Painter, ArrowRowsPointTheRightWay) {
	// Each direction's widest row lies at the far side from its point.
	struct Case {
		GUI::Direction dir;
		// Both probes sit at x 1, next to the left side, where only rows near the wide end reach.
		Point probe_filled, probe_empty;
	} cases[] = {
		{ GUI::DOWN, Point(1, 0), Point(1, 9) },
		{ GUI::UP, Point(1, 9), Point(1, 0) },
	};
	for (const Case &c : cases) {
		StackPainter p;
		p.draw_arrow(Point(0, 0), Point(20, 10), c.dir, RED, false);
		EXPECT_EQ(p.pixel(c.probe_filled.x, c.probe_filled.y), RED) << c.dir;
		EXPECT_EQ(p.pixel(c.probe_empty.x, c.probe_empty.y), BLACK) << c.dir;
	}
}

TEST(Painter, TiledRegionStartsWithAPartialTileWhenTheOffsetLiesRight) {
	StackPainter p;
	int bmp = p.create_bitmap(Point(10, 10));
	for (int y = 0; y < 10; y++) {
		for (int x = 0; x < 10; x++) {
			// Each pixel's colour encodes its own position, so a tile read from the wrong place
			// shows up. The blue of 7 keeps even pixel (0, 0) distinct from the black background.
			p.set_bitmap_pixel(bmp, Point(x, y), GColor(x * 20, y * 20, 7));
		}
	}
	p.clear_calls();
	// Tiles of 4 x 3 from (2, 2) of the bitmap, anchored at (13, 11), over (10, 10, 9, 5).
	p.draw_tiled_bitmap_region(bmp, Rect(Point(2, 2), Point(4, 3)), Rect(Point(10, 10), Point(9, 5)), Point(13, 11));
	for (int y = 0; y < 100; y++) {
		for (int x = 0; x < 200; x++) {
			bool inside = x >= 10 && x < 19 && y >= 10 && y < 15;
			GColor want = BLACK;
			if (inside) {
				// The % operator keeps the sign of its left side, hence the second step: at x 10,
				// -3 % 4 is -3, plus 4 is 1, so the area starts at the tile's second column.
				int u = (((x - 13) % 4) + 4) % 4;
				int v = (((y - 11) % 3) + 3) % 3;
				want = GColor((2 + u) * 20, (2 + v) * 20, 7);
			}
			ASSERT_EQ(p.pixel(x, y), want) << x << "," << y;
		}
	}
	// The corner tile is cut on both axes: one column and two rows are skipped, so the source
	// starts at (2 + 1, 2 + 2) = (3, 4) and 3 x 1 pixels remain of the 4 x 3 tile.
	EXPECT_EQ(p.calls.front(), "draw_bitmap_src 0 10 10 3 4 3 1 255 255 255 255");
}

TEST(Painter, TiledRegionOfAnInvalidBitmapOrEmptyAreaDrawsNothing) {
	StackPainter p;
	p.clear_calls();
	p.draw_tiled_bitmap_region(7, Rect(Point(), Point(4, 4)), Rect(Point(), Point(40, 40)), Point());
	int bmp = p.create_bitmap(Point(4, 4));
	p.clear_calls();
	// A tile of zero width could never fill the area by stepping, and an area of zero height has
	// nothing to fill. Neither may reach the back end.
	p.draw_tiled_bitmap_region(bmp, Rect(Point(), Point(0, 4)), Rect(Point(), Point(40, 40)), Point());
	p.draw_tiled_bitmap_region(bmp, Rect(Point(), Point(4, 4)), Rect(Point(), Point(40, 0)), Point());
	EXPECT_TRUE(p.calls.empty());
}

} // namespace
