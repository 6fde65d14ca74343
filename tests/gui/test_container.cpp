// Frames and containers in a window: nested sizes and positions, hit tests, focus order, and children added, removed, cleared and moved without stale links.
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;

namespace {

// Drives real windows, containers and block widgets through layout, drawing, focus and deletion,
// and checks the results as rectangles, pointers and recorded painter calls. Each test builds its
// own tree under the root column and mostly calls set_size before reading positions, because the
// layout is worked out there. The window holds pointers to the painter and the skin, so it is
// declared after them and is destroyed before them. The root frame is allocated here but handed to
// the window, which frees it together with the frames still attached below.
struct Gui {
	ImagePainter painter{ 200, 150 };
	GUI::Skin skin;
	GUI::Window window{ &painter, nullptr, &skin };
	ColumnContainer *root = memnew(ColumnContainer);
	Gui() { window.set_root_frame(root); }
};

TEST(Geometry, RectanglesTouchingAtAnEdgeIntersectAndClipToNoArea) {
	Rect a(Point(0, 0), Point(10, 10));
	Rect touching(Point(10, 0), Point(5, 5));
	// Touching counts as intersecting, yet the clipped rectangle is 0 wide, so a caller that needs
	// something to draw must also check the area.
	EXPECT_TRUE(a.intersects_with(touching));
	EXPECT_EQ(a.clip(touching), Rect(Point(10, 0), Point(0, 5)));
	EXPECT_EQ(a.clip(Rect(Point(30, 30), Point(2, 2))), Rect());
	// The right and bottom edges are outside for a point (x 10 of 0 to 9), while contains accepts
	// a rectangle that ends exactly on them (5 + 5 = 10).
	EXPECT_FALSE(a.has_point(Point(10, 5)));
	EXPECT_TRUE(a.contains(Rect(Point(5, 5), Point(5, 5))));
	// The union runs from x -5 to 10 and from y 0 to 21, hence 15 x 21.
	EXPECT_EQ(a.merge(Rect(Point(-5, 20), Point(1, 1))), Rect(Point(-5, 0), Point(15, 21)));
	// Division truncates toward zero: -7 / 2 gives -3, not -4.
	EXPECT_EQ(Point(-7, 9) / 2, Point(-3, 4));
	EXPECT_EQ(GUI::Color(30, 60, 91).get_v(), 60);
}

TEST(Frame, LookupsWithoutASkinAndThroughOverrides) {
	// This widget has no parent or window, so its lookups have no skin to reach and return fixed
	// fallbacks.
	BlockWidget w;
	EXPECT_EQ(w.stylebox(GUI::SB_BUTTON_NORMAL).mode, GUI::StyleBox::MODE_NONE);
	EXPECT_EQ(w.font(GUI::FONT_LABEL), -1);
	EXPECT_EQ(w.constant(GUI::C_LABEL_MARGIN), 0);
	Gui g;
	BlockWidget *child = memnew(BlockWidget);
	g.root->add(child);
	// The second argument is the index of another skin constant, not a value: asking the child for
	// 8 yields whatever the skin holds at 9.
	child->add_constant_override(8, 9);
	child->add_constant_override(9, 10);
	child->add_constant_override(28, 44);
	// A later override of the same index replaces the earlier one, so 28 leads to 2 and no longer
	// to 44.
	child->add_constant_override(28, 2);
	EXPECT_EQ(child->constant(8), g.skin.get_constant(9));
	EXPECT_EQ(child->constant(28), g.skin.get_constant(2));
	EXPECT_EQ(child->constant(GUI::C_LIST_SPACING), g.skin.get_constant(GUI::C_LIST_SPACING));
}

// The layout rules, worked out by hand for each case: the root uses the
// root box (no margins), nested containers the plain container box, unless
// they carry their own box with margins.
struct LayoutCase {
	const char *name;
	int inner_margin; // -1: no own box on the inner column
	Point leaf_a, leaf_b;
	bool b_fills_horizontally;
	// Positions are relative to the inner column's corner; the test adds (0, 7) for the block
	// above it.
	Point want_pos_a, want_pos_b, want_size_b, want_inner_min;
};

// Margins count on both sides and the leaves stack without a gap. With margin 3 the minimum is 50
// + 6 by 10 + 20 + 6, b starts at 3 + 10 = 13 and gets 200 - 6 = 194 pixels of width. With margin
// 5 a b that does not fill keeps its 50 pixels, centred in the 190 left: 5 + 70 = 75.
const LayoutCase layout_cases[] = {
	{ "plain", -1, Point(30, 10), Point(50, 20), true, Point(0, 0), Point(0, 10), Point(200, 20), Point(50, 30) },
	{ "own box 3", 3, Point(30, 10), Point(50, 20), true, Point(3, 3), Point(3, 13), Point(194, 20), Point(56, 36) },
	{ "own box 5, narrow b", 5, Point(30, 10), Point(50, 20), false, Point(5, 5), Point(5 + (190 - 50) / 2, 15), Point(50, 20),
			Point(60, 40) },
};

TEST(Container, NestedColumnsAreSizedAndPlacedByTheRules) {
	for (const LayoutCase &c : layout_cases) {
		Gui g;
		ColumnContainer *inner = memnew(ColumnContainer);
		if (c.inner_margin >= 0) {
			inner->set_stylebox_override(GUI::StyleBox(c.inner_margin, GColor(9, 9, 9), GColor(1, 1, 1), GColor(2, 2, 2)));
		}
		BlockWidget *above = memnew(BlockWidget(Point(10, 7)));
		BlockWidget *a = memnew(BlockWidget(c.leaf_a));
		BlockWidget *b = memnew(BlockWidget(c.leaf_b));
		b->set_fill_horizontal(c.b_fills_horizontally);
		g.root->add(above);
		g.root->add(inner);
		inner->add(a);
		inner->add(b);
		g.window.set_size(Point(200, 150));
		EXPECT_EQ(inner->get_minimum_size(), c.want_inner_min) << c.name;
		EXPECT_EQ(inner->get_global_pos(), Point(0, 7)) << c.name;
		EXPECT_EQ(a->get_global_pos(), c.want_pos_a + Point(0, 7)) << c.name;
		EXPECT_EQ(b->get_global_pos(), c.want_pos_b + Point(0, 7)) << c.name;
		// Both sizes are what the frame really occupies: the narrow b reports 50 x 20, not the 190
		// pixels of width available to it.
		EXPECT_EQ(b->get_size_cache(), c.want_size_b) << c.name;
		EXPECT_EQ(b->get_assigned_size(), c.want_size_b) << c.name;
		// Widths take the maximum and heights add up; the 10-pixel block above is never the wider
		// one here.
		EXPECT_EQ(g.root->get_minimum_size(), Point(c.want_inner_min.x, 7 + c.want_inner_min.y)) << c.name;
	}
}

TEST(Container, ExplicitMinimumSizeWinsAxisByAxis) {
	Gui g;
	BlockWidget *w = memnew(BlockWidget(Point(30, 10)));
	g.root->add(w);
	// Each axis takes the larger of the explicit and the widget's own minimum: max(30, 50) by
	// max(10, 5).
	w->set_minimum_size(Point(50, 5));
	EXPECT_EQ(w->get_minimum_size(), Point(50, 10));
}

// Two blocks of 20 x 10 one above the other, laid out in the window.
struct TwoBlocks : Gui {
	BlockWidget *a = memnew(BlockWidget(Point(20, 10)));
	BlockWidget *b = memnew(BlockWidget(Point(20, 10)));
	TwoBlocks() {
		root->add(a);
		root->add(b);
		window.set_size(Point(200, 150));
	}
};

TEST(Container, HitTestFindsTheLastDrawnChildAndNeverTheContainer) {
	TwoBlocks g;
	BlockWidget *b = g.b;
	Point local;
	// b covers y 10 to 19, so y 12 lands in it and the local point is 12 - 10 = 2 down. At y 100
	// there is just the container, which does not report itself.
	EXPECT_EQ(g.root->get_child_at_pos(Point(5, 12), Point(200, 150), &local), b);
	EXPECT_EQ(local, Point(5, 2));
	EXPECT_EQ(g.root->get_child_at_pos(Point(5, 100), Point(200, 150), &local), nullptr);
	b->hide();
	// A hidden child has no place in the layout, so its position and size read as zero.
	EXPECT_EQ(g.root->get_child_pos(b), Point());
	EXPECT_EQ(g.root->get_child_size(b), Point());
}

TEST(Container, TabVisitsFocusableFramesInOrderAndWraps) {
	Gui g;
	BlockWidget *w[3];
	for (int i = 0; i < 3; i++) {
		w[i] = memnew(BlockWidget(Point(10, 10)));
		w[i]->set_focus_mode(GUI::FOCUS_ALL);
		// Added at the head, as the layout containers add.
		g.root->add(w[i], false);
	}
	// Next follows the order in which the frames were added and wraps at the end; prev wraps the
	// other way.
	EXPECT_EQ(g.root->next_in_focus(w[0]), w[1]);
	EXPECT_EQ(g.root->next_in_focus(w[1]), w[2]);
	EXPECT_EQ(g.root->next_in_focus(w[2]), w[0]);
	EXPECT_EQ(g.root->prev_in_focus(w[0]), w[2]);
	Gui empty;
	empty.root->add(memnew(BlockWidget));
	// The lone widget keeps its default focus mode and is no tab stop, so the search must end with
	// null instead of circling.
	EXPECT_EQ(empty.root->next_in_focus(nullptr), nullptr);
}

TEST(Container, DrawsChildrenInOrderOverItsBackgroundAndSkipsTouchingOnes) {
	TwoBlocks g;
	BlockWidget *a = g.a, *b = g.b;
	// The clip starts at y 10, exactly where a ends. The two touch, but share no area, so a must
	// not be drawn.
	g.root->draw_tree(Point(), Point(200, 150), Rect(Point(0, 10), Point(200, 140)));
	EXPECT_EQ(a->draws, 0);
	EXPECT_EQ(b->draws, 1);
	// The root box of the default theme: light grey all over.
	EXPECT_EQ(g.painter.pixel(100, 100), GColor(200, 200, 200));
}

TEST(Container, AddingTwiceOrToASecondParentOrItsOwnParentIsRefused) {
	Gui g;
	BlockWidget *w = memnew(BlockWidget);
	ColumnContainer *inner = memnew(ColumnContainer);
	g.root->add(inner);
	inner->add(w);
	test_support::ReportCapture reports;
	EXPECT_EQ(g.root->add(w), nullptr);
	EXPECT_TRUE(has_report(reports, "Child already has a parent!"));
	// This container has no parent, so the refusal below cannot come from the check for an
	// existing parent: it has to notice that the new child is an ancestor of the container.
	ColumnContainer loop;
	ColumnContainer *in_loop = memnew(ColumnContainer);
	loop.add(in_loop);
	EXPECT_EQ(in_loop->add(&loop), nullptr);
	EXPECT_EQ(loop.get_parent(), nullptr);
}

TEST(Container, DeletedChildLeavesItsParentAndTheFocus) {
	Gui g;
	BlockWidget *w = memnew(BlockWidget);
	w->set_focus_mode(GUI::FOCUS_CLICK);
	g.root->add(w);
	// Takes the focus rather than asking about it, so the deletion below has a focus link to
	// clear.
	w->get_focus();
	EXPECT_TRUE(w->has_focus());
	// Deleted without being removed first: destruction itself must unlink the frame from its
	// parent and from the window's focus.
	memdelete(w);
	EXPECT_EQ(g.root->first_child().frame, nullptr);
	EXPECT_EQ(g.window.get_focused_child(), nullptr);
}

TEST(Container, ClearGivesUpItsChildrenWithoutStaleLinks) {
	Gui g;
	ColumnContainer *box = memnew(ColumnContainer);
	g.root->add(box);
	BlockWidget *a = memnew(BlockWidget);
	BlockWidget *b = memnew(BlockWidget);
	a->set_focus_mode(GUI::FOCUS_CLICK);
	box->add(a);
	box->add(b);
	a->get_focus();
	// Detaches the children without freeing them. Since a holds the focus, the window has to let
	// go of it too.
	box->clear();
	EXPECT_EQ(box->first_child().frame, nullptr);
	for (BlockWidget *w : { a, b }) {
		EXPECT_EQ(w->get_parent(), nullptr);
		EXPECT_EQ(w->get_window(), nullptr);
	}
	EXPECT_EQ(g.window.get_focused_child(), nullptr);
	// The container can go first; the former children are the caller's.
	memdelete(box);
	EXPECT_FALSE(g.root->is_child(box));
	// And they can be added elsewhere, reaching the window again.
	g.root->add(a);
	EXPECT_EQ(a->get_parent(), g.root);
	EXPECT_EQ(a->get_window(), &g.window);
	// b was not added again, so nothing else frees it; a now belongs to the root's tree.
	memdelete(b);
}

TEST(Container, ReparentedWidgetMovesItsParentAndPosition) {
	Gui g;
	ColumnContainer *first = memnew(ColumnContainer);
	ColumnContainer *second = memnew(ColumnContainer);
	g.root->add(first);
	g.root->add(second);
	BlockWidget *w = memnew(BlockWidget(Point(10, 10)));
	first->add(w);
	first->remove_frame(w);
	// A frame that still has a parent is refused by add, so the link must be null before the
	// second container takes it.
	w->set_parent(nullptr);
	EXPECT_FALSE(first->is_child(w));
	second->add(w);
	g.window.set_size(Point(200, 150));
	EXPECT_EQ(w->get_parent(), second);
	EXPECT_EQ(w->get_global_pos(), second->get_global_pos());
	memdelete(first);
	EXPECT_TRUE(second->is_child(w));
}

TEST(Frame, UpdateReachesTheWindowOnlyWhenEveryParentIsVisible) {
	Gui g;
	ColumnContainer *inner = memnew(ColumnContainer);
	BlockWidget *w = memnew(BlockWidget(Point(20, 10)));
	g.root->add(memnew(BlockWidget(Point(5, 5))));
	g.root->add(inner);
	inner->add(w);
	g.window.set_size(Point(200, 150));
	// Uses up the repaints left over from the layout, so that later flushes show just what the
	// test asks for.
	g.window.check_for_updates();
	// The areas put on the screen by the next frame.
	auto flushed = [&g]() {
		g.painter.clear_calls();
		g.window.check_for_updates();
		std::vector<std::string> rects;
		for (const std::string &c : g.painter.calls) {
			if (c.rfind("update_screen_rect", 0) == 0) {
				rects.push_back(c);
			}
		}
		return rects;
	};
	// The rectangle is local to w, which sits at (0, 5) under the 5-pixel block: y 3 becomes 8 on
	// the screen.
	w->update(true, Rect(Point(2, 3), Point(4, 4)));
	EXPECT_EQ(flushed(), std::vector<std::string>{ "update_screen_rect 2 8 4 4" });
	// An empty rectangle means the whole frame, here 200 x 10 because w fills the row.
	w->update(true, Rect());
	EXPECT_EQ(flushed(), std::vector<std::string>{ "update_screen_rect 0 5 200 10" });
	inner->hide();
	// Flushes the repaint caused by hiding itself; after that, an update from inside the hidden
	// column must leave nothing.
	g.window.check_for_updates();
	w->update();
	EXPECT_EQ(flushed(), std::vector<std::string>{});
}

TEST(Frame, SecondWindowDoesNotStealAnAttachedFrame) {
	Gui g;
	Gui other;
	BlockWidget *w = memnew(BlockWidget);
	g.root->add(w);
	// An attached frame belongs to its tree's window, so this call has to leave it unchanged.
	w->set_window(&other.window);
	EXPECT_EQ(w->get_window(), &g.window);
	EXPECT_EQ(g.root->get_global_pos(), Point());
	EXPECT_TRUE(g.root->is_far_parent_of(w));
	EXPECT_FALSE(w->is_far_parent_of(g.root));
	EXPECT_FALSE(w->is_far_parent_of(nullptr));
}

} // namespace

