// Window title strip and window buttons: dragging a window by its title and closing it through the window's input routing, minimum sizes and the glyph per draw state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/containers/fixed_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"

using GUI::BaseButton;
using GUI::Point;
using GUI::WindowButton;
using GUI::WindowTop;
using namespace widget_test;

namespace {

const GUI::Color TOP_BOX(20, 40, 60);
const GUI::Color TOP_FONT(250, 200, 0);
const GUI::Color NORMAL_BOX(50, 50, 50);
const GUI::Color PRESSED_BOX(0, 0, 160);
const GUI::Color HOVER_BOX(0, 160, 0);
const GUI::Color GLYPH(255, 255, 255);
const int D = 1; // C_WINDOWBUTTON_DISPLACEMENT
const int M = 2; // margins of the window-button boxes

// A root window with a child window at (20, 20) holding a title strip and a button.
struct Bar : public SignalTarget {
	GUI::FixedContainer *root = memnew(GUI::FixedContainer);
	Gui g{ 200, 150, root };
	GUI::Window *child = nullptr;
	GUI::FixedContainer *child_root = nullptr;
	WindowTop *top = nullptr;
	WindowButton *button = nullptr;
	std::vector<std::string> log;

	explicit Bar(WindowButton::Mode p_mode = WindowButton::MODE_CLOSE) {
		GUI::Skin &s = g.skin;
		s.set_stylebox(GUI::SB_WINDOWTOP, GUI::StyleBox(3, TOP_BOX, TOP_BOX, TOP_BOX));
		s.set_color(GUI::COLOR_WINDOWTOP_FONT, TOP_FONT);
		s.set_stylebox(GUI::SB_WINDOWBUTTON_NORMAL, GUI::StyleBox(M, NORMAL_BOX, NORMAL_BOX, NORMAL_BOX));
		s.set_stylebox(GUI::SB_WINDOWBUTTON_PRESSED, GUI::StyleBox(M, PRESSED_BOX, PRESSED_BOX, PRESSED_BOX));
		s.set_stylebox(GUI::SB_WINDOWBUTTON_HOVER, GUI::StyleBox(M, HOVER_BOX, HOVER_BOX, HOVER_BOX));
		s.set_stylebox(GUI::SB_WINDOWBUTTON_FOCUS, GUI::StyleBox());
		s.set_color(GUI::COLOR_WINDOWBUTTON_FONT, GLYPH);
		s.set_constant(GUI::C_WINDOWBUTTON_DISPLACEMENT, D);
		for (int b = GUI::BITMAP_WINDOWBUTTON_CLOSE; b <= GUI::BITMAP_WINDOWBUTTON_MINIMIZE; b++) {
			s.set_bitmap(b, -1);
		}
		child = memnew(GUI::Window(&g.window, GUI::Window::MODE_NORMAL, GUI::Window::SIZE_NORMAL));
		child_root = memnew(GUI::FixedContainer);
		child->set_root_frame(child_root);
		top = memnew(WindowTop("ab"));
		child_root->add_frame(top, Point(0, 0), Point(80, 30));
		button = memnew(WindowButton(p_mode));
		child_root->add_frame(button, Point(80, 0), Point(11, 21));
		button->pressed_signal.connect(Method(this, &Bar::on_pressed));
		child->set_size(Point(100, 60));
		child->set_pos(Point(20, 20));
		child->show();
		g.layout();
	}
	void on_pressed() { log.push_back(std::string("pressed, window ") + (child->is_visible() ? "shown" : "hidden")); }
	void click(const Point &p_at) {
		g.window.mouse_motion(p_at, Point(), 0);
		g.window.mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		g.window.mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
	}
	GUI::Color at(int p_x, int p_y) const { return g.painter.pixel(p_x, p_y); }
};

TEST(WindowTop, DraggingWithTheLeftButtonMovesTheWindowByEachMotion) {
	// Steps of pointer motion, each with or without the left button held.
	const struct {
		Point rel;
		bool held;
	} steps[] = {
		{ Point(5, 3), true },
		{ Point(-2, 7), true },
		{ Point(4, 4), false },
		{ Point(0, -1), true },
		{ Point(-3, -3), false },
		{ Point(10, 0), true },
	};
	Bar bar;
	Point pointer(30, 25); // on the title
	Point expected(20, 20);
	bar.g.window.mouse_motion(pointer, Point(), 0);
	bool down = false;
	for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
		if (steps[i].held != down) {
			bar.g.window.mouse_button(pointer, GUI::BUTTON_LEFT, steps[i].held, steps[i].held ? 0 : GUI::BUTTON_MASK_LEFT);
			down = steps[i].held;
		}
		pointer = pointer + steps[i].rel;
		if (steps[i].held) {
			expected = expected + steps[i].rel;
		} else {
			// The pointer moves over the strip, which moved with the window.
		}
		bar.g.window.mouse_motion(pointer, steps[i].rel, down ? GUI::BUTTON_MASK_LEFT : 0);
		EXPECT_EQ(bar.child->get_pos(), expected) << "step " << i;
	}
}

