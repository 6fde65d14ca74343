// The scroll container: its ranges from the child's and its own size, the child placed by the range values, the wheel, the minimum size, and a slider and the drawn child agreeing with the offset.
#include <gtest/gtest.h>

#include "gui/containers/scroll_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/slider.h"
#include "os/keyboard.h"

using GUI::Point;
using GUI::Rect;
using namespace widget_test;

namespace {

const GUI::Color MARK(230, 20, 20);

// A leaf of a fixed minimum size that paints one column, MARK_X pixels from its left edge.
class MarkedWidget : public GUI::Widget {
public:
	enum {
		MARK_X = 200,
	};
	Point need;
	Point last_size;
	explicit MarkedWidget(Point p_need) :
			need(p_need) {}
	Point get_minimum_size_internal() override { return need; }
	void resize(const Point &p_size) override { last_size = p_size; }
	void draw(const Point &, const Point &p_size, const Rect &) override {
		get_painter()->draw_fill_rect(Point(MARK_X, 0), Point(1, p_size.y), MARK);
	}
};

// The scroll container fills the window below a strip of STRIP rows for a slider.
class SplitContainer : public GUI::Container {
public:
	enum {
		STRIP = 20,
	};
	Element *add(GUI::Frame *p_frame) { return add_frame_internal(p_frame, true); }
	Point get_minimum_size_internal() override { return Point(); }
	void resize_internal(const Point &p_size) override {
		Element *e = get_element_list();
		if (e) {
			e->rect = Rect(Point(), Point(p_size.x, STRIP));
			e->frame->resize_tree(e->rect.size);
			e = e->next;
		}
		if (e) {
			e->rect = Rect(Point(0, STRIP), Point(p_size.x, p_size.y - STRIP));
			e->frame->resize_tree(e->rect.size);
		}
	}
};

struct ScrollGui {
	Gui gui;
	GUI::ScrollContainer *scroll = memnew(GUI::ScrollContainer);
	MarkedWidget *child;
	ScrollGui(Point p_size, Point p_child) :
			gui(p_size.x, p_size.y) {
		// Containers without margins, so that the container's size is the visible area.
		gui.skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox());
		gui.skin.set_stylebox(GUI::SB_ROOT_CONTAINER, GUI::StyleBox());
		child = memnew(MarkedWidget(p_child));
		scroll->set_frame(child);
		gui.root->add(scroll);
		// The column gives its child its minimum height: lay the container out at the full size.
		gui.layout();
		scroll->resize_tree(p_size);
	}
	GUI::RangeBase *h() { return scroll->get_h_range(); }
	GUI::RangeBase *v() { return scroll->get_v_range(); }
	Point child_pos() { return scroll->get_child_pos(child); }
};

TEST(ScrollContainer, RangesComeFromTheChildAndTheVisibleSize) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	EXPECT_DOUBLE_EQ(g.h()->get_min(), 0);
	EXPECT_DOUBLE_EQ(g.h()->get_max(), 300);
	EXPECT_DOUBLE_EQ(g.h()->get_page(), 100);
	EXPECT_DOUBLE_EQ(g.v()->get_max(), 40);
	EXPECT_DOUBLE_EQ(g.v()->get_page(), 50);
	EXPECT_DOUBLE_EQ(g.v()->get(), 0);
	EXPECT_EQ(g.child->last_size, Point(300, 40));
}

TEST(ScrollContainer, ExpandingMakesTheChildFillTheContainer) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	g.scroll->set_expand_v(true);
	g.scroll->adjust_child_size();
	EXPECT_EQ(g.child->last_size, Point(300, 50));
	EXPECT_TRUE(g.scroll->get_expand_v());
	EXPECT_FALSE(g.scroll->get_expand_h());
}

TEST(ScrollContainer, TheRangeValueMovesTheChildAndTheWheelMovesTheValue) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	g.h()->set(250);
	EXPECT_DOUBLE_EQ(g.h()->get(), 200) << "clamped to max - page";
	EXPECT_EQ(g.child_pos().x, -200);
	// Wheel down with Alt: 200 - 100 / 8 = 187.5, snapped to 188 by the step 1.
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_DOWN, true, KEY_MASK_ALT);
	EXPECT_DOUBLE_EQ(g.h()->get(), 188);
	EXPECT_EQ(g.child_pos().x, -188);
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_UP, true, KEY_MASK_ALT);
	EXPECT_DOUBLE_EQ(g.h()->get(), 200);
	// Without Alt the vertical range moves, and the child fits vertically.
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_DOUBLE_EQ(g.v()->get(), 0);
	EXPECT_EQ(g.child_pos().y, 0);
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_DOWN, false, KEY_MASK_ALT);
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, KEY_MASK_ALT);
	EXPECT_DOUBLE_EQ(g.h()->get(), 200) << "releases and other buttons scroll nothing";
}

