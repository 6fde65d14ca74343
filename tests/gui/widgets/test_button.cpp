// Buttons: accelerator markers, presses by mouse and keys, toggling, draw modes, minimum size and drawing through the image painter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "gui/widgets/button.h"

using GColor = GUI::Color;
using GUI::BaseButton;
using GUI::Button;
using GUI::Point;
using GUI::Rect;
using GUI::StyleBox;

namespace {

// Tests buttons in two ways: bare buttons get mouse and key calls directly and are judged by a log
// of hooks and signals, while the drawing tests put one button in a ButtonScene and read pixels
// back. Input sequences are written as strings of one-letter steps, and each row of such a table
// starts with a new button. In a scene every glyph is a solid block of known size and each state
// has its own flat colour, so positions follow from arithmetic and one pixel tells which box or
// text colour was used. Skin values that a test changes must be set before the button is measured
// or drawn.
std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

// Records activations, hooks first, with the signals' arguments.
class LoggingButton : public Button {
public:
	// Hooks and slots write to the same list in the order they run, so comparing the whole vector
	// checks order, count and arguments together.
	std::vector<std::string> log;
	explicit LoggingButton(const String &p_text = "") :
			Button(p_text) {
		pressed_signal.connect(Method(this, &LoggingButton::on_pressed));
		toggled_signal.connect(Method1<bool>(this, &LoggingButton::on_toggled));
		hover_signal.connect(Method1<bool>(this, &LoggingButton::on_hover));
	}
	// The "hook" prefix keeps the virtual call apart from the signal, which logs plain "pressed"
	// for the same activation.
	void pressed() override { log.push_back("hook pressed"); }
	void toggled(bool p_on) override { log.push_back(std::string("hook toggled ") + (p_on ? "on" : "off")); }
	void on_pressed() { log.push_back("pressed"); }
	void on_toggled(bool p_on) { log.push_back(std::string("toggled ") + (p_on ? "on" : "off")); }
	void on_hover(bool p_in) { log.push_back(std::string("hover ") + (p_in ? "in" : "out")); }
	// Adds 1 for each entry that is exactly "pressed". An activation also logs "hook pressed",
	// which does not match, so it counts once.
	int activations() const {
		int n = 0;
		for (const std::string &l : log) {
			n += l == "pressed";
		}
		return n;
	}
};

// A doubled marker becomes one literal character, so in "&&&x" the first two give "&" and the
// third marks x. In "a&b&c" both markers vanish but only the first sets the accelerator. A marker
// at the end has nothing to mark: it is dropped and the accelerator stays 0. The letter keeps its
// case.
TEST(Button, AcceleratorMarkersAreRemovedAndTheFirstSingleOneMarks) {
	const struct {
		const char *given;
		const char *shown;
		int accelerator;
	} cases[] = {
		{ "&File", "File", 'F' },
		{ "Save &As", "Save As", 'A' },
		{ "A&&B", "A&B", 0 },
		{ "End&", "End", 0 },
		{ "&&&x", "&x", 'x' },
		{ "a&b&c", "abc", 'b' },
		{ "&", "", 0 },
		{ "", "", 0 },
		{ "&&", "&", 0 },
	};
	for (const auto &c : cases) {
		Button constructed(c.given);
		EXPECT_EQ(str(constructed.get_text()), c.shown) << c.given;
		EXPECT_EQ(constructed.get_accelerator(), c.accelerator) << c.given;
		// Every row also goes through set_text(), which must read markers just as the constructor
		// does.
		Button set;
		set.set_text(c.given);
		EXPECT_EQ(str(set.get_text()), c.shown) << c.given;
		EXPECT_EQ(set.get_accelerator(), c.accelerator) << c.given;
	}
}

TEST(Button, ConstructionDefaults) {
	Button b;
	EXPECT_EQ(b.get_focus_mode(), GUI::FOCUS_ALL);
	EXPECT_FALSE(b.is_pressed());
	EXPECT_FALSE(b.is_disabled());
	EXPECT_FALSE(b.has_icon());
	EXPECT_EQ(b.get_icon(), -1);
	// get_width() reports the icon's width, so it is 0 without an icon, whatever the text.
	EXPECT_EQ(b.get_width(), 0);
	EXPECT_EQ(b.get_draw_mode(), BaseButton::DRAW_NORMAL);
	EXPECT_EQ(str(b.get_type()), "Button");
	// An integer argument selects the icon constructor. The id is only stored, so any number will
	// do without a painter.
	Button icon(7);
	EXPECT_TRUE(icon.has_icon());
	EXPECT_EQ(icon.get_icon(), 7);
	EXPECT_EQ(str(icon.get_text()), "");
}

// Mouse sequences on a button: 'p' left press, 'r' left release, 'o' pointer leaves,
// 'i' pointer enters, 'R' right press and release, 'M' middle press and release.
TEST(Button, MouseSequencesActivateOnlyOnAReleaseInside) {
	// A held press survives the pointer leaving, so "poir" activates, while "por" releases outside
	// and does not. In "popr" the second press itself counts the pointer as inside again, without
	// an enter step. In "pror" the last release has no press left to complete.
	const struct {
		const char *steps;
		int activations;
	} cases[] = {
		{ "pr", 1 },
		{ "por", 0 },
		{ "poir", 1 },
		{ "popr", 1 },
		{ "r", 0 },
		{ "RM", 0 },
		{ "prpr", 2 },
		{ "pror", 1 },
	};
	for (const auto &c : cases) {
		// No enter step is sent first: a left press alone is enough to count the pointer as
		// inside.
		LoggingButton b("x");
		for (const char *s = c.steps; *s; s++) {
			switch (*s) {
				case 'p':
					b.mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
					break;
				case 'r':
					b.mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
					break;
				case 'o':
					b.mouse_leave();
					break;
				case 'i':
					b.mouse_enter();
					break;
				case 'R':
					// Both halves of the click are sent, so a reaction to either the press or the
					// release would show in the count.
					b.mouse_button(Point(1, 1), GUI::BUTTON_RIGHT, true, 0);
					b.mouse_button(Point(1, 1), GUI::BUTTON_RIGHT, false, 0);
					break;
				case 'M':
					b.mouse_button(Point(1, 1), GUI::BUTTON_MIDDLE, true, 0);
					b.mouse_button(Point(1, 1), GUI::BUTTON_MIDDLE, false, 0);
					break;
			}
		}
		EXPECT_EQ(b.activations(), c.activations) << c.steps;
	}
}

TEST(Button, HeldSpaceRepeatsWithoutActivatingAndTheReleaseActivatesOnce) {
	LoggingButton b;
	// The two flags are pressed and repeat. Repeats are consumed but neither activate nor end the
	// hold; the activation waits for the release.
	EXPECT_TRUE(b.key(' ', GUI::KEY_SPACE, true, false, 0));
	EXPECT_TRUE(b.key(' ', GUI::KEY_SPACE, true, true, 0));
	EXPECT_TRUE(b.key(' ', GUI::KEY_SPACE, true, true, 0));
	EXPECT_EQ(b.activations(), 0);
	EXPECT_TRUE(b.key(' ', GUI::KEY_SPACE, false, false, 0));
	EXPECT_EQ(b.activations(), 1);
	EXPECT_TRUE(b.key(0, GUI::KEY_RETURN, true, false, 0));
	EXPECT_TRUE(b.key(0, GUI::KEY_RETURN, false, false, 0));
	EXPECT_EQ(b.activations(), 2);
	// A release without a held press is consumed but activates nothing.
	EXPECT_TRUE(b.key(0, GUI::KEY_RETURN, false, false, 0));
	EXPECT_EQ(b.activations(), 2);
	// Keys the button does not use return false. The keypad's Enter is one of them, unlike Return.
	EXPECT_FALSE(b.key('a', GUI::KEY_a, true, false, 0));
	EXPECT_FALSE(b.key(0, GUI::KEY_KP_ENTER, true, false, 0));
}

// Covers both kinds of hold on one button. After focus_leave() the release that follows finds no
// press, whether it comes from the keyboard or the mouse.
TEST(Button, LosingFocusCancelsAHeldPress) {
	LoggingButton b;
	b.key(' ', GUI::KEY_SPACE, true, false, 0);
	b.focus_leave();
	b.key(' ', GUI::KEY_SPACE, false, false, 0);
	b.mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
	b.focus_leave();
	b.mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);
	EXPECT_EQ(b.activations(), 0);
}

