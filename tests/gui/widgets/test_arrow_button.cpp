// Arrow buttons: the background by draw mode, the arrow (painted or from a bitmap) where the content rectangle puts it, the minimum size, and presses stepping a bound range, with hiding while it has nothing to scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/base/layout_math.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/arrow_model.h"
#include "os/keyboard.h"

using GUI::Point;
using GUI::Rect;
using namespace widget_test;

namespace {

// Drives an arrow button directly with mouse and key calls, then checks it through painted pixels,
// recorded painter calls or the value of a bound range. ArrowGui builds a 30 x 24 window filled by
// one button under a skin of known numbers; content() models the room left for the arrow, and
// arrow_model turns that room into the expected pixels. Tests that bind a range on the stack
// delete the button before the range goes out of scope.
const GUI::Color NORMAL_BG(70, 70, 70);
const GUI::Color PRESSED_BG(40, 40, 120);
const GUI::Color HOVER_BG(120, 40, 40);
const GUI::Color ARROW(250, 200, 0);
const int W = 30, H = 24;
const int MARGIN = 2; // of the normal box
const int PRESSED_MARGIN = 4; // the pressed box's own margins, which the content ignores
const int DISPLACEMENT = 1;
const int ARROW_SIZE = 8;

struct ArrowGui {
	Gui gui;
	// Assigned inside the initializer of gui, which runs first because gui is declared first. A
	// default initializer here, such as nullptr, would run afterwards and wipe the pointer.
	FillContainer *fill;
	GUI::ArrowButton *button;
	explicit ArrowGui(GUI::Direction p_dir, bool p_hover_box = true, bool p_compact = false) :
			gui(W, H, fill = memnew(FillContainer)) {
		GUI::Skin &s = gui.skin;
		// The skin is filled in before the button is made and laid out, so its first minimum size
		// already comes from these numbers.
		s.set_stylebox(GUI::SB_ARROWBUTTON_NORMAL, GUI::StyleBox(MARGIN, NORMAL_BG, NORMAL_BG, NORMAL_BG));
		s.set_stylebox(GUI::SB_ARROWBUTTON_PRESSED, GUI::StyleBox(PRESSED_MARGIN, PRESSED_BG, PRESSED_BG, PRESSED_BG));
		// An empty box stands for a skin without a hover look; the button then keeps its normal
		// box.
		s.set_stylebox(GUI::SB_ARROWBUTTON_HOVER, p_hover_box ? GUI::StyleBox(MARGIN, HOVER_BG, HOVER_BG, HOVER_BG) : GUI::StyleBox());
		s.set_stylebox(GUI::SB_ARROWBUTTON_FOCUS, GUI::StyleBox());
		s.set_constant(GUI::C_ARROWBUTTON_ARROW_SIZE, ARROW_SIZE);
		s.set_constant(GUI::C_ARROWBUTTON_DISPLACEMENT, DISPLACEMENT);
		s.set_color(GUI::COLOR_ARROWBUTTON_ARROW_COLOR, ARROW);
		for (int b : { GUI::BITMAP_ARROW_UP, GUI::BITMAP_ARROW_DOWN, GUI::BITMAP_ARROW_LEFT, GUI::BITMAP_ARROW_RIGHT }) {
			// With -1 there is no bitmap for the direction, so the button paints the arrow itself
			// in ARROW.
			s.set_bitmap(b, -1);
		}
		button = memnew(GUI::ArrowButton(p_dir, p_compact));
		fill->add(button);
		gui.layout();
	}
	// Goes straight to the button rather than through the window, so it also reaches a hidden
	// button. Both halves are needed for a full press, and (5, 5) lies inside the button.
	void click() {
		button->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
		button->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, false, 0);
	}
};

// The content rectangle: inside the normal box's margins, less the displacement, moved by it while pressed.
Rect content(bool p_pressed) {
	// Starts from the normal margin even when pressed: (2, 2) with size 25 x 19, or (3, 3) with
	// the same size while pressed. The size never depends on the state, so a press shifts the
	// arrow without resizing it.
	Point at(MARGIN, MARGIN);
	if (p_pressed) {
		at = at + Point(DISPLACEMENT, DISPLACEMENT);
	}
	return Rect(at, Point(W - 2 * MARGIN - DISPLACEMENT, H - 2 * MARGIN - DISPLACEMENT));
}

