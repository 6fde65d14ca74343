// Check buttons: the check-button skin entries, the check box and label where the button's rules put them, and toggling by clicks and keys.
#include <gtest/gtest.h>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/check_button.h"
#include "gui/widgets/skin_remap_support.h"

using GUI::CheckButton;
using GUI::Point;
using GUI::StyleBox;
using namespace widget_test;

namespace {

// The lambdas answer, in order, for style boxes, fonts, bitmaps, constants and colours: each takes
// the index a plain button asks for and returns the one a check button must look up instead. An
// index that is not one of the listed button entries is expected back unchanged. The style boxes
// are mapped by offset, so SB_BUTTON_NORMAL + 2 must become SB_CHECKBUTTON_NORMAL + 2, which holds
// only while both enum runs keep the same order.
TEST(CheckButton, AnswersTheButtonLookupsWithTheCheckButtonEntries) {
	Gui g;
	skin_remap::mark_entries(g.skin);
	CheckButton *b = memnew(CheckButton("x"));
	g.root->add(b);
	skin_remap::expect_remaps(
			*b, g.skin,
			[](int i) { return i >= GUI::SB_BUTTON_NORMAL && i <= GUI::SB_BUTTON_UNCHECKED ? i - GUI::SB_BUTTON_NORMAL + GUI::SB_CHECKBUTTON_NORMAL : i; },
			[](int i) { return i == GUI::FONT_BUTTON ? (int)GUI::FONT_CHECKBUTTON : i; },
			[](int i) { return i == GUI::BITMAP_BUTTON_CHECKED ? (int)GUI::BITMAP_CHECKBUTTON_CHECKED : (i == GUI::BITMAP_BUTTON_UNCHECKED ? (int)GUI::BITMAP_CHECKBUTTON_UNCHECKED : i); },
			[](int i) {
				switch (i) {
					case GUI::C_BUTTON_SEPARATION: return (int)GUI::C_CHECKBUTTON_SEPARATION;
					case GUI::C_BUTTON_EXTRA_MARGIN: return (int)GUI::C_CHECKBUTTON_EXTRA_MARGIN;
					case GUI::C_BUTTON_DISPLACEMENT: return (int)GUI::C_CHECKBUTTON_DISPLACEMENT;
					// This constant and the label alignment below are expected as fixed values, 1
					// and 0, not as other skin entries; VALUE_BASE sets such an answer apart from
					// an index.
					case GUI::C_BUTTON_HAS_CHECKBOX: return skin_remap::VALUE_BASE + 1;
					case GUI::C_BUTTON_LABEL_ALIGN_CENTER: return skin_remap::VALUE_BASE + 0;
					case GUI::C_BUTTON_CHECKBOX_SIZE: return (int)GUI::C_CHECKBUTTON_CHECKBOX_SIZE;
					default: return i;
				}
			},
			[](int i) {
				switch (i) {
					case GUI::COLOR_BUTTON_FONT: return (int)GUI::COLOR_CHECKBUTTON_FONT;
					case GUI::COLOR_BUTTON_FONT_HOVER: return (int)GUI::COLOR_CHECKBUTTON_FONT_HOVER;
					case GUI::COLOR_BUTTON_SHORTCUT_FONT: return (int)GUI::COLOR_CHECKBUTTON_SHORTCUT_FONT;
					default: return i;
				}
			});
	// The reported type stays that of the base button, so get_type cannot tell a check button from
	// a plain one.
	EXPECT_EQ(str(b->get_type()), "Button");
}

TEST(CheckButton, StartsInToggleModeAndSetCheckedIsSilent) {
	CheckButton b("x");
	int toggles = 0;
	struct Counter : SignalTarget {
		int *n;
		void on(bool) { (*n)++; }
	} counter;
	// The slot counts through a pointer, so the test reads the total from its own local variable.
	counter.n = &toggles;
	b.toggled_signal.connect(Method1<bool>(&counter, &Counter::on));
	EXPECT_FALSE(b.is_checked());
	b.set_checked(true);
	EXPECT_TRUE(b.is_checked());
	EXPECT_EQ(toggles, 0);
	// Only while in toggle mode, as the button's own state.
	b.set_toggle_mode(false);
	// With toggle mode off the call is dropped, so the check set earlier is still there.
	b.set_checked(false);
	EXPECT_TRUE(b.is_checked());
	// An integer argument picks the icon constructor, not the label one. Such a button must start
	// in toggle mode too, or the set_checked below would have no effect.
	CheckButton icon(4);
	EXPECT_EQ(icon.get_icon(), 4);
	icon.set_checked(true);
	EXPECT_TRUE(icon.is_checked());
}

// Each role has a colour of its own, so a single pixel tells which skin entry painted it; WRONG
// stands for a plain button entry.
const GUI::Color NORMAL(40, 40, 200), PRESSED(40, 200, 40), CHECKED(0, 255, 0), UNCHECKED(255, 0, 0);
const GUI::Color TEXT(250, 250, 0), WRONG(255, 0, 255);

// A window of one check button "ab" over the check-button entries; the plain
// button's entries are all set to something a check button must not show.
struct CheckScene {
	Gui g{ 200, 60 };
	CheckButton *button = memnew(CheckButton("ab"));
	enum { SEPARATION = 4, EXTRA = 2, DISPLACEMENT = 1, BOX = 8 };