TEST(WindowTop, MinimumSizeAndDrawing) {
	Bar bar;
	// As tall as the font in its box, never wider than nothing.
	EXPECT_EQ(bar.top->get_minimum_size_internal(), Point(0, FONT_HEIGHT + 6));
	bar.top->set_text("a much longer title than the strip");
	EXPECT_EQ(bar.top->get_minimum_size_internal().x, 0);
	bar.top->set_text("ab");
	EXPECT_EQ(std::string(bar.top->get_type().utf8().get_data()), "Frame");
	EXPECT_EQ(bar.top->get_focus_mode(), GUI::FOCUS_NONE);
	bar.g.draw();
	// Baseline at 3 + 13 + (30 - 6 - 16) / 2 = 20, so the glyph rows start at 20 - 13 + 3 = 10;
	// "ab" runs from x = 3 to 14 in a window placed at (20, 20).
	EXPECT_EQ(colour_text(bar.at(20 + 3, 20 + 10)), colour_text(TOP_FONT));
	EXPECT_EQ(colour_text(bar.at(20 + 14, 20 + 19)), colour_text(TOP_FONT));
	EXPECT_EQ(colour_text(bar.at(20 + 3, 20 + 9)), colour_text(TOP_BOX));
	EXPECT_EQ(colour_text(bar.at(20 + 15, 20 + 10)), colour_text(TOP_BOX));
	EXPECT_EQ(colour_text(bar.at(20 + 3, 20 + 20)), colour_text(TOP_BOX));
}

TEST(WindowButton, PressingHidesTheWindowOnlyInCloseModeBeforeTheSignal) {
	const struct {
		WindowButton::Mode mode;
		const char *seen;
		bool visible_after;
	} cases[] = {
		{ WindowButton::MODE_CLOSE, "pressed, window hidden", false },
		{ WindowButton::MODE_FULL, "pressed, window shown", true },
		{ WindowButton::MODE_MIN, "pressed, window shown", true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string((int)c.mode));
		Bar bar(c.mode);
		bar.click(Point(20 + 85, 20 + 10));
		ASSERT_EQ(bar.log.size(), 1u);
		EXPECT_EQ(bar.log[0], c.seen);
		EXPECT_EQ(bar.child->is_visible(), c.visible_after);
		EXPECT_EQ(bar.button->get_mode(), c.mode);
	}
}

TEST(WindowButton, TextGlyphsWithoutBitmapsAreAsWideAsAnX) {
	for (int mode = WindowButton::MODE_CLOSE; mode <= WindowButton::MODE_MIN; mode++) {
		Bar bar((WindowButton::Mode)mode);
		// The box's margins, the glyph ("X" wide, the font's height) and the displacement.
		EXPECT_EQ(bar.button->get_minimum_size_internal(), Point(2 * M + 6 + D, 2 * M + FONT_HEIGHT + D)) << mode;
		EXPECT_EQ(bar.button->get_focus_mode(), GUI::FOCUS_NONE);
		EXPECT_EQ(std::string(bar.button->get_type().utf8().get_data()), "Base Button");
	}
	Bar bar;
	bar.g.painter.clear_calls();
	bar.g.draw();
	bool close_glyph = false;
	for (const std::string &call : bar.g.painter.calls) {
		close_glyph = close_glyph || call.find("draw_bitmap_src") == 0;
	}
	EXPECT_TRUE(close_glyph);
}

