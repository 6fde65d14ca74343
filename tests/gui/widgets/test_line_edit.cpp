// The line editor: editing sequences by keys and mouse against the text, cursor and selection worked out by hand; the clipboard through the shell's in-process fallback; signals, limits, the cursor window and drawing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/process_clipboard.h"
#include "gui/widgets/line_edit.h"

using GUI::Point;
using namespace widget_test;

namespace {

// The field is 200 wide; its text starts at x = 3 (box) + 1 (inset) = 4, and
// every character but '*' and 'W' is 6 wide, so character i spans 4 + 6i .. 4 + 6i + 5.
struct EditCase {
	// Printed with a failed check. The checks are EXPECT ones, so a failing row does not keep the
	// later rows from running.
	const char *name;
	const char *text;
	// 0 sets no limit in these rows; a positive value is the largest number of characters that
	// typing or pasting may reach.
	int max_length;
	bool masked;
	bool editable;
	const char *clipboard; // put on the clipboard first, when not null
	// Steps run from left to right. A quote types the letters after it; < > ^ $ are Left, Right,
	// Home and End; B and D are Backspace and Delete; a leading S adds Shift and C- adds Ctrl; @,
	// ~ and . with an x press, drag and release the mouse there.
	const char *script;
	const char *want_text;
	// The number of characters before the cursor, from 0 to the length of the text.
	int want_cursor;
	int want_begin; // -1: no selection
	// One past the last selected character: with b, c and d of "abcdef" selected the pair is 1 and
	// 4. It is not read when want_begin is -1.
	int want_end;
};

// Mouse rows follow from the widths above: x = 11 is 7 into the text, the left half of character
// 1, so the cursor goes to 1; x = 20 is 16 in, the right half of character 2, so it goes to 3.
// Undo brings back the text as it stood once a replaced selection had gone: "abcdef" with c and d
// typed over by x returns as "abef". In "paste replaces a selection" the Shift moves after the
// copy start a new selection at 2, so only c and d are replaced.
const EditCase edit_cases[] = {
	{ "typing into an empty field", "", 0, false, true, nullptr, "\"abc", "abc", 3, -1, 0 },
	{ "typing capitals with Shift", "", 0, false, true, nullptr, "\"aBc", "aBc", 3, -1, 0 },
	{ "typing in the middle", "ac", 0, false, true, nullptr, "$ < \"b", "abc", 2, -1, 0 },
	{ "backspace and delete", "abcdef", 0, false, true, nullptr, "$ B < < D", "abce", 3, -1, 0 },
	{ "Shift+Right three times selects", "abcdef", 0, false, true, nullptr, "> S> S> S>", "abcdef", 4, 1, 4 },
	{ "Right without Shift ends the selection", "abcdef", 0, false, true, nullptr, "> S> S> S> >", "abcdef", 5, -1, 0 },
	{ "Shift+Left from the end", "abcdef", 0, false, true, nullptr, "$ S< S<", "abcdef", 4, 4, 6 },
	{ "Shift+Home", "abcdef", 0, false, true, nullptr, "> > > S^", "abcdef", 0, 0, 3 },
	{ "typing replaces the selection", "abcdef", 0, false, true, nullptr, "> S> S> S> \"x", "axef", 2, -1, 0 },
	{ "backspace removes only the selection", "abcdef", 0, false, true, nullptr, "> S> S> B", "adef", 1, -1, 0 },
	{ "delete removes only the selection", "abcdef", 0, false, true, nullptr, "> S> S> D", "adef", 1, -1, 0 },
	{ "backspace at the start and delete at the end", "ab", 0, false, true, nullptr, "B $ D", "ab", 2, -1, 0 },
	{ "empty field ignores editing and moving", "", 0, false, true, nullptr, "B D < ^ $ >", "", 0, -1, 0 },
	{ "a drag selects", "abcdef", 0, false, true, nullptr, "@11 ~28 .28", "abcdef", 4, 1, 4 },
	{ "a drag to the left selects", "abcdef", 0, false, true, nullptr, "@28 ~11 .11", "abcdef", 1, 1, 4 },
	{ "a click on a right half puts the cursor after", "abcdef", 0, false, true, nullptr, "@20 .20", "abcdef", 3, -1, 0 },
	{ "a click past the text goes to the end", "abc", 0, false, true, nullptr, "@150 .150", "abc", 3, -1, 0 },
	{ "a click inside a selection clears it on release", "abcdef", 0, false, true, nullptr, "> S> S> S> @17 ~35 .35",
			"abcdef", 2, -1, 0 },
	{ "a drag then typing replaces the dragged part", "abcdef", 0, false, true, nullptr, "@11 ~28 .28 \"Z", "aZef", 2, -1, 0 },
	{ "cut then paste at the end", "hello world", 0, false, true, nullptr, "S> S> S> S> S> C-x $ C-v", " worldhello", 11,
			-1, 0 },
	{ "copy then paste after it", "abc", 0, false, true, nullptr, "S$ C-c > C-v", "abcabc", 6, -1, 0 },
	{ "paste replaces a selection", "abcdef", 0, false, true, nullptr, "S> S> C-c S> S> C-v", "ababef", 4, -1, 0 },
	{ "Ctrl+Y pastes too", "", 0, false, true, "q", "C-y", "q", 1, -1, 0 },
	{ "a pasted line break and tab are dropped", "", 0, false, true, "a\tb\nc", "C-v", "abc", 3, -1, 0 },
	{ "an empty clipboard pastes nothing", "ab", 0, false, true, nullptr, "$ C-v", "ab", 2, -1, 0 },
	{ "maximum length refuses a fourth character", "ab", 3, false, true, nullptr, "$ \"c \"d", "abc", 3, -1, 0 },
	{ "maximum length refuses a long paste", "a", 3, false, true, "xyz", "$ C-v", "a", 1, -1, 0 },
	{ "a refused paste over a selection", "abc", 3, false, true, "xy", "S> C-v", "abc", 1, 0, 1 },
	{ "a paste that fits once the selection goes", "abc", 3, false, true, "xy", "S> S> C-v", "xyc", 2, -1, 0 },
	{ "undo after typing over a selection", "abcdef", 0, false, true, nullptr, "> > S> S> \"x C-z", "abef", 3, -1, 0 },
	{ "undo twice gives the same text", "ab", 0, false, true, nullptr, "$ \"c C-z C-z", "ab", 2, -1, 0 },
	{ "undo after cut", "abcd", 0, false, true, nullptr, "S> S> C-x C-z", "abcd", 0, -1, 0 },
	{ "Ctrl+K drops the rest", "hello", 0, false, true, nullptr, "> > C-k", "he", 2, -1, 0 },
	{ "undo after Ctrl+K", "hello", 0, false, true, nullptr, "> > C-k C-z", "hello", 2, -1, 0 },
	{ "Ctrl+U drops the start", "hello", 0, false, true, nullptr, "> > C-u", "llo", 0, -1, 0 },
	{ "read-only swallows edits but moves and selects", "abc", 0, false, false, "zz", "\"x B D C-x C-v C-k C-u > S>",
			"abc", 2, 1, 2 },
	{ "a masked field copies nothing", "secret", 0, true, true, "orig", "S$ C-c $ C-v", "secretorig", 10, -1, 0 },
	{ "a masked field cuts nothing", "secret", 0, true, true, "orig", "S$ C-x $ C-v", "secretorig", 10, -1, 0 },
	// With the real widths 12, 12, 6 the click at 29 lies in the left half of 'a';
	// by the widths of "*" it would lie past the end.
	{ "a masked field places clicks by the real widths", "WWa", 0, true, true, nullptr, "@29 .29", "WWa", 2, -1, 0 },
};

// The rows with a limit of 3 fix how a paste is measured: after the selection is taken out and
// without the line feed that the clipboard adds. "xy" over the selected "ab" of "abc" makes 1 + 2
// = 3 and goes in; over "a" alone it would make 4, so text and selection both stay as they were.
TEST(LineEdit, EditingSequences) {
	for (const EditCase &c : edit_cases) {
		// Made anew for each row: "an empty clipboard pastes nothing" comes after rows that put
		// text on the clipboard and must not see it.
		ProcessClipboard clip;
		Field f(c.text, c.masked);
		// Set once the field has its text, because a limit set later does not cut what is already
		// there; it only binds the edits in the script.
		f.edit->set_max_length(c.max_length);
		f.edit->set_editable(c.editable);
		if (c.clipboard) {
			clip.shell->clipput(c.clipboard);
		}
		play(*f.edit, c.script);
		EXPECT_EQ(str(f.edit->get_text()), c.want_text) << c.name;
		EXPECT_EQ(f.edit->get_cursor_pos(), c.want_cursor) << c.name;
		if (c.want_begin < 0) {
			EXPECT_FALSE(f.edit->is_selection_active()) << c.name;
		} else {
			EXPECT_TRUE(f.edit->is_selection_active()) << c.name;
			EXPECT_EQ(f.edit->get_selection_begin(), c.want_begin) << c.name;
			EXPECT_EQ(f.edit->get_selection_end(), c.want_end) << c.name;
		}
	}
}

// Three Shift+Right steps from 2 select 2 to 5 of "hello world", which is "llo". The text must
// still be whole afterwards, since the cut that follows counts from its end.
TEST(LineEdit, CopyAndCutPutTheSelectedCharactersOnTheClipboard) {
	ProcessClipboard clip;
	Field f("hello world");
	play(*f.edit, "> > S> S> S> C-c");
	EXPECT_EQ(str(clip.shell->clipget()), "llo\n") << "the shell ends what it puts with a line feed";
	// The cursor goes to 11 and two Shift+Left steps select 9 to 11, so the cut takes "ld" and
	// leaves nine characters.
	play(*f.edit, "$ S< S< C-x");
	EXPECT_EQ(str(clip.shell->clipget()), "ld\n");
	EXPECT_EQ(str(f.edit->get_text()), "hello wor");
}

// Copying an empty selection must not overwrite the clipboard with an empty text. The line feed in
// the expected value comes from the clipput call above, not from the editor.
TEST(LineEdit, WithoutASelectionCopyAndCutLeaveTheClipboard) {
	ProcessClipboard clip;
	Field f("abc");
	clip.shell->clipput("kept");
	play(*f.edit, "> C-c C-x");
	EXPECT_EQ(str(clip.shell->clipget()), "kept\n");
	EXPECT_EQ(str(f.edit->get_text()), "abc");
}

// Keeps what the signals deliver, in order, so that a test can check both how often a signal fired
// and which text it carried.
struct Recorder : public SignalTarget {
	std::vector<std::string> changed, entered;
	// These two signals carry no text, so a count is all there is to check.
	int lost = 0, clicked = 0;
	void on_changed(String p_text) { changed.push_back(str(p_text)); }
	void on_entered(String p_text) { entered.push_back(str(p_text)); }
	void on_lost() { lost++; }
	void on_clicked() { clicked++; }
	// Only signals sent after this call are recorded. Tests therefore set up text, limit and
	// clipboard around it and play their script last.
	void watch(GUI::LineEdit &p_edit) {
		p_edit.text_changed_signal.connect(Method1<String>(this, &Recorder::on_changed));
		p_edit.text_enter_signal.connect(Method1<String>(this, &Recorder::on_entered));
		p_edit.lost_focus_signal.connect(Method(this, &Recorder::on_lost));
		p_edit.non_editable_clicked_signal.connect(Method(this, &Recorder::on_clicked));
	}
};

TEST(LineEdit, ReturnOnAnEmptyFieldStillEntersTheText) {
	Field f("");
	Recorder r;
	r.watch(*f.edit);
	// play returns how many keys the editor reported as handled, here the single Return.
	EXPECT_EQ(play(*f.edit, "R"), 1);
	EXPECT_EQ(r.entered, std::vector<std::string>{ "" });
	EXPECT_TRUE(r.changed.empty());
}

// The first entry comes from the accepted c, the second from the d that found the field full. A
// listener must not take the signal as proof that the text differs from before.
TEST(LineEdit, ARefusedCharacterIsStillReportedAsAChange) {
	Field f("ab");
	f.edit->set_max_length(3);
	Recorder r;
	r.watch(*f.edit);
	play(*f.edit, "$ \"c \"d");
	EXPECT_EQ(r.changed, (std::vector<std::string>{ "abc", "abc" }));
}

// Pasting "xyz" into "a" would make 4 characters against a limit of 3, so nothing goes in, yet the
// signal is sent with the old text.
TEST(LineEdit, PasteReportsAChangeEvenWhenNothingWasInserted) {
	ProcessClipboard clip;
	Field f("a");
	f.edit->set_max_length(3);
	clip.shell->clipput("xyz");
	Recorder r;
	r.watch(*f.edit);
	play(*f.edit, "C-v");
	EXPECT_EQ(r.changed, std::vector<std::string>{ "a" });
}

// Unlike a refused character, a Backspace at the start or a Delete at the end sends no signal,
// though both keys count as handled along with End.
TEST(LineEdit, NothingToRemoveEmitsNothing) {
	Field f("ab");
	Recorder r;
	r.watch(*f.edit);
	EXPECT_EQ(play(*f.edit, "B $ D"), 3) << "the keys are still handled";
	EXPECT_TRUE(r.changed.empty());
	// The cursor still stands at 2 from the End key, so this Backspace does find a character and
	// is reported once.
	play(*f.edit, "B");
	EXPECT_EQ(r.changed, std::vector<std::string>{ "a" });
}

// Ctrl+Z is not turned away silently on a read-only field: the signal goes out with the unchanged
// text.
TEST(LineEdit, UndoOnAReadOnlyFieldKeepsTheTextButReportsIt) {
	Field f("abc");
	f.edit->set_editable(false);
	Recorder r;
	r.watch(*f.edit);
	play(*f.edit, "C-z");
	EXPECT_EQ(str(f.edit->get_text()), "abc");
	EXPECT_EQ(r.changed, std::vector<std::string>{ "abc" });
}

// The two left presses are counted and their releases are not. The right press at the end must
// leave the count at 2, and Return enters the text although it cannot be edited.
TEST(LineEdit, AReadOnlyFieldReportsEveryLeftPressAndStillEnters) {
	Field f("abc");
	f.edit->set_editable(false);
	Recorder r;
	r.watch(*f.edit);
	play(*f.edit, "@5 .5 @20 .20 R");
	f.edit->mouse_button(Point(5, 5), GUI::BUTTON_RIGHT, true, 0);
	EXPECT_EQ(r.clicked, 2);
	EXPECT_EQ(r.entered, std::vector<std::string>{ "abc" });
}

// The result of key tells the window whether it may use the key itself, so false matters as much
// as the unchanged text. Tab, Escape and Ctrl+Delete come with the character values 9, 27 and 127,
// which must not be typed into the field; 0x110000 is one above the highest Unicode code point.
TEST(LineEdit, KeysTheWindowUsesAreNotHandled) {
	Field f("abc");
	struct Key {
		const char *name;
		unsigned long unicode, scancode;
		int mask;
	};
	const Key keys[] = {
		{ "Tab", 9, KEY_TAB, 0 },
		{ "Escape", 27, KEY_ESCAPE, 0 },
		{ "Up", 0, KEY_UP, 0 },
		{ "Down", 0, KEY_DOWN, 0 },
		{ "Ctrl+Delete", 127, KEY_DELETE, KEY_MASK_CTRL },
		{ "Alt+Left", 0, KEY_LEFT, KEY_MASK_ALT },
		{ "a character beyond Unicode", 0x110000, KEY_UNKNOWN, 0 },
	};
	for (const Key &k : keys) {
		EXPECT_FALSE(f.edit->key(k.unicode, k.scancode, true, false, k.mask)) << k.name;
		// The release has to be left alone as well, or the window would see only half of the key
		// stroke.
		EXPECT_FALSE(f.edit->key(k.unicode, k.scancode, false, false, k.mask)) << k.name << " released";
	}
	EXPECT_EQ(str(f.edit->get_text()), "abc");
	// Alt keeps the Left arrow from being handled but does not stop a printable character. The
	// letter lands at the start because none of the keys above moved the cursor.
	EXPECT_TRUE(f.edit->key('q', KEY_q, true, true, KEY_MASK_ALT)) << "an automatic repeat types like a press";
	EXPECT_EQ(str(f.edit->get_text()), "qabc");
}

// A text that is too long is treated in three ways: the constructor keeps it, set_text drops it
// whole instead of cutting it, and append_at_cursor leaves the field as it was.
TEST(LineEdit, TheMaximumLengthRules) {
	GUI::LineEdit edit("longer than three");
	edit.set_max_length(3);
	EXPECT_EQ(str(edit.get_text()), "longer than three") << "the constructor's text is never cut";
	edit.set_text("abcd");
	EXPECT_EQ(str(edit.get_text()), "") << "too long for the maximum: the field is left empty";
	edit.set_text("abc");
	EXPECT_EQ(str(edit.get_text()), "abc");
	// set_text puts the cursor at the start, not behind the new text.
	EXPECT_EQ(edit.get_cursor_pos(), 0);
	edit.append_at_cursor("x");
	EXPECT_EQ(str(edit.get_text()), "abc");

	GUI::LineEdit unlimited("");
	// A maximum of -1 is final: the later call with 5 changes nothing, and a text of 14 characters
	// is still accepted.
	unlimited.set_max_length(-1);
	unlimited.set_max_length(5);
	EXPECT_EQ(unlimited.get_max_length(), -1);
	unlimited.set_text("more than five");
	EXPECT_EQ(str(unlimited.get_text()), "more than five");
}

// An empty field has nothing to select, so select_all leaves no active selection there. With
// "abcd" it selects 0 to 4, and the next typed letter replaces the whole text.
TEST(LineEdit, SelectAllAndClear) {
	Field f("");
	f.edit->select_all();
	EXPECT_FALSE(f.edit->is_selection_active());
	f.edit->set_text("abcd");
	f.edit->select_all();
	EXPECT_TRUE(f.edit->is_selection_active());
	EXPECT_EQ(f.edit->get_selection_end(), 4);
	play(*f.edit, "\"z");
	EXPECT_EQ(str(f.edit->get_text()), "z");
	f.edit->clear();
	EXPECT_EQ(str(f.edit->get_text()), "");
	play(*f.edit, "C-z");
	EXPECT_EQ(str(f.edit->get_text()), "") << "clear empties the undo text too";
}

// Positions outside the text are moved to the nearest end instead of being refused: 99 becomes 3
// and -4 becomes 0.
TEST(LineEdit, CursorIsClampedToTheText) {
	Field f("abc");
	f.edit->set_cursor_pos(99);
	EXPECT_EQ(f.edit->get_cursor_pos(), 3);
	f.edit->set_cursor_pos(-4);
	EXPECT_EQ(f.edit->get_cursor_pos(), 0);
}

TEST(LineEdit, TheWindowFollowsTheCursorOverALongText) {
	// The text area is 200 - 3 - 3 - 2 = 192 wide: 32 characters of 6. With
	// the cursor after character 40 the window starts at the first index k
	// for which the 40 - k characters before the cursor are narrower than 192.
	Field f(std::string(40, 'a').c_str());
	play(*f.edit, "$");
	EXPECT_EQ(f.edit->get_cursor_pos(), 40);
	// 40 - 9 = 31 characters take 186, which is narrower than 192; starting at 8 would need 32
	// characters and exactly 192, which is not.
	EXPECT_EQ(f.edit->get_window_pos(), 9);
	play(*f.edit, "^");
	EXPECT_EQ(f.edit->get_window_pos(), 0);
	// x = 10 is 6 into the text area, the left edge of the second character shown. With the window
	// starting at 9 that is position 9 + 1 = 10.
	play(*f.edit, "$ @10 .10");
	EXPECT_EQ(f.edit->get_cursor_pos(), 10) << "clicks count from the first character shown";
}

// This editor is never added to a window. In the 200 wide field the same six characters would all
// fit and the start would be 0; here it equals the cursor.
TEST(LineEdit, OutsideAWindowTheWindowStartIsTheCursor) {
	GUI::LineEdit edit("abcdef");
	edit.set_cursor_pos(4);
	EXPECT_EQ(edit.get_window_pos(), 4);
}

// Two separate events are counted: the window takes the focus away, then window_hid is called on a
// field that no longer has it. The second is reported just the same.
TEST(LineEdit, LosingTheFocusOrTheWindowIsReportedAndKeepsTheSelection) {
	Field f("abcdef");
	Recorder r;
	r.watch(*f.edit);
	play(*f.edit, "S> S>");
	f.gui.window.set_focus(nullptr);
	f.edit->window_hid();
	EXPECT_EQ(r.lost, 2);
	EXPECT_TRUE(f.edit->is_selection_active());
}

TEST(LineEdit, MinimumSizeComesFromTheSkin) {
	Field f("a very long text that plays no part");
	// Width: 3 + 3 + 2 raised to the skin's minimum width; height 3 + 3 + 2 + 16.
	f.gui.skin.set_constant(GUI::C_LINE_EDIT_MIN_WIDTH, 70);
	// The skin's 70 is larger than the 8 the box and inset need, so it decides the width. The long
	// text adds nothing.
	EXPECT_EQ(f.edit->get_minimum_size(), Point(70, 24));
	f.gui.skin.set_constant(GUI::C_LINE_EDIT_MIN_WIDTH, 2);
	// A skin width of 2 lies below 3 + 3 + 2 = 8, so the box and inset decide.
	EXPECT_EQ(f.edit->get_minimum_size(), Point(8, 24));
}

// Pixel checks: the field's top is at 0, its text area's top at y = 3 + 1 = 4
// and 16 rows tall; glyph blocks cover rows 4 + 3 .. 4 + 12, so row 5 shows only
// the background, the selection and the cursor bar.
TEST(LineEdit, DrawsTheSelectionCharactersAndCursorWhereTheModelSaysThey) {
	// Columns are sampled 2 into a character, clear of the cursor bar at its left edge. Row 5 then
	// shows the background alone, and row 10 cuts through the glyph blocks to show the font
	// colour.
	Field f("abcdef");
	play(*f.edit, "> S> S>");
	f.gui.draw();
	// A reference, not a copy, so the checks after the second draw read the new picture.
	const ImagePainter &p = f.gui.painter;
	auto at = [&](int x, int y) { return p.pixel(x, y); };
	EXPECT_EQ(at(4 + 6 * 0 + 2, 5), FIELD_BG) << "character 0 is not selected";
	EXPECT_EQ(at(4 + 6 * 1 + 2, 5), SELECTION_BG) << "character 1 is selected";
	EXPECT_EQ(at(4 + 6 * 2 + 2, 5), SELECTION_BG) << "character 2 is selected";
	EXPECT_EQ(at(4 + 6 * 3 + 2, 5), FIELD_BG) << "character 3 is not selected";
	// The selection runs from 1 to 3 with the cursor at its end, so the bar is at x = 4 + 18 = 22.
	EXPECT_EQ(at(4 + 6 * 3, 5), CURSOR) << "the cursor bar stands before character 3";
	EXPECT_EQ(at(4 + 6 * 1 + 2, 10), SELECTED_FONT);
	EXPECT_EQ(at(4 + 6 * 4 + 2, 10), FIELD_FONT);
	EXPECT_EQ(at(4 + 6 * 6 + 2, 10), FIELD_BG) << "nothing after the text";

	// Removing the focus changes no pixel by itself; the field has to be drawn again before the
	// bar can be checked.
	f.gui.window.set_focus(nullptr);
	f.gui.draw();
	EXPECT_EQ(at(4 + 6 * 3, 5), FIELD_BG) << "no cursor without the focus";
}

// Drawing goes by the width of the star, 4. By the real widths 12, 12 and 6 the bar would stand at
// 4 + 30 = 34 instead of 16. Clicks on a masked field do go by the real widths, as the last row of
// edit_cases shows.
TEST(LineEdit, DrawsAMaskedFieldAsStars) {
	Field f("WWa", true);
	play(*f.edit, "$");
	f.gui.draw();
	const ImagePainter &p = f.gui.painter;
	// Three stars of 4: glyph columns 4 .. 15, the cursor bar after them at 16.
	EXPECT_EQ(p.pixel(4 + 4 * 2 + 1, 10), FIELD_FONT);
	EXPECT_EQ(p.pixel(4 + 4 * 3 + 1, 10), FIELD_BG);
	EXPECT_EQ(p.pixel(4 + 4 * 3, 5), CURSOR);
}

// The last character, index 39, starts at 4 + 6 * 30 = 184 and ends at 189, so the cursor bar
// comes at 190, still inside the text area.
TEST(LineEdit, DrawsOnlyTheCharactersThatFitFromTheWindowStart) {
	Field f(std::string(40, 'a').c_str());
	play(*f.edit, "$");
	f.gui.draw();
	const ImagePainter &p = f.gui.painter;
	// Window start 9: 31 characters from x = 4 fit before the right edge at 200 - 4;
	// the cursor follows the last of them.
	EXPECT_EQ(p.pixel(4 + 6 * 30 + 2, 10), FIELD_FONT);
	EXPECT_EQ(p.pixel(4 + 6 * 31, 5), CURSOR);
	EXPECT_EQ(p.pixel(4 + 6 * 31 + 2, 10), FIELD_BG);
}

} // namespace

