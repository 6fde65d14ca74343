// Box containers: lengths and positions of rows and columns of children against a model of the layout rules, the stretch walk and its failures, separation from the skin, and nested boxes of labels drawn as pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/containers/box_container.h"
#include "gui/containers/layout_test_support.h"

using GUI::Point;
using GUI::Rect;
using namespace label_test;

using namespace layout_test;

namespace {

// One child of a case, in the order of addition.
struct Kid {
	// Along is the axis the children run on and across is the other one: along means y in a
	// vertical box and x in a horizontal one.
	int min_along;
	int min_across;
	int stretch;
	bool visible;
	bool fill_along;
	bool fill_across;
};

// The layout rules written out once more, over children kept in the order of
// addition: which lengths they get and where their slots start; empty when the
// box leaves its children alone.
std::vector<Rect> model_box(bool p_vertical, Point p_size, int p_sep, const std::vector<Kid> &p_kids, bool &r_negative_report) {
	// Cleared first because an empty result alone does not tell a box that is silently too small
	// from one that must report negative space.
	r_negative_report = false;
	int L = p_vertical ? p_size.y : p_size.x;
	int C = p_vertical ? p_size.x : p_size.y;
	int n = (int)p_kids.size();
	std::vector<bool> expanding(n);
	int visible = 0, minsum = 0, S = 0, smin = 0;
	for (int i = 0; i < n; i++) {
		if (!p_kids[i].visible) {
			continue;
		}
		visible++;
		minsum += p_kids[i].min_along;
		// A hidden child never gets here, so its flag stays false and its stretch and minimum
		// count nowhere.
		expanding[i] = p_kids[i].stretch > 0;
		if (expanding[i]) {
			S += p_kids[i].stretch;
			smin += p_kids[i].min_along;
		}
	}
	// Room for the stretching children: fixed minimums and separations are taken off, stretching
	// minimums are given back. In the first case that is 100 - 0 - 30 + 20 = 90.
	int free = L - p_sep * (visible - 1) - minsum + smin;
	// Returns with the report flag still false. Two fixed children of 10 in a width of 15 give -5
	// and no report.
	if (free < 0) {
		return {};
	}
	// The walk visits the last-added first.
	for (bool again = true; again && S > 0;) {
		again = false;
		for (int i = n - 1; i >= 0; i--) {
			// A child whose share falls below its minimum leaves the sharing and takes that
			// minimum out of the free room. Both S and free change, so the walk restarts. With 100
			// wide, minimums 60 and 10 and a fixed 10, free is 90 and each share 45; the 60 drops
			// out, leaving 30 for the other.
			if (p_kids[i].visible && expanding[i] && free * p_kids[i].stretch / S < p_kids[i].min_along) {
				expanding[i] = false;
				S -= p_kids[i].stretch;
				free -= p_kids[i].min_along;
				again = true;
				break;
			}
		}
	}
	// Free room can start positive and run out as children drop. A width of 30 with stretching
	// minimums 20 and 20 and a fixed 5 starts at 25; the shares 12 and then 5 both fail, ending at
	// 25 - 20 - 20 = -15.
	if (free < 0) {
		r_negative_report = true;
		return {};
	}
	std::vector<int> length(n);
	int total = 0;
	for (int i = 0; i < n; i++) {
		if (p_kids[i].visible) {
			// S cannot be zero for an expanding child, because its own positive stretch is still
			// part of S.
			length[i] = expanding[i] ? free * p_kids[i].stretch / S : p_kids[i].min_along;
			total += length[i];
		}
	}
	total += p_sep * (visible - 1);
	int start = 0;
	// Once no child stretches any more, S is 0 and unused room stays at the end of the box.
	if (S > 0) {
		int leftover = L - total;
		if (p_kids[0].visible) {
			// Truncated division loses pixels, and the first-added child takes them even if it
			// does not stretch itself. 101 over two equal shares gives 50 and 50, then 51 and 50.
			length[0] += leftover;
		} else {
			// With the first-added child hidden the pixels go before the run instead: 91 over two
			// shares is 45 and 45, so the run covers 1 to 91.
			start = leftover;
		}
	}
	std::vector<Rect> out(n);
	for (int i = 0; i < n; i++) {
		if (!p_kids[i].visible) {
			continue;
		}
		// Rule A: centred at the minimum along an axis the child cannot fill.
		int a_pos = start, a_len = length[i];
		if (!p_kids[i].fill_along) {
			// A stretching child with minimum 10 in a slot of 90 lands at (90 - 10) / 2 = 40 and
			// is 10 long.
			a_pos = start + (length[i] - p_kids[i].min_along) / 2;
			a_len = p_kids[i].min_along;
		}
		int c_pos = 0, c_len = C;
		if (!p_kids[i].fill_across) {
			// The difference may be negative and truncates towards zero: (10 - 21) / 2 is -5, so
			// the child sticks out 5 before the edge and 6 after it.
			c_pos = (C - p_kids[i].min_across) / 2;
			c_len = p_kids[i].min_across;
		}
		out[i] = p_vertical ? Rect(Point(c_pos, a_pos), Point(c_len, a_len)) : Rect(Point(a_pos, c_pos), Point(a_len, c_len));
		// Moves on by the slot, not by the possibly shorter child. Hidden children were skipped
		// above and so add no separation.
		start += length[i] + p_sep;
	}
	return out;
}

struct BoxCase {
	const char *name;
	bool vertical;
	Point size;
	int separation; // -1: the skin's (BOX_SEPARATION)
	std::vector<Kid> kids;
	// Also true when negative_report is, since the model returns no rectangles in both situations.
	bool unchanged; // the box leaves the children where they were
	bool negative_report;
};

const BoxCase box_cases[] = {
	{ "three in a row, two stretching", false, Point(100, 20), 0,
			{ { 10, 5, 1, true, true, true }, { 10, 5, 1, true, true, true }, { 10, 5, 0, true, true, true } }, false, false },
	{ "truncated shares give the first-added the rest", false, Point(101, 20), 0,
			{ { 0, 5, 1, true, true, true }, { 0, 5, 1, true, true, true } }, false, false },
	{ "a share below the minimum keeps the minimum", false, Point(100, 20), 0,
			{ { 60, 5, 1, true, true, true }, { 10, 5, 1, true, true, true }, { 10, 5, 0, true, true, true } }, false, false },
	{ "weights 1 and 3 with separation", true, Point(30, 107), 5,
			{ { 4, 5, 1, true, true, true }, { 4, 5, 3, true, true, true }, { 9, 5, 0, true, true, true } }, false, false },
	{ "too small for the fixed children", false, Point(15, 20), 0,
			{ { 10, 5, 0, true, true, true }, { 10, 5, 0, true, true, true } }, true, false },
	{ "stretching children cannot reach their minimums", false, Point(30, 20), 0,
			{ { 20, 5, 1, true, true, true }, { 20, 5, 1, true, true, true }, { 5, 5, 0, true, true, true } }, true, true },
	{ "no stretch packs from the start", true, Point(50, 100), 4,
			{ { 10, 5, 0, true, true, true }, { 20, 5, 0, true, true, true }, { 5, 5, 0, true, true, true } }, false, false },
	{ "hidden children take no room", false, Point(90, 20), 3,
			{ { 10, 5, 1, true, true, true }, { 30, 5, 0, false, true, true }, { 10, 5, 1, true, true, true } }, false, false },
	{ "hidden first-added child: the run ends at the edge", false, Point(91, 20), 0,
			{ { 10, 5, 0, false, true, true }, { 0, 5, 1, true, true, true }, { 0, 5, 1, true, true, true } }, false, false },
	{ "children that cannot fill are centred", false, Point(100, 30), 0,
			{ { 10, 6, 1, true, false, false }, { 10, 7, 0, true, true, false } }, false, false },
	{ "overflowing minimum across is centred both sides", true, Point(10, 40), 0, { { 10, 21, 0, true, true, false } }, false, false },
	{ "skin separation", false, Point(100, 20), -1,
			{ { 10, 5, 0, true, true, true }, { 10, 5, 0, true, true, true }, { 10, 5, 0, true, true, true } }, false, false },
};

TEST(BoxContainer, ChildrenGetTheLengthsAndPlacesOfTheRules) {
	for (const BoxCase &c : box_cases) {
		GUI::BoxContainer *box = memnew(GUI::BoxContainer(c.vertical));
		Gui g(box);
		if (c.separation >= 0) {
			box->set_separation(c.separation);
		}
		std::vector<BlockWidget *> kids;
		const Rect sentinel(Point(-7, -7), Point(1, 1));
		for (const Kid &k : c.kids) {
			// Points are x first, so the along minimum becomes the height in a vertical box.
			BlockWidget *w = memnew(BlockWidget(c.vertical ? Point(k.min_across, k.min_along) : Point(k.min_along, k.min_across)));
			(c.vertical ? w->set_fill_vertical(k.fill_along) : w->set_fill_horizontal(k.fill_along));
			(c.vertical ? w->set_fill_horizontal(k.fill_across) : w->set_fill_vertical(k.fill_across));
			box->add_frame(w, k.stretch);
			if (!k.visible) {
				w->hide();
			}
			kids.push_back(w);
		}
		for (GUI::Container::Element *e = box->get_element_list(); e; e = e->next) {
			// Overwrites whatever adding and hiding left behind. A rectangle still equal to the
			// sentinel after the resize was not touched by the layout.
			e->rect = sentinel;
		}
		test_support::ReportCapture capture;
		g.window.set_size(c.size);
		bool negative = false;
		int sep = c.separation >= 0 ? c.separation : BOX_SEPARATION;
		std::vector<Rect> want = model_box(c.vertical, c.size, sep, c.kids, negative);
		// Checks the table entry against the model before the box itself is judged, so a wrong
		// entry is not mistaken for a wrong layout.
		EXPECT_EQ(c.unchanged, want.empty()) << c.name << ": the model disagrees with the case";
		EXPECT_EQ(negative, c.negative_report) << c.name;
		EXPECT_EQ(has_report(capture, "Negative stretchable space"), c.negative_report) << c.name;
		if (!c.negative_report) {
			EXPECT_TRUE(capture.texts().empty()) << c.name;
		}
		for (size_t i = 0; i < kids.size(); i++) {
			GUI::Container::Element *e = box->get_element_list();
			// Looked up by frame, so the comparison does not depend on the order in which the box
			// links its elements.
			while (e && e->frame != kids[i]) {
				e = e->next;
			}
			ASSERT_TRUE(e) << c.name;
			// Hidden children must keep the sentinel even when their visible neighbours are laid
			// out.
			Rect expect = (want.empty() || !c.kids[i].visible) ? sentinel : want[i];
			EXPECT_EQ(e->rect, expect) << c.name << ", child " << i << ": got " << e->rect.pos.x << "," << e->rect.pos.y << " "
									   << e->rect.size.x << "x" << e->rect.size.y;
		}
	}
}

// Anchors the model to rectangles worked out by hand; otherwise a mistake shared by model and box
// would go unseen.
TEST(BoxContainer, TheSpelledOutCasesAgreeWithTheModel) {
	bool negative = false;
	std::vector<Kid> three = { { 10, 5, 1, true, true, true }, { 10, 5, 1, true, true, true }, { 10, 5, 0, true, true, true } };
	std::vector<Rect> r = model_box(false, Point(100, 20), 0, three, negative);
	ASSERT_EQ(r.size(), 3u);
	// Free room is 100 - 30 + 20 = 90, halved into 45 each, which leaves the fixed child at 90.
	EXPECT_EQ(r[0], Rect(Point(0, 0), Point(45, 20)));
	EXPECT_EQ(r[1], Rect(Point(45, 0), Point(45, 20)));
	EXPECT_EQ(r[2], Rect(Point(90, 0), Point(10, 20)));
	std::vector<Kid> two = { { 0, 5, 1, true, true, true }, { 0, 5, 1, true, true, true } };
	r = model_box(false, Point(101, 20), 0, two, negative);
	EXPECT_EQ(r[0].size.x, 51);
	EXPECT_EQ(r[1], Rect(Point(51, 0), Point(50, 20)));
}

TEST(BoxContainer, MinimumIsTheRunOfVisibleChildrenWithSeparations) {
	GUI::HBoxContainer *box = memnew(GUI::HBoxContainer);
	Gui g(box);
	box->set_separation(4);
	BlockWidget *a = memnew(BlockWidget(Point(10, 7)));
	BlockWidget *b = memnew(BlockWidget(Point(20, 3)));
	// Larger than the others on both axes, so counting it by mistake would change both parts of
	// the minimum.
	BlockWidget *hidden = memnew(BlockWidget(Point(50, 50)));
	box->add_frame(a);
	box->add_frame(hidden);
	box->add_frame(b);
	hidden->hide();
	// Lengths add up with one separation between the two visible children, while across the larger
	// of 7 and 3 wins.
	EXPECT_EQ(box->get_minimum_size(), Point(10 + 4 + 20, 7));
	GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
	Gui h(column);
	EXPECT_EQ(column->get_minimum_size(), Point());
}

TEST(BoxContainer, SkinSeparationIsReadAtEachLayoutAndSetSeparationAloneLaysNothingOut) {
	GUI::HBoxContainer *box = memnew(GUI::HBoxContainer);
	Gui g(box);
	BlockWidget *a = memnew(BlockWidget(Point(10, 5)));
	BlockWidget *b = memnew(BlockWidget(Point(10, 5)));
	box->add_frame(a);
	box->add_frame(b);
	g.window.set_size(Point(100, 20));
	EXPECT_EQ(box->get_child_pos(b).x, 10 + BOX_SEPARATION);
	g.skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, 9);
	// The minimum follows the new constant at once, 10 + 9 + 10, before the next layout has moved
	// a child.
	EXPECT_EQ(box->get_minimum_size().x, 29);
	// The size is the same as before, yet setting it must run the layout again; the next
	// expectation depends on that.
	g.window.set_size(Point(100, 20));
	EXPECT_EQ(box->get_child_pos(b).x, 19);
	box->set_separation(1);
	// Still the position from the previous layout; the new separation shows only after the next
	// set_size, as 10 + 1.
	EXPECT_EQ(box->get_child_pos(b).x, 19);
	g.window.set_size(Point(100, 20));
	EXPECT_EQ(box->get_child_pos(b).x, 11);
}

TEST(BoxContainer, ARefusedAddStoresNothing) {
	GUI::HBoxContainer *box = memnew(GUI::HBoxContainer);
	Gui g(box);
	BlockWidget *a = memnew(BlockWidget(Point(10, 5)));
	box->add_frame(a, 3);
	test_support::ReportCapture capture;
	// Three adds to refuse: a child already present, the box itself and null.
	box->add_frame(a, 7);
	box->add_frame(box, 1);
	box->add_frame(nullptr, 1);
	EXPECT_EQ(box->get_element_list()->next, nullptr);
	// The element must keep the stretch of the first add, not the 7 of the refused one.
	EXPECT_EQ(static_cast<GUI::BoxContainer::BoxElement *>(box->get_element_list())->stretch, 3);
}

} // namespace
