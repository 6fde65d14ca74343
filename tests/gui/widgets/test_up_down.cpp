// Up-down spinners: presses on either half stepping, paging or ending the range, and the two arrows or the bitmap drawn where the margin and the stored size put them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/arrow_model.h"
#include "gui/widgets/up_down.h"

using GUI::Point;
using GUI::Rect;
using namespace widget_test;

namespace {

// Each test puts a spinner alone in a 16 by 20 window and either sends it mouse presses or draws
// it and inspects the pixels and recorded calls. Presses go straight to the spinner and act on its
// range, so the results are read from the range. The skin's arrow size chooses the drawing: two
// arrows when it is set, otherwise the bitmap, if there is one.
const GUI::Color ARROWS(0, 200, 250);
const int W = 16, H = 20;

struct SpinGui {
	Gui gui;
	// Assigned while gui is being constructed, before this member's own turn. An initializer here
	// would overwrite the pointer.
	FillContainer *fill;
	GUI::UpDown *spinner;
	SpinGui(int p_arrow_size, int p_margin) :
			gui(W, H, fill = memnew(FillContainer)) {
		gui.skin.set_constant(GUI::C_UPDOWN_ARROW_SIZE, p_arrow_size);
		gui.skin.set_constant(GUI::C_UPDOWN_MARGIN, p_margin);
		gui.skin.set_color(GUI::COLOR_UPDOWN, ARROWS);
		// -1 stands for no bitmap, so tests that need one set it themselves.
		gui.skin.set_bitmap(GUI::BITMAP_UPDOWN, -1);
		spinner = memnew(GUI::UpDown);
		fill->add(spinner);
		gui.layout();
	}
};

struct PressCase {
	const char *name;
	int button, y;
	double want; // from value 50 on 0..100 with step 2 and page 10
};

TEST(UpDown, PressesOnEitherHalfMoveTheRange) {
	// The height of 20 puts the border between y 9 and 10. From 50, left moves by the step to 52
	// or 48, middle by the page to 60 or 40, and right goes to 100 - 10 = 90 or to 0. The wheel
	// follows its own direction on either half.
	const std::vector<PressCase> cases = {
		{ "left on the upper half", GUI::BUTTON_LEFT, 9, 52 },
		{ "left on the lower half", GUI::BUTTON_LEFT, 10, 48 },
		{ "middle on the upper half", GUI::BUTTON_MIDDLE, 0, 60 },
		{ "middle on the lower half", GUI::BUTTON_MIDDLE, 19, 40 },
		{ "right on the upper half goes to max - page", GUI::BUTTON_RIGHT, 3, 90 },
		{ "right on the lower half goes to min", GUI::BUTTON_RIGHT, 15, 0 },
		{ "wheel up on the lower half", GUI::BUTTON_WHEEL_UP, 15, 52 },
		{ "wheel down on the upper half", GUI::BUTTON_WHEEL_DOWN, 2, 48 },
	};
	for (const PressCase &c : cases) {
		SpinGui g(6, 1);
		GUI::RangeBase *r = g.spinner->get_range();
		r->set_step(2);
		r->set_page(10);
		r->set(50);
		g.spinner->mouse_button(Point(4, c.y), c.button, true, 0);
		EXPECT_DOUBLE_EQ(r->get(), c.want) << c.name;
		g.spinner->mouse_button(Point(4, c.y), c.button, false, 0);
		EXPECT_DOUBLE_EQ(r->get(), c.want) << c.name << ": releases are ignored";
	}
}

TEST(UpDown, TheTwoArrowsShareTheInnerArea) {
	const int m = 2;
	SpinGui g(6, m);
	g.gui.draw();
	Point inner(W - 2 * m, H - 2 * m);
	// The inner area is 12 by 16, so each arrow is fitted into 12 by 8, the upper at y 2 and the
	// lower at y 10.
	int h = inner.y / 2;
	Rect up = arrow_model::fitted_vertical_arrow(Point(m, m), Point(inner.x, h));
	Rect down = arrow_model::fitted_vertical_arrow(Point(m, m + h), Point(inner.x, h));
	// Both arrows have the same colour, so each is measured in its own part of the window, divided
	// at y 10.
	EXPECT_EQ(bounds_of(g.gui.painter, ARROWS, Rect(Point(), Point(W, m + h))), up);
	EXPECT_EQ(bounds_of(g.gui.painter, ARROWS, Rect(Point(0, m + h), Point(W, H - m - h))), down);
	// The widest row of the up arrow is at its bottom, of the down arrow at its top.
	EXPECT_EQ(g.gui.painter.pixel(up.pos.x, up.pos.y + up.size.y - 1), ARROWS);
	EXPECT_EQ(g.gui.painter.pixel(down.pos.x, down.pos.y), ARROWS);
}

TEST(UpDown, WithoutAnArrowSizeTheBitmapIsCentred) {
	const int m = 1;
	SpinGui g(0, m);
	int bmp = g.gui.painter.create_bitmap(Point(6, 11));
	g.gui.skin.set_bitmap(GUI::BITMAP_UPDOWN, bmp);
	EXPECT_EQ(g.spinner->get_minimum_size_internal(), Point(6 + 2 * m, 11 + 2 * m));
	g.gui.painter.clear_calls();
	g.gui.draw();
	// This gives x = 1 + 8 / 2 = 5 and y = 1 + 7 / 2 = 4, the odd pixel being left below the
	// bitmap.
	int x = m + (W - 2 * m - 6) / 2;
	int y = m + (H - 2 * m - 11) / 2;
	EXPECT_EQ(g.gui.painter.count_calls("draw_bitmap " + std::to_string(bmp) + " " + std::to_string(x) + " " + std::to_string(y) +
					  " 255 255 255 255"),
			1);
	g.gui.skin.set_bitmap(GUI::BITMAP_UPDOWN, -1);
	g.gui.painter.clear_calls();
	g.gui.draw();
	EXPECT_EQ(g.gui.painter.count_calls("draw_bitmap "), 0) << "neither arrows nor a bitmap: nothing";
}

TEST(UpDown, MinimumSizeFromTheArrowSize) {
	SpinGui g(7, 3);
	// Two arrows of 7 are stacked, so the height is 14 plus a margin of 3 on both sides. The
	// spinner below is in no window and measures zero.
	EXPECT_EQ(g.spinner->get_minimum_size_internal(), Point(7 + 6, 14 + 6));
	GUI::UpDown alone;
	EXPECT_EQ(alone.get_minimum_size_internal(), Point());
	EXPECT_EQ(alone.get_type(), "UpDown");
}

TEST(UpDown, ASharedRangeIsSteppedAndADestroyedOneIsLetGo) {
	SpinGui g(6, 1);
	GUI::Range *shared = memnew(GUI::Range);
	g.spinner->set_range(shared, false);
	// y 2 is on the upper half, so the range goes from 0 up by its step of 1.
	g.spinner->mouse_button(Point(4, 2), GUI::BUTTON_LEFT, true, 0);
	EXPECT_DOUBLE_EQ(shared->get(), 1);
	memdelete(shared);
	// With its range destroyed, the spinner must still take a press and a draw.
	g.spinner->mouse_button(Point(4, 2), GUI::BUTTON_LEFT, true, 0);
	g.gui.draw();
	EXPECT_EQ(g.spinner->get_range(), nullptr);
}

} // namespace