TEST(Button, DisabledIgnoresClicksAndKeysButTracksHover) {
	LoggingButton b;
	b.set_disabled(true);
	b.mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
	b.mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);
	// Both the press and the release return false, so a disabled button does not consume its
	// activation keys.
	EXPECT_FALSE(b.key(' ', GUI::KEY_SPACE, true, false, 0));
	EXPECT_FALSE(b.key(' ', GUI::KEY_SPACE, false, false, 0));
	b.mouse_enter();
	b.mouse_leave();
	// The whole log is compared, so two hover entries also prove that no pressed hook or signal
	// ran.
	EXPECT_EQ(b.log, (std::vector<std::string>{ "hover in", "hover out" }));
	EXPECT_EQ(b.get_draw_mode(), BaseButton::DRAW_DISABLED);
}

// Each activation gives four entries, pressed hook and signal followed by toggled hook and signal.
// The mouse turns the button on, and Space then turns it off, so both inputs drive the same state.
TEST(Button, ToggleModeRunsHookThenSignalAndSetPressedIsSilent) {
	LoggingButton b;
	b.set_toggle_mode(true);
	b.mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
	b.mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);
	EXPECT_TRUE(b.is_pressed());
	b.key(' ', GUI::KEY_SPACE, true, false, 0);
	b.key(' ', GUI::KEY_SPACE, false, false, 0);
	EXPECT_FALSE(b.is_pressed());
	EXPECT_EQ(b.log, (std::vector<std::string>{ "hook pressed", "pressed", "hook toggled on", "toggled on",
							 "hook pressed", "pressed", "hook toggled off", "toggled off" }));
	// Emptied so that the check below sees only what set_pressed() adds, which is nothing:
	// changing the state from code runs no hook and no signal.
	b.log.clear();
	b.set_pressed(true);
	EXPECT_TRUE(b.is_pressed());
	EXPECT_TRUE(b.log.empty());
	// Outside toggle mode set_pressed() has no effect.
	Button plain;
	plain.set_pressed(true);
	EXPECT_FALSE(plain.is_pressed());
}

