// Scroll bars: the grabber drawn where the range's value and page put it, paging clicks beside it, drags, the wheel and the keys on the range, focus by default and hiding with a shared range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/scroll_bar.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace widget_test;

namespace {

// Drives scroll bars with clicks, drags, wheel turns and keys, then compares the range's value,
// the geometry the bar reports and the painted pixels. The table tests build a fresh BarGui for
// each row, set the range's limits before its value so that the value is clamped against the right
// ones, and check the result against Model, which redoes the arithmetic without asking the bar.
// Direct calls to the bar use its own coordinates; the window test sends the same kinds of event
// through the window, which adds the shift to the bar's position and the focus. The focus default
// is shared by all bars, so the test that changes it restores it.
const GUI::Color BAR(60, 60, 60);
const int ACROSS = 20; // the bar's thickness in every test window

// A window that holds one bar and nothing else, so that along positions in the bar and in the
// window are the same and pixels can be compared with the bar's own numbers without a shift. The
// pointer to the container is assigned inside the initializer of gui, which runs first; it has no
// initializer of its own that would overwrite it afterwards.
struct BarGui {
	Gui gui;
	GUI::ScrollBar *bar;
	FillContainer *fill;
	GUI::Orientation orientation;
	int length;

	BarGui(GUI::Orientation p_orientation, int p_length, int p_margin, int p_grabber_constant) :
			gui(p_orientation == GUI::HORIZONTAL ? p_length : ACROSS, p_orientation == GUI::HORIZONTAL ? ACROSS : p_length,
					fill = memnew(FillContainer)),
			orientation(p_orientation),
			length(p_length) {
		// The bar's box sets the margins that shorten the track. The grabber's box has margin 0,
		// so it adds nothing to the grabber's size, and its colour differs from BAR, so that the
		// pixel scan can tell the two apart.
		GUI::StyleBox box(p_margin, BAR, BAR, BAR);
		gui.skin.set_stylebox(GUI::SB_SCROLLBAR_NORMAL_H, box);
		gui.skin.set_stylebox(GUI::SB_SCROLLBAR_NORMAL_V, box);
		// An empty focus box keeps a focused bar from painting over the pixels that are counted
		// later.
		gui.skin.set_stylebox(GUI::SB_SCROLLBAR_FOCUS, GUI::StyleBox());
		GUI::StyleBox grabber(0, GRABBER, GRABBER, GRABBER);
		gui.skin.set_stylebox(GUI::SB_SCROLLBAR_GRABBER_H, grabber);
		gui.skin.set_stylebox(GUI::SB_SCROLLBAR_GRABBER_V, grabber);
		// No grip bitmap: a grip drawn in the middle of the grabber would hide some of its pixels
		// and make the count in drawn_grabber too small.
		gui.skin.set_bitmap(GUI::BITMAP_SCROLLBAR_GRIP_H, -1);
		gui.skin.set_bitmap(GUI::BITMAP_SCROLLBAR_GRIP_V, -1);
		gui.skin.set_constant(GUI::C_SCROLLBAR_GRABBER_SIZE, p_grabber_constant);
		if (p_orientation == GUI::HORIZONTAL) {
			bar = memnew(GUI::HScrollBar);
		} else {
			bar = memnew(GUI::VScrollBar);
		}
		fill->add(bar);
		gui.layout();
	}
	GUI::RangeBase *range() { return bar->get_range(); }
	// Turns a distance along the bar into a point on its middle line, so that one table can serve
	// both orientations: 30 becomes (30, 10) on a horizontal bar and (10, 30) on a vertical one.
	Point at(int p_along) const { return orientation == GUI::HORIZONTAL ? Point(p_along, ACROSS / 2) : Point(ACROSS / 2, p_along); }

