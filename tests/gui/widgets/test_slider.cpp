// Range owners and sliders: taking, sharing and losing ranges, automatic hiding, and sliders moved by keys, the wheel, drags and the range with the drawn grabber where the value puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/slider.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace widget_test;

namespace {

// Slider skin of the worked examples: background margins 4 on every side, grabber 12.
const int MARGIN = 4;
// With the two margins of 4 this leaves 100 - 8 - 12 = 80 pixels of travel on the default slider
// and none on one 20 long; the literals 80 and 20 below depend on both constants.
const int GRAB = 12;

struct SliderGui {
	Gui gui;
	GUI::Slider *slider;
	// Assigned inside the initializer of gui, which is declared earlier and so built first. It
	// must have no initializer of its own: that would run after gui's and overwrite the pointer
	// before the slider is added.
	FillContainer *fill;
	int length;
	// p_length: the slider's length along its axis; it is 20 across.
	explicit SliderGui(GUI::Orientation p_orientation, int p_length = 100) :
			gui(p_orientation == GUI::HORIZONTAL ? p_length : 20, p_orientation == GUI::HORIZONTAL ? 20 : p_length,
					fill = memnew(FillContainer)),
			length(p_length) {
		GUI::StyleBox bg(MARGIN, SLIDER_BG, SLIDER_BG, SLIDER_BG);
		gui.skin.set_stylebox(GUI::SB_SLIDER_NORMAL_H, bg);
		gui.skin.set_stylebox(GUI::SB_SLIDER_NORMAL_V, bg);
		gui.skin.set_constant(GUI::C_SLIDER_GRABBER_SIZE, GRAB);
		if (p_orientation == GUI::HORIZONTAL) {
			slider = memnew(GUI::HSlider);
		} else {
			slider = memnew(GUI::VSlider);
		}
		fill->add(slider);
		gui.layout();
		slider->get_focus();
	}
	GUI::RangeBase *range() { return slider->get_range(); }