// While a press is held with the pointer inside, the look is the opposite of the toggle state:
// "hp" is pressed and "thp" normal. Once the pointer leaves, the toggle state shows again, so
// "hpo" is normal and "thpo" pressed. Hover shows only on a button that is neither on nor held. In
// "pok" the pointer has already left, so the Space press does not make the button look pressed.
TEST(Button, DrawModeFollowsHeldPressPointerHoverAndToggleState) {
	// Steps: 't' toggle mode and set pressed, 'h' pointer enters, 'o' leaves, 'p' left press, 'k' Space press.
	const struct {
		const char *steps;
		int mode;
	} cases[] = {
		{ "", BaseButton::DRAW_NORMAL },
		{ "h", BaseButton::DRAW_HOVER },
		{ "th", BaseButton::DRAW_PRESSED },
		{ "t", BaseButton::DRAW_PRESSED },
		{ "hp", BaseButton::DRAW_PRESSED },
		{ "hpo", BaseButton::DRAW_NORMAL },
		{ "thp", BaseButton::DRAW_NORMAL },
		{ "thpo", BaseButton::DRAW_PRESSED },
		{ "k", BaseButton::DRAW_NORMAL }, // a key press leaves the pointer flag alone
		{ "pok", BaseButton::DRAW_NORMAL },
	};
	for (const auto &c : cases) {
		Button b;
		for (const char *s = c.steps; *s; s++) {
			switch (*s) {
				case 't':
					// Toggle mode comes first, since set_pressed() is ignored without it.
					b.set_toggle_mode(true);
					b.set_pressed(true);
					break;
				case 'h':
					b.mouse_enter();
					break;
				case 'o':
					b.mouse_leave();
					break;
				case 'p':
					b.mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
					break;
				case 'k':
					b.key(' ', GUI::KEY_SPACE, true, false, 0);
					break;
			}
		}
		EXPECT_EQ(b.get_draw_mode(), c.mode) << c.steps;
	}
}

// A slot that deletes the button it was called from.
struct Deleter : public SignalTarget {
	Button *button = nullptr;
	// Kept here rather than on the button, which no longer exists when the test reads the count.
	int calls = 0;
	// Clears the pointer after the delete, so the test can see that the slot ran and nothing
	// reaches the button through it again.
	void remove() {
		calls++;
		delete button;
		button = nullptr;
	}
};

