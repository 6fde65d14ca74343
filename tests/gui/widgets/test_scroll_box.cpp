// Scroll boxes: the parts and their order, bars and arrows shown only while there is something to scroll, the content moved by bar, arrows and wheel and clipped to the view, and the offsets kept inside the content when it shrinks.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "gui/base/painter.h"
#include "gui/containers/box_container.h"
#include "gui/containers/scroll_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/bar_skin.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/scroll_box.h"
#include "os/keyboard.h"

using GUI::Point;
using GUI::Rect;
using GUI::ScrollBox;
using namespace widget_test;

namespace {

// Checks a scroll box from outside: input goes in through the window, and the results are read
// from the two ranges, the visibility of the parts and the painted pixels. BoxGui builds a window
// with exact, separation-free sizes, and Chart supplies content whose mark shows how far it was
// moved and where it was clipped. The bars and the scroll container share the same range objects,
// so a change made by any of them reaches the others. Positions and visibility can be relied on
// only after settle has run following a change of content.
const GUI::Color CONTENT(0, 90, 160);
const GUI::Color MARK(230, 20, 20);
const GUI::Color ARROW_BG(120, 0, 120);
const int THICK = 10; // every bar and arrow button is this thick in the test skin
const int MARK_SIZE = 6;

// Content of a chosen size: filled, with a small mark at a known place.
class Chart : public BlockWidget {
public:
	Point mark;
	Chart(Point p_need, Point p_mark) :
			BlockWidget(p_need),
			mark(p_mark) {}
	// Paints from its own corner and ignores the position and clip it is given. Any shift or cut
	// seen in the pixels therefore comes from the scroll container, which is what the tests want
	// to measure.
	void draw(const Point &, const Point &p_size, const Rect &) override {
		get_painter()->draw_fill_rect(Point(), p_size, CONTENT);
		get_painter()->draw_fill_rect(mark, Point(MARK_SIZE, MARK_SIZE), MARK);
	}
	void resize_to(Point p_need) {
		// The new size has to be in place before the check, which compares against it and lets the
		// containers around the chart lay out again.
		need = p_need;
		check_minimum_size();
	}
};

// A scroll box filling a W x H window; bars and arrows THICK across, no separations.
struct BoxGui {
	enum {
		W = 130,
		H = 90,
	};
	// Declared before gui because the initializer of gui assigns it. The window and the box inside
	// it thus use the same container.
	FillContainer *fill;
	Gui gui{ W, H, fill = memnew(FillContainer) };
	ScrollBox *box;
	Chart *chart = nullptr;

	explicit BoxGui(bool p_arrows) {
		bar_skin::dress(gui.skin, THICK);
		GUI::StyleBox arrow(0, ARROW_BG, ARROW_BG, ARROW_BG);
		for (int sb : { GUI::SB_ARROWBUTTON_NORMAL, GUI::SB_ARROWBUTTON_PRESSED, GUI::SB_ARROWBUTTON_HOVER }) {
			gui.skin.set_stylebox(sb, arrow);
		}
		gui.skin.set_stylebox(GUI::SB_ARROWBUTTON_FOCUS, GUI::StyleBox());
		// Without bitmaps the arrow buttons take their size from the constant set below, which
		// keeps them as thick as the bars.
		for (int b : { GUI::BITMAP_ARROW_UP, GUI::BITMAP_ARROW_DOWN, GUI::BITMAP_ARROW_LEFT, GUI::BITMAP_ARROW_RIGHT }) {
			gui.skin.set_bitmap(b, -1);
		}
		gui.skin.set_constant(GUI::C_ARROWBUTTON_ARROW_SIZE, THICK);
		gui.skin.set_constant(GUI::C_ARROWBUTTON_DISPLACEMENT, 0);
		gui.skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, 0);
		box = memnew(ScrollBox(p_arrows));
		// With no gaps the view is exactly what the bars leave: 130 - 10 = 120 wide and 90 - 10 =
		// 80 high when both are shown.
		box->set_separation(0);
		fill->add(box);
		settle();
	}
	// Hiding or showing a bar changes the layout again; a few passes settle it.
	void settle() {
		// One pass can hide a bar, which enlarges the view and so the page of the other axis, and
		// that can in turn change whether the other bar is needed.
		for (int i = 0; i < 4; i++) {
			gui.layout();
		}
	}
	// Call it once per box. A box keeps its first frame and ignores later ones, so a second call
	// would leave chart pointing at content that is not in the box.
	void put(Point p_size, Point p_mark = Point(40, 30)) {
		chart = memnew(Chart(p_size, p_mark));
		box->set_frame(chart);
		settle();
	}
	// Goes through the window, so hit testing and the shift to the part under the point are tested
	// too. Wheel buttons also get a release, which must not scroll a second time.
	void click(Point p_at, int p_button = GUI::BUTTON_LEFT, int p_mods = 0) {
		gui.window.mouse_button(p_at, p_button, true, p_mods);
		gui.window.mouse_button(p_at, p_button, false, p_mods);
	}
	// The visible area in window coordinates, from the last layout; read it after settle.
	Rect view() { return Rect(box->get_scroll_container()->get_global_pos(), box->get_scroll_container()->get_size_cache()); }
	// The order is fixed: vertical bar, horizontal bar, then arrows up, down, left, right. Tests
	// compare the whole list, so they must name the parts in this order. A box built without
	// arrows returns null for them, hence the check before asking for visibility.
	std::vector<GUI::Frame *> visible_parts() {
		std::vector<GUI::Frame *> out;
		for (GUI::Frame *f : { (GUI::Frame *)box->get_v_scrollbar(), (GUI::Frame *)box->get_h_scrollbar() }) {
			if (f->is_visible()) {
				out.push_back(f);
			}
		}
		for (GUI::Direction d : { GUI::UP, GUI::DOWN, GUI::LEFT, GUI::RIGHT }) {
			if (box->get_arrow(d) && box->get_arrow(d)->is_visible()) {
				out.push_back(box->get_arrow(d));
			}
		}
		return out;
	}
};

