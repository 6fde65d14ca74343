// Window redraw: queued rectangles merge when they meet, only the merged areas are repainted (each clipped to itself), and the result equals a full repaint pixel for pixel.
#include <gtest/gtest.h>

#include <sstream>

#include "gui/gui_test_support.h"
#include "gui/window_test_support.h"

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;
using namespace window_test;

namespace {

// Reads the four numbers x, y, width and height that follow the name in a recorded painter call.
// p_skip drops that many numbers first: "set_clip_rect 1 10 10 50 50" with a skip of 1 passes over
// the flag and gives position (10, 10), size (50, 50).
Rect parse_rect(const std::string &p_call, int p_skip) {
	std::istringstream in(p_call);
	std::string word;
	in >> word;
	long long skip;
	for (int i = 0; i < p_skip; i++) {
		in >> skip;
	}
	Rect r;
	in >> r.pos.x >> r.pos.y >> r.size.x >> r.size.y;
	return r;
}

// The areas the last frame put on the screen, in the order drawn.
std::vector<Rect> flushed_rects(Gui &p_g) {
	// Cleared first so that only this frame's calls are read. They stay in the painter afterwards,
	// and the full repaint test goes through them again for the clips.
	p_g.painter.clear_calls();
	p_g.flush();
	std::vector<Rect> rects;
	for (const std::string &c : p_g.painter.calls) {
		// rfind with position 0 can match only at the start of the string, so this is a prefix
		// test.
		if (c.rfind("update_screen_rect ", 0) == 0) {
			rects.push_back(parse_rect(c, 0));
		}
	}
	return rects;
}

// One string for a whole list, so a failed comparison prints both lists, and a different order
// counts as a mismatch. An empty list gives an empty string.
std::string text(const std::vector<Rect> &p_rects) {
	std::string t;
	for (const Rect &r : p_rects) {
		t += "(" + point_text(r.pos) + " " + point_text(r.size) + ")";
	}
	return t;
}

// The rectangles in queued go to the root in the order written; drawn is compared with its order
// as well.
struct MergeCase {
	const char *name;
	std::vector<Rect> queued;
	std::vector<Rect> drawn;
};

// Worked by hand from the merge rule: rectangles that overlap or share an edge
// become their bounding box, which may then meet others; a rectangle inside
// another is dropped; the list is drawn most recent first.
const MergeCase merge_cases[] = {
	{ "touching edges", { rect(0, 0, 10, 10), rect(10, 0, 10, 10) }, { rect(0, 0, 20, 10) } },
	{ "inside", { rect(0, 0, 10, 10), rect(2, 2, 3, 3) }, { rect(0, 0, 10, 10) } },
	{ "two merges", { rect(0, 0, 10, 10), rect(30, 0, 10, 10), rect(5, 0, 30, 5) }, { rect(0, 0, 40, 10) } },
	{ "apart", { rect(0, 0, 10, 10), rect(20, 20, 5, 5) }, { rect(20, 20, 5, 5), rect(0, 0, 10, 10) } },
	{ "corner to corner", { rect(0, 0, 10, 10), rect(10, 10, 5, 5) }, { rect(0, 0, 15, 15) } },
	{ "grown box meets an older one",
			{ rect(0, 0, 10, 10), rect(50, 50, 10, 10), rect(100, 0, 10, 10), rect(5, 5, 50, 50) },
			{ rect(100, 0, 10, 10), rect(0, 0, 60, 60) } },
	{ "no area is nothing to draw", { rect(5, 5, 0, 10), rect(40, 40, 10, -3) }, {} },
};

// In "grown box meets an older one" the last rectangle spans 5 to 55 both ways, so it overlaps the
// first and the second: their common box runs from 0 to 60. The one at x 100 meets nothing and
// stays as it was.
TEST(WindowRedraw, QueuedRectanglesMergeWhenTheyOverlapOrTouch) {
	for (const MergeCase &c : merge_cases) {
		Gui g;
		// Draws whatever a new Gui has pending, so that the next frame holds only the rectangles
		// of the case.
		g.flush();
		for (const Rect &r : c.queued) {
			g.root.update(r);
		}
		EXPECT_EQ(text(flushed_rects(g)), text(c.drawn)) << c.name;
		// This call runs a second frame with nothing queued since the first.
		EXPECT_TRUE(flushed_rects(g).empty()) << c.name << ": the list is empty after a frame";
	}
}

// Checks the merge on random lists without predicting the boxes: every queued pixel must lie in a
// drawn area, and no two drawn areas may overlap. The seed is fixed, so a failing round comes back
// on the next run.
TEST(WindowRedraw, MergedAreasCoverEveryQueuedPixelAndNeverMeet) {
	uint32_t seed = 12345;
	auto next = [&seed](int p_range) {
		// Unsigned arithmetic wraps by definition, so the multiplication may overflow. The result
		// is taken from the upper bits because the low bits of such a generator repeat after short
		// periods; p_range must be above zero.
		seed = seed * 1103515245u + 12345u;
		return (int)((seed >> 16) % (uint32_t)p_range);
	};
	for (int round = 0; round < 40; round++) {
		Gui g;
		g.flush();
		std::vector<Rect> queued;
		int count = 1 + next(12);
		for (int i = 0; i < count; i++) {
			// Sizes start at 1, since a rectangle without area is dropped. The right edge can
			// reach 179 + 30 = 209, beyond the 200 pixels of the root, and the check below wants
			// those pixels covered too.
			Rect r = rect(next(180), next(130), 1 + next(30), 1 + next(30));
			queued.push_back(r);
			g.root.update(r);
		}
		std::vector<Rect> drawn = flushed_rects(g);
		for (size_t i = 0; i < drawn.size(); i++) {
			for (size_t j = i + 1; j < drawn.size(); j++) {
				EXPECT_FALSE(drawn[i].intersects_with(drawn[j])) << "round " << round << ": " << text(drawn);
			}
		}
		for (const Rect &q : queued) {
			for (int y = q.pos.y; y < q.pos.y + q.size.y; y++) {
				for (int x = q.pos.x; x < q.pos.x + q.size.x; x++) {
					bool covered = false;
					for (const Rect &d : drawn) {
						covered = covered || d.has_point(Point(x, y));
					}
					// An assertion that ends the test at the first uncovered pixel, instead of one
					// report for each pixel of a missing area.
					ASSERT_TRUE(covered) << "round " << round << ": pixel " << x << " " << y;
				}
			}
		}
	}
}

// A root with two coloured widgets and a child window holding one more.
struct Scene {
	Gui g;
	Probe *left;
	Probe *right;
	GUI::Window *panel;
	Probe *inside;
	// The left widget's colour and the panel's position are parameters so that the same steps can
	// build both the state before the change and the state after it. The closing flush leaves
	// nothing pending.
	Scene(const GColor &p_left, const Point &p_panel_pos) {
		left = g.probe("left", rect(10, 10, 40, 20));
		left->fill = p_left;
		right = g.probe("right", rect(130, 10, 50, 30));
		right->fill = GColor(0, 0, 200);
		PlaceContainer *pf = nullptr;
		panel = g.child(GUI::Window::MODE_NORMAL, Rect(p_panel_pos, Point(60, 50)), &pf);
		// Placed in the panel's own frame, so its position counts from the panel's corner: with
		// the panel at (100, 90) it covers x 105 to 124 and y 95 to 114.
		inside = g.probe("inside", rect(5, 5, 20, 20), GUI::FOCUS_NONE, pf);
		inside->fill = GColor(250, 250, 0);
		panel->show();
		g.flush();
	}
};

TEST(WindowRedraw, OnlyTheMergedDirtyAreasAreRepaintedAndTheResultEqualsAFullRepaint) {
	Scene s(GColor(200, 0, 0), Point(120, 80));
	// Stored row by row, so pixel (x, y) is found at y * 200 + x later.
	std::vector<GColor> before;
	for (int y = 0; y < 150; y++) {
		for (int x = 0; x < 200; x++) {
			before.push_back(s.g.painter.pixel(x, y));
		}
	}
	s.left->fill = GColor(0, 180, 0);
	// Setting fill is a plain assignment; this call is what queues the widget's area.
	s.left->update();
	// The panel is 60 by 50. Its old area ends at (180, 130) and the new one at (160, 140), so the
	// box around both starts at (100, 80) and measures 80 by 60.
	s.panel->set_pos(Point(100, 90));
	std::vector<Rect> drawn = flushed_rects(s.g);
	// The widget's area, and the panel's old and new areas merged into their bounding box.
	EXPECT_EQ(text(drawn), text({ rect(100, 80, 80, 60), rect(10, 10, 40, 20) }));
	for (const std::string &c : s.g.painter.calls) {
		if (c.rfind("set_clip_rect 1 ", 0) != 0) {
			continue;
		}
		Rect clip = parse_rect(c, 1);
		bool inside = clip.has_no_area(); // a clip of no pixels lets nothing through

		// A clip has to fit into one single dirty area; lying partly in one and partly in another
		// does not count.
		for (const Rect &d : drawn) {
			inside = inside || d.contains(clip);
		}
		EXPECT_TRUE(inside) << c << " lies outside the dirty areas " << text(drawn);
	}
	// Without any fill in the frame, the clip check above could pass with nothing painted.
	EXPECT_GT(s.g.painter.count_calls("draw_fill_rect"), 0);
	// Untouched outside the dirty areas.
	for (int y = 0; y < 150; y++) {
		for (int x = 0; x < 200; x++) {
			bool dirty = false;
			for (const Rect &d : drawn) {
				dirty = dirty || d.has_point(Point(x, y));
			}
			if (!dirty) {
				ASSERT_EQ(s.g.painter.pixel(x, y), before[y * 200 + x]) << x << " " << y;
			}
		}
	}
	// The same final state drawn whole on a fresh screen.
	Scene full(GColor(0, 180, 0), Point(100, 90));
	for (int y = 0; y < 150; y++) {
		for (int x = 0; x < 200; x++) {
			ASSERT_EQ(s.g.painter.pixel(x, y), full.g.painter.pixel(x, y)) << x << " " << y;
		}
	}
	EXPECT_EQ(s.g.painter.pixel(20, 15), GColor(0, 180, 0));
	EXPECT_EQ(s.g.painter.pixel(110, 100), GColor(250, 250, 0));
	// The old panel reached x 180 and the new one ends at 160, so this point was covered before
	// the move and is free now.
	EXPECT_EQ(s.g.painter.pixel(170, 85), GColor(40, 40, 40)) << "the root shows where the panel was";
}

TEST(WindowRedraw, UpdateSignalRunsOnceAndFrameSignalEveryFrame) {
	class Counter : public SignalTarget {
	public:
		int updates = 0;
		int frames = 0;
		void on_update() { updates++; }
		void on_frame() { frames++; }
	};
	Gui g;
	Counter c;
	// Connected before the first flush, because that is the frame whose single update is counted;
	// the two frames after it have nothing queued.
	g.root.update_signal.connect(Method(&c, &Counter::on_update));
	g.root.frame_signal.connect(Method(&c, &Counter::on_frame));
	g.flush();
	g.flush();
	g.flush();
	EXPECT_EQ(c.updates, 1);
	EXPECT_EQ(c.frames, 3);
}

TEST(WindowRedraw, AGrownMinimumResizesTheWindowAtTheNextFrame) {
	Gui g(400, 300);
	PlaceContainer *pf = nullptr;
	GUI::Window *w = g.child(GUI::Window::MODE_NORMAL, rect(10, 10, 300, 100), &pf);
	w->show();
	g.flush();
	EXPECT_EQ(w->get_size(), Point(300, 100));
	// The block raises the frame's minimum to 200 by 150 while the window is 300 by 100. At the
	// next flush the window takes exactly that minimum: it grows in height and also shrinks in
	// width.
	pf->place(memnew(BlockWidget), rect(0, 0, 200, 150));
	g.flush();
	EXPECT_EQ(w->get_size(), Point(200, 150));
	EXPECT_EQ(pf->get_size_cache(), Point(200, 150));
}

TEST(WindowRedraw, RedrawAllDrawsTheWholeWindowOrTheGivenAreaAtOnce) {
	Gui g;
	g.flush();
	g.painter.clear_calls();
	// Paints during the call, without a flush, and sends no rectangle to the screen.
	g.root.redraw_all();
	EXPECT_EQ(g.painter.count_calls("set_clip_rect 1 0 0 200 150"), 1);
	EXPECT_EQ(g.painter.count_calls("update_screen_rect"), 0);
	g.painter.clear_calls();
	g.root.redraw_all(rect(10, 10, 50, 50));
	EXPECT_EQ(g.painter.count_calls("set_clip_rect 1 10 10 50 50"), 1);
	g.root.update();
	EXPECT_EQ(g.painter.count_calls("update_screen"), 1);
}

TEST(WindowRedraw, QueueingFromInsideTheRedrawIsRefused) {
	// Asks for its own repaint from within draw(), at a moment when the window still has its list
	// of rectangles locked.
	class Restless : public BlockWidget {
	public:
		void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override {
			BlockWidget::draw(p_pos, p_size, p_exposed);
			update();
		}
	};
	Gui g;
	Restless *w = memnew(Restless);
	g.frame->place(w, rect(0, 0, 20, 20));
	test_support::ReportCapture capture;
	g.flush();
	EXPECT_TRUE(has_report(capture, "update rect list locked"));
	// This runs another frame. Had the request been kept, the widget would be drawn again here and
	// would ask again in every frame.
	EXPECT_TRUE(flushed_rects(g).empty()) << "the refused rectangle was dropped";
	EXPECT_GT(w->draws, 0);
}

TEST(WindowRedraw, NoLocalUpdatesQueuesNothing) {
	Gui g;
	g.flush();
	g.root.set_no_local_updates(true);
	g.root.update(rect(0, 0, 10, 10));
	EXPECT_TRUE(flushed_rects(g).empty());
	// Switched off again on the root, so that the silence from here on is due to the child's own
	// flag.
	g.root.set_no_local_updates(false);
	GUI::Window *w = g.child(GUI::Window::MODE_NORMAL, rect(10, 10, 20, 20));
	w->set_no_local_updates(true);
	w->show();
	EXPECT_TRUE(flushed_rects(g).empty());
	w->hide();
	w->set_pos(Point(50, 50));
	EXPECT_TRUE(flushed_rects(g).empty());
}

TEST(WindowRedraw, AChildWindowRedrawsItselfWholeAtItsOwnPlace) {
	Gui g;
	PlaceContainer *pf = nullptr;
	GUI::Window *w = g.child(GUI::Window::MODE_NORMAL, rect(50, 40, 30, 20), &pf);
	w->show();
	g.flush();
	g.painter.clear_calls();
	w->redraw_all();
	EXPECT_EQ(g.painter.count_calls("set_clip_rect 1 50 40 30 20"), 1);
	for (const std::string &c : g.painter.calls) {
		if (c.rfind("set_clip_rect 1 ", 0) == 0) {
			// The frames inside set narrower clips of their own, in screen coordinates; none may
			// reach outside the window's area.
			EXPECT_TRUE(rect(50, 40, 30, 20).contains(parse_rect(c, 1))) << c;
		}
	}
}

TEST(WindowRedraw, AFrameThatDeletesAWindowWhileItIsDrawnStopsNothingElse) {
	class Wrecker : public BlockWidget {
	public:
		GUI::Window *victim = nullptr;
		void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override {
			BlockWidget::draw(p_pos, p_size, p_exposed);
			if (victim) {
				GUI::Window *v = victim;
				// Cleared before the delete, so that a later draw of this widget does not delete
				// the same window twice.
				victim = nullptr;
				memdelete(v);
			}
		}
	};
	// A widget of the root deletes a window drawn after it; a widget of one
	// window deletes the next window of the same stack.
	for (bool from_root : { true, false }) {
		Gui g;
		PlaceContainer *pf = nullptr;
		GUI::Window *first = g.child(GUI::Window::MODE_NORMAL, rect(10, 10, 40, 40), &pf);
		GUI::Window *second = g.child(GUI::Window::MODE_NORMAL, rect(60, 10, 40, 40));
		first->raise();
		Wrecker *wrecker = memnew(Wrecker);
		(from_root ? g.frame : pf)->place(wrecker, rect(0, 0, 40, 40));
		wrecker->victim = from_root ? first : second;
		// Read now because the victim no longer exists after the flush. One pixel in from the
		// corner lies inside it.
		Point victim_at = wrecker->victim->get_pos() + Point(1, 1);
		first->show();
		second->show();
		g.flush();
		// The hit test walks the windows that are left; finding the root here shows that the
		// victim is out of the list.
		EXPECT_EQ(g.root.find_window_at_pos(victim_at), &g.root) << (from_root ? "from the root" : "from a window");
		// A second frame over the whole screen draws everything that survived.
		g.root.update(rect(0, 0, 200, 150));
		g.flush();
	}
}

} // namespace