// With toggle mode on, an activation still has the toggled hook and signal to run after the
// pressed slot, and none of that may touch the deleted button. Hence the run in both modes.
TEST(Button, ASlotMayDeleteItsButtonDuringActivation) {
	for (int toggle = 0; toggle < 2; toggle++) {
		Deleter d;
		d.button = new Button("x");
		d.button->set_toggle_mode(toggle == 1);
		d.button->pressed_signal.connect(Method(&d, &Deleter::remove));
		d.button->mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
		// The button is deleted inside this call, so only d may be read afterwards.
		d.button->mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);
		EXPECT_EQ(d.calls, 1);
		EXPECT_EQ(d.button, nullptr);
	}
	Deleter d;
	d.button = new Button("x");
	d.button->pressed_signal.connect(Method(&d, &Deleter::remove));
	d.button->key(' ', GUI::KEY_SPACE, true, false, 0);
	// The handler still has to return true, although its own object is deleted halfway through the
	// call.
	EXPECT_TRUE(d.button->key(' ', GUI::KEY_SPACE, false, false, 0));
	EXPECT_EQ(d.calls, 1);
}

// A painter, a skin with plain flat button boxes, a block font as font 0 and a window holding one button.
struct ButtonScene {
	// The painter and skin stay above the window, which is built with pointers to both. Members
	// are destroyed in reverse order, so the window goes before the things it points to.
	ImagePainter painter{ 200, 60, GColor(0, 0, 0) };
	GUI::Skin skin;
	GUI::Window window{ &painter, nullptr, &skin };
	ColumnContainer *root = new ColumnContainer;
	Button *button;
	int font = -1;
	int char_width = 5; // every glyph a solid block this wide
	int font_height = 12, font_ascent = 9;

	// All box and text colours differ from each other and from the black ground, so a single pixel
	// is enough to identify what was drawn there.
	const GColor normal{ 40, 40, 200 }, hover{ 200, 40, 40 }, pressed_bg{ 40, 200, 40 };
	const GColor text_color{ 250, 250, 0 }, text_hover{ 0, 250, 250 }, shortcut_color{ 250, 0, 250 };

	// Fills the skin with the font, boxes, colours and constants first and hands the root to the
	// window last, so the button joins a finished skin. p_margin is the margin of the three state
	// boxes.
	explicit ButtonScene(const char *p_text, int p_margin = 3) {
		font = painter.create_font(font_height, font_ascent);
		int atlas = painter.create_bitmap(Point(char_width, font_height), GUI::MODE_ALPHA_MASK);
		for (int y = 0; y < font_height; y++) {
			for (int x = 0; x < char_width; x++) {
				painter.set_bitmap_pixel(atlas, Point(x, y), GColor(255, 255, 255), 255);
			}
		}
		// Every character from 32 to 126 uses the same solid block, so text width is the number of
		// characters times char_width.
		for (unsigned int c = 32; c < 127; c++) {
			painter.font_add_char(font, c, atlas, Rect(Point(), Point(char_width, font_height)), 0);
		}
		skin.set_font(GUI::FONT_BUTTON, font);
		skin.set_stylebox(GUI::SB_BUTTON_NORMAL, StyleBox(p_margin, normal, normal, normal, false));
		skin.set_stylebox(GUI::SB_BUTTON_HOVER, StyleBox(p_margin, hover, hover, hover, false));
		skin.set_stylebox(GUI::SB_BUTTON_PRESSED, StyleBox(p_margin, pressed_bg, pressed_bg, pressed_bg, false));
		// A default box draws nothing, which keeps the focus frame off the sampled pixels.
		skin.set_stylebox(GUI::SB_BUTTON_FOCUS, StyleBox());
		skin.set_color(GUI::COLOR_BUTTON_FONT, text_color);
		skin.set_color(GUI::COLOR_BUTTON_FONT_HOVER, text_hover);
		skin.set_color(GUI::COLOR_BUTTON_SHORTCUT_FONT, shortcut_color);
		// Separation 4, extra margin 2 and displacement 1 are the numbers that the expected sizes
		// and positions in the tests are built from.
		skin.set_constant(GUI::C_BUTTON_SEPARATION, 4);
		skin.set_constant(GUI::C_BUTTON_EXTRA_MARGIN, 2);
		skin.set_constant(GUI::C_BUTTON_DISPLACEMENT, 1);
		skin.set_constant(GUI::C_BUTTON_HAS_CHECKBOX, 0);
		skin.set_constant(GUI::C_BUTTON_LABEL_ALIGN_CENTER, 0);
		// Without a default icon the text starts at the left edge of the content.
		skin.set_bitmap(GUI::BITMAP_BUTTON_DEFAULT_ICON, -1);
		button = new Button(p_text);
		root->add(button);
		window.set_root_frame(root);
	}
	// Draws the button itself instead of the window, so it gets exactly p_size whatever the layout
	// gave it. Both rectangle stacks are reset and the surface is painted black first, so nothing
	// is left from an earlier draw and black shows where the button paints no box.
	void draw(const Point &p_size) {
		painter.reset_local_rect_stack();
		painter.reset_clip_rect_stack();
		painter.draw_fill_rect(Point(), Point(200, 60), GColor(0, 0, 0));
		button->draw(Point(), p_size, Rect(Point(), p_size));
	}
};