// Right and bottom edges are exclusive, so rectangles that merely touch share nothing and give an
// empty Rect at the origin, the same as what is expected when a colour isn't found.
Rect intersection(const Rect &a, const Rect &b) {
	int x0 = std::max(a.pos.x, b.pos.x), y0 = std::max(a.pos.y, b.pos.y);
	int x1 = std::min(a.pos.x + a.size.x, b.pos.x + b.size.x), y1 = std::min(a.pos.y + a.size.y, b.pos.y + b.size.y);
	if (x1 <= x0 || y1 <= y0) {
		return Rect();
	}
	return Rect(Point(x0, y0), Point(x1 - x0, y1 - y0));
}

// The range's own rule for a set value: clamped to [min, max - page], then the nearest whole step.
double range_rule(double p_value, double p_max, double p_page) {
	double v = std::min(p_value, p_max - p_page);
	v = std::max(v, 0.0);
	return floor(v + 0.5);
}

TEST(ScrollBox, ThePartsSitInTheirCellsAndBoxesInOrder) {
	for (bool arrows : { false, true }) {
		SCOPED_TRACE(arrows ? "with arrows" : "without arrows");
		BoxGui g(arrows);
		std::vector<GUI::Frame *> cells = children_of(g.box);
		// A fatal check, because the lines below index the three cells.
		ASSERT_EQ(cells.size(), 3u);
		EXPECT_EQ(cells[0], g.box->get_scroll_container());
		// The casts test the kind of box as well as its place: the second cell must be a vertical
		// box and the third a horizontal one, or the pointer is null.
		GUI::Container *v_box = dynamic_cast<GUI::VBoxContainer *>(cells[1]);
		GUI::Container *h_box = dynamic_cast<GUI::HBoxContainer *>(cells[2]);
		ASSERT_TRUE(v_box && h_box);
		std::vector<GUI::Frame *> v_parts = children_of(v_box), h_parts = children_of(h_box);
		if (arrows) {
			std::vector<GUI::Frame *> v_want = { g.box->get_arrow(GUI::UP), g.box->get_v_scrollbar(), g.box->get_arrow(GUI::DOWN) };
			std::vector<GUI::Frame *> h_want = { g.box->get_arrow(GUI::LEFT), g.box->get_h_scrollbar(), g.box->get_arrow(GUI::RIGHT) };
			EXPECT_EQ(v_parts, v_want);
			EXPECT_EQ(h_parts, h_want);
			for (GUI::Direction d : { GUI::UP, GUI::DOWN, GUI::LEFT, GUI::RIGHT }) {
				EXPECT_EQ(g.box->get_arrow(d)->get_dir(), d);
			}
		} else {
			EXPECT_EQ(v_parts, std::vector<GUI::Frame *>{ g.box->get_v_scrollbar() });
			EXPECT_EQ(h_parts, std::vector<GUI::Frame *>{ g.box->get_h_scrollbar() });
			EXPECT_EQ(g.box->get_arrow(GUI::UP), nullptr);
		}
		// The same objects and not equal copies: a bar moves the content just by setting the range
		// that the scroll container reads.
		EXPECT_EQ(g.box->get_v_scrollbar()->get_range(), g.box->get_v_range());
		EXPECT_EQ(g.box->get_h_scrollbar()->get_range(), g.box->get_h_range());
		EXPECT_EQ(g.box->get_v_range(), g.box->get_scroll_container()->get_v_range());
		EXPECT_EQ(g.box->get_h_range(), g.box->get_scroll_container()->get_h_range());
	}
}