struct DrawCase {
	const char *name;
	GUI::Direction dir;
	enum Mode {
		NORMAL,
		PRESSED,
		HOVER,
		HOVER_WITHOUT_BOX,
		DISABLED,
	} mode;
	GUI::Color corner; // the background's colour at (0, 0)
};

TEST(ArrowButton, TheBackgroundFollowsTheDrawModeAndTheArrowFillsTheContent) {
	// A marker, not a colour to look for: the disabled case checks that none of the three box
	// colours reached the corner.
	const GUI::Color NONE(0, 0, 0, 0); // no background of the button's own
	const std::vector<DrawCase> cases = {
		{ "up, normal", GUI::UP, DrawCase::NORMAL, NORMAL_BG },
		{ "down, normal", GUI::DOWN, DrawCase::NORMAL, NORMAL_BG },
		{ "up, pressed moves the arrow", GUI::UP, DrawCase::PRESSED, PRESSED_BG },
		{ "down, hover", GUI::DOWN, DrawCase::HOVER, HOVER_BG },
		{ "up, hover without a hover box", GUI::UP, DrawCase::HOVER_WITHOUT_BOX, NORMAL_BG },
		{ "down, disabled keeps the arrow", GUI::DOWN, DrawCase::DISABLED, NONE },
	};
	for (const DrawCase &c : cases) {
		ArrowGui g(c.dir, c.mode != DrawCase::HOVER_WITHOUT_BOX);
		switch (c.mode) {
			case DrawCase::PRESSED:
				// No release follows, so the drawing below catches the button while it is held.
				g.button->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
				break;
			case DrawCase::HOVER:
			case DrawCase::HOVER_WITHOUT_BOX:
				g.button->mouse_enter();
				break;
			case DrawCase::DISABLED:
				g.button->set_disabled(true);
				break;
			default:
				break;
		}
		g.gui.painter.clear_calls();
		g.gui.draw();
		// The corner lies outside the content, which starts at (2, 2), so the arrow cannot cover
		// it.
		GUI::Color corner = g.gui.painter.pixel(0, 0);
		if (c.corner == NONE) {
			EXPECT_TRUE(corner != NORMAL_BG && corner != PRESSED_BG && corner != HOVER_BG) << c.name;
		} else {
			EXPECT_EQ(corner, c.corner) << c.name;
		}
		// For the unpressed content of 25 x 19 the depth is limited to 13, which moves the top
		// down by 3; rounding to even and dropping the last column gives 23 x 12 at (2, 5).
		// Pressed, the same shape sits at (3, 6).
		Rect area = content(c.mode == DrawCase::PRESSED);
		EXPECT_EQ(bounds_of(g.gui.painter, ARROW, Rect(Point(), Point(W, H))),
				arrow_model::fitted_vertical_arrow(area.pos, area.size))
				<< c.name;
	}
}

TEST(ArrowButton, BitmapsAreCentredInTheContentAndFollowTheDirection) {
	ArrowGui g(GUI::UP);
	int up = g.gui.painter.create_bitmap(Point(7, 5));
	int right = g.gui.painter.create_bitmap(Point(4, 9));
	g.gui.skin.set_bitmap(GUI::BITMAP_ARROW_UP, up);
	g.gui.skin.set_bitmap(GUI::BITMAP_ARROW_RIGHT, right);
	// The bitmap arrived after the button was measured, so the minimum must be worked out again: 4
	// + 7 + 1 = 12 wide and 4 + 5 + 1 = 10 high.
	g.button->check_minimum_size();
	g.gui.layout();
	Point minimum = g.button->get_minimum_size();
	EXPECT_EQ(minimum, Point(2 * MARGIN + 7 + DISPLACEMENT, 2 * MARGIN + 5 + DISPLACEMENT));
	EXPECT_EQ(g.button->get_bitmap(), up);
	// Halves round down: the 7 x 5 bitmap lands at (11, 9) and the 4 x 9 one at (12, 7).
	auto centred = [](const Point &p_bitmap) {
		Rect c = content(false);
		return std::to_string(c.pos.x + (c.size.x - p_bitmap.x) / 2) + " " + std::to_string(c.pos.y + (c.size.y - p_bitmap.y) / 2);
	};
	g.gui.painter.clear_calls();
	g.gui.draw();
	EXPECT_EQ(g.gui.painter.count_calls("draw_bitmap " + std::to_string(up) + " " + centred(Point(7, 5)) + " 255 255 255 255"), 1);
	EXPECT_EQ(bounds_of(g.gui.painter, ARROW, Rect(Point(), Point(W, H))), Rect()) << "no painted arrow";
	g.button->set_dir(GUI::RIGHT);
	EXPECT_EQ(g.button->get_dir(), GUI::RIGHT);
	g.gui.painter.clear_calls();
	g.gui.draw();
	EXPECT_EQ(g.gui.painter.count_calls("draw_bitmap " + std::to_string(right) + " " + centred(Point(4, 9)) + " 255 255 255 255"), 1);
	// The space after the id keeps a longer id that begins with the same digits from being
	// counted.
	EXPECT_EQ(g.gui.painter.count_calls("draw_bitmap " + std::to_string(up) + " "), 0);
}

