// Nested layouts of labels in boxes, centre and grid containers: each label's place worked out by hand from the layout rules (see each case), then its text found at those pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/containers/grid_container.h"
#include "gui/containers/layout_test_support.h"
#include "gui/widgets/label.h"

using GUI::Point;
using GUI::Rect;
using namespace label_test;
using namespace layout_test;

namespace {

// A label and the window rectangle the rules give it.
struct Placed {
	GUI::Label *label;
	std::string text;
	Rect want;
	GUI::Label::Align align;
};

struct NestedCase {
	const char *name;
	// Builds the tree; labels are left-aligned, 16 pixels tall (2 x 3 + 10) and 6 + their text wide at least.
	std::function<GUI::Container *(std::vector<Placed> &)> build;
};

GUI::Label *label(std::vector<Placed> &r_placed, const char *p_text, Rect p_want, GUI::Label::Align p_align = GUI::Label::ALIGN_LEFT) {
	GUI::Label *l = memnew(GUI::Label(p_text, p_align));
	r_placed.push_back({ l, p_text, p_want, p_align });
	return l;
}

// Where a label's one line starts: after the margin, centred in its width, or ending at the right margin.
int text_x(const Placed &p_placed) {
	int w = text_width(p_placed.text);
	switch (p_placed.align) {
		case GUI::Label::ALIGN_CENTER:
			return p_placed.want.pos.x + (p_placed.want.size.x - w) / 2;
		case GUI::Label::ALIGN_RIGHT:
			return p_placed.want.pos.x + p_placed.want.size.x - LABEL_MARGIN - w;
		default:
			return p_placed.want.pos.x + LABEL_MARGIN;
	}
}

const NestedCase nested_cases[] = {
	{ "column of a title, a stretching row and a footer",
			[](std::vector<Placed> &p) -> GUI::Container * {
				// Column 120 high, separation 2: the row gets 120 - 4 - 32 = 84 from y 18, the footer
				// starts at 104. Row 200 wide, separation 6: free 194 shared 1:2, 64 and 129, the
				// left one taking the pixel over (65), the right one at 71; both centred in the
				// row's height: 18 + (84 - 16) / 2 = 52.
				GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
				GUI::HBoxContainer *row = memnew(GUI::HBoxContainer);
				column->add_frame(label(p, "Title", Rect(Point(0, 0), Point(200, 16)), GUI::Label::ALIGN_CENTER));
				column->add_frame(row, 1);
				column->add_frame(label(p, "Zz", Rect(Point(0, 104), Point(200, 16))));
				row->set_separation(6);
				row->add_frame(label(p, "ab", Rect(Point(0, 52), Point(65, 16))), 1);
				row->add_frame(label(p, "cde", Rect(Point(71, 52), Point(129, 16)), GUI::Label::ALIGN_RIGHT), 2);
				return column;
			} },
	{ "row of a label and a stretching column",
			[](std::vector<Placed> &p) -> GUI::Container * {
				// Row 200, separation 2: "ab" keeps 15, the column gets 198 - 15 = 183 from x 17. The
				// label is centred at its height: y (120 - 16) / 2 = 52. In the column (120 high),
				// "d" stretches: free 118 - 32 + 16 = 102 from y 18, the label centred: 18 + 43 = 61.
				GUI::HBoxContainer *row = memnew(GUI::HBoxContainer);
				GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
				row->add_frame(label(p, "ab", Rect(Point(0, 52), Point(15, 16))));
				row->add_frame(column, 1);
				column->add_frame(label(p, "c", Rect(Point(17, 0), Point(183, 16))));
				column->add_frame(label(p, "d", Rect(Point(17, 61), Point(183, 16))), 1);
				return row;
			} },
	{ "column of a row of three and a stretching label",
			[](std::vector<Placed> &p) -> GUI::Container * {
				// Column, separation 0: "W" stretches over 104 from y 16, centred at 60. Row,
				// separation 5: free 190 - 32 + 21 = 179, A and B 89 each, Z 11 at 189, B at 95,
				// and A takes the pixel left over (90).
				GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
				column->set_separation(0);
				GUI::HBoxContainer *row = memnew(GUI::HBoxContainer);
				row->set_separation(5);
				column->add_frame(row);
				column->add_frame(label(p, "W", Rect(Point(0, 60), Point(200, 16))), 1);
				row->add_frame(label(p, "A", Rect(Point(0, 0), Point(90, 16))), 1);
				row->add_frame(label(p, "B", Rect(Point(95, 0), Point(89, 16))), 1);
				row->add_frame(label(p, "Z", Rect(Point(189, 0), Point(11, 16))));
				return column;
			} },
	{ "centre expanding across, holding a column",
			[](std::vector<Placed> &p) -> GUI::Container * {
				// The column's minimum is 17 x 34: centred at y (120 - 34) / 2 = 43 and widened to
				// 200; its labels packed from the top, separation 2.
				GUI::CenterContainer *center = memnew(GUI::CenterContainer);
				center->set_expand_h(true);
				GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
				center->set_frame(column);
				column->add_frame(label(p, "xy", Rect(Point(0, 43), Point(200, 16))));
				column->add_frame(label(p, "Wz", Rect(Point(0, 61), Point(200, 16))));
				return center;
			} },
	{ "grid of labels expanding a column and a row",
			[](std::vector<Placed> &p) -> GUI::Container * {
				// Columns: 14 (expanding, gets 170 more: 184) and 16; rows: 18 and 16 (expanding,
				// 86 more: 102). Cells lose the separation except in the last column and row; the
				// labels are centred at their height in the tall row: 18 + 43 = 61.
				GUI::GridContainer *grid = memnew(GUI::GridContainer(2));
				grid->add_frame(label(p, "a", Rect(Point(0, 0), Point(182, 16))), true, false);
				grid->add_frame(label(p, "bb", Rect(Point(184, 0), Point(16, 16))));
				grid->add_frame(label(p, "c", Rect(Point(0, 61), Point(182, 16))));
				grid->add_frame(label(p, "dd", Rect(Point(184, 61), Point(16, 16))), false, true);
				return grid;
			} },
};

TEST(NestedLayouts, LabelsSitWhereTheRulesPutThemAndTheirTextIsDrawnThere) {
	for (const NestedCase &c : nested_cases) {
		std::vector<Placed> placed;
		GUI::Container *root = c.build(placed);
		Gui g(root);
		g.painter.recording = false;
		g.window.set_size(Point(200, 120));
		std::vector<bool> lit(200 * 120, false);
		for (const Placed &p : placed) {
			EXPECT_EQ(p.label->get_global_pos(), p.want.pos) << c.name << ", " << p.text;
			EXPECT_EQ(p.label->get_parent()->get_child_size(p.label), p.want.size) << c.name << ", " << p.text;
			// The glyph boxes of the line, their tops at the margin.
			int pen = text_x(p);
			for (char ch : p.text) {
				for (int y = p.want.pos.y + LABEL_MARGIN; y < p.want.pos.y + LABEL_MARGIN + GLYPH_HEIGHT; y++) {
					for (int x = pen; x < pen + glyph_width((unsigned char)ch); x++) {
						lit[y * 200 + x] = true;
					}
				}
				pen += glyph_width((unsigned char)ch);
			}
		}
		g.painter.reset_local_rect_stack();
		g.painter.reset_clip_rect_stack();
		root->draw_tree(Point(), Point(200, 120), Rect(Point(), Point(200, 120)));
		int wrong = 0;
		for (int y = 0; y < 120; y++) {
			for (int x = 0; x < 200; x++) {
				GUI::Color px = g.painter.pixel(x, y);
				bool is_text = px.r == 250 && px.g == 240 && px.b == 230;
				if (is_text != lit[y * 200 + x] && wrong++ < 3) {
					ADD_FAILURE() << c.name << ": pixel " << x << "," << y << (is_text ? " is text" : " is not text");
				}
			}
		}
		EXPECT_EQ(wrong, 0) << c.name;
	}
}

} // namespace