	// The first grabber pixel and the grabber's length along the middle line, as drawn.
	std::pair<int, int> drawn_grabber() {
		gui.draw();
		int first = -1;
		int count = 0;
		for (int i = 0; i < length; i++) {
			Point p = at(i);
			if (gui.painter.pixel(p.x, p.y) == GRABBER) {
				if (first < 0) {
					first = i;
				}
				count++;
			}
		}
		return std::make_pair(first, count);
	}
};

// The bar's rules worked independently: track = length - both margins; the
// grabber is track × page / span truncated, at most the track and at least the
// constant; it sits track × unit value truncated past the leading margin and
// is drawn one pixel longer.
struct Model {
	int track, size, offset;
	Model(int p_length, int p_margin, int p_constant, double p_min, double p_max, double p_page, double p_value) {
		track = p_length - 2 * p_margin;
		double span = p_max - p_min;
		// With no span there is nothing to divide by. The size is then 1 and not the constant: the
		// row with range 5..5 and constant 9 expects a grabber of 1, drawn as 2 pixels at position
		// 0.
		if (span == 0) {
			size = 1;
			offset = 0;
			return;
		}
		size = (int)(track * (p_page / span));
		// The cap at the track comes before the constant's minimum, so a constant longer than the
		// track wins and the grabber may outgrow the track. A page of 40 on a span of 10 with
		// track 76 gives 304, cut to 76.
		size = size < track ? size : track;
		size = size > p_constant ? size : p_constant;
		// The offset uses the whole track, not the track less the grabber. With length 120 and
		// margins 4 the track is 112; a page of 25 gives size 28, and value 30 gives 33.6, cut to
		// 33, so 29 pixels are drawn from position 37.
		offset = (int)(track * ((p_value - p_min) / span));
	}
};

struct GeometryCase {
	const char *name;
	GUI::Orientation orientation;
	int length, margin, constant;
	double min, max, page, value;
};

TEST(ScrollBar, TheGrabberIsDrawnWhereValueAndPagePutIt) {
	const std::vector<GeometryCase> cases = {
		{ "vertical 0..100 page 10 value 45", GUI::VERTICAL, 100, 0, 0, 0, 100, 10, 45 },
		{ "the size constant is a least length", GUI::VERTICAL, 100, 0, 16, 0, 100, 10, 45 },
		{ "horizontal with margins", GUI::HORIZONTAL, 120, 4, 0, 0, 100, 25, 30 },
		{ "vertical with margins at the end", GUI::VERTICAL, 90, 3, 5, 0, 200, 50, 150 },
		{ "a page larger than the span fills the track", GUI::HORIZONTAL, 80, 2, 0, 0, 10, 40, 0 },
		{ "an offset range", GUI::HORIZONTAL, 100, 0, 0, 20, 120, 10, 70 },
		{ "page 0 shrinks to the constant", GUI::VERTICAL, 100, 0, 6, 0, 100, 0, 50 },
		{ "an empty range", GUI::HORIZONTAL, 100, 0, 9, 5, 5, 0, 5 },
	};
	for (const GeometryCase &c : cases) {
		BarGui g(c.orientation, c.length, c.margin, c.constant);
		// Limits and page go in before the value, which is clamped to what the range holds at that
		// moment. Value 150 of the 0..200 row would not survive if it were set while the upper
		// limit was still lower.
		g.range()->set_min(c.min);
		g.range()->set_max(c.max);
		g.range()->set_page(c.page);
		g.range()->set(c.value);
		Model m(c.length, c.margin, c.constant, c.min, c.max, c.page, c.value);
		EXPECT_EQ(g.bar->get_margins_size(), 2 * c.margin) << c.name;
		EXPECT_EQ(g.bar->get_grabber_size(), m.size) << c.name;
		EXPECT_EQ(g.bar->get_grabber_offset(), m.offset) << c.name;
		// The reported offset starts at the track, the drawn one at the window's edge, hence the
		// added margin. In the row with length 90 and margin 3 the track is 84, so size 21 and
		// offset 63 are drawn as 22 pixels from 66.
		EXPECT_EQ(g.drawn_grabber(), std::make_pair(c.margin + m.offset, m.size + 1)) << c.name;
	}
}

// One step of a scripted interaction. The meaning of arg depends on the kind: a position, a
// distance from an edge of the grabber, a key code or a range value; wheel steps ignore it.
struct Input {
	enum Kind {
		PRESS, // left press at an along position
		PRESS_AT_OFFSET, // left press at the grabber offset plus arg
		PRESS_AFTER_GRABBER, // left press at offset + grabber size + arg
		MOTION,
		RELEASE,
		WHEEL_UP,
		WHEEL_DOWN,
		KEY,
		SET,
	} kind;
	double arg;
};

// A script and the state expected after its last step. A row whose inputs end without a release
// can expect the bar to be still grabbing.
struct InputCase {
	const char *name;
	GUI::Orientation orientation;
	double min, max, page;
	std::vector<Input> inputs;
	double want;
	bool want_grabbing;
};

TEST(ScrollBar, ClicksDragsWheelAndKeysMoveTheRange) {
	typedef Input I;
	// Length 100, margins 0: the track is 100 pixels.
	const std::vector<InputCase> cases = {
		{ "a press just before the grabber pages back", GUI::VERTICAL, 0, 100, 10,
				{ { I::SET, 45 }, { I::PRESS_AT_OFFSET, -1 }, { I::RELEASE, 0 } }, 35, false },
		{ "a press just after the grabber pages forward", GUI::VERTICAL, 0, 100, 10,
				{ { I::SET, 45 }, { I::PRESS_AFTER_GRABBER, 1 }, { I::RELEASE, 0 } }, 55, false },
		{ "a press at the offset starts a drag", GUI::VERTICAL, 0, 100, 10, { { I::SET, 45 }, { I::PRESS_AT_OFFSET, 0 } }, 45, true },
		{ "a press at the grabber's end starts a drag", GUI::VERTICAL, 0, 100, 10,
				{ { I::SET, 45 }, { I::PRESS_AFTER_GRABBER, 0 } }, 45, true },
		{ "a drag by half the track", GUI::VERTICAL, 0, 100, 10, { { I::PRESS, 2 }, { I::MOTION, 52 } }, 50, true },
		{ "a drag past the end stops at max - page", GUI::HORIZONTAL, 0, 100, 10, { { I::PRESS, 2 }, { I::MOTION, 400 } }, 90, true },
		{ "a drag before the start stops at min", GUI::HORIZONTAL, 0, 100, 10,
				{ { I::SET, 50 }, { I::PRESS, 52 }, { I::MOTION, -300 } }, 0, true },
		{ "a drag before the start, then motion after the release moves nothing", GUI::HORIZONTAL, 20, 120, 10,
				{ { I::SET, 57 }, { I::PRESS_AT_OFFSET, 3 }, { I::MOTION, -1000 }, { I::RELEASE, 0 }, { I::MOTION, 1000 } }, 20, false },
		{ "a press and release on the grabber keep the value", GUI::HORIZONTAL, 20, 120, 10, { { I::SET, 57 }, { I::PRESS_AT_OFFSET, 3 }, { I::RELEASE, 0 } }, 57, false },
		{ "wheel up on a vertical bar", GUI::VERTICAL, 0, 100, 40, { { I::SET, 50 }, { I::WHEEL_UP, 0 } }, 40, false },
		{ "wheel up on a horizontal bar", GUI::HORIZONTAL, 0, 100, 40, { { I::SET, 50 }, { I::WHEEL_UP, 0 } }, 60, false },
		{ "wheel down on a vertical bar", GUI::VERTICAL, 0, 100, 40, { { I::SET, 50 }, { I::WHEEL_DOWN, 0 } }, 60, false },
		{ "wheel down on a horizontal bar", GUI::HORIZONTAL, 0, 100, 40, { { I::SET, 50 }, { I::WHEEL_DOWN, 0 } }, 40, false },
		{ "page 0: clicks beside the grabber change nothing", GUI::VERTICAL, 0, 100, 0,
				{ { I::SET, 50 }, { I::PRESS, 10 }, { I::RELEASE, 10 }, { I::PRESS, 90 }, { I::RELEASE, 90 } }, 50, false },
		{ "Up on a vertical bar", GUI::VERTICAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_UP } }, 49, false },
		{ "Down on a vertical bar", GUI::VERTICAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_DOWN } }, 51, false },
		{ "Left on a horizontal bar", GUI::HORIZONTAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_LEFT } }, 49, false },
		{ "Right on a horizontal bar", GUI::HORIZONTAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_RIGHT } }, 51, false },
		{ "Left on a vertical bar", GUI::VERTICAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_LEFT } }, 50, false },
		{ "Home", GUI::VERTICAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_HOME } }, 0, false },
		{ "End stops at max - page", GUI::HORIZONTAL, 0, 100, 10, { { I::KEY, KEY_END } }, 90, false },
		{ "Page Down is not the bar's", GUI::VERTICAL, 0, 100, 10, { { I::SET, 50 }, { I::KEY, KEY_PAGEDOWN } }, 50, false },
	};
	for (const InputCase &c : cases) {
		BarGui g(c.orientation, 100, 0, 0);
		GUI::RangeBase *r = g.range();
		r->set_min(c.min);
		r->set_max(c.max);
		r->set_page(c.page);
		// Rows that don't begin with SET start from the minimum, so their first press at 2 lands
		// on the grabber, which then covers 0 to 10.
		r->set(c.min);
		for (const Input &in : c.inputs) {
			// Read again before each step, because an earlier one may have moved the grabber.
			// After SET 45, PRESS_AT_OFFSET with -1 has to mean 44, not a place beside the old
			// grabber.
			int off = g.bar->get_grabber_offset();
			int gs = g.bar->get_grabber_size();
			switch (in.kind) {
				case Input::PRESS:
					g.bar->mouse_button(g.at((int)in.arg), GUI::BUTTON_LEFT, true, 0);
					break;
				case Input::PRESS_AT_OFFSET:
					g.bar->mouse_button(g.at(off + (int)in.arg), GUI::BUTTON_LEFT, true, 0);
					break;
				case Input::PRESS_AFTER_GRABBER:
					g.bar->mouse_button(g.at(off + gs + (int)in.arg), GUI::BUTTON_LEFT, true, 0);
					break;
				case Input::MOTION:
					// The left button is reported as held even for motion after a release. The row
					// that moves to 1000 after releasing therefore proves that the bar goes by its
					// own grabbing state and not by the mask.
					g.bar->mouse_motion(g.at((int)in.arg), Point(), GUI::BUTTON_MASK_LEFT);
					break;
				case Input::RELEASE:
					g.bar->mouse_button(g.at((int)in.arg), GUI::BUTTON_LEFT, false, 0);
					break;
				case Input::WHEEL_UP:
				case Input::WHEEL_DOWN: {
					int button = in.kind == Input::WHEEL_UP ? GUI::BUTTON_WHEEL_UP : GUI::BUTTON_WHEEL_DOWN;
					g.bar->mouse_button(g.at(50), button, true, 0);
					// The release is sent as well, to show that one notch moves the range once:
					// from 50 to 40 with page 40, not on to 30.
					g.bar->mouse_button(g.at(50), button, false, 0);
				} break;
				case Input::KEY: {
					bool vertical = c.orientation == GUI::VERTICAL;
					unsigned long code = (unsigned long)in.arg;
					// Keys the bar should claim: Home and End in both orientations, arrows just
					// along its own axis. For others, such as Left on a vertical bar or Page Down,
					// key has to return false as well as leave the value alone.
					bool mine = code == KEY_HOME || code == KEY_END ||
							(vertical ? (code == KEY_UP || code == KEY_DOWN) : (code == KEY_LEFT || code == KEY_RIGHT));
					EXPECT_EQ(g.bar->key(0, code, true, false, 0), mine) << c.name;
					EXPECT_FALSE(g.bar->key(0, code, false, false, 0)) << c.name << ": releases are not handled";
				} break;
				case Input::SET:
					r->set(in.arg);
					break;
			}
		}
		EXPECT_DOUBLE_EQ(r->get(), c.want) << c.name;
		EXPECT_EQ(g.bar->is_grabbing(), c.want_grabbing) << c.name;
		// The model takes the value the range really has, so this checks that the drawing follows
		// the range even when the value check above has failed. Size 0 still paints one pixel, so
		// the page 0 row has a first pixel to find.
		Model m(100, 0, 0, c.min, c.max, c.page, r->get());
		EXPECT_EQ(g.drawn_grabber().first, m.offset) << c.name;
	}
}