// For "Play" the width is 4 * 5 = 20 for the text, 3 + 3 for the box margins and 5 more, 31 in
// all. The height is 12 + 6 + 5 = 23, also for an empty text, which still takes one line.
TEST(Button, MinimumSizeAddsTextShortcutMarginsAndExtraMargin) {
	const struct {
		const char *text;
		unsigned int shortcut;
	} cases[] = {
		{ "Play", 0 },
		{ "&Quit", GUI::KEY_q | GUI::KEY_MASK_CTRL },
		{ "", 0 },
		{ "Options", GUI::KEY_F1 },
	};
	for (const auto &c : cases) {
		ButtonScene s(c.text);
		s.button->set_shurtcut(c.shortcut);
		// The marker is not shown, so it takes no width. Subtracting one is enough because no text
		// here has more than one.
		int shown = (int)std::string(c.text).size() - (std::string(c.text).find('&') != std::string::npos ? 1 : 0);
		int w = shown * s.char_width;
		if (c.shortcut) {
			// A shortcut adds the separation and its name. The name's length is asked of Keyboard,
			// so the test does not depend on how the key is spelled.
			w += 4 + (int)str(GUI::Keyboard::get_code_name(c.shortcut)).size() * s.char_width;
		}
		// The extra margin counts on both sides, the displacement once.
		int grow = 2 * 2 + 1;
		Point expect(w + 3 + 3 + grow, s.font_height + 3 + 3 + grow);
		EXPECT_EQ(s.button->get_minimum_size(), expect) << c.text;
	}
}

TEST(Button, BackgroundAndTextColourFollowTheDrawMode) {
	ButtonScene s("Go");
	Point size(60, 30);
	// Text origin from the content rectangle: margins 3, extra margin 2, displacement 1.
	const int cx = 3 + 2, cy = 3 + 2, ch = 30 - 6 - 4 - 1;
	// Here ch is 19, so the baseline is 5 + 7 / 2 + 9 = 17 with integer division, and the glyphs
	// cover rows 8 to 19.
	const int baseline = cy + (ch - s.font_height) / 2 + s.font_ascent;
	const int glyph_top = baseline - s.font_ascent;
	s.draw(size);
	EXPECT_EQ(s.painter.pixel(1, 1), s.normal);
	EXPECT_EQ(s.painter.pixel(cx + 1, glyph_top + 1), s.text_color);
	EXPECT_EQ(s.painter.pixel(cx - 1, glyph_top + 1), s.normal);

	s.button->mouse_enter();
	s.draw(size);
	EXPECT_EQ(s.painter.pixel(1, 1), s.hover);
	EXPECT_EQ(s.painter.pixel(cx + 1, glyph_top + 1), s.text_hover);

	// Pressed: the content moves by the displacement.
	s.button->mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
	s.draw(size);
	EXPECT_EQ(s.painter.pixel(1, 1), s.pressed_bg);
	// The text now begins at column 6 and row 9 instead of 5 and 8, so column 5 shows the box
	// again.
	EXPECT_EQ(s.painter.pixel(cx, glyph_top + 1), s.pressed_bg);
	EXPECT_EQ(s.painter.pixel(cx + 1, glyph_top + 2), s.text_color);
	// The pointer is still inside, so the button goes back to hover, the state the next step
	// needs.
	s.button->mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);

	// A hover box of no mode: the normal box and the normal text colour.
	s.skin.set_stylebox(GUI::SB_BUTTON_HOVER, StyleBox());
	// The skin changed after the button had been drawn, so the frames are told before the next
	// draw.
	s.window.get_root_frame()->skin_changed();
	s.draw(size);
	EXPECT_EQ(s.painter.pixel(1, 1), s.normal);
	EXPECT_EQ(s.painter.pixel(cx + 1, glyph_top + 1), s.text_color);

	// Disabled: no box, the normal text colour.
	s.button->set_disabled(true);
	s.draw(size);
	// Black is the ground painted by ButtonScene::draw(), so no box was drawn over it.
	EXPECT_EQ(s.painter.pixel(1, 1), GColor(0, 0, 0));
	EXPECT_EQ(s.painter.pixel(cx + 1, glyph_top + 1), s.text_color);
}

