// Separators: the line centred across the widget and shortened by the extra margin at both ends, and the minimum size padded across the line.
#include <gtest/gtest.h>

#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/separator.h"

using GUI::Point;
using GUI::Rect;
using namespace widget_test;

namespace {

// Lays out and draws a separator in a window of known size and compares the bounds of its line
// colour with a rectangle worked out from the margins. The same row also checks the minimum size,
// which comes from the same skin values.
const GUI::Color LINE(200, 100, 50);

struct Case {
	const char *name;
	GUI::Orientation orientation;
	int width, height, line_margin, extra;
};

TEST(Separator, TheLineIsCentredAcrossAndInsetAlong) {
	const std::vector<Case> cases = {
		{ "horizontal, 100 wide, extra margin 3", GUI::HORIZONTAL, 100, 20, 1, 3 },
		{ "horizontal, odd height", GUI::HORIZONTAL, 60, 15, 2, 0 },
		{ "vertical", GUI::VERTICAL, 21, 80, 1, 5 },
	};
	for (const Case &c : cases) {
		FillContainer *fill = memnew(FillContainer);
		Gui gui(c.width, c.height, fill);
		gui.skin.set_stylebox(GUI::SB_SEPARATOR, GUI::StyleBox(c.line_margin, LINE, LINE, LINE));
		gui.skin.set_constant(GUI::C_SEPARATOR_EXTRA_MARGIN, c.extra);
		GUI::Separator *s = c.orientation == GUI::HORIZONTAL ? (GUI::Separator *)memnew(GUI::HSeparator) : memnew(GUI::VSeparator);
		fill->add(s);
		gui.layout();
		gui.draw();
		// The line's thickness is just the two margins of its box. For 100 x 20 with line margin 1
		// and extra margin 3, it is 2 thick, 94 long and starts at (3, 9). An odd remainder rounds
		// down: (15 - 4) / 2 gives 5.
		int thick = 2 * c.line_margin;
		Rect want = c.orientation == GUI::HORIZONTAL
				? Rect(Point(c.extra, (c.height - thick) / 2), Point(c.width - 2 * c.extra, thick))
				: Rect(Point((c.width - thick) / 2, c.extra), Point(thick, c.height - 2 * c.extra));
		EXPECT_EQ(bounds_of(gui.painter, LINE, Rect(Point(), Point(c.width, c.height))), want) << c.name;
		// The extra margin is added across the line, though drawing applies it along.
		Point min = c.orientation == GUI::HORIZONTAL ? Point(thick, thick + 2 * c.extra) : Point(thick + 2 * c.extra, thick);
		EXPECT_EQ(s->get_minimum_size_internal(), min) << c.name;
		EXPECT_EQ(s->get_orientation(), c.orientation) << c.name;
	}
}

TEST(Separator, OutsideAWindowItNeedsNothing) {
	GUI::Separator s(GUI::VERTICAL);
	EXPECT_EQ(s.get_minimum_size_internal(), Point());
	EXPECT_EQ(s.get_type(), "Frame");
}

} // namespace