TEST(ScrollBox, OptionsReachTheScrollContainer) {
	BoxGui g(false);
	GUI::ScrollContainer *sc = g.box->get_scroll_container();
	// One option is changed per axis, so the checks also catch a setter that reaches the wrong
	// axis: expand across must not switch on expand down, and stopping the vertical scroll must
	// leave the horizontal one on.
	g.box->set_expand_h(true);
	g.box->set_scroll_v(false);
	EXPECT_TRUE(sc->get_expand_h() && g.box->get_expand_h());
	EXPECT_FALSE(sc->get_expand_v() || g.box->get_expand_v());
	EXPECT_FALSE(sc->get_scroll_v() || g.box->get_scroll_v());
	EXPECT_TRUE(sc->get_scroll_h() && g.box->get_scroll_h());
	g.box->set_expand_v(true);
	g.box->set_scroll_h(false);
	EXPECT_TRUE(g.box->get_expand_v());
	EXPECT_FALSE(g.box->get_scroll_h());
}

TEST(ScrollBox, ASecondFrameIsIgnored) {
	BoxGui g(false);
	g.put(Point(50, 40));
	Chart *other = memnew(Chart(Point(300, 300), Point()));
	g.box->set_frame(other);
	std::vector<GUI::Frame *> inside = children_of(g.box->get_scroll_container());
	EXPECT_EQ(inside, std::vector<GUI::Frame *>{ g.chart });
	// The box did not take the second frame, so it is still the test's to free.
	memdelete(other);
}

TEST(ScrollBox, BarsAndArrowsShowOnlyOnTheAxesThatCanScroll) {
	const struct {
		const char *name;
		Point content;
		bool h, v; // shown
	} cases[] = {
		{ "fits", Point(50, 40), false, false },
		{ "fits beside the bars", Point(BoxGui::W - THICK, BoxGui::H - THICK), false, false },
		{ "too wide", Point(400, 40), true, false },
		{ "too tall", Point(50, 300), false, true },
		{ "both", Point(400, 300), true, true },
	};
	for (const auto &c : cases) {
		for (bool arrows : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (arrows ? " with arrows" : ""));
			BoxGui g(arrows);
			g.put(c.content);
			EXPECT_EQ(g.box->get_h_scrollbar()->is_visible(), c.h);
			EXPECT_EQ(g.box->get_v_scrollbar()->is_visible(), c.v);
			if (arrows) {
				EXPECT_EQ(g.box->get_arrow(GUI::LEFT)->is_visible(), c.h);
				EXPECT_EQ(g.box->get_arrow(GUI::RIGHT)->is_visible(), c.h);
				EXPECT_EQ(g.box->get_arrow(GUI::UP)->is_visible(), c.v);
				EXPECT_EQ(g.box->get_arrow(GUI::DOWN)->is_visible(), c.v);
			}
			// The view takes what the shown bars leave.
			Point want(BoxGui::W - (c.v ? THICK : 0), BoxGui::H - (c.h ? THICK : 0));
			EXPECT_EQ(g.view().size.x, want.x);
			EXPECT_EQ(g.view().size.y, want.y);
			// The maximum is the content's size even when it is smaller than the page: content 50
			// wide in a view of 130 gives maximum 50 and page 130, and the bar is hidden.
			EXPECT_EQ(g.box->get_h_range()->get_max(), c.content.x);
			EXPECT_EQ(g.box->get_h_range()->get_page(), want.x);
			EXPECT_EQ(g.box->get_v_range()->get_max(), c.content.y);
			EXPECT_EQ(g.box->get_v_range()->get_page(), want.y);
		}
	}
}