TEST(ScrollBar, ARepeatedKeyStepsAgain) {
	BarGui g(GUI::VERTICAL, 100, 0, 0);
	EXPECT_TRUE(g.bar->key(0, KEY_DOWN, true, false, 0));
	// The fourth argument marks the press as a repeat. It has to step just as the first press did,
	// so two presses of 1 each end at 2.
	EXPECT_TRUE(g.bar->key(0, KEY_DOWN, true, true, 0));
	EXPECT_DOUBLE_EQ(g.range()->get(), 2);
}

TEST(ScrollBar, MinimumSizeIsTheMarginsAndTheGrabberAcross) {
	struct Case {
		const char *name;
		GUI::Orientation orientation;
		int margin, constant;
		Point want;
	};
	// With the constant: margins + constant + the bar box's margins again across;
	// without it: the grabber box's size across (its margins, 0 here).
	const std::vector<Case> cases = {
		{ "vertical with the constant", GUI::VERTICAL, 3, 10, Point(6 + 10 + 6, 6) },
		{ "horizontal with the constant", GUI::HORIZONTAL, 2, 7, Point(4, 4 + 7 + 4) },
		{ "vertical without it", GUI::VERTICAL, 3, 0, Point(6, 6) },
	};
	for (const Case &c : cases) {
		BarGui g(c.orientation, 100, c.margin, c.constant);
		EXPECT_EQ(g.bar->get_minimum_size_internal(), c.want) << c.name;
	}
	// A bar that was never added to a window has no skin to take margins or constants from, so its
	// minimum is zero in both directions.
	GUI::VScrollBar alone;
	EXPECT_EQ(alone.get_minimum_size_internal(), Point()) << "outside a window";
}