	// The grabber's corner along the axis as drawn: the first grabber pixel of the middle row (or column).
	int drawn_grabber() {
		// Draws afresh, so the pixels show the value as it stands now. The scan runs along the
		// middle line, 10 of the 20 pixels across, from the low end, which is the top for a
		// vertical slider.
		gui.draw();
		bool h = slider->get_orientation() == GUI::HORIZONTAL;
		for (int i = 0; i < length; i++) {
			GUI::Color c = h ? gui.painter.pixel(i, 10) : gui.painter.pixel(10, i);
			if (c == GRABBER) {
				return i;
			}
		}
		return -1;
	}
};

// The model: travel 100 - 12 - 8 = 80; the corner lies at the margin plus the
// travel times the unit value, truncated (from the bottom for a vertical slider).
int expected_corner(GUI::Orientation p_orientation, double p_value, double p_min, double p_max) {
	// An empty range would divide 0 by 0, so its unit value counts as 0. The page plays no part:
	// value 90 on 0..100 with a page of 10 gives offset 72 and corner 76, short of the last
	// possible corner at 84.
	double unit = p_max == p_min ? 0 : (p_value - p_min) / (p_max - p_min);
	// Value 1 gives 80 * 0.01 = 0.8 and so offset 0. For a vertical slider the cut comes before
	// the subtraction: value 49 gives 39.2, then 39, and the corner is 4 + 80 - 39 = 45, where
	// truncating 40.8 afterwards would give 44.
	int offset = (int)(80 * unit);
	return MARGIN + (p_orientation == GUI::HORIZONTAL ? offset : 80 - offset);
}

struct Input {
	enum Kind {
		KEY,
		SHIFT_KEY,
		WHEEL_UP,
		WHEEL_DOWN,
		PRESS,
		MOTION,
		RELEASE,
		SET, // the range's set
		STEP, // the range's set_step
		PAGE, // the range's set_page
	} kind;
	// Read according to the kind: the key code, the pointer's coordinate along the axis, or the
	// number handed to the range. The wheel steps ignore it.
	double arg;
};

struct SliderCase {
	const char *name;
	GUI::Orientation orientation;
	std::vector<Input> inputs;
	double want_value;
};

const std::vector<SliderCase> &slider_cases() {
	typedef Input I;
	// A drag adds the distance from the press, as a fraction of the travel, to the value held at
	// the press. Press at 30 and motion to 38 give 0.475 - 0.375 = 0.1, so 10. With a step of 10,
	// press at 20 and motion to 33 give 0.4125 - 0.25 = 0.1625, and 16.25 snaps to 20.
	static const std::vector<SliderCase> cases = {
		{ "a new slider", GUI::HORIZONTAL, {}, 0 },
		{ "set by the range", GUI::HORIZONTAL, { { I::SET, 50 } }, 50 },
		{ "Right", GUI::HORIZONTAL, { { I::KEY, KEY_RIGHT } }, 1 },
		{ "Shift+Right acts as Right", GUI::HORIZONTAL, { { I::SHIFT_KEY, KEY_RIGHT }, { I::SHIFT_KEY, KEY_RIGHT } }, 2 },
		{ "Left at the minimum", GUI::HORIZONTAL, { { I::KEY, KEY_LEFT } }, 0 },
		{ "End", GUI::HORIZONTAL, { { I::KEY, KEY_END } }, 100 },
		{ "End with a page of 10", GUI::HORIZONTAL, { { I::PAGE, 10 }, { I::KEY, KEY_END } }, 90 },
		{ "Home", GUI::HORIZONTAL, { { I::SET, 70 }, { I::KEY, KEY_HOME } }, 0 },
		{ "wheel up", GUI::HORIZONTAL, { { I::WHEEL_UP, 0 } }, 1 },
		{ "wheel down", GUI::HORIZONTAL, { { I::SET, 5 }, { I::WHEEL_DOWN, 0 } }, 4 },
		{ "a press alone changes nothing", GUI::HORIZONTAL, { { I::PRESS, 70 }, { I::RELEASE, 70 } }, 0 },
		{ "a drag of 8 pixels adds a tenth", GUI::HORIZONTAL, { { I::PRESS, 30 }, { I::MOTION, 38 }, { I::RELEASE, 38 } }, 10 },
		{ "a drag snaps to the step", GUI::HORIZONTAL,
				{ { I::STEP, 10 }, { I::PRESS, 20 }, { I::MOTION, 33 }, { I::RELEASE, 33 } }, 20 },
		{ "a drag past the end stops at the maximum", GUI::HORIZONTAL, { { I::PRESS, 10 }, { I::MOTION, 500 } }, 100 },
		{ "a drag past the start stops at the minimum", GUI::HORIZONTAL,
				{ { I::SET, 40 }, { I::PRESS, 50 }, { I::MOTION, -300 } }, 0 },
		{ "motion after the release moves nothing", GUI::HORIZONTAL,
				{ { I::PRESS, 10 }, { I::RELEASE, 10 }, { I::MOTION, 60 } }, 0 },
		{ "vertical: value 50", GUI::VERTICAL, { { I::SET, 50 } }, 50 },
		{ "vertical: value 100 sits at the top", GUI::VERTICAL, { { I::SET, 100 } }, 100 },
		{ "vertical: Up lowers", GUI::VERTICAL, { { I::SET, 50 }, { I::KEY, KEY_UP } }, 49 },
		{ "vertical: Down raises", GUI::VERTICAL, { { I::SET, 50 }, { I::KEY, KEY_DOWN } }, 51 },
		{ "vertical: wheel up raises", GUI::VERTICAL, { { I::SET, 50 }, { I::WHEEL_UP, 0 } }, 51 },
		{ "vertical: Left is not the slider's", GUI::VERTICAL, { { I::SET, 50 }, { I::KEY, KEY_LEFT } }, 50 },
		// From y = 60 ((100 - 60) / 80 = 0.5) up to y = 52 (0.6): a tenth more.
		{ "vertical: a drag upward raises", GUI::VERTICAL, { { I::PRESS, 60 }, { I::MOTION, 52 } }, 10 },
	};
	return cases;
}

TEST(Slider, InputsMoveTheValueAndTheDrawnGrabberFollowsIt) {
	for (const SliderCase &c : slider_cases()) {
		// A fresh window for each case, so neither the value nor a drag left without its release
		// reaches the next one.
		SliderGui g(c.orientation);
		bool h = c.orientation == GUI::HORIZONTAL;
		for (const Input &in : c.inputs) {
			Point at = h ? Point((int)in.arg, 10) : Point(10, (int)in.arg);
			switch (in.kind) {
				case Input::KEY:
				case Input::SHIFT_KEY:
					g.slider->key(0, (unsigned long)in.arg, true, false, in.kind == Input::SHIFT_KEY ? KEY_MASK_SHIFT : 0);
					g.slider->key(0, (unsigned long)in.arg, false, false, 0);
					break;
				case Input::WHEEL_UP:
					g.slider->mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_UP, true, 0);
					g.slider->mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_UP, false, 0);
					break;
				case Input::WHEEL_DOWN:
					g.slider->mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_DOWN, true, 0);
					g.slider->mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_DOWN, false, 0);
					break;
				case Input::PRESS:
					g.slider->mouse_button(at, GUI::BUTTON_LEFT, true, 0);
					break;
				case Input::MOTION:
					// No button mask is passed, in drags and after a release alike. What tells the
					// two apart is the slider's own memory of the press, so the case with motion
					// after the release fails if that memory is not cleared.
					g.slider->mouse_motion(at, Point(), 0);
					break;
				case Input::RELEASE:
					g.slider->mouse_button(at, GUI::BUTTON_LEFT, false, 0);
					break;
				case Input::SET:
					g.range()->set(in.arg);
					break;
				case Input::STEP:
					g.range()->set_step(in.arg);
					break;
				case Input::PAGE:
					g.range()->set_page(in.arg);
					break;
			}
		}
		EXPECT_DOUBLE_EQ(g.range()->get(), c.want_value) << c.name;
		GUI::RangeBase *r = g.range();
		// The model is fed the value the range really holds, not the wanted one, so a wrong value
		// fails the check above and a misplaced grabber fails this one.
		EXPECT_EQ(g.drawn_grabber(), expected_corner(c.orientation, r->get(), r->get_min(), r->get_max())) << c.name;
	}
}

