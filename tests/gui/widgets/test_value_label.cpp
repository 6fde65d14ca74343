// Value labels: the width reserved from the range's limits, step and suffix, the value's text placed by the alignment, and following the latest range given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/value_label.h"

using GUI::Point;
using GUI::Rect;
using namespace widget_test;

namespace {

// Each test puts a label in a window with a fixed margin, gives it a range and checks the minimum
// size or the bounds of the text drawn. The width comes from the range's limits and step plus the
// suffix, not from the current value, so the label keeps its size as the value moves. The ranges
// belong to the tests, which detach them before they go or check that the label lets go by itself.
const GUI::Color TEXT(255, 255, 0);
const int W = 100, H = 30, MARGIN = 2;

struct LabelGui {
	Gui gui;
	// Set during the construction of gui, which is declared first, so an initializer here would
	// wipe it.
	FillContainer *fill;
	GUI::ValueLabel *label;
	LabelGui() :
			gui(W, H, fill = memnew(FillContainer)) {
		gui.skin.set_constant(GUI::C_LABEL_MARGIN, MARGIN);
		gui.skin.set_color(GUI::COLOR_LABEL_FONT, TEXT);
		label = memnew(GUI::ValueLabel);
		fill->add(label);
		gui.layout();
	}
	// Draws, then returns the smallest rectangle around the pixels in the text colour, which is
	// empty when no text was drawn.
	Rect drawn_text() {
		gui.draw();
		return bounds_of(gui.painter, TEXT, Rect(Point(), Point(W, H)));
	}
};

struct CellCase {
	const char *name;
	double min, max, step;
	int cells;
};

TEST(ValueLabel, TheWidthIsReservedForTheRangesWidestValue) {
	// Cells count the digits of the limit with the larger magnitude, a sign if needed, and the
	// point with its decimals. For -2..-50 that is two digits and a sign, 3; for a step of a third
	// it is 1 + 1 + 4 = 6.
	const std::vector<CellCase> cases = {
		{ "0..100 step 1: three digits", 0, 100, 1, 3 },
		{ "-100..100: three digits and a sign", -100, 100, 1, 4 },
		{ "0..0: one digit and a sign", 0, 0, 1, 2 },
		{ "0..1 step 0.25: a digit, the point and two decimals", 0, 1, 0.25, 4 },
		{ "-5..-2: the minimum's digit and a sign", -5, -2, 1, 2 },
		{ "-2..-50 has the larger magnitude at the maximum, which is negative", -2, -50, 1, 3 },
		{ "step 0.1: one decimal", 0, 9, 0.1, 3 },
		{ "a third never ends: four decimals", 0, 9, 1.0 / 3, 6 },
		{ "beyond the int range", 0, 1e300, 1, 10 },
	};
	for (const CellCase &c : cases) {
		LabelGui g;
		GUI::Range r;
		r.set_min(c.min);
		r.set_max(c.max);
		r.set_step(c.step);
		g.label->set_range(&r);
		EXPECT_EQ(g.label->get_minimum_size_internal(), Point(c.cells * advance('0') + 2 * MARGIN, FONT_HEIGHT + 2 * MARGIN)) << c.name;
		// r is declared after g and so destroyed first; the label gives it up before that.
		g.label->set_range(nullptr);
	}
}

TEST(ValueLabel, TheSuffixWidensItTheValueDoesNot) {
	LabelGui g;
	GUI::Range r;
	g.label->set_range(&r);
	int bare = g.label->get_minimum_size().x;
	r.set(99);
	// The default maximum already reserves the digits that 99 needs.
	EXPECT_EQ(g.label->get_minimum_size().x, bare);
	g.label->set_suffix(" px");
	EXPECT_EQ(g.label->get_minimum_size().x, bare + 3 * advance('p'));
	g.label->set_range(nullptr);
}

TEST(ValueLabel, TheTextIsPlacedByTheAlignment) {
	struct Case {
		GUI::ValueLabel::Align align;
		int x; // of the text "42 px", 5 cells wide
	};
	const int width = 5 * advance('0');
	// The last case is no valid alignment: the text then starts at x 0, without even the margin.
	const std::vector<Case> cases = {
		{ GUI::ValueLabel::ALIGN_LEFT, MARGIN },
		{ GUI::ValueLabel::ALIGN_CENTER, MARGIN + (W - 2 * MARGIN - width) / 2 },
		{ GUI::ValueLabel::ALIGN_RIGHT, W - MARGIN - width },
		{ (GUI::ValueLabel::Align)7, 0 },
	};
	for (const Case &c : cases) {
		LabelGui g;
		GUI::Range r;
		r.set(42);
		g.label->set_range(&r);
		g.label->set_suffix(" px");
		g.label->set_align(c.align);
		EXPECT_EQ(g.label->get_align(), c.align);
		// The line of text is centred in the height between the margins, and the ascent leads from
		// its top to the baseline.
		int baseline = MARGIN + (H - 2 * MARGIN - FONT_HEIGHT) / 2 + FONT_ASCENT;
		// The space between "42" and "px" draws nothing: the glyphs' bounds still span all five cells.
		EXPECT_EQ(g.drawn_text(), Rect(Point(c.x, baseline - FONT_ASCENT + GLYPH_TOP), Point(width, GLYPH_ROWS))) << c.align;
		g.label->set_range(nullptr);
	}
}

TEST(ValueLabel, WithoutARangeItIsEmpty) {
	LabelGui g;
	EXPECT_EQ(g.label->get_minimum_size_internal(), Point());
	EXPECT_EQ(g.drawn_text(), Rect());
	EXPECT_EQ(g.label->get_type(), "Frame");
	GUI::ValueLabel alone;
	GUI::Range r;
	alone.set_range(&r);
	// A range alone is not enough: without a window the size stays zero.
	EXPECT_EQ(alone.get_minimum_size_internal(), Point()) << "outside a window";
	EXPECT_EQ(alone.get_align(), GUI::ValueLabel::ALIGN_CENTER);
	alone.set_range(nullptr);
}

TEST(ValueLabel, ItFollowsTheLatestRangeAndLetsADestroyedOneGo) {
	LabelGui g;
	GUI::Range first;
	GUI::Range *second = memnew(GUI::Range);
	g.label->set_range(&first);
	g.label->set_range(second);
	second->set_max(10000);
	// The maximum changed after the range was given, so the five digits of 10000 show that the
	// label measured again.
	EXPECT_EQ(g.label->get_minimum_size().x, 5 * advance('0') + 2 * MARGIN);
	memdelete(second);
	first.set_max(5); // still heard here; it measures again with no range
	EXPECT_EQ(g.label->get_range(), nullptr);
	EXPECT_EQ(g.label->get_minimum_size_internal(), Point());
	EXPECT_EQ(g.drawn_text(), Rect());
}

} // namespace