TEST(ScrollContainer, TheVerticalWheelStepsAnEighthOfThePage) {
	ScrollGui g(Point(100, 40), Point(50, 400));
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_DOUBLE_EQ(g.v()->get(), 5);
	EXPECT_EQ(g.child_pos().y, -5);
	g.scroll->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_UP, true, 0);
	EXPECT_DOUBLE_EQ(g.v()->get(), 0);
}

TEST(ScrollContainer, GrowingPastTheChildResetsTheOffset) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	g.h()->set(150);
	g.scroll->resize_tree(Point(250, 50));
	EXPECT_DOUBLE_EQ(g.h()->get(), 50) << "the far edge meets the container's";
	EXPECT_EQ(g.child_pos().x, -50);
	g.scroll->resize_tree(Point(400, 50));
	EXPECT_DOUBLE_EQ(g.h()->get(), 0);
	EXPECT_EQ(g.child_pos().x, 0);
}

TEST(ScrollContainer, MinimumSizeLeavesOutTheScrolledDirections) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	EXPECT_EQ(g.scroll->get_minimum_size(), Point(0, 0));
	g.scroll->set_scroll_h(false);
	EXPECT_EQ(g.scroll->get_minimum_size(), Point(300, 0));
	g.gui.skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox(3, GUI::Color(1), GUI::Color(2), GUI::Color(3)));
	EXPECT_EQ(g.scroll->get_minimum_size(), Point(306, 6)) << "plus the box's margins";
	g.scroll->set_scroll_v(false);
	EXPECT_EQ(g.scroll->get_minimum_size(), Point(306, 46));
}

TEST(ScrollContainer, ASecondFrameIsIgnored) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	MarkedWidget *other = memnew(MarkedWidget(Point(5, 5)));
	g.scroll->set_frame(other);
	EXPECT_FALSE(g.scroll->is_child(other));
	memdelete(other);
	GUI::ScrollContainer empty;
	empty.adjust_child_size();
	empty.h_scroll_changed(5);
	EXPECT_EQ(empty.get_minimum_size_internal(), Point());
}

TEST(ScrollContainer, TheOffsetIsTruncatedOrSnapped) {
	ScrollGui unsnapped(Point(100, 50), Point(300, 40));
	unsnapped.h()->set_step(0);
	unsnapped.h()->set(10.7);
	EXPECT_EQ(unsnapped.child_pos().x, -10);
	ScrollGui snapped(Point(100, 50), Point(300, 40));
	snapped.h()->set(10.7);
	EXPECT_DOUBLE_EQ(snapped.h()->get(), 11);
	EXPECT_EQ(snapped.child_pos().x, -11);
}

TEST(ScrollContainer, AnOwnerWithAutomaticHidingShowsWhileTheChildDoesNotFit) {
	ScrollGui g(Point(100, 50), Point(300, 40));
	GUI::VSlider *bar = memnew(GUI::VSlider);
	bar->set_range(g.v(), false);
	bar->set_auto_hide(true);
	EXPECT_FALSE(bar->is_visible()) << "the child fits vertically";
	g.child->need = Point(300, 80);
	g.scroll->adjust_child_size();
	EXPECT_TRUE(bar->is_visible());
	memdelete(bar);
}

TEST(ScrollContainer, AFollowerOutlivingTheContainerIsLeftWithoutARange) {
	GUI::HSlider bar;
	{
		GUI::ScrollContainer scroll;
		bar.set_range(scroll.get_h_range(), false);
	}
	EXPECT_EQ(bar.get_range(), nullptr);
	EXPECT_FALSE(bar.key(0, KEY_RIGHT, true, false, 0));
}