// The return value of key says whether the slider consumed the event; false leaves Tab and the
// arrows of the other axis to the window.
TEST(Slider, KeysOffItsAxisGoBackToTheWindow) {
	SliderGui h(GUI::HORIZONTAL);
	EXPECT_FALSE(h.slider->key(0, KEY_UP, true, false, 0));
	EXPECT_FALSE(h.slider->key(0, KEY_TAB, true, false, 0));
	EXPECT_FALSE(h.slider->key(0, KEY_RIGHT, false, false, 0)) << "releases are not handled";
	EXPECT_TRUE(h.slider->key(0, KEY_RIGHT, true, false, KEY_MASK_CTRL));
	SliderGui v(GUI::VERTICAL);
	EXPECT_FALSE(v.slider->key(0, KEY_LEFT, true, false, 0));
	EXPECT_TRUE(v.slider->key(0, KEY_HOME, true, false, 0));
}

TEST(Slider, GeometryOfTheWorkedExample) {
	SliderGui h(GUI::HORIZONTAL);
	EXPECT_EQ(h.slider->get_grabber_size(), 12);
	EXPECT_EQ(h.slider->get_margins_size(), 8);
	h.range()->set(50);
	// The offset leaves the margin out: half of the travel of 80 is 40, while the grabber is drawn
	// at 44.
	EXPECT_EQ(h.slider->get_grabber_offset(), 40);
	EXPECT_DOUBLE_EQ(h.slider->get_click_pos(Point(40, 0)), 0.5);
	EXPECT_EQ(h.slider->get_minimum_size(), Point(20, 20));
	SliderGui v(GUI::VERTICAL);
	v.range()->set(100);
	// Offsets run from the top even on a vertical slider, while values rise upward, so the maximum
	// has offset 0. The click position is turned round as well: y = 60 gives (100 - 60) / 80.
	EXPECT_EQ(v.slider->get_grabber_offset(), 0);
	EXPECT_DOUBLE_EQ(v.slider->get_click_pos(Point(0, 60)), 0.5);
}