namespace {

TEST(Container, AnIteratorKeptPastARemovalEndsInsteadOfFollowingAFreedElement) {
	TwoBlocks g;
	GUI::ChildIterator it = g.root->first_child();
	ASSERT_EQ(it.frame, g.a);
	memdelete(g.a);
	// The iterator still names the freed a. Stepping on gives the end, not b, so a loop that
	// deletes children must start again from first_child.
	EXPECT_TRUE(g.root->next_child(it).end());
	EXPECT_EQ(g.root->next_child(g.root->first_child()).frame, nullptr);
	EXPECT_EQ(g.root->first_child().frame, g.b);
}

TEST(Frame, LinksSetByHandDoNotOutliveWhatTheyName) {
	BlockWidget *w = memnew(BlockWidget);
	{
		Gui g;
		ColumnContainer *box = memnew(ColumnContainer);
		g.root->add(box);
		w->set_parent(box); // a parent that does not list it
		// box never listed w, so deleting it does not free w, but it must still clear the parent
		// link that w holds.
		memdelete(box);
		EXPECT_EQ(w->get_parent(), nullptr);
		// With no parent, w accepts a window set by hand and reads that window's skin, whose
		// normal button box has margin 2.
		w->set_window(&g.window);
		EXPECT_EQ(w->stylebox(GUI::SB_BUTTON_NORMAL).flat.margin, 2);
	}
	// The window and its skin are gone: the frame reads the detached defaults.
	EXPECT_EQ(w->get_window(), nullptr);
	EXPECT_EQ(w->stylebox(GUI::SB_BUTTON_NORMAL).mode, GUI::StyleBox::MODE_NONE);
	EXPECT_TRUE(GUI::Frame::exists(w));
	memdelete(w);
	// exists may be asked about a pointer that is already freed, and answers false.
	EXPECT_FALSE(GUI::Frame::exists(w));
}

} // namespace