TEST(ArrowButton, MinimumSize) {
	struct Case {
		const char *name;
		bool compact;
		int arrow_size;
		Point want;
	};
	const std::vector<Case> cases = {
		{ "painted arrow", false, ARROW_SIZE, Point(2 * MARGIN + ARROW_SIZE + DISPLACEMENT, 2 * MARGIN + ARROW_SIZE + DISPLACEMENT) },
		{ "compact", true, ARROW_SIZE, Point(2 * MARGIN + DISPLACEMENT, 2 * MARGIN + DISPLACEMENT) },
		{ "no arrow size", false, 0, Point(2 * MARGIN + DISPLACEMENT, 2 * MARGIN + DISPLACEMENT) },
	};
	for (const Case &c : cases) {
		ArrowGui g(GUI::LEFT, true, c.compact);
		g.gui.skin.set_constant(GUI::C_ARROWBUTTON_ARROW_SIZE, c.arrow_size);
		// The painted arrow needs 4 + 8 + 1 = 13 each way; compact, or with arrow size 0, only 5
		// remains for margins and displacement.
		EXPECT_EQ(g.button->get_minimum_size_internal(), c.want) << c.name;
	}
	// Never added to a window, so it has no skin to measure with and answers a zero size.
	GUI::ArrowButton alone(GUI::UP, false);
	EXPECT_EQ(alone.get_minimum_size_internal(), Point()) << "outside a window";
	EXPECT_EQ(alone.get_type(), "ArrowButton");
}

// Compact drops the arrow from the minimum size, not from the drawing: the arrow is still fitted
// to the content, here 23 x 12, rather than held to ARROW_SIZE.
TEST(ArrowButton, ACompactArrowShrinksWithTheButton) {
	ArrowGui g(GUI::DOWN, true, true);
	g.gui.draw();
	Rect area = content(false);
	EXPECT_EQ(bounds_of(g.gui.painter, ARROW, Rect(Point(), Point(W, H))),
			arrow_model::fitted_vertical_arrow(area.pos, area.size));
}

struct PressCase {
	const char *name;
	GUI::Direction dir;
	bool page_increment;
	double page, start;
	int presses;
	double want;
};

// A page step is a quarter of the page, so page 40 takes 50 to 40 and page 20 takes it to 55,
// while page 0 moves nothing. The value stops at max - page: 100 - 10 = 90.
TEST(ArrowButton, PressesStepTheRangeInTheArrowsDirection) {
	const std::vector<PressCase> cases = {
		{ "up, a quarter page", GUI::UP, true, 40, 50, 1, 40 },
		{ "up, a step", GUI::UP, false, 40, 50, 1, 49 },
		{ "left, two steps", GUI::LEFT, false, 0, 50, 2, 48 },
		{ "right, a quarter page", GUI::RIGHT, true, 20, 50, 1, 55 },
		{ "down at max - page", GUI::DOWN, false, 10, 90, 1, 90 },
		{ "page 0 with page steps", GUI::DOWN, true, 0, 30, 3, 30 },
		{ "a direction out of the enumeration steps nothing", (GUI::Direction)7, false, 0, 30, 1, 30 },
	};
	for (const PressCase &c : cases) {
		ArrowGui g(c.dir);
		GUI::Range r;
		r.set_page(c.page);
		r.set(c.start);
		g.button->set_page_increment(c.page_increment);
		g.button->set_range(&r);
		g.button->set_range(&r); // connected once only
		for (int i = 0; i < c.presses; i++) {
			g.click();
		}
		EXPECT_DOUBLE_EQ(r.get(), c.want) << c.name;
		g.gui.draw();
		// Locals die in reverse order, so r would go before g. Deleting the button here ends its
		// use of the range first; g.button dangles from this point on.
		memdelete(g.button);
	}
}