// 20 long with a grabber of 12 and margins 4 + 4 there is no travel: a point's
// position is its along coordinate over 0, infinite with its sign or, at 0,
// not a number. A drag then takes the difference of two such positions plus
// the unit value; a value that is not a number becomes 0, infinities clamp.
struct NoTravelCase {
	const char *name;
	GUI::Orientation orientation;
	int press, motion; // along the axis: x, or y for a vertical slider
	double want_value;
};

// The unit value at the press is 0.5. From x = -3 to x = 10 the positions are minus and plus
// infinity; their difference plus 0.5 is infinity, which clamps to 100. From 10 to 15 both are
// plus infinity, the difference is not a number, and the value becomes 0.
const NoTravelCase no_travel_cases[] = {
	{ "from x 0: not a number twice", GUI::HORIZONTAL, 0, 5, 0 },
	{ "from x 0 to x 0", GUI::HORIZONTAL, 0, 0, 0 },
	{ "right of the start: infinity less infinity", GUI::HORIZONTAL, 10, 15, 0 },
	{ "from left of the start to its right: infinity", GUI::HORIZONTAL, -3, 10, 100 },
	{ "from its right to its left: minus infinity", GUI::HORIZONTAL, 10, -3, 0 },
	// Vertically the position is (20 - y) over 0.
	{ "vertical: from y 20, not a number", GUI::VERTICAL, 20, 5, 0 },
	{ "vertical: from below the slider to inside it", GUI::VERTICAL, 25, 5, 100 },
	{ "vertical: inside, infinity less infinity", GUI::VERTICAL, 5, 2, 0 },
};

TEST(Slider, WithNoTravelADragMeetsInfinitiesAndNotANumber) {
	for (const NoTravelCase &c : no_travel_cases) {
		SliderGui g(c.orientation, 20);
		bool h = c.orientation == GUI::HORIZONTAL;
		// Guards the premise: the travel is exactly 0 only while grabber and margins fill the
		// whole length. With other sizes the quotients would be finite and the table would not
		// apply.
		ASSERT_EQ(g.slider->get_grabber_size() + g.slider->get_margins_size(), 20) << c.name;
		g.range()->set(50);
		g.slider->mouse_button(h ? Point(c.press, 10) : Point(10, c.press), GUI::BUTTON_LEFT, true, 0);
		EXPECT_DOUBLE_EQ(g.range()->get(), 50) << c.name << ": the press changes nothing";
		g.slider->mouse_motion(h ? Point(c.motion, 10) : Point(10, c.motion), Point(), GUI::BUTTON_MASK_LEFT);
		EXPECT_DOUBLE_EQ(g.range()->get(), c.want_value) << c.name;
		EXPECT_EQ(g.drawn_grabber(), MARGIN) << c.name << ": no travel, the grabber stays at the margin";
	}
}

TEST(Slider, WithNoTravelTheClickPositionIsTheQuotientOverZero) {
	SliderGui h(GUI::HORIZONTAL, 20);
	// Not a number compares unequal to everything, itself included, so it needs isnan, while
	// infinities can be compared directly, sign and all.
	EXPECT_TRUE(std::isnan(h.slider->get_click_pos(Point(0, 3))));
	EXPECT_EQ(h.slider->get_click_pos(Point(7, 3)), std::numeric_limits<double>::infinity());
	EXPECT_EQ(h.slider->get_click_pos(Point(-1, 3)), -std::numeric_limits<double>::infinity());
	SliderGui v(GUI::VERTICAL, 20);
	EXPECT_TRUE(std::isnan(v.slider->get_click_pos(Point(3, 20))));
	EXPECT_EQ(v.slider->get_click_pos(Point(3, 0)), std::numeric_limits<double>::infinity());
	EXPECT_EQ(v.slider->get_click_pos(Point(3, 21)), -std::numeric_limits<double>::infinity());
}