TEST(ScrollBar, TheGripIsCentredInTheGrabber) {
	BarGui g(GUI::VERTICAL, 100, 2, 0);
	int grip = g.gui.painter.create_bitmap(Point(6, 5));
	// BarGui has switched the grip off, so this test puts a real bitmap in its place, 6 wide and 5
	// high, after the bar was built.
	g.gui.skin.set_bitmap(GUI::BITMAP_SCROLLBAR_GRIP_V, grip);
	g.range()->set_page(20);
	g.range()->set(40);
	// Drops the calls recorded so far, so that the count of 1 refers to the single draw below.
	g.gui.painter.clear_calls();
	g.gui.draw();
	// Track 96: grabber 19 (drawn 20) at y = 2 + 38, x = 2, width 20 - 4.
	int x = 2 + (16 - 6) / 2;
	int y = 2 + 38 + (20 - 5) / 2;
	EXPECT_EQ(g.gui.painter.count_calls("draw_bitmap " + std::to_string(grip) + " " + std::to_string(x) + " " + std::to_string(y) +
					  " 255 255 255 255"),
			1);
}

TEST(ScrollBar, FocusByDefaultAffectsOnlyLaterBars) {
	GUI::HScrollBar before;
	EXPECT_EQ(before.get_focus_mode(), GUI::FOCUS_ALL);
	GUI::ScrollBar::set_can_focus_by_default(false);
	GUI::VScrollBar after;
	// Restored as soon as the second bar exists, because the setting outlives this test and would
	// leave bars of later tests unable to take the focus.
	GUI::ScrollBar::set_can_focus_by_default(true);
	EXPECT_EQ(after.get_focus_mode(), GUI::FOCUS_NONE);
	EXPECT_EQ(before.get_focus_mode(), GUI::FOCUS_ALL);
	EXPECT_EQ(after.get_type(), "ScrollBar");
	EXPECT_FALSE(before.can_fill_vertical());
	EXPECT_FALSE(after.can_fill_horizontal());
}

