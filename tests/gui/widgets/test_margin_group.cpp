// Margin groups: the title row on top, the content in the column indented by the skin's spacer, frames beside the title, and the indentation read once.
#include <gtest/gtest.h>

#include <string>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/label.h"
#include "gui/widgets/margin_group.h"

using GUI::Point;
using GUI::StyleBox;
using GUI::MarginGroup;
using namespace widget_test;

namespace {

// Lays out margin groups on a small display and compares where glyphs and child widgets end up
// with sums worked out from the skin constants. Group fills in the skin before it adds its group
// to the root, and the tests add their content before asking for a layout. Results come from
// painted pixels of the TEXT colour, which need a draw, or from global positions, which need only
// a layout.
const GUI::Color TEXT(240, 240, 0), BG(0, 0, 0);

struct Group {
	Gui g{ 200, 100 };
	MarginGroup *group;

	Group(int p_spacer, int p_separation) {
		GUI::Skin &s = g.skin;
		// Box and label margins are zero, so only the spacer and the separation can shift the
		// content.
		s.set_stylebox(GUI::SB_ROOT_CONTAINER, StyleBox(0, BG, BG, BG, false));
		s.set_stylebox(GUI::SB_CONTAINER, StyleBox(0, BG, BG, BG, false));
		s.set_constant(GUI::C_LABEL_MARGIN, 0);
		s.set_color(GUI::COLOR_LABEL_FONT, TEXT);
		// This has to come before the group is added, because a placed group keeps the spacer it
		// first read.
		s.set_constant(GUI::C_MARGIN_GROUP_SPACER_SIZE, p_spacer);
		s.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, p_separation);
		group = memnew(MarginGroup("Title"));
		g.root->add(group);
	}
	void draw() {
		g.layout();
		g.draw();
	}
	// Where the test font's glyphs of the text lie, inside a band of rows.
	GUI::Rect glyphs(int p_top, int p_bottom) const { return bounds_of(g.painter, TEXT, GUI::Rect(Point(0, p_top), Point(200, p_bottom - p_top))); }
};

int width_of(const std::string &p_text) {
	int w = 0;
	for (char c : p_text) {
		w += advance((unsigned char)c);
	}
	return w;
}

TEST(MarginGroup, TheTitleSitsOnTopAndTheContentIsIndentedBySpacerAndSeparation) {
	const struct {
		int spacer;
		int separation;
	} cases[] = { { 10, 2 }, { 10, 0 }, { 0, 2 }, { 25, 4 }, { 0, 0 } };
	// With { 25, 4 } the body starts at x 29 and y FONT_HEIGHT + 4; with { 0, 0 } it starts at x 0
	// directly under the title row.
	for (const auto &c : cases) {
		Group gr(c.spacer, c.separation);
		gr.group->add_frame(memnew(GUI::Label("Body")));
		gr.draw();
		std::string what = "spacer " + std::to_string(c.spacer) + ", separation " + std::to_string(c.separation);
		// The title row is one line tall; the content row follows after the group's separation,
		// its column after the spacer and the row's separation.
		int content_x = c.spacer + c.separation;
		int content_y = FONT_HEIGHT + c.separation;
		EXPECT_EQ(gr.glyphs(0, FONT_HEIGHT), GUI::Rect(Point(0, GLYPH_TOP), Point(width_of("Title"), GLYPH_ROWS))) << what;
		EXPECT_EQ(gr.glyphs(FONT_HEIGHT, 100), GUI::Rect(Point(content_x, content_y + GLYPH_TOP), Point(width_of("Body"), GLYPH_ROWS))) << what;
	}
}

TEST(MarginGroup, TheBuiltInThemeIndentsBySpacerAndRowSeparation) {
	Group gr(0, 0);
	gr.g.skin.set_default();
	// The group made by the fixture was placed with a spacer of 0 and keeps it, so a new one is
	// placed under the theme.
	MarginGroup *themed = memnew(MarginGroup("t"));
	GUI::Label *body = memnew(GUI::Label("b"));
	themed->add_frame(body);
	gr.g.root->add(themed);
	gr.g.layout();
	// The built-in theme's spacer is 10 pixels and its box separation 2.
	EXPECT_EQ(body->get_global_pos().x - themed->get_global_pos().x, 10 + 2);
}

TEST(MarginGroup, FramesAddedLandInTheIndentedColumnInOrder) {
	Group gr(10, 2);
	GUI::Label *first = memnew(GUI::Label("a"));
	GUI::Label *second = memnew(GUI::Label("b"));
	gr.group->add_frame(first);
	gr.group->add_frame(second, 1);
	gr.g.layout();
	EXPECT_EQ(first->get_global_pos(), Point(12, FONT_HEIGHT + 2));
	EXPECT_EQ(second->get_global_pos(), Point(12, FONT_HEIGHT + 2 + FONT_HEIGHT + 2));
}

TEST(MarginGroup, TheTitleRowHoldsTheLabelAndTakesFramesBesideIt) {
	Group gr(10, 2);
	GUI::HBoxContainer *row = gr.group->get_label_hb();
	int count = 0;
	GUI::Label *title = nullptr;
	// The loop keeps the last child, which is why the count must be 1; a child that is not a label
	// leaves the pointer null and the test stops before using it.
	for (GUI::ChildIterator it = row->first_child(); !it.end(); it = row->next_child(it)) {
		title = dynamic_cast<GUI::Label *>(it.get());
		count++;
	}
	EXPECT_EQ(count, 1);
	ASSERT_NE(title, nullptr);
	EXPECT_EQ(str(title->get_text()), "Title");
	gr.group->set_label_text("Other");
	// The pointer fetched earlier shows the new text, so the label is updated in place and not
	// replaced.
	EXPECT_EQ(str(title->get_text()), "Other");
	GUI::Label *beside = memnew(GUI::Label("x"));
	row->add_frame(beside);
	gr.draw();
	EXPECT_EQ(beside->get_global_pos().y, 0);
	EXPECT_GE(beside->get_global_pos().x, width_of("Other"));
}

TEST(MarginGroup, TheIndentationIsReadWhenPlacedAndKeptAcrossSkinChanges) {
	// Built before the skin below exists, so the 10 can only have been read when the group was
	// placed.
	MarginGroup *loose = memnew(MarginGroup("t"));
	GUI::Label *body = memnew(GUI::Label("b"));
	loose->add_frame(body);
	Group gr(10, 0);
	gr.g.root->add(loose);
	gr.g.layout();
	EXPECT_EQ(body->get_global_pos().x - loose->get_global_pos().x, 10);
	gr.g.skin.set_constant(GUI::C_MARGIN_GROUP_SPACER_SIZE, 30);
	gr.g.window.skin_changed();
	gr.g.layout();
	EXPECT_EQ(body->get_global_pos().x - loose->get_global_pos().x, 10);
}

} // namespace