// Shorter than grabber and margins, the travel is negative and the position
// is still the along coordinate over it: the drag runs backwards.
TEST(Slider, WithNegativeTravelADragRunsBackwards) {
	Gui gui(10, 20);
	gui.skin.set_constant(GUI::C_SLIDER_GRABBER_SIZE, 12);
	GUI::HSlider *s = memnew(GUI::HSlider);
	gui.root->add(s);
	gui.layout();
	s->resize_tree(Point(10, 20)); // travel 10 - 12 - 6 = -8 with the fixture's margins 3 + 3
	EXPECT_DOUBLE_EQ(s->get_click_pos(Point(5, 5)), 5.0 / -8);
	s->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	s->mouse_motion(Point(9, 5), Point(4, 0), GUI::BUTTON_MASK_LEFT);
	EXPECT_DOUBLE_EQ(s->get_range()->get(), 0) << "-1.125 + 0.625 clamps to 0";
	// Counted from the press at 5, not from the previous motion. From the motion to 9 it would be
	// -0.125 + 1.125 = 1, the full range, so the clamped step before leaves no trace.
	s->mouse_motion(Point(1, 5), Point(-8, 0), GUI::BUTTON_MASK_LEFT);
	EXPECT_DOUBLE_EQ(s->get_range()->get(), 50) << "-0.125 + 0.625 is half the range";
}

TEST(Slider, TheBitmapGrabberWhenTheSizeConstantIsNotPositive) {
	Gui gui(100, 30);
	gui.skin.set_constant(GUI::C_SLIDER_GRABBER_SIZE, 0);
	int bmp = gui.painter.create_bitmap(Point(6, 9));
	gui.skin.set_bitmap(GUI::BITMAP_SLIDER_GRABBER_H, bmp);
	GUI::HSlider *s = memnew(GUI::HSlider);
	gui.root->add(s);
	gui.layout();
	// Margins 3 + 3 (the fixture's box) and the bitmap's full size.
	EXPECT_EQ(s->get_minimum_size(), Point(6 + 6, 6 + 9));
	EXPECT_EQ(s->get_grabber_size(), 6);
	s->get_range()->set(100);
	// Drops the calls recorded so far, so the count of 1 below speaks for this drawing alone.
	gui.painter.clear_calls();
	gui.draw();
	// Travel 100 - 6 - 6 = 88: the bitmap's corner at (3 + 88, 3).
	EXPECT_EQ(gui.painter.count_calls("draw_bitmap " + std::to_string(bmp) + " 91 3 255 255 255 255"), 1);
}

// Logs each hook as a word, with the value cut to a whole number, so comparing the vector checks
// which hooks ran, how often and in what order.
struct HookCounter : public GUI::RangeOwner {
	std::vector<std::string> seen;
	void range_changed() override { seen.push_back("range"); }
	void value_changed(double p_value) override { seen.push_back("value " + std::to_string((int)p_value)); }
	void range_ptr_changed() override { seen.push_back("ptr"); }
};

TEST(RangeOwner, StartsWithItsOwnRangeAndFollowsIt) {
	HookCounter owner;
	ASSERT_NE(owner.get_range(), nullptr);
	EXPECT_DOUBLE_EQ(owner.get_range()->get_max(), 100);
	EXPECT_TRUE(owner.seen.empty()) << "no parent yet: no pointer hook";
	owner.get_range()->set(30);
	// A page of 5 leaves room for values up to 95, so 30 needs no correction and only the range
	// hook runs.
	owner.get_range()->set_page(5);
	EXPECT_EQ(owner.seen, (std::vector<std::string>{ "value 30", "range" }));
}