TEST(ScrollBar, WithASharedRangeItHidesWhileThereIsNothingToScroll) {
	BarGui g(GUI::VERTICAL, 100, 0, 0);
	GUI::Range shared;
	shared.set_page(50);
	// The range lives on the stack and stays the test's own; the bar just refers to it. Auto-hide
	// follows the page against the span: 50 of 100 shows the bar, 100 of 100 hides it, and raising
	// the maximum to 300 shows it again.
	g.bar->set_range(&shared, false);
	g.bar->set_auto_hide(true);
	EXPECT_TRUE(g.bar->is_visible());
	shared.set_page(100);
	EXPECT_FALSE(g.bar->is_visible());
	shared.set_max(300);
	EXPECT_TRUE(g.bar->is_visible());
	// The range is declared after the window and so is destroyed before it. Detaching here means
	// the bar no longer refers to it by then.
	g.bar->set_range(nullptr, false);
}

TEST(ScrollBar, NoTrackAndNoRangeAreHarmless) {
	BarGui g(GUI::HORIZONTAL, 100, 0, 0);
	// With size 0 the track has no length, so turning a click into a position must not divide by
	// it; the position is 0 and a press followed by a drag leaves the value alone.
	g.bar->resize_tree(Point(0, 0));
	EXPECT_DOUBLE_EQ(g.bar->get_click_pos(Point(50, 5)), 0);
	g.bar->mouse_button(Point(0, 5), GUI::BUTTON_LEFT, true, 0);
	g.bar->mouse_motion(Point(70, 5), Point(), GUI::BUTTON_MASK_LEFT);
	EXPECT_DOUBLE_EQ(g.range()->get(), 0);
	GUI::Range *shared = memnew(GUI::Range);
	g.bar->set_range(shared, false);
	// The range is deleted while the bar still uses it. From here on the bar has no range: clicks,
	// drags and the wheel must do nothing, a key is not claimed, and the grabber size falls back
	// to 1, as for an empty span.
	memdelete(shared);
	g.bar->resize_tree(Point(100, 20));
	g.bar->mouse_button(Point(50, 5), GUI::BUTTON_LEFT, true, 0);
	g.bar->mouse_motion(Point(70, 5), Point(), GUI::BUTTON_MASK_LEFT);
	g.bar->mouse_button(Point(50, 5), GUI::BUTTON_WHEEL_UP, true, 0);
	EXPECT_FALSE(g.bar->key(0, KEY_RIGHT, true, false, 0));
	g.gui.draw();
	EXPECT_EQ(g.bar->get_grabber_size(), 1);
}