TEST(ArrowButton, SpaceStepsOnRelease) {
	ArrowGui g(GUI::DOWN);
	GUI::Range r;
	g.button->set_range(&r);
	g.button->get_focus();
	g.button->key(' ', KEY_SPACE, true, false, 0);
	EXPECT_DOUBLE_EQ(r.get(), 0);
	g.button->key(' ', KEY_SPACE, false, false, 0);
	EXPECT_DOUBLE_EQ(r.get(), 1);
	memdelete(g.button);
}

struct Counter : public SignalTarget {
	int count = 0;
	void hit() { count++; }
};

TEST(ArrowButton, WithoutARangeAPressOnlySignals) {
	ArrowGui g(GUI::DOWN);
	Counter counter;
	g.button->pressed_signal.connect(Method(&counter, &Counter::hit));
	g.click();
	EXPECT_EQ(counter.count, 1);
}

TEST(ArrowButton, AutoHideActsAtTheRangesNextChange) {
	ArrowGui g(GUI::UP);
	GUI::Range r;
	r.set_page(100);
	g.button->set_range(&r);
	g.button->set_auto_hide(true);
	EXPECT_TRUE(g.button->is_visible()) << "not before the range changes";
	// Sets no new limit that matters; it serves to make the range report a change, at which the
	// button sees that page 100 leaves nothing to scroll.
	r.set_step(1);
	EXPECT_FALSE(g.button->is_visible());
	r.set_page(50);
	EXPECT_TRUE(g.button->is_visible());
	memdelete(g.button);
}

TEST(ArrowButton, AnEarlierRangesChangesLookAtTheLatestRange) {
	ArrowGui g(GUI::UP);
	GUI::Range first, second;
	g.button->set_range(&first);
	g.button->set_range(&second);
	g.button->set_auto_hide(true);
	second.set_page(100);
	EXPECT_FALSE(g.button->is_visible());
	// The first range is still connected, so its change makes the button look again, but at
	// second, whose page of 100 keeps it hidden.
	first.set_page(10); // first can still scroll, but the button follows second
	EXPECT_FALSE(g.button->is_visible());
	g.click();
	EXPECT_DOUBLE_EQ(first.get(), 0);
	memdelete(g.button);
}

TEST(ArrowButton, ARangeDestroyedFirstIsNoLongerStepped) {
	ArrowGui g(GUI::DOWN);
	GUI::Range *r = memnew(GUI::Range);
	g.button->set_range(r);
	g.button->set_auto_hide(true);
	memdelete(r);
	// The button must have let go of the range by now: neither the click nor the drawing may touch
	// it, and auto-hide without a range leaves the button visible.
	g.click();
	g.gui.draw();
	EXPECT_TRUE(g.button->is_visible());
}

TEST(ArrowButton, AHugeDisplacementStaysInsideTheLayoutLimits) {
	ArrowGui g(GUI::UP);
	// The largest int: adding margins and arrow size to it plainly would overflow, so the sum has
	// to be capped at LAYOUT_LIMIT.
	g.gui.skin.set_constant(GUI::C_ARROWBUTTON_DISPLACEMENT, 2147483647);
	Point m = g.button->get_minimum_size_internal();
	EXPECT_EQ(m, Point(GUI::LAYOUT_LIMIT, GUI::LAYOUT_LIMIT));
	// Held down so that drawing also has to shift the content by the huge displacement.
	g.button->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	g.gui.draw();
	EXPECT_EQ(bounds_of(g.gui.painter, ARROW, Rect(Point(), Point(W, H))), Rect()) << "no room is left for the arrow";
}

} // namespace