TEST(RangeOwner, ASharedRangeReplacedIsNoLongerFollowed) {
	// Declared before the owner and so destroyed after it: the owner refers to both without owning
	// them.
	GUI::Range a, b;
	HookCounter owner;
	owner.set_range(&a, false);
	owner.set_range(&b, false);
	a.set(10);
	EXPECT_TRUE(owner.seen.empty());
	b.set(20);
	EXPECT_EQ(owner.seen, std::vector<std::string>{ "value 20" });
}

TEST(RangeOwner, InATreeTakingARangeRedrawsAndTellsTheSubclass) {
	Gui gui;
	HookCounter *owner = memnew(HookCounter);
	gui.root->add(owner);
	GUI::Range shared;
	owner->set_range(&shared, false);
	EXPECT_EQ(owner->seen, std::vector<std::string>{ "ptr" });
	owner->set_range(nullptr, false);
	EXPECT_EQ(owner->get_range(), nullptr);
	EXPECT_EQ(owner->seen.size(), 1u) << "no hook for no range";
}

TEST(RangeOwner, DeletingAnOwnerLeavesASharedRangeUsable) {
	GUI::Range shared;
	GUI::HSlider *one = memnew(GUI::HSlider);
	GUI::HSlider *two = memnew(GUI::HSlider);
	one->set_range(&shared, false);
	two->set_range(&shared, false);
	memdelete(one);
	// If the deleted slider were still connected, this set would call into freed memory. The set
	// after the second deletion repeats the check with no owner left.
	shared.set(42);
	EXPECT_DOUBLE_EQ(two->get_range()->get(), 42);
	memdelete(two);
	shared.set(43);
	EXPECT_DOUBLE_EQ(shared.get(), 43);
}

TEST(RangeOwner, ASharedRangeDestroyedFirstIsLetGo) {
	Gui gui;
	GUI::HSlider *s = memnew(GUI::HSlider);
	gui.root->add(s);
	gui.layout();
	GUI::Range *shared = memnew(GUI::Range);
	s->set_range(shared, false);
	memdelete(shared);
	EXPECT_EQ(s->get_range(), nullptr);
	EXPECT_FALSE(s->key(0, KEY_RIGHT, true, false, 0));
	// Nothing is compared for the press, the motion and the drawing: they only have to get through
	// without a range to ask.
	s->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	s->mouse_motion(Point(50, 5), Point(45, 0), GUI::BUTTON_MASK_LEFT);
	gui.draw();
	s->set_range(memnew(GUI::Range), true);
	EXPECT_NE(s->get_range(), nullptr);
}

TEST(RangeOwner, TakingTheOwnRangeAgainKeepsIt) {
	GUI::HSlider s;
	GUI::RangeBase *own = s.get_range();
	// The same pointer comes in as the old and as the new range. Destroying the old one first
	// would leave own dangling for the calls below.
	s.set_range(own, true);
	EXPECT_EQ(s.get_range(), own);
	own->set(7);
	EXPECT_DOUBLE_EQ(s.get_range()->get(), 7);
}

TEST(RangeOwner, AutomaticHidingFollowsWhatThereIsToScroll) {
	Gui gui;
	GUI::VSlider *s = memnew(GUI::VSlider);
	gui.root->add(s);
	GUI::RangeBase *r = s->get_range();
	r->set_page(100);
	// A page of 100 already covers 0..100, so switching the mode on hides the slider without
	// waiting for the range to change; after that each change of the page decides again.
	s->set_auto_hide(true);
	EXPECT_FALSE(s->is_visible()) << "0..100 with page 100 has nothing to scroll";
	r->set_page(50);
	EXPECT_TRUE(s->is_visible());
	r->set_page(100);
	EXPECT_FALSE(s->is_visible());
	s->set_auto_hide(false);
	EXPECT_TRUE(s->is_visible()) << "turning it off shows the owner at once";
}

} // namespace