	// The skin is filled before the button is added and laid out, so its first layout already
	// measures with these entries. A box size of 0 makes the button fall back to the check
	// bitmaps.
	explicit CheckScene(int p_box_size = BOX) {
		GUI::Skin &s = g.skin;
		for (int i = GUI::SB_BUTTON_NORMAL; i <= GUI::SB_BUTTON_UNCHECKED; i++) {
			s.set_stylebox(i, StyleBox(7, WRONG, WRONG, WRONG, false));
		}
		s.set_stylebox(GUI::SB_CHECKBUTTON_NORMAL, StyleBox(BOX_MARGIN, NORMAL, NORMAL, NORMAL, false));
		// Hover looks the same as normal, so the place of the pointer does not change the
		// background a test expects.
		s.set_stylebox(GUI::SB_CHECKBUTTON_HOVER, StyleBox(BOX_MARGIN, NORMAL, NORMAL, NORMAL, false));
		s.set_stylebox(GUI::SB_CHECKBUTTON_PRESSED, StyleBox(BOX_MARGIN, PRESSED, PRESSED, PRESSED, false));
		s.set_stylebox(GUI::SB_CHECKBUTTON_FOCUS, StyleBox());
		s.set_stylebox(GUI::SB_CHECKBUTTON_CHECKED, StyleBox(0, CHECKED, CHECKED, CHECKED, false));
		s.set_stylebox(GUI::SB_CHECKBUTTON_UNCHECKED, StyleBox(0, UNCHECKED, UNCHECKED, UNCHECKED, false));
		s.set_color(GUI::COLOR_BUTTON_FONT, WRONG);
		s.set_color(GUI::COLOR_BUTTON_FONT_HOVER, WRONG);
		s.set_color(GUI::COLOR_CHECKBUTTON_FONT, TEXT);
		s.set_color(GUI::COLOR_CHECKBUTTON_FONT_HOVER, TEXT);
		// The plain entries say the opposite of what a check button must do: no box, a centred
		// label and gaps of 20. Reading any of them would move or remove what the tests look for.
		s.set_constant(GUI::C_BUTTON_HAS_CHECKBOX, 0);
		s.set_constant(GUI::C_BUTTON_LABEL_ALIGN_CENTER, 1);
		s.set_constant(GUI::C_BUTTON_SEPARATION, 20);
		s.set_constant(GUI::C_BUTTON_EXTRA_MARGIN, 20);
		s.set_constant(GUI::C_CHECKBUTTON_SEPARATION, SEPARATION);
		s.set_constant(GUI::C_CHECKBUTTON_EXTRA_MARGIN, EXTRA);
		s.set_constant(GUI::C_CHECKBUTTON_DISPLACEMENT, DISPLACEMENT);
		s.set_constant(GUI::C_CHECKBUTTON_CHECKBOX_SIZE, p_box_size);
		s.set_bitmap(GUI::BITMAP_BUTTON_DEFAULT_ICON, -1);
		g.root->add(button);
		g.layout();
	}
	// The button's height: the font or the box, whichever is taller, inside the margins, extra margin and displacement.
	int height() const { return FONT_HEIGHT + 2 * BOX_MARGIN + 2 * EXTRA + DISPLACEMENT; }
	// The content's top-left corner; a pressed (checked) button's content moves by the displacement.
	Point content(bool p_checked) const {
		// The shift is the same in both directions: unchecked content starts at BOX_MARGIN + 2,
		// checked content at BOX_MARGIN + 3.
		int d = p_checked ? DISPLACEMENT : 0;
		return Point(BOX_MARGIN + EXTRA + d, BOX_MARGIN + EXTRA + d);
	}
	// This takes off what height() added and so comes down to FONT_HEIGHT. Box and label are
	// centred in it, so the box must not be taller than the font.
	int content_height() const { return height() - 2 * BOX_MARGIN - 2 * EXTRA - DISPLACEMENT; }
};

TEST(CheckButton, CheckBoxAndLabelSitAtTheLeftByTheCheckButtonConstants) {
	for (int checked = 0; checked < 2; checked++) {
		CheckScene s;
		s.button->set_checked(checked == 1);
		// The label counts as two advances of 'a', which needs 'a' and 'b' equally wide. The
		// displacement is part of the size in both states, so checking the button does not resize
		// it: 8 + 4 + 2 * 2 + 1 = 17 pixels beside the label and the style box margins.
		EXPECT_EQ(s.button->get_minimum_size(),
				Point(2 * advance('a') + CheckScene::BOX + CheckScene::SEPARATION + 2 * BOX_MARGIN + 2 * CheckScene::EXTRA + CheckScene::DISPLACEMENT, s.height()));
		s.g.draw();
		Point c = s.content(checked == 1);
		Point box(c.x, c.y + (s.content_height() - CheckScene::BOX) / 2);
		const GUI::Color bg = checked ? PRESSED : NORMAL;
		const GUI::Color mark = checked ? CHECKED : UNCHECKED;
		// Two opposite corners in the mark's colour, with background just left, right and above,
		// pin down both the place and the size of the box.
		EXPECT_EQ(s.g.painter.pixel(box.x, box.y), mark) << checked;
		EXPECT_EQ(s.g.painter.pixel(box.x + CheckScene::BOX - 1, box.y + CheckScene::BOX - 1), mark) << checked;
		EXPECT_EQ(s.g.painter.pixel(box.x - 1, box.y), bg) << checked;
		EXPECT_EQ(s.g.painter.pixel(box.x + CheckScene::BOX, box.y), bg) << checked;
		EXPECT_EQ(s.g.painter.pixel(box.x, box.y - 1), bg) << checked;
		// The label starts after the box and the separation, at the left even though the skin centres button labels.
		int text_x = box.x + CheckScene::BOX + CheckScene::SEPARATION;
		int glyph_y = c.y + (s.content_height() - FONT_HEIGHT) / 2 + GLYPH_TOP;
		EXPECT_EQ(s.g.painter.pixel(text_x, glyph_y), TEXT) << checked;
		EXPECT_EQ(s.g.painter.pixel(text_x - 1, glyph_y), bg) << checked;
		// The block glyphs fill their whole advance, so the label ends exactly two advances after
		// its start and the next column is background.
		EXPECT_EQ(s.g.painter.pixel(text_x + 2 * advance('a') - 1, glyph_y + GLYPH_ROWS - 1), TEXT) << checked;
		EXPECT_EQ(s.g.painter.pixel(text_x + 2 * advance('a'), glyph_y), bg) << checked;
	}
}

TEST(CheckButton, WithoutABoxSizeTheCheckBitmapsAreDrawnByState) {
	CheckScene s(0);
	const GUI::Color on(1, 2, 3), off(4, 5, 6);
	int bitmaps[2];
	const GUI::Color fills[2] = { off, on };
	// Index 0 is the unchecked bitmap and 1 the checked one, so fills[checked] is the colour to
	// expect. The sides differ, 5 by 7, so that swapped width and height would show.
	for (int k = 0; k < 2; k++) {
		bitmaps[k] = s.g.painter.create_bitmap(Point(5, 7));
		for (int y = 0; y < 7; y++) {
			for (int x = 0; x < 5; x++) {
				s.g.painter.set_bitmap_pixel(bitmaps[k], Point(x, y), fills[k]);
			}
		}
	}
	s.g.skin.set_bitmap(GUI::BITMAP_CHECKBUTTON_UNCHECKED, bitmaps[0]);
	s.g.skin.set_bitmap(GUI::BITMAP_CHECKBUTTON_CHECKED, bitmaps[1]);
	s.g.skin.set_bitmap(GUI::BITMAP_BUTTON_UNCHECKED, -1);
	s.g.skin.set_bitmap(GUI::BITMAP_BUTTON_CHECKED, -1);
	// The bitmaps were set after the scene had laid itself out, so the frames must be told of the
	// change before the next layout.
	s.g.window.get_root_frame()->skin_changed();
	for (int checked = 0; checked < 2; checked++) {
		s.button->set_checked(checked == 1);
		s.g.layout();
		s.g.draw();
		Point c = s.content(checked == 1);
		Point at(c.x, c.y + (s.content_height() - 7) / 2);
		EXPECT_EQ(s.g.painter.pixel(at.x, at.y), fills[checked]) << checked;
		EXPECT_EQ(s.g.painter.pixel(at.x + 4, at.y + 6), fills[checked]) << checked;
		EXPECT_NE(s.g.painter.pixel(at.x + 5, at.y), fills[checked]) << checked;
	}
}

TEST(CheckButton, ClicksAndKeysToggleTheCheckMark) {
	CheckScene s;
	struct Log : SignalTarget {
		std::vector<int> states;
		void on(bool p_on) { states.push_back(p_on); }
	} log;
	s.button->toggled_signal.connect(Method1<bool>(&log, &Log::on));
	Point inside(10, 10);
	// Steps: 'c' click, 'k' Space pressed and released, 'r' Return, 'x' a click below the button.
	const char *steps = "ckrxc";
	std::vector<int> expect;
	bool state = false;
	for (const char *p = steps; *p; p++) {
		switch (*p) {
			case 'c':
				s.g.window.mouse_button(inside, GUI::BUTTON_LEFT, true, 0);
				s.g.window.mouse_button(inside, GUI::BUTTON_LEFT, false, 0);
				break;
			case 'k':
				s.g.window.key(' ', GUI::KEY_SPACE, true, false, 0);
				s.g.window.key(' ', GUI::KEY_SPACE, false, false, 0);
				break;
			case 'r':
				s.g.window.key(0, GUI::KEY_RETURN, true, false, 0);
				s.g.window.key(0, GUI::KEY_RETURN, false, false, 0);
				break;
			case 'x':
				s.g.window.mouse_button(Point(10, 50), GUI::BUTTON_LEFT, true, 0);
				s.g.window.mouse_button(Point(10, 50), GUI::BUTTON_LEFT, false, 0);
				// A click outside must change nothing, so this goes straight to the next step
				// without flipping the state or adding to the expected list.
				continue;
		}
		state = !state;
		expect.push_back(state);
		EXPECT_EQ(s.button->is_checked(), state) << *p;
		s.g.layout();
		s.g.draw();
		Point c = s.content(state);
		// One pixel inside the corner of the box is enough to tell the two marks apart.
		EXPECT_EQ(s.g.painter.pixel(c.x + 1, c.y + (s.content_height() - CheckScene::BOX) / 2 + 1), state ? CHECKED : UNCHECKED) << *p;
	}
	// The log must hold exactly 1, 0, 1, 0: one signal for each toggle and none for the click
	// outside.
	EXPECT_EQ(log.states, expect);
}

} // namespace