TEST(Button, ShortcutSitsAtTheRightAndTheAcceleratorIsUnderlined) {
	ButtonScene s("a&b");
	s.button->set_shurtcut(GUI::KEY_x);
	Point size(100, 30);
	s.draw(size);
	// cw is 89, so the content spans columns 5 to 93 and the one-glyph shortcut covers 89 to 93.
	// Column 88, just before it, must show the box.
	const int cx = 5, cw = 100 - 6 - 4 - 1;
	const int ch = 30 - 6 - 4 - 1;
	const int baseline = 5 + (ch - s.font_height) / 2 + s.font_ascent;
	const int glyph_top = baseline - s.font_ascent;
	// "X" is one glyph wide at the right edge of the content.
	int sx = cx + cw - s.char_width;
	EXPECT_EQ(s.painter.pixel(sx + 1, glyph_top + 1), s.shortcut_color);
	EXPECT_EQ(s.painter.pixel(sx - 1, glyph_top + 1), s.normal);
	// The underline glyph is drawn over the second character in the text colour.
	EXPECT_EQ(s.painter.pixel(cx + s.char_width + 1, glyph_top + 1), s.text_color);
	EXPECT_EQ(s.button->get_accelerator(), 'b');
}

// With text the width is 8 + 4 + 2 * 5 = 22, and 6 + 5 more make 33. Without text the separation
// is dropped too, leaving 8 + 11 = 19. The font is taller than the icon, so the height is 23 both
// times.
TEST(Button, IconSeparationOnlyWithText) {
	for (int with_text = 0; with_text < 2; with_text++) {
		ButtonScene s(with_text ? "ab" : "");
		int icon = s.painter.create_bitmap(Point(8, 6));
		s.button->set_icon(icon);
		EXPECT_EQ(s.button->get_width(), 8);
		int w = 8 + (with_text ? 4 + 2 * s.char_width : 0);
		int h = s.font_height > 6 ? s.font_height : 6;
		EXPECT_EQ(s.button->get_minimum_size(), Point(w + 6 + 5, h + 6 + 5)) << with_text;
	}
}

// has_icon() asks only about the button's own icon, while get_icon() and get_width() fall back to
// the skin's default.
TEST(Button, SkinDefaultIconCountsAsEffectiveButNotOwn) {
	ButtonScene s("a");
	int icon = s.painter.create_bitmap(Point(3, 3));
	s.skin.set_bitmap(GUI::BITMAP_BUTTON_DEFAULT_ICON, icon);
	EXPECT_FALSE(s.button->has_icon());
	EXPECT_EQ(s.button->get_icon(), icon);
	EXPECT_EQ(s.button->get_width(), 3);
}