TEST(WindowButton, EachDrawStateHasItsBoxAndThePressedGlyphIsDisplaced) {
	const struct {
		int state;
		GUI::Color box; // the background of the root shows where there is none
		bool boxed;
		int shift;
	} cases[] = {
		{ BaseButton::DRAW_NORMAL, NORMAL_BOX, true, 0 },
		{ BaseButton::DRAW_HOVER, HOVER_BOX, true, 0 },
		{ BaseButton::DRAW_PRESSED, PRESSED_BOX, true, D },
		{ BaseButton::DRAW_DISABLED, GUI::Color(), false, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.state));
		Bar bar(WindowButton::MODE_MIN);
		Point at(20 + 80, 20); // the button's corner on the display
		switch (c.state) {
			case BaseButton::DRAW_HOVER:
				// A click on the title makes the child window the one that gets the motion.
				bar.click(Point(30, 25));
				bar.g.window.mouse_motion(at + Point(5, 5), Point(1, 1), 0);
				break;
			case BaseButton::DRAW_PRESSED:
				bar.g.window.mouse_motion(at + Point(5, 5), Point(1, 1), 0);
				bar.g.window.mouse_button(at + Point(5, 5), GUI::BUTTON_LEFT, true, 0);
				break;
			case BaseButton::DRAW_DISABLED:
				bar.button->set_disabled(true);
				break;
		}
		ASSERT_EQ(bar.button->get_draw_mode(), c.state);
		bar.g.draw();
		GUI::Color box = c.boxed ? c.box : bar.at(20 + 95, 20 + 50); // the child root's panel
		// The glyph block: 6 wide from x = M (+ shift), rows from M + 3 (+ shift) for 10 rows.
		int gx = M + c.shift;
		int gy = M + GLYPH_TOP + c.shift;
		EXPECT_EQ(colour_text(bar.at(at.x + gx, at.y + gy)), colour_text(GLYPH));
		EXPECT_EQ(colour_text(bar.at(at.x + gx + 5, at.y + gy + GLYPH_ROWS - 1)), colour_text(GLYPH));
		EXPECT_EQ(colour_text(bar.at(at.x + gx - 1, at.y + gy)), colour_text(box));
		EXPECT_EQ(colour_text(bar.at(at.x + gx + 6, at.y + gy)), colour_text(box));
		EXPECT_EQ(colour_text(bar.at(at.x + gx, at.y + gy - 1)), colour_text(box));
		EXPECT_EQ(colour_text(bar.at(at.x + 10, at.y + 20)), colour_text(box));
	}
}

TEST(WindowButton, ABitmapGlyphIsCentredInTheGlyphArea) {
	Bar bar(WindowButton::MODE_FULL);
	int glyph = bar.g.painter.create_bitmap(Point(3, 3));
	bar.g.skin.set_bitmap(GUI::BITMAP_WINDOWBUTTON_MAXIMIZE, glyph);
	ASSERT_GT(glyph, 0);
	EXPECT_EQ(bar.button->get_minimum_size_internal(), Point(2 * M + 3 + D, 2 * M + 3 + D));
	bar.g.painter.clear_calls();
	bar.g.draw();
	// Area (11 - 4 - 1, 21 - 4 - 1) = (6, 16) at (2, 2): the glyph at (2 + 1, 2 + 6).
	EXPECT_EQ(bar.g.painter.count_calls("draw_bitmap " + std::to_string(glyph) + " 3 8 255 255 255 255"), 1);
}

} // namespace