TEST(ScrollBox, PartsAppearOnceARangeCanScroll) {
	BoxGui g(true);
	g.put(Point(50, 40));
	EXPECT_TRUE(g.visible_parts().empty());
	// Growing the same chart in place, rather than using a new box, shows that hidden parts
	// return. The height of 300 exceeds the view while the width of 50 doesn't, so the horizontal
	// parts stay hidden.
	g.chart->resize_to(Point(50, 300));
	g.settle();
	std::vector<GUI::Frame *> want = { g.box->get_v_scrollbar(), g.box->get_arrow(GUI::UP), g.box->get_arrow(GUI::DOWN) };
	EXPECT_EQ(g.visible_parts(), want);
}

// Each way of scrolling, from the offsets (h, v) = (100, 100) on 400 x 300 content in a
// 120 x 80 view (with arrows the bars are shorter by two arrow buttons).
TEST(ScrollBox, BarsArrowsAndTheWheelMoveTheContent) {
	const int VIEW_W = BoxGui::W - THICK, VIEW_H = BoxGui::H - THICK;
	enum Way {
		WHEEL_DOWN,
		WHEEL_UP,
		ALT_WHEEL_DOWN,
		ALT_WHEEL_UP,
		PAGE_CLICK_BELOW,
		PAGE_CLICK_LEFT,
		DRAG_V,
		DRAG_H,
		ARROW_UP,
		ARROW_DOWN,
		ARROW_LEFT,
		ARROW_RIGHT,
		BAR_WHEEL_DOWN,
		KEY_DOWN_ON_BAR,
	};
	// The amounts are fractions of the view, 120 x 80: an eighth for the wheel over the content,
	// 10 down or 15 across with Alt; a quarter for an arrow or the wheel over a bar; a whole view
	// for a click on the track. The click left of the grabber gives 100 - 120 = -20, which the
	// range turns into 0. With arrows the track is 60 instead of 80, so the same 8 pixel drag
	// moves 40 instead of 30.
	const struct {
		const char *name;
		Way way;
		bool arrows;
		double h, v; // the offsets afterwards, before the range's rounding
	} cases[] = {
		{ "wheel down over the content", WHEEL_DOWN, false, 100, 100 + VIEW_H / 8.0 },
		{ "wheel up over the content", WHEEL_UP, false, 100, 100 - VIEW_H / 8.0 },
		{ "Alt and wheel down", ALT_WHEEL_DOWN, false, 100 - VIEW_W / 8.0, 100 },
		{ "Alt and wheel up", ALT_WHEEL_UP, false, 100 + VIEW_W / 8.0, 100 },
		{ "click on the vertical track below the grabber", PAGE_CLICK_BELOW, false, 100, 100 + VIEW_H },
		{ "click on the horizontal track left of the grabber", PAGE_CLICK_LEFT, false, 100 - VIEW_W, 100 },
		// Dragging by d pixels moves by d x content / track.
		{ "drag the vertical grabber 8 down", DRAG_V, false, 100, 100 + 8 * 300.0 / VIEW_H },
		{ "drag the horizontal grabber 12 right", DRAG_H, false, 100 + 12 * 400.0 / VIEW_W, 100 },
		{ "drag with arrows", DRAG_V, true, 100, 100 + 8 * 300.0 / (VIEW_H - 2 * THICK) },
		{ "up arrow", ARROW_UP, true, 100, 100 - VIEW_H / 4.0 },
		{ "down arrow", ARROW_DOWN, true, 100, 100 + VIEW_H / 4.0 },
		{ "left arrow", ARROW_LEFT, true, 100 - VIEW_W / 4.0, 100 },
		{ "right arrow", ARROW_RIGHT, true, 100 + VIEW_W / 4.0, 100 },
		{ "wheel down over the bar", BAR_WHEEL_DOWN, false, 100, 100 + VIEW_H / 4.0 },
		{ "Down key on the focused bar", KEY_DOWN_ON_BAR, false, 100, 101 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		BoxGui g(c.arrows);
		// At offsets of 100 the mark appears at (50, 40), inside the view. After the two track
		// clicks it lies outside, at y = -40 and at x = 150, so those rows expect no mark at all.
		g.put(Point(400, 300), Point(150, 140));
		ASSERT_EQ(g.view().size.x, VIEW_W);
		ASSERT_EQ(g.view().size.y, VIEW_H);
		g.box->get_h_range()->set(100);
		g.box->get_v_range()->set(100);
		GUI::ScrollBar *vb = g.box->get_v_scrollbar();
		GUI::ScrollBar *hb = g.box->get_h_scrollbar();
		Point vbar = vb->get_global_pos(), hbar = hb->get_global_pos();
		int v_track = vb->get_size_cache().y, h_track = hb->get_size_cache().x;
		Point inside(20, 20);
		switch (c.way) {
			case WHEEL_DOWN:
				g.click(inside, GUI::BUTTON_WHEEL_DOWN);
				break;
			case WHEEL_UP:
				g.click(inside, GUI::BUTTON_WHEEL_UP);
				break;
			case ALT_WHEEL_DOWN:
				g.click(inside, GUI::BUTTON_WHEEL_DOWN, KEY_MASK_ALT);
				break;
			case ALT_WHEEL_UP:
				g.click(inside, GUI::BUTTON_WHEEL_UP, KEY_MASK_ALT);
				break;
			case PAGE_CLICK_BELOW:
				g.click(vbar + Point(THICK / 2, v_track - 2));
				// Near the far end of the track, at 78 of 80. The grabber begins at 80 x 100 / 300
				// = 26, so this is below it, while 2 on the horizontal bar is left of its start at
				// 30.
				break;
			case PAGE_CLICK_LEFT:
				g.click(hbar + Point(2, THICK / 2));
				break;
			case DRAG_V:
			case DRAG_H: {
				bool v = c.way == DRAG_V;
				GUI::ScrollBar *bar = v ? vb : hb;
				// Two pixels past the grabber's start, so that the press takes hold of it instead
				// of paging. The drag is measured from this point, so the exact place on the
				// grabber doesn't matter.
				Point on = (v ? vbar : hbar) + (v ? Point(THICK / 2, bar->get_grabber_offset() + 2) : Point(bar->get_grabber_offset() + 2, THICK / 2));
				Point by = v ? Point(0, 8) : Point(12, 0);
				g.gui.window.mouse_button(on, GUI::BUTTON_LEFT, true, 0);
				g.gui.window.mouse_motion(on + by, by, GUI::BUTTON_MASK_LEFT);
				g.gui.window.mouse_button(on + by, GUI::BUTTON_LEFT, false, 0);
				break;
			}
			case ARROW_UP:
			case ARROW_DOWN:
			case ARROW_LEFT:
			case ARROW_RIGHT: {
				static const GUI::Direction dirs[] = { GUI::UP, GUI::DOWN, GUI::LEFT, GUI::RIGHT };
				// The index is the distance from ARROW_UP, so the four arrow entries of Way must
				// stay together and in the same order as dirs.
				GUI::ArrowButton *a = g.box->get_arrow(dirs[c.way - ARROW_UP]);
				g.click(a->get_global_pos() + Point(THICK / 2, THICK / 2));
				break;
			}
			case BAR_WHEEL_DOWN:
				g.click(vbar + Point(THICK / 2, v_track / 2), GUI::BUTTON_WHEEL_DOWN);
				break;
			case KEY_DOWN_ON_BAR:
				// The focus is set directly, since a click to get it could also page the bar and
				// spoil the expected 101.
				g.gui.window.set_focus(vb);
				g.gui.window.key(0, KEY_DOWN, true, false, 0);
				break;
		}
		(void)h_track;
		// Both axes are computed and checked in every row, so a way of scrolling that also moved
		// the other axis would fail.
		double h = range_rule(c.h, 400, VIEW_W), v = range_rule(c.v, 300, VIEW_H);
		EXPECT_EQ(g.box->get_h_range()->get(), h);
		EXPECT_EQ(g.box->get_v_range()->get(), v);

		// The content is drawn moved by the offsets, and only inside the view.
		g.gui.draw();
		Rect whole(Point(), Point(BoxGui::W, BoxGui::H));
		// Scrolling right and down moves the content left and up, so the offsets are subtracted.
		// They are whole numbers after the range's rounding, so the casts lose nothing.
		Rect mark(Point(150 - (int)h, 140 - (int)v), Point(MARK_SIZE, MARK_SIZE));
		Rect want_mark = intersection(mark, g.view());
		Rect got_mark = bounds_of(g.gui.painter, MARK, whole);
		EXPECT_EQ(got_mark.pos.x, want_mark.pos.x);
		EXPECT_EQ(got_mark.pos.y, want_mark.pos.y);
		EXPECT_EQ(got_mark.size.x, want_mark.size.x);
		EXPECT_EQ(got_mark.size.y, want_mark.size.y);
		// The content is larger than the view at these offsets, so its colour has to reach all
		// four edges of the view and stop there. The small mark covers some of it but can't change
		// the bounds.
		Rect content = bounds_of(g.gui.painter, CONTENT, whole);
		EXPECT_EQ(content.pos.x, 0);
		EXPECT_EQ(content.pos.y, 0);
		EXPECT_EQ(content.size.x, VIEW_W) << "clipped to the view";
		EXPECT_EQ(content.size.y, VIEW_H) << "clipped to the view";
	}
}

TEST(ScrollBox, TheMarkLeavesTheViewWhenScrolledPastIt) {
	BoxGui g(false);
	g.put(Point(400, 300), Point(10, 10));
	// The mark covers rows 10 to 15 of the content; at offset 50 it would start at -40, above the
	// view.
	g.box->get_v_range()->set(50);
	g.gui.draw();
	EXPECT_EQ(bounds_of(g.gui.painter, MARK, Rect(Point(), Point(BoxGui::W, BoxGui::H))).size.x, 0);
}

// Scrolled to the far corner, the content shrinks; the offsets stay within what is left.
TEST(ScrollBox, OffsetsStayInsideTheContentWhenItShrinks) {
	const int VIEW_W = BoxGui::W - THICK, VIEW_H = BoxGui::H - THICK;
	const struct {
		const char *name;
		Point to;
		bool h, v; // still scrolling
	} cases[] = {
		{ "both smaller", Point(200, 150), true, true },
		{ "only narrower", Point(150, 300), true, true },
		{ "fits across", Point(80, 300), false, true },
		{ "fits", Point(60, 50), false, false },
		{ "nothing", Point(0, 0), false, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		BoxGui g(true);
		g.put(Point(400, 300));
		// Far past the end on purpose: the range cuts 1000 to 400 - 120 = 280 and 300 - 80 = 220,
		// the far corner.
		g.box->get_h_range()->set(1000);
		g.box->get_v_range()->set(1000);
		ASSERT_EQ(g.box->get_h_range()->get(), 400 - VIEW_W);
		ASSERT_EQ(g.box->get_v_range()->get(), 300 - VIEW_H);
		g.chart->resize_to(c.to);
		g.settle();
		Point view = g.view().size;
		EXPECT_EQ(view.x, BoxGui::W - (c.v ? THICK : 0));
		EXPECT_EQ(view.y, BoxGui::H - (c.h ? THICK : 0));
		// When a bar disappears, the view grows and the last valid offset shrinks with it. For 80
		// x 300 the bottom bar goes, the view becomes 90 high, and the vertical offset drops from
		// 220 to 210 although the content kept its height.
		double h = std::max(0, c.to.x - view.x), v = std::max(0, c.to.y - view.y);
		EXPECT_EQ(g.box->get_h_range()->get(), h);
		EXPECT_EQ(g.box->get_v_range()->get(), v);
		// The range alone isn't enough: the chart itself must have been placed again at the
		// corrected offset.
		EXPECT_EQ(g.chart->get_global_pos().x, g.view().pos.x - (int)h);
		EXPECT_EQ(g.chart->get_global_pos().y, g.view().pos.y - (int)v);
		EXPECT_EQ(g.box->get_h_scrollbar()->is_visible(), c.h);
		EXPECT_EQ(g.box->get_v_scrollbar()->is_visible(), c.v);
		EXPECT_EQ(g.box->get_arrow(GUI::DOWN)->is_visible(), c.v);
	}
}

TEST(ScrollBox, WithoutAWindowOrAFrameNothingBreaks) {
	// Built without a window, so there is no skin or layout behind it. Setting a range, giving a
	// null frame, which adds no child, and deleting the box must all work in that state.
	ScrollBox *loose = memnew(ScrollBox(true));
	loose->get_v_range()->set(30);
	loose->set_frame(nullptr);
	EXPECT_EQ(children_of(loose->get_scroll_container()).size(), 0u);
	memdelete(loose);
}

} // namespace
