// Progress bars: the fill for the range's unit value and the value's text with its suffix centred over it, and the minimum size of one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/progress_bar.h"

using GUI::Point;
using GUI::Rect;
using namespace widget_test;

namespace {

const GUI::Color FRAME(30, 30, 30);
const GUI::Color FILL(0, 160, 0);
const GUI::Color TEXT(255, 255, 255);
const int W = 120, H = 30, MARGIN = 2, TEXT_MARGIN = 1;

struct BarGui {
	Gui gui;
	FillContainer *fill;
	GUI::ProgressBar *bar;
	BarGui() :
			gui(W, H, fill = memnew(FillContainer)) {
		gui.skin.set_stylebox(GUI::SB_PROGRESSBAR_FRAME, GUI::StyleBox(MARGIN, FRAME, FRAME, FRAME));
		gui.skin.set_stylebox(GUI::SB_PROGRESSBAR_PROGRESS, GUI::StyleBox(0, FILL, FILL, FILL));
		gui.skin.set_constant(GUI::C_PROGRESSBAR_MARGIN, TEXT_MARGIN);
		gui.skin.set_color(GUI::COLOR_PROGRESSBAR_FONT, TEXT);
		bar = memnew(GUI::ProgressBar);
		fill->add(bar);
		gui.layout();
	}
	// The fill's length along the inner area's top row, which the text never reaches.
	int drawn_fill() {
		int n = 0;
		for (int x = 0; x < W; x++) {
			n += gui.painter.pixel(x, MARGIN) == FILL ? 1 : 0;
		}
		return n;
	}
	Rect drawn_text() { return bounds_of(gui.painter, TEXT, Rect(Point(), Point(W, H))); }
};

// The text centred in the inner area, its glyph blocks below the baseline's ascent.
Rect expected_text(int p_chars) {
	int inner_w = W - 2 * MARGIN, inner_h = H - 2 * MARGIN;
	int width = p_chars * advance('0');
	int x = MARGIN + (inner_w - width) / 2;
	int baseline = MARGIN + (inner_h - FONT_HEIGHT) / 2 + FONT_ASCENT;
	return Rect(Point(x, baseline - FONT_ASCENT + GLYPH_TOP), Point(width, GLYPH_ROWS));
}

TEST(ProgressBar, TheFillAndTheTextFollowTheValue) {
	struct Case {
		double value;
		int chars; // of the value's text and "%"
	};
	const std::vector<Case> cases = { { 37, 3 }, { 0, 2 }, { 100, 4 }, { 99, 3 } };
	for (const Case &c : cases) {
		BarGui g;
		g.bar->get_range()->set(c.value);
		g.gui.draw();
		EXPECT_EQ(g.drawn_fill(), (int)((W - 2 * MARGIN) * (c.value / 100))) << c.value;
		EXPECT_EQ(g.drawn_text(), expected_text(c.chars)) << c.value;
	}
}

TEST(ProgressBar, ANewSuffixShowsAtTheNextRedraw) {
	BarGui g;
	g.bar->get_range()->set(37);
	g.gui.layout();
	g.gui.draw();
	g.bar->set_suffix("");
	g.gui.layout();
	EXPECT_EQ(g.drawn_text(), expected_text(3)) << "the suffix asks for no redraw";
	g.bar->get_range()->set(38);
	g.gui.layout();
	EXPECT_EQ(g.drawn_text(), expected_text(2));
}

TEST(ProgressBar, MinimumSizeIsTheFrameAndOneLine) {
	BarGui g;
	EXPECT_EQ(g.bar->get_minimum_size_internal(), Point(2 * MARGIN, 2 * MARGIN + FONT_HEIGHT + 2 * TEXT_MARGIN));
	g.bar->set_suffix("a long suffix");
	EXPECT_EQ(g.bar->get_minimum_size_internal().x, 2 * MARGIN);
	GUI::ProgressBar alone;
	EXPECT_EQ(alone.get_minimum_size_internal(), Point());
	EXPECT_EQ(alone.get_type(), "Frame");
	EXPECT_EQ(str(alone.get_suffix()), "%");
}

TEST(ProgressBar, ALostRangeDrawsOnlyTheFrame) {
	BarGui g;
	GUI::Range *shared = memnew(GUI::Range);
	g.bar->set_range(shared, false);
	memdelete(shared);
	g.gui.draw();
	EXPECT_EQ(g.drawn_text(), Rect());
	EXPECT_EQ(g.gui.painter.pixel(0, 0), FRAME);
}

} // namespace