TEST(ScrollBar, HugeRangesConvertWithoutOverflow) {
	BarGui g(GUI::HORIZONTAL, 100, 0, 0);
	GUI::RangeBase *r = g.range();
	r->set_min(-1e300);
	r->set_max(1e300);
	r->set_page(1e300);
	// The value 0 is both the middle of the range and its highest allowed value, since max - page
	// is 0. The span of 2e300 still fits a double, and page / span and the unit value are both
	// 0.5, hence 50 and 50 on a track of 100.
	r->set(0);
	EXPECT_EQ(g.bar->get_grabber_size(), 50);
	EXPECT_EQ(g.bar->get_grabber_offset(), 50);
	g.gui.draw();
}

TEST(ScrollBar, InAWindowClicksDragsAndKeysArriveAtTheBar) {
	Gui gui(ACROSS, 110);
	gui.skin.set_stylebox(GUI::SB_SCROLLBAR_NORMAL_V, GUI::StyleBox(0, BAR, BAR, BAR));
	gui.skin.set_stylebox(GUI::SB_SCROLLBAR_GRABBER_V, GUI::StyleBox(0, GRABBER, GRABBER, GRABBER));
	gui.skin.set_constant(GUI::C_SCROLLBAR_GRABBER_SIZE, 0);
	// A block of height 10 pushes the bar down, so window and bar coordinates differ. Without it,
	// a missing shift on the way to the bar would go unnoticed.
	BlockWidget *above = memnew(BlockWidget(Point(ACROSS, 10)));
	gui.root->add(above);
	GUI::VScrollBar *bar = memnew(GUI::VScrollBar);
	bar->set_minimum_size(Point(ACROSS, 100));
	gui.root->add(bar);
	gui.layout();
	GUI::RangeBase *r = bar->get_range();
	r->set_page(10);
	// The bar starts 10 below the window's top: its grabber (0 .. 10) lies at y 10 .. 20.
	gui.window.mouse_button(Point(5, 10 + 30), GUI::BUTTON_LEFT, true, 0);
	gui.window.mouse_button(Point(5, 10 + 30), GUI::BUTTON_LEFT, false, 0);
	EXPECT_DOUBLE_EQ(r->get(), 10) << "a press after the grabber pages forward";
	// The page click has moved the grabber to 10 .. 20 in the bar, so this press at 15 is on it
	// and starts a drag; at value 0 the same press would page instead.
	gui.window.mouse_button(Point(5, 10 + 15), GUI::BUTTON_LEFT, true, 0);
	gui.window.mouse_motion(Point(5, 10 + 55), Point(0, 40), GUI::BUTTON_MASK_LEFT);
	gui.window.mouse_button(Point(5, 10 + 55), GUI::BUTTON_LEFT, false, 0);
	EXPECT_DOUBLE_EQ(r->get(), 50) << "a drag of 40 pixels over a track of 100";
	gui.window.mouse_button(Point(5, 10 + 5), GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_DOUBLE_EQ(r->get(), 53) << "a quarter page, 52.5, snapped to the step with halves going up";
	EXPECT_TRUE(bar->has_focus()) << "a click gives the bar the focus";
	// Sent to the window, not to the bar: it arrives because the clicks above gave the bar the
	// focus.
	gui.window.key(0, KEY_HOME, true, false, 0);
	EXPECT_DOUBLE_EQ(r->get(), 0);
}

TEST(ScrollBar, AHugeGrabberConstantDrawsWithoutOverflow) {
	BarGui g(GUI::VERTICAL, 100, 0, 2147483647);
	// The skin holds the constant to the layouts' range.
	EXPECT_EQ(g.bar->get_grabber_size(), 1 << 28);
	g.gui.draw();
	EXPECT_EQ(g.drawn_grabber(), std::make_pair(0, 100)) << "the grabber covers the whole bar";
	// The grabber reaches far past the bar, so even a press on its last pixel starts a drag and
	// does not page.
	g.bar->mouse_button(g.at(99), GUI::BUTTON_LEFT, true, 0);
	EXPECT_TRUE(g.bar->is_grabbing());
}

} // namespace
