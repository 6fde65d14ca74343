// The key-binding field: keys and buttons captured by name and code while it has the focus, the armed first left click, codes shown by set_key, and an editor part that stays empty.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/line_input.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace widget_test;

namespace {

// Keeps each capture as a pair of name and code in the order sent, so one comparison checks
// number, order and content.
struct Captures : public SignalTarget {
	std::vector<std::pair<std::string, int> > got;
	int lost = 0;
	void on_enter(String p_name, int p_code) { got.push_back(std::make_pair(str(p_name), p_code)); }
	void on_lost() { lost++; }
};

// Two key fields in one window, with only the first one's signals recorded. The second serves to
// take the focus or receive mouse motion.
struct Binding {
	Gui gui;
	GUI::LineInput *field;
	GUI::LineInput *other;
	Captures captures;
	Binding() {
		// The armed flag is static, shared by all key fields. Left set by an earlier test, it
		// would make the first left click here bind the button instead of arming.
		GUI::LineInput::left_button_presses = false;
		field = memnew(GUI::LineInput);
		other = memnew(GUI::LineInput);
		gui.root->add(field);
		gui.root->add(other);
		gui.layout();
		field->text_enter_signal.connect(Method2<String, int>(&captures, &Captures::on_enter));
		field->lost_focus_signal.connect(Method(&captures, &Captures::on_lost));
	}
	// Goes straight to the field and passes 0 as the character, so the capture can rest only on
	// the key code and the modifiers.
	bool press(unsigned long p_scancode, int p_mask = 0) { return field->key(0, p_scancode, true, false, p_mask); }
	// Sends press and release together, so a test that expects one capture for each click also
	// shows that the release adds none.
	void click(int p_button) {
		field->mouse_button(Point(5, 5), p_button, true, 0);
		field->mouse_button(Point(5, 5), p_button, false, 0);
	}
};

typedef std::pair<std::string, int> Capture;

// Names and codes as the key-name table and the masks give them: KEY_k (56)
// is "K", Ctrl is 8192 and reads "Ctrl + ", Alt 2048 "Alt + ", Meta 4096 "Meta + ".
struct KeyCase {
	const char *name;
	unsigned long scancode;
	int mask;
	Capture want;
};

// The code is the sum of the key's own number and its modifier values: Ctrl + K is 56 + 8192 =
// 8248. Holding Shift as well gives the same 8248 and the same name.
const KeyCase key_cases[] = {
	{ "a plain letter", KEY_k, 0, { "K", 56 } },
	{ "Ctrl with a letter", KEY_k, KEY_MASK_CTRL, { "Ctrl + K", 8248 } },
	{ "Shift is never kept", KEY_k, KEY_MASK_CTRL | KEY_MASK_SHIFT, { "Ctrl + K", 8248 } },
	{ "Alt and Meta", KEY_a, KEY_MASK_ALT | KEY_MASK_META, { "Alt + Meta + A", 46 + 2048 + 4096 } },
	{ "Tab is captured", KEY_TAB, 0, { "Tab", 3 } },
	{ "Escape is captured", KEY_ESCAPE, 0, { "Escape", 7 } },
	{ "an arrow key is captured", KEY_UP, 0, { "Up", 186 } },
	{ "Return is captured", KEY_RETURN, 0, { "Return", 5 } },
};

// Tab, Escape and Up are among the keys the line editor refuses; here they must be taken, or they
// could not be bound.
TEST(LineInput, AFocusedFieldCapturesEveryKeyByNameAndCode) {
	for (const KeyCase &c : key_cases) {
		Binding b;
		// get_focus takes the focus for the field; has_focus is the call that asks about it.
		b.field->get_focus();
		EXPECT_TRUE(b.press(c.scancode, c.mask)) << c.name;
		EXPECT_EQ(str(b.field->get_text()), c.want.first) << c.name;
		ASSERT_EQ(b.captures.got.size(), 1u) << c.name;
		EXPECT_EQ(b.captures.got[0], c.want) << c.name;
		EXPECT_EQ(b.field->get_cursor_pos(), (int)c.want.first.size()) << c.name << ": the cursor stands behind the name";
		EXPECT_TRUE(b.field->has_focus()) << c.name;
	}
}

// The key is sent straight to the field, so the refusal comes from the field's own focus check and
// not from the window.
TEST(LineInput, WithoutTheFocusNothingIsCaptured) {
	Binding b;
	EXPECT_FALSE(b.press(KEY_k));
	b.click(GUI::BUTTON_RIGHT);
	EXPECT_TRUE(b.captures.got.empty());
	b.field->get_focus();
	EXPECT_FALSE(b.field->key(0, KEY_k, false, false, 0)) << "releases are not captured";
}

// The first click clears the old "F1" and reports an empty name with code 0, so a listener sees
// the binding removed before the left button is bound. The second click also resets the flag, and
// a third would arm again.
TEST(LineInput, TheFirstLeftClickArmsAndTheSecondBindsTheLeftButton) {
	Binding b;
	b.field->set_text("F1");
	b.field->get_focus(); // the window focuses a field before it hands it the press
	b.click(GUI::BUTTON_LEFT);
	EXPECT_EQ(str(b.field->get_text()), "");
	EXPECT_TRUE(GUI::LineInput::left_button_presses);
	b.click(GUI::BUTTON_LEFT);
	EXPECT_EQ(b.captures.got, (std::vector<Capture>{ { "", 0 }, { "Left Mouse Button", 234 } }));
	EXPECT_FALSE(GUI::LineInput::left_button_presses);
}

TEST(LineInput, OtherButtonsBindWithOnePress) {
	Binding b;
	b.field->get_focus();
	b.click(GUI::BUTTON_RIGHT);
	b.click(GUI::BUTTON_MIDDLE);
	b.click(GUI::BUTTON_WHEEL_UP);
	b.click(GUI::BUTTON_WHEEL_DOWN);
	EXPECT_EQ(b.captures.got, (std::vector<Capture>{ { "Right Mouse Button", 236 }, { "Middle Mouse Button", 235 },
										{ "Mouse Wheel Up", 237 }, { "Mouse Wheel Down", 238 } }));
}

// The flag belongs to no single field, so motion over the unfocused neighbour resets it for the
// armed one. The next left click then counts as a first click and reports the empty pair again.
TEST(LineInput, MotionOverAnUnfocusedFieldDisarms) {
	Binding b;
	b.field->get_focus();
	b.click(GUI::BUTTON_LEFT);
	b.other->mouse_motion(Point(3, 3), Point(1, 1), 0);
	EXPECT_FALSE(GUI::LineInput::left_button_presses);
	b.click(GUI::BUTTON_LEFT);
	EXPECT_EQ(b.captures.got, (std::vector<Capture>{ { "", 0 }, { "", 0 } })) << "armed again, not bound";
	b.field->mouse_motion(Point(3, 3), Point(1, 1), 0);
	EXPECT_TRUE(GUI::LineInput::left_button_presses) << "motion over the focused field leaves it armed";
}

// The key is reported as handled though nothing is captured, so the window does not get Tab
// either. A left click must not set the shared flag.
TEST(LineInput, AReadOnlyFieldSwallowsKeysAndIgnoresClicks) {
	Binding b;
	b.field->set_text("Space");
	b.field->set_editable(false);
	b.field->get_focus();
	EXPECT_TRUE(b.press(KEY_TAB));
	b.click(GUI::BUTTON_RIGHT);
	b.click(GUI::BUTTON_LEFT);
	EXPECT_EQ(str(b.field->get_text()), "Space");
	EXPECT_TRUE(b.captures.got.empty());
	EXPECT_FALSE(GUI::LineInput::left_button_presses);
}

// "Return" has 6 characters against a limit of 3, so the name is dropped whole while the code 5 is
// still sent. Listeners have to go by the code.
TEST(LineInput, ANameLongerThanTheMaximumIsReportedEmpty) {
	Binding b;
	b.field->set_max_length(3);
	b.field->get_focus();
	b.press(KEY_RETURN);
	EXPECT_EQ(str(b.field->get_text()), "");
	EXPECT_EQ(b.captures.got, (std::vector<Capture>{ { "", 5 } }));
}

struct ShownCase {
	int code;
	const char *want;
};

// Zero and negative codes show an empty field, while a positive code without a name shows
// "Unknown". 3 | 1024 is 1027: set_key does show the Shift bit, though a capture leaves it out.
const ShownCase shown_cases[] = {
	{ 0, "" },
	{ -3, "" },
	{ 56, "K" },
	{ 236, "Right Mouse Button" },
	{ 234, "Left Mouse Button" },
	{ 238, "Mouse Wheel Down" },
	// Codes with modifier bits show what their capture showed.
	{ 8248, "Ctrl + K" },
	{ 3 | 1024, "Shift + Tab" },
	{ 500, "Unknown" },
};

TEST(LineInput, SetKeyShowsACodeAndEmitsNothing) {
	for (const ShownCase &c : shown_cases) {
		Binding b;
		b.field->set_text("old");
		// Set after the Binding is made, because its constructor resets the flag. Starting from
		// true shows that set_key leaves it alone.
		GUI::LineInput::left_button_presses = true;
		b.field->set_key(c.code);
		EXPECT_EQ(str(b.field->get_text()), c.want) << c.code;
		EXPECT_TRUE(b.captures.got.empty()) << c.code;
		EXPECT_TRUE(GUI::LineInput::left_button_presses) << c.code;
	}
}

// The key field keeps its own text beside the one of the editor it derives from. get_text is
// chosen by the type of the pointer, so the same object gives "Tab" as a LineInput and an empty
// text as a LineEdit.
TEST(LineInput, TheEditorPartStaysEmpty) {
	Binding b;
	b.field->set_text("Tab");
	GUI::LineEdit *as_editor = b.field;
	as_editor->select_all();
	as_editor->delete_char();
	EXPECT_EQ(str(b.field->get_text()), "Tab");
	EXPECT_EQ(str(as_editor->get_text()), "");
	EXPECT_FALSE(as_editor->is_selection_active());
}

TEST(LineInput, LosingTheFocusOrTheWindowIsReported) {
	Binding b;
	b.field->get_focus();
	b.click(GUI::BUTTON_LEFT);
	// The neighbour taking the focus is the first loss; window_hid is the second, reported
	// although the focus has already gone.
	b.other->get_focus();
	b.field->window_hid();
	EXPECT_EQ(b.captures.lost, 2);
	EXPECT_TRUE(GUI::LineInput::left_button_presses) << "the armed flag is not touched";
}

TEST(LineInput, DrawsItsOwnTextLikeALineEditor) {
	Binding b;
	b.field->get_focus();
	b.press(KEY_TAB);
	b.gui.draw();
	// "Tab": three characters of 6 from x = 4, then the cursor bar at 22.
	EXPECT_EQ(b.gui.painter.pixel(4 + 6 * 2 + 2, 10), FIELD_FONT);
	EXPECT_EQ(b.gui.painter.pixel(4 + 6 * 3, 5), CURSOR);
	EXPECT_EQ(b.gui.painter.pixel(4 + 6 * 3 + 2, 10), FIELD_BG);
	// One field shows "Tab" and the other is empty, so equal sizes mean that the text has no part
	// in the minimum size.
	EXPECT_EQ(b.field->get_minimum_size(), b.other->get_minimum_size());
}

} // namespace

namespace {

// The window gives the focus before it passes the press on, so even the click that focuses the
// field arms it.
TEST(LineInput, ThroughTheWindowTheFirstClickFocusesAndArmsTheSecondBinds) {
	Binding b;
	b.gui.window.mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	b.gui.window.mouse_button(Point(5, 5), GUI::BUTTON_LEFT, false, 0);
	EXPECT_TRUE(b.field->has_focus());
	// No release follows, which shows that the left button is bound on the press.
	b.gui.window.mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(b.captures.got, (std::vector<Capture>{ { "", 0 }, { "Left Mouse Button", 234 } }));
	b.gui.window.key(9, KEY_TAB, true, false, 0);
	EXPECT_TRUE(b.field->has_focus()) << "Tab is captured, so the focus stays";
	EXPECT_EQ(str(b.field->get_text()), "Tab");
}

} // namespace