// A slider above the container follows its horizontal range: keys and drags on
// the slider, the wheel on the container and the range itself all move one
// offset, and the drawn grabber and the drawn child agree with it.
TEST(ScrollContainer, ASliderAndTheDrawnChildAgreeWithTheOffset) {
	SplitContainer *root = memnew(SplitContainer);
	Gui gui(120, 80, root);
	gui.skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox());
	// A root background without margins, so that every draw starts from a clean window.
	GUI::Color ground(5, 5, 5);
	gui.skin.set_stylebox(GUI::SB_ROOT_CONTAINER, GUI::StyleBox(0, ground, ground, ground));
	gui.skin.set_constant(GUI::C_SLIDER_GRABBER_SIZE, 12);
	GUI::HSlider *slider = memnew(GUI::HSlider);
	GUI::ScrollContainer *scroll = memnew(GUI::ScrollContainer);
	MarkedWidget *child = memnew(MarkedWidget(Point(400, 60)));
	scroll->set_frame(child);
	root->add(slider);
	root->add(scroll);
	gui.layout();
	slider->set_range(scroll->get_h_range(), false);
	GUI::RangeBase *r = scroll->get_h_range();
	ASSERT_DOUBLE_EQ(r->get_max(), 400);
	ASSERT_DOUBLE_EQ(r->get_page(), 120);

	struct Step {
		const char *name;
		int kind; // 0 set, 1 key, 2 wheel with Alt on the container, 3 drag on the slider by the pixels
		double arg;
		double want;
	};
	// The slider's travel is 120 - 12 - 6 = 102 for a unit value over 0 .. 400;
	// its drawn corner is 3 + trunc(102 * value / 400).
	const Step steps[] = {
		{ "range set", 0, 150, 150 },
		{ "End on the slider", 1, KEY_END, 280 },
		{ "Left on the slider", 1, KEY_LEFT, 279 },
		{ "wheel up with Alt", 2, GUI::BUTTON_WHEEL_UP, 280 },
		{ "wheel down with Alt", 2, GUI::BUTTON_WHEEL_DOWN, 265 },
		// 51 pixels of 102 are half the unit: 0.6625 - 0.5 of 400 is 65 less.
		{ "drag to the left", 3, -51, 65 },
	};
	for (const Step &s : steps) {
		switch (s.kind) {
			case 0:
				r->set(s.arg);
				break;
			case 1:
				slider->key(0, (unsigned long)s.arg, true, false, 0);
				break;
			case 2:
				scroll->mouse_button(Point(10, 10), (int)s.arg, true, KEY_MASK_ALT);
				break;
			case 3: {
				int from = 3 + (int)(102 * r->get_unit_value()) + 6;
				slider->mouse_button(Point(from, 10), GUI::BUTTON_LEFT, true, 0);
				slider->mouse_motion(Point(from + (int)s.arg, 10), Point((int)s.arg, 0), GUI::BUTTON_MASK_LEFT);
				slider->mouse_button(Point(from + (int)s.arg, 10), GUI::BUTTON_LEFT, false, 0);
			} break;
		}
		EXPECT_DOUBLE_EQ(r->get(), s.want) << s.name;
		gui.draw();
		int corner = 3 + (int)(102 * s.want / 400);
		EXPECT_EQ(gui.painter.pixel(corner, 10), GRABBER) << s.name;
		EXPECT_NE(gui.painter.pixel(corner - 1, 10), GRABBER) << s.name;
		// The child's marked column lies MARK_X pixels into the child, which starts at -value.
		int mark = MarkedWidget::MARK_X - (int)s.want;
		for (int x = 0; x < 120; x++) {
			bool marked = gui.painter.pixel(x, SplitContainer::STRIP + 30) == MARK;
			EXPECT_EQ(marked, x == mark) << s.name << " at x " << x;
		}
	}
}

} // namespace

namespace {

// A column that counts the mouse buttons that travel up to it.
class CountingColumn : public ColumnContainer {
public:
	int buttons = 0;
	void mouse_button(const Point &, int, bool, int) override { buttons++; }
};

TEST(ScrollContainer, TheWindowsWheelStopsAtTheContainer) {
	CountingColumn *root = memnew(CountingColumn);
	Gui gui(100, 50, root);
	gui.skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox());
	GUI::ScrollContainer *scroll = memnew(GUI::ScrollContainer);
	scroll->set_frame(memnew(MarkedWidget(Point(50, 400))));
	scroll->set_minimum_size(Point(100, 40));
	root->add(scroll);
	gui.layout();
	gui.window.mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_DOUBLE_EQ(scroll->get_v_range()->get(), 5);
	EXPECT_EQ(root->buttons, 0) << "the wheel does not reach the parent";
	gui.window.mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_DOWN, false, 0);
	gui.window.mouse_button(Point(10, 10), GUI::BUTTON_RIGHT, true, 0);
	EXPECT_EQ(root->buttons, 2) << "a release and other buttons travel on";
}

} // namespace