namespace {

// Events go to the window in its own coordinates, so this covers what calls on the field cannot:
// finding the field under the mouse, giving it the focus and sending it the keys.
TEST(LineEdit, ThroughTheWindowAClickFocusesAndKeysEdit) {
	Gui gui;
	GUI::LineEdit *first = memnew(GUI::LineEdit("one"));
	GUI::LineEdit *second = memnew(GUI::LineEdit("two"));
	gui.root->add(first);
	gui.root->add(second);
	// The fields need their places before the click, since the press is matched to a field by its
	// position.
	gui.layout();
	// The second field lies below the first, 24 rows tall each.
	gui.window.mouse_button(Point(4 + 6 * 3, 24 + 5), GUI::BUTTON_LEFT, true, 0);
	// x = 22 is just behind the three letters, so the click leaves the cursor at 3 and the next
	// key is added at the end.
	gui.window.mouse_button(Point(4 + 6 * 3, 24 + 5), GUI::BUTTON_LEFT, false, 0);
	ASSERT_TRUE(second->has_focus());
	gui.window.key('s', KEY_s, true, false, 0);
	EXPECT_EQ(str(second->get_text()), "twos");
	// The editor returns false for Tab, which is what lets the window act on it.
	gui.window.key(9, KEY_TAB, true, false, 0);
	EXPECT_FALSE(second->has_focus()) << "Tab is left to the window, which moves the focus";
}

} // namespace