TEST(Button, CheckBoxBoxFollowsTheToggleStateAndPushesTheText) {
	const GColor checked(0, 255, 0), unchecked(255, 0, 0);
	for (int on = 0; on < 2; on++) {
		ButtonScene s("ab");
		s.skin.set_constant(GUI::C_BUTTON_HAS_CHECKBOX, 1);
		s.skin.set_constant(GUI::C_BUTTON_CHECKBOX_SIZE, 6);
		s.skin.set_stylebox(GUI::SB_BUTTON_CHECKED, StyleBox(0, checked, checked, checked, false));
		s.skin.set_stylebox(GUI::SB_BUTTON_UNCHECKED, StyleBox(0, unchecked, unchecked, unchecked, false));
		s.button->set_toggle_mode(true);
		s.button->set_pressed(on == 1);
		// Text, then the check box with its separation, margins 3 + 3, extra margin 2 + 2 and displacement 1.
		EXPECT_EQ(s.button->get_minimum_size(), Point(2 * s.char_width + 6 + 4 + 6 + 5, s.font_height + 6 + 5)) << on;
		Point size(80, 30);
		s.draw(size);
		const int cx = 5, ch = 30 - 6 - 4 - 1;
		// With ch at 19 this is 5 + 13 / 2 = 11, so the box covers rows 11 to 16 and columns 5 to
		// 10.
		const int box_y = 5 + (ch - 6) / 2;
		// The sampled points hold whether or not the content is shifted by the displacement of 1.
		// Shifted, the box covers columns 6 to 11 and rows 12 to 17, which still includes (7, 13).
		EXPECT_EQ(s.painter.pixel(cx + 2, box_y + 2), on ? checked : unchecked) << on;
		EXPECT_EQ(s.painter.pixel(cx + 2, box_y - 1), on ? s.pressed_bg : s.normal) << on;
		// The text starts after the box and the separation.
		const int glyph_top = 5 + (ch - s.font_height) / 2;
		EXPECT_EQ(s.painter.pixel(cx + 6 + 4 + 1, glyph_top + 1), s.text_color) << on;
		// Column 12 lies in the gap between the box and the text, so the background of the current
		// state must show there.
		EXPECT_EQ(s.painter.pixel(cx + 6 + 1, glyph_top + 1), on ? s.pressed_bg : s.normal) << on;
	}
}

TEST(Button, CentredLabelSitsInTheMiddleOfTheContent) {
	ButtonScene s("ab");
	s.skin.set_constant(GUI::C_BUTTON_LABEL_ALIGN_CENTER, 1);
	Point size(60, 30);
	s.draw(size);
	const int cx = 5, cw = 60 - 6 - 4 - 1, ch = 30 - 6 - 4 - 1;
	// cw is 49, so the text starts at 5 + 39 / 2 = 24 and covers columns 24 to 33. Columns 23 and
	// 34 must therefore show the box.
	const int x = cx + (cw - 2 * s.char_width) / 2;
	const int glyph_top = 5 + (ch - s.font_height) / 2;
	EXPECT_EQ(s.painter.pixel(x, glyph_top + 1), s.text_color);
	EXPECT_EQ(s.painter.pixel(x - 1, glyph_top + 1), s.normal);
	EXPECT_EQ(s.painter.pixel(x + 2 * s.char_width, glyph_top + 1), s.normal);
}

} // namespace

namespace {

// A slot that sets the state of the button it was called from.
struct Setter : public SignalTarget {
	Button *button = nullptr;
	bool to = false;
	// set_pressed() emits nothing, so calling it from inside a slot does not start another round
	// of signals.
	void set() { button->set_pressed(to); }
};

// The button flips its state before the pressed signal, so a slot can override the result, and the
// toggled hook and signal then report what the slot left. Starting off with the slot setting off,
// the release turns the button on, the slot turns it off again, and "toggled off" is still
// reported.
TEST(Button, TheToggleReportsTheStateAsTheSlotsLeftIt) {
	for (int to = 0; to < 2; to++) {
		for (int start = 0; start < 2; start++) {
			LoggingButton b("x");
			b.set_toggle_mode(true);
			// Sets the starting state silently, so the log holds only the entries of the click.
			b.set_pressed(start == 1);
			Setter s;
			s.button = &b;
			s.to = to == 1;
			b.pressed_signal.connect(Method(&s, &Setter::set));
			b.mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
			b.mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);
			std::string state = to ? "on" : "off";
			EXPECT_EQ(b.log, (std::vector<std::string>{ "hook pressed", "pressed", "hook toggled " + state, "toggled " + state }))
					<< start << to;
		}
	}
}

} // namespace
