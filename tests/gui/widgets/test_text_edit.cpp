// The multi-line editor: editing sequences by keys and mouse against rows, cursor and selection worked out by hand; random edits against a plain string model; limits, wrap, signals, the viewport and its range, the cursor kept inside the text and the selection kept over a shorter one, and clipped drawing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "gui/base/range.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/process_clipboard.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/text_edit_script.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace widget_test;

namespace {

// Every character is 6 wide; in row r, character c spans x = 3 + 6c .. 3 + 6c + 5
// and the row spans y = 3 + 18r .. 3 + 18r + 17 for the mouse.
struct EditCase {
	const char *name;
	const char *text;
	bool readonly;
	const char *clipboard; // put on the clipboard first, when not null
	// Words parted by spaces, played in order. A leading quote types the rest of the word, S
	// stands for Shift and C- for Ctrl, and @, ~ and . are a mouse press, a drag and a release at
	// x,y. In "> Sdn C-c" the cursor steps right, selects one row down and copies.
	const char *script;
	// Compared with all the rows of the editor, so a case also shows that rows it did not mean to
	// touch are unchanged.
	std::vector<std::string> want_rows;
	int want_col, want_row;
	// The ends stand in text order whichever way the selection was made: "> > S$ S^" ends with the
	// cursor at column 0 and the selection from 0 to 2.
	int from_col, from_row, to_col, to_row; // from_col -1: no selection
};

// Positions can be checked by hand from the glyph grid. A click at 17,26 hits character 2 (x 15 to
// 20) of row 1 (y 21 to 38), and the cursor goes after it, to column 3. Undo brings back the text
// but not the old cursor, which is only kept inside the rows: after pasting "XY" over "bc" it
// stands at column 0 of row 1, and with one row left it ends at column 0 of row 0.
const EditCase edit_cases[] = {
	{ "typing into an empty editor", "", false, nullptr, "\"abc", { "abc" }, 3, 0, -1, 0, 0, 0 },
	{ "Return splits the row", "abcd", false, nullptr, "> > R", { "ab", "cd" }, 0, 1, -1, 0, 0, 0 },
	{ "Return at the end then typing", "ab", false, nullptr, "$ R \"x", { "ab", "x" }, 1, 1, -1, 0, 0, 0 },
	{ "Backspace at a row start joins it to the row above", "ab\ncd", false, nullptr, "dn ^ B", { "abcd" }, 2, 0, -1, 0,
			0, 0 },
	{ "Delete at a row end joins the next row", "ab\ncd", false, nullptr, "$ D", { "abcd" }, 2, 0, -1, 0, 0, 0 },
	{ "Backspace at the very start changes nothing", "ab", false, nullptr, "B", { "ab" }, 0, 0, -1, 0, 0, 0 },
	{ "Delete at the end of the last row changes nothing", "ab\ncd", false, nullptr, "dn $ D", { "ab", "cd" }, 2, 1, -1, 0,
			0, 0 },
	{ "Backspace inside a row", "abcd", false, nullptr, "$ < B B", { "ad" }, 1, 0, -1, 0, 0, 0 },
	{ "vertical moves keep the column they started from", "abcdef\nab\nabcdef", false, nullptr, "$ dn dn",
			{ "abcdef", "ab", "abcdef" }, 6, 2, -1, 0, 0, 0 },
	{ "a short row takes the cursor to its end", "abcdef\nab", false, nullptr, "$ dn", { "abcdef", "ab" }, 2, 1, -1, 0, 0,
			0 },
	{ "Left at column 0 stays in the row", "ab\ncd", false, nullptr, "dn <", { "ab", "cd" }, 0, 1, -1, 0, 0, 0 },
	{ "Right at a row end stays in the row", "ab\ncd", false, nullptr, "$ >", { "ab", "cd" }, 2, 0, -1, 0, 0, 0 },
	{ "Up on the first row and Down on the last stay", "ab\ncd", false, nullptr, "up > dn dn", { "ab", "cd" }, 1, 1, -1,
			0, 0, 0 },
	{ "Shift+Down selects down to the same column", "abcde\nfghij", false, nullptr, "> > > Sdn", { "abcde", "fghij" }, 3,
			1, 3, 0, 3, 1 },
	{ "Down without Shift ends the selection", "abcde\nfghij", false, nullptr, "> > > Sdn dn", { "abcde", "fghij" }, 3, 1,
			-1, 0, 0, 0 },
	{ "Shift+End then Shift+Home turns about the start", "abcdef", false, nullptr, "> > S$ S^", { "abcdef" }, 0, 0, 0, 0,
			2, 0 },
	{ "a selection over two rows is removed by Backspace", "abc\ndef\nghi", false, nullptr, "> Sdn S> B", { "af", "ghi" },
			1, 0, -1, 0, 0, 0 },
	{ "a selection ending before its start column on a later row", "abcd\nefgh\nijkl", false, nullptr,
			"> > Sdn Sdn S< B", { "abjkl" }, 2, 0, -1, 0, 0, 0 },
	{ "a selection from a row start is removed into one row", "r0\nabc\ndef\nghi\nr4", false, nullptr,
			"dn Sdn Sdn S> D", { "r0", "hi", "r4" }, 0, 1, -1, 0, 0, 0 },
	{ "typing replaces the selection", "hello world", false, nullptr, "S> S> S> S> S> \"J", { "J world" }, 1, 0, -1, 0, 0,
			0 },
	{ "Return keeps the selection", "abcd", false, nullptr, "S> S> R", { "ab", "cd" }, 0, 1, 0, 0, 2, 0 },
	// The copied piece "bc", "d" comes back with one line break after each row part.
	{ "copy over two rows then paste at a row end", "abc\ndef", false, nullptr, "> Sdn C-c $ C-v",
			{ "abc", "defbc", "d", "" }, 0, 3, -1, 0, 0, 0 },
	{ "cut then paste elsewhere", "abc\ndef", false, nullptr, "> S> S> C-x dn $ C-v", { "a", "defbc", "" }, 0, 2, -1, 0,
			0, 0 },
	{ "Ctrl+Y pastes too", "", false, "q", "C-y", { "q", "" }, 0, 1, -1, 0, 0, 0 },
	{ "an empty clipboard pastes nothing", "ab", false, nullptr, "$ C-v", { "ab" }, 2, 0, -1, 0, 0, 0 },
	{ "Ctrl+K keeps the part before the cursor", "hello\nworld", false, nullptr, "> > C-k", { "he", "world" }, 2, 0, -1, 0,
			0, 0 },
	{ "Ctrl+U keeps the part from the cursor on", "hello\nworld", false, nullptr, "> > C-u", { "llo", "world" }, 0, 0, -1,
			0, 0, 0 },
	{ "undo after Ctrl+K", "hello", false, nullptr, "> > C-k C-z", { "hello" }, 2, 0, -1, 0, 0, 0 },
	{ "undo after typing over a selection goes back to the typing", "abcdef", false, nullptr, "> S> S> \"x C-z",
			{ "adef" }, 2, 0, -1, 0, 0, 0 },
	{ "undo twice gives the same text", "ab", false, nullptr, "$ \"c C-z C-z", { "ab" }, 2, 0, -1, 0, 0, 0 },
	{ "undo after pasting over a selection restores the selected text", "abcdef", false, "XY", "> S> S> C-v C-z",
			{ "abcdef" }, 0, 0, -1, 0, 0, 0 },
	{ "read-only: edits do nothing, moves and selection work", "abc\ndef", true, "zz",
			"\"x B D R C-x C-v C-y C-k C-u C-z dn S>", { "abc", "def" }, 1, 1, 0, 1, 1, 1 },
	{ "Page Down moves by the visible rows and Page Up back", "a\nb\nc\nd\ne\nf\ng", false, nullptr, "pd > pu",
			{ "a", "b", "c", "d", "e", "f", "g" }, 1, 0, -1, 0, 0, 0 },
	{ "Shift+Page Down selects", "a\nb\nc\nd\ne\nf\ng", false, nullptr, "Spd", { "a", "b", "c", "d", "e", "f", "g" }, 0, 4,
			0, 0, 0, 4 },
	{ "a click puts the cursor after the glyph it hits", "abcdef\nghijkl", false, nullptr, "@17,26 .17,26",
			{ "abcdef", "ghijkl" }, 3, 1, -1, 0, 0, 0 },
	{ "a drag selects over rows", "abcdef\nghijkl", false, nullptr, "@5,8 ~29,26 .29,26", { "abcdef", "ghijkl" }, 5, 1, 1,
			0, 5, 1 },
	{ "a drag back past its start", "abcdef\nghijkl", false, nullptr, "@29,26 ~5,8 .5,8", { "abcdef", "ghijkl" }, 1, 0, 1,
			0, 5, 1 },
	{ "a click below the last row goes to its start", "ab\ncd", false, nullptr, "$ @20,70 .20,70", { "ab", "cd" }, 0, 1,
			-1, 0, 0, 0 },
	{ "a click just above the top margin hits the first row", "abc\ndef", false, nullptr, "dn $ @8,0 .8,0",
			{ "abc", "def" }, 1, 0, -1, 0, 0, 0 },
	{ "a click a row above the text is ignored", "abc\ndef", false, nullptr, "dn $ @8,-20 .8,-20", { "abc", "def" }, 3, 1,
			-1, 0, 0, 0 },
	{ "a click inside a selection keeps it until the release", "abcdef", false, nullptr, "S> S> S> @11,8 .11,8",
			{ "abcdef" }, 2, 0, -1, 0, 0, 0 },
	{ "a drag then typing replaces the dragged part", "abcdef", false, nullptr, "@5,8 ~23,8 .23,8 \"Z", { "aZef" }, 2, 0,
			-1, 0, 0, 0 },
};

// Each case gets its own clipboard and editor. The case with an empty clipboard depends on this,
// since text copied by an earlier case would otherwise be pasted.
TEST(TextEdit, EditingSequences) {
	for (const EditCase &c : edit_cases) {
		ProcessClipboard clip;
		Editor e(c.text);
		// Set after the constructor has loaded the text, so the read-only case starts with its two
		// rows and only the script meets the lock.
		e.edit->set_readonly(c.readonly);
		if (c.clipboard) {
			clip.shell->clipput(c.clipboard);
		}
		play(*e.edit, c.script);
		EXPECT_EQ(e.rows(), c.want_rows) << c.name;
		EXPECT_EQ(e.edit->get_col(), c.want_col) << c.name;
		EXPECT_EQ(e.edit->get_row(), c.want_row) << c.name;
		const GUI::TextEdit::Selection &s = e.edit->get_selection();
		// Without an active selection the stored ends are not compared; only the flag matters
		// then.
		if (c.from_col < 0) {
			EXPECT_FALSE(s.active) << c.name;
		} else {
			EXPECT_TRUE(s.active) << c.name;
			EXPECT_EQ(s.from_col, c.from_col) << c.name;
			EXPECT_EQ(s.from_row, c.from_row) << c.name;
			EXPECT_EQ(s.to_col, c.to_col) << c.name;
			EXPECT_EQ(s.to_row, c.to_row) << c.name;
		}
	}
}

// An editor has one row even before any text is set, so code that reads the cursor's row finds
// one. get_text puts a line feed after each row and gives "\n", while get_char_count counts just
// the breaks between rows and gives 0.
TEST(TextEdit, ANewEditorHoldsOneEmptyRow) {
	GUI::TextEdit edit;
	EXPECT_EQ(edit.get_row_count(), 1);
	EXPECT_EQ(str(edit.get_text()), "\n");
	EXPECT_EQ(edit.get_char_count(), 0);
	EXPECT_EQ(edit.get_type(), String("Frame"));
}

// Both texts must give the same two rows. get_text returns one line feed more than was put in,
// since the last row gets one too, and get_line answers a row number outside the text with an
// empty string.
TEST(TextEdit, SetTextSplitsAtLineFeedsAndDropsCarriageReturns) {
	for (const char *text : { "a\nb", "a\r\nb" }) {
		GUI::TextEdit edit;
		edit.set_text(text);
		EXPECT_EQ(edit.get_row_count(), 2) << text;
		EXPECT_EQ(str(edit.get_line(0)), "a") << text;
		EXPECT_EQ(str(edit.get_line(1)), "b") << text;
		EXPECT_EQ(str(edit.get_text()), "a\nb\n") << text;
		EXPECT_EQ(edit.get_col(), 0);
		EXPECT_EQ(edit.get_row(), 0);
		EXPECT_EQ(str(edit.get_line(2)), "") << "a row past the last one";
		EXPECT_EQ(str(edit.get_line(-1)), "");
	}
}

// With an active selection get_text returns that part instead of the whole text. Two steps right
// and two with Shift select columns 2 to 4, the "cd" of "abcdef".
TEST(TextEdit, TheSelectedPartOfARowEndsWithALineFeed) {
	Editor e("abcdef");
	play(*e.edit, "> > S> S>");
	EXPECT_EQ(str(e.edit->get_text()), "cd\n");
}

// Shift+Down from column 1 selects "bc" of row 0 and "d" of row 1, and each part ends with a line
// feed on the clipboard.
TEST(TextEdit, CopyPutsTheSelectionWithOneFinalLineFeed) {
	ProcessClipboard clip;
	Editor e("abc\ndef");
	play(*e.edit, "> Sdn C-c");
	EXPECT_EQ(str(clip.shell->clipget()), "bc\nd\n");
	// Moving without Shift drops the selection first, so neither the copy nor the cut has anything
	// to take.
	play(*e.edit, "$ C-c C-x");
	EXPECT_EQ(str(clip.shell->clipget()), "bc\nd\n") << "without a selection the clipboard keeps its text";
	EXPECT_EQ(e.rows(), (std::vector<std::string>{ "abc", "def" }));
}

// The limit counts characters and row breaks together. An insertion that is too long is cut to
// what fits: "abcd" has room for one more below 5, so of "xyz" only "x" goes in.
TEST(TextEdit, TheCharacterLimitCutsAndRefuses) {
	Editor e("abcd");
	e.edit->set_max_chars(5);
	play(*e.edit, "$");
	e.edit->append_at_cursor("xyz");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "abcdx" });
	play(*e.edit, "R");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "abcdx" }) << "no line break at the limit";
	// A limit of 0 means no limit, so the next text is loaded whole. Its four letters and one row
	// break then fill the limit of 5 exactly, and a further typed character is refused.
	e.edit->set_max_chars(0);
	e.edit->set_text("ab\ncd");
	EXPECT_EQ(e.edit->get_char_count(), 5) << "a row boundary counts as one character";
	e.edit->set_max_chars(5);
	play(*e.edit, "\"z");
	EXPECT_EQ(e.rows(), (std::vector<std::string>{ "ab", "cd" }));
}

TEST(TextEdit, WrappingWhileTypingMovesTheLastWord) {
	// 60 wide: 54 pixels for text, so 'hello world' (66) is already too wide.
	Editor e("hello world", 60);
	// The typed "x" makes the row 72 pixels wide, so its last word moves to a new row. The space
	// at the break is in neither row, and the cursor goes along with its word to column 6.
	e.edit->set_wrap(true);
	play(*e.edit, "$ \"x");
	EXPECT_EQ(e.rows(), (std::vector<std::string>{ "hello", "worldx" }));
	EXPECT_EQ(e.edit->get_col(), 6);
	EXPECT_EQ(e.edit->get_row(), 1);
}

// Thirteen characters take 78 pixels and there is no space to break at, so the row is cut at 13 /
// 2 = 6. The cursor stood at column 13 and lands at 13 - 6 = 7 in the new row.
TEST(TextEdit, WrappingARowWithoutSpacesSplitsItInTheMiddle) {
	Editor e("abcdefghijkl", 60);
	e.edit->set_wrap(true);
	play(*e.edit, "$ \"x");
	EXPECT_EQ(e.rows(), (std::vector<std::string>{ "abcdef", "ghijklx" }));
	EXPECT_EQ(e.edit->get_col(), 7);
}

// Counts how often the signal it is connected to fires. The signal carries no argument, so the
// number of calls is all there is to check.
struct Counter : public SignalTarget {
	int changes = 0;
	void changed() { changes++; }
};

// The signal follows the steps of an edit, not the key: removing a selection over three rows joins
// rows twice and fires twice, and removing one inside a row joins nothing and stays silent. Code
// that listens for changes can't count on one signal for each key.
TEST(TextEdit, TextChangedReportsEachPieceAndJoin) {
	struct Case {
		const char *name;
		const char *text;
		const char *script;
		int want;
	};
	const Case cases[] = {
		{ "one typed character", "ab", "\"x", 1 },
		{ "Backspace at the start", "ab", "B", 0 },
		{ "Delete at the end", "ab", "$ D", 0 },
		{ "a Return", "ab", "R", 1 },
		{ "moves", "ab\ncd", "> dn S< ^ $", 0 },
		{ "a selection over three rows: one per join", "ab\ncd\nef", "> Sdn Sdn B", 2 },
		{ "a selection within a row", "abcd", "S> S> B", 0 },
		{ "undo", "ab", "C-z", 1 },
	};
	for (const Case &c : cases) {
		Editor e(c.text);
		Counter counter;
		// Connected after the editor has loaded its text, so that only the script is counted.
		e.edit->text_changed_signal.connect(Method(&counter, &Counter::changed));
		play(*e.edit, c.script);
		EXPECT_EQ(counter.changes, c.want) << c.name;
	}
	GUI::TextEdit edit;
	Counter counter;
	edit.text_changed_signal.connect(Method(&counter, &Counter::changed));
	edit.set_text("a\nb");
	EXPECT_EQ(counter.changes, 3) << "set_text: two pieces and a line break";

	GUI::TextEdit fresh;
	Counter none;
	fresh.text_changed_signal.connect(Method(&none, &Counter::changed));
	// With false as the second argument the insertion leaves no copy for undo, which gives the
	// state the next check needs: text in the editor but nothing to go back to.
	fresh.append_at_cursor("ab", false);
	// The insertion itself fires the signal, so the count starts again before the undo.
	none.changes = 0;
	// The key still counts as handled although there is no copy to restore, and neither the text
	// nor the count moves.
	EXPECT_TRUE(fresh.key(26, KEY_z, true, false, KEY_MASK_CTRL));
	EXPECT_EQ(str(fresh.get_text()), "ab\n") << "undo before any copy keeps the text";
	EXPECT_EQ(none.changes, 0);
}

// A false return from key() tells the caller that the editor did not use the key. Both the press
// and the release must be refused, or the window would see half of a keystroke.
TEST(TextEdit, KeysLeftToTheWindowAreNotHandled) {
	Editor e("abc");
	struct Key {
		const char *name;
		unsigned long unicode, scancode;
		int mask;
	};
	// 0x10FFFF is the highest Unicode code point, so 0x110000 is the first value that is no
	// character and must not be inserted.
	const Key keys[] = {
		{ "Tab", 9, KEY_TAB, 0 },
		{ "Escape", 27, KEY_ESCAPE, 0 },
		{ "Ctrl+Left", 0, KEY_LEFT, KEY_MASK_CTRL },
		{ "Alt+Up", 0, KEY_UP, KEY_MASK_ALT },
		{ "Ctrl+A", 1, KEY_a, KEY_MASK_CTRL },
		{ "Ctrl+Delete", 127, KEY_DELETE, KEY_MASK_CTRL },
		{ "a character beyond Unicode", 0x110000, KEY_UNKNOWN, 0 },
	};
	for (const Key &k : keys) {
		EXPECT_FALSE(e.edit->key(k.unicode, k.scancode, true, false, k.mask)) << k.name;
		EXPECT_FALSE(e.edit->key(k.unicode, k.scancode, false, false, k.mask)) << k.name << " released";
	}
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "abc" });
	// Characters are stored wider than a byte: 0x263A goes in at column 0, reads back unchanged
	// and makes the row one character longer, four in all.
	EXPECT_TRUE(e.edit->key(0x263A, KEY_UNKNOWN, true, false, 0)) << "a character above 255";
	EXPECT_EQ(e.edit->get_line(0).length(), 4);
	EXPECT_EQ((unsigned long)e.edit->get_line(0)[0], 0x263Aul);
	EXPECT_EQ(e.edit->get_col(), 1);
}

/* Viewport and range */

TEST(TextEdit, TheViewportFollowsTheCursorAndMirrorsIntoTheRange) {
	// Five steps down reach row 5. With four visible rows the first one must be 5 - 4 + 1 = 2 for
	// the cursor to stay in view. The range holds the same state: the row count as maximum, the
	// visible rows as page and the first row as value.
	Editor e("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	GUI::RangeBase *range = e.edit->get_range();
	play(*e.edit, "dn dn dn dn dn");
	EXPECT_EQ(e.edit->get_first_row(), 2);
	EXPECT_EQ(range->get_max(), 10);
	EXPECT_EQ(range->get_page(), VISIBLE);
	EXPECT_EQ(range->get(), 2);
	// Page Up goes four rows back, from 5 to 1, which is above the first visible row, so the view
	// moves up to the cursor.
	play(*e.edit, "pu");
	EXPECT_EQ(e.edit->get_row(), 1);
	EXPECT_EQ(e.edit->get_first_row(), 1);
}

// Scrolling and the cursor bind each other: when the range moves the view, the cursor is pulled to
// the nearest visible row. Setting 5 shows rows 5 to 8 and lifts the cursor from row 0 to row 5.
TEST(TextEdit, MovingTheRangeDragsTheCursorAlong) {
	Editor e("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	GUI::RangeBase *range = e.edit->get_range();
	range->set(5);
	EXPECT_EQ(e.edit->get_first_row(), 5);
	EXPECT_EQ(e.edit->get_row(), 5);
	// Three steps down reach row 8, the last one in view, so the view stays at 5. Setting the
	// range to 2 then shows rows 2 to 5 and pulls the cursor back to row 5.
	play(*e.edit, "dn dn dn");
	range->set(2);
	EXPECT_EQ(e.edit->get_first_row(), 2);
	EXPECT_EQ(e.edit->get_row(), 5) << "the last visible row";
	// One wheel step moves the view by one row: down from 2 to 3, then up twice to 1.
	e.edit->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_EQ(e.edit->get_first_row(), 3);
	e.edit->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_UP, true, 0);
	e.edit->mouse_button(Point(5, 5), GUI::BUTTON_WHEEL_UP, true, 0);
	EXPECT_EQ(e.edit->get_first_row(), 1);
}

TEST(TextEdit, ALongRowScrollsToTheCursorAndBack) {
	std::string row(40, 'a'); // 240 pixels in a text area of 194
	Editor e(row.c_str());
	play(*e.edit, "$");
	// The view scrolls just far enough to bring the cursor at pixel 240 to the right edge of the
	// text area, 46 pixels.
	EXPECT_EQ(e.edit->get_scroll_x(), 240 - 194);
	play(*e.edit, "^");
	EXPECT_EQ(e.edit->get_scroll_x(), 0);
}

/* Positions: the cursor stays inside the text, the selection where it was */

// The cursor inside the text, and the first row at or before it.
void expect_cursor_inside(GUI::TextEdit &p_edit, const std::string &p_name) {
	// -1 if there were no row at all, which the first check reports.
	int last = p_edit.get_row_count() - 1;
	EXPECT_GE(last, 0) << p_name;
	EXPECT_TRUE(p_edit.get_row() >= 0 && p_edit.get_row() <= last) << p_name;
	// The column may equal the row's length, since the cursor can stand after the last glyph. A
	// row outside the text reads as an empty string, so this check can run even when the one
	// before it failed.
	EXPECT_TRUE(p_edit.get_col() >= 0 && p_edit.get_col() <= p_edit.get_line(p_edit.get_row()).length()) << p_name;
	EXPECT_TRUE(p_edit.get_first_row() >= 0 && p_edit.get_first_row() <= p_edit.get_row()) << p_name;
}

// The cursor and an unmoved selection inside the text.
void expect_inside(GUI::TextEdit &p_edit, const std::string &p_name) {
	// The selection's ends are checked even when it is inactive, so this suits only tests that do
	// not shorten the text under a selection. The others use expect_cursor_inside together with
	// expect_selection.
	expect_cursor_inside(p_edit, p_name);
	int last = p_edit.get_row_count() - 1;
	const GUI::TextEdit::Selection &s = p_edit.get_selection();
	EXPECT_TRUE(s.from_row >= 0 && s.from_row <= last && s.to_row >= 0 && s.to_row <= last) << p_name;
	EXPECT_TRUE(s.from_col >= 0 && s.from_col <= p_edit.get_line(s.from_row).length()) << p_name;
	EXPECT_TRUE(s.to_col >= 0 && s.to_col <= p_edit.get_line(s.to_row).length()) << p_name;
}

// Compares the exact numbers and requires the selection to be active, whether or not its ends
// still lie in the text.
void expect_selection(const GUI::TextEdit &p_edit, int p_from_col, int p_from_row, int p_to_col, int p_to_row,
		const std::string &p_name) {
	const GUI::TextEdit::Selection &s = p_edit.get_selection();
	EXPECT_TRUE(s.active) << p_name;
	EXPECT_EQ(s.from_col, p_from_col) << p_name;
	EXPECT_EQ(s.from_row, p_from_row) << p_name;
	EXPECT_EQ(s.to_col, p_to_col) << p_name;
	EXPECT_EQ(s.to_row, p_to_row) << p_name;
}

TEST(TextEdit, UndoToFewerRowsLeavesTheSelectionAsItWas) {
	Editor e("a");
	// The two Returns make rows "a", "" and "", with the cursor at row 2, and Shift+Up twice takes
	// it back to row 0. Neither Return left a copy for undo, so Ctrl+Z goes back past both of
	// them.
	play(*e.edit, "$ R R Sup Sup");
	expect_selection(*e.edit, 0, 0, 0, 2, "before undo");
	play(*e.edit, "C-z");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "" }) << "set_text's copy: the single empty row";
	expect_cursor_inside(*e.edit, "after undo");
	expect_selection(*e.edit, 0, 0, 0, 2, "after undo");
	EXPECT_EQ(str(e.edit->get_text()), "\n") << "rows 1 and 2 are gone and skipped";
	// Nothing is compared here; the drawing code is run once with a selection that reaches past
	// the last row.
	e.gui.draw();
	// Deleting the kept selection finds nothing to take from the single empty row, yet it must
	// still end the selection and leave one row.
	play(*e.edit, "B");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "" });
	EXPECT_FALSE(e.edit->get_selection().active);
	expect_cursor_inside(*e.edit, "after deleting");
}

// Replacing the text puts the cursor back to (0, 0) but touches neither the selection nor the
// memory that Shift was held. The old numbers then apply to the new text: columns 2 to 4 are "cd"
// in "abcde" as well.
TEST(TextEdit, ClearAndSetTextLeaveTheSelectionAndItsShiftEnd) {
	Editor e("abcdef");
	play(*e.edit, "> > S> S>");
	expect_selection(*e.edit, 2, 0, 4, 0, "Shift+Right twice from (2, 0)");
	e.edit->set_text("abcde\nfghij\nklmno");
	EXPECT_EQ(e.edit->get_col(), 0);
	EXPECT_EQ(e.edit->get_row(), 0);
	expect_selection(*e.edit, 2, 0, 4, 0, "set_text");
	EXPECT_EQ(str(e.edit->get_text()), "cd\n");
	// Shift was held at the last key: the selection grows from its kept end,
	// (2, 0), to the cursor moved from (0, 0) to (1, 0).
	play(*e.edit, "S>");
	expect_selection(*e.edit, 1, 0, 2, 0, "Shift+Right after set_text");
	EXPECT_EQ(str(e.edit->get_text()), "b\n");

	// Row 0 still exists after clear, so it gives its line feed although none of the selected
	// columns is there.
	e.edit->clear();
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "" });
	expect_selection(*e.edit, 1, 0, 2, 0, "clear");
	EXPECT_EQ(str(e.edit->get_text()), "\n") << "the selected columns lie past the empty row";
}

// A selection kept while the text became shorter: getting its text skips the
// rows and columns that are gone, and deleting it stops at the last row.
struct ShrunkCase {
	const char *name;
	const char *text;
	// Must leave an active selection, or the test stops at this case.
	const char *select; // played on text
	const char *shorter; // then set_text
	const char *want_selected; // get_text with the selection kept
	std::vector<std::string> want_rows; // after Backspace deletes the selection
	int want_col, want_row;
	int want_changes; // text_changed_signal during the deletion: one per row join
};

// A row that still exists gives its line feed even when no selected column is left in it, and a
// row that is gone gives nothing, hence "\n" in the first case and "" in the last. For "the end
// row gone" the selection runs from (1, 0) to (1, 2): over "abc" and "d" it yields "bc" and all of
// "d", and the deletion joins the two rows once and leaves "a". In the last case the start (1, 2)
// is drawn back to row 0 and keeps column 1.
const ShrunkCase shrunk_cases[] = {
	{ "one row, its columns past the row's end", "abcdef", "> > S> S>", "ab", "\n", { "ab" }, 2, 0, 0 },
	{ "one row, partly past its end", "abcdef", "> > S> S>", "abc", "c\n", { "ab" }, 2, 0, 0 },
	{ "the end row gone", "ab\ncd\nef", "> Sdn Sdn", "abc\nd", "bc\nd\n", { "a" }, 1, 0, 1 },
	{ "the end column past the end row's end", "abc\ndefgh", "> Sdn S$", "abc\nde", "bc\nde\n", { "a" }, 1, 0, 1 },
	{ "every selected row gone", "r0\nr1\nr2\nr3", "dn dn > Sdn S>", "xy", "", { "xy" }, 1, 0, 0 },
};

TEST(TextEdit, AKeptSelectionOverAShorterTextTakesOnlyWhatIsThere) {
	for (const ShrunkCase &c : shrunk_cases) {
		Editor e(c.text);
		play(*e.edit, c.select);
		// Taken by value: get_selection returns a reference, and through it the comparison after
		// set_text would check the selection against itself.
		GUI::TextEdit::Selection before = e.edit->get_selection();
		ASSERT_TRUE(before.active) << c.name;
		e.edit->set_text(c.shorter);
		expect_selection(*e.edit, before.from_col, before.from_row, before.to_col, before.to_row, c.name);
		EXPECT_EQ(str(e.edit->get_text()), c.want_selected) << c.name;
		e.gui.draw();
		// Connected only now, so that the signals of set_text are not counted with those of the
		// deletion.
		Counter counter;
		e.edit->text_changed_signal.connect(Method(&counter, &Counter::changed));
		play(*e.edit, "B");
		EXPECT_EQ(e.rows(), c.want_rows) << c.name;
		EXPECT_EQ(e.edit->get_col(), c.want_col) << c.name;
		EXPECT_EQ(e.edit->get_row(), c.want_row) << c.name;
		EXPECT_EQ(counter.changes, c.want_changes) << c.name;
		EXPECT_FALSE(e.edit->get_selection().active) << c.name;
		// The deletion keeps a copy of the text first, even when nothing is left to remove, and
		// undo returns to the shorter text, not to the one the selection was made in.
		play(*e.edit, "C-z");
		EXPECT_EQ(str(e.edit->get_text()), std::string(c.shorter) + "\n") << c.name << ": the copy before the deletion";
	}
}

// A range set from outside can name rows the editor does not have. Here its value is 500 with
// three rows, and the view and the cursor must stop at row 2.
TEST(TextEdit, ASharedRangePastTheRowsStopsAtTheLastRow) {
	Editor e("0\n1\n2");
	GUI::Range shared;
	e.edit->set_range(&shared, false);
	shared.set_max(1000);
	shared.set_page(0);
	shared.set(500);
	expect_inside(*e.edit, "range past the rows");
	EXPECT_LE(e.edit->get_first_row(), 2);
	// The range is declared after the editor and so is destroyed before it; the editor has to let
	// go of it first.
	e.edit->set_range(nullptr, false);
}

// At a height of 3 no row fits, so the page keys and the scrolling work with zero visible rows.
// The first row must still not pass the cursor, and a press and a drag must leave the cursor and
// the selection inside the text.
TEST(TextEdit, AnEditorWithoutRoomForARowKeepsItsFirstRowAtTheCursor) {
	Editor e("0\n1\n2");
	e.edit->resize(Point(200, 3));
	EXPECT_EQ(e.edit->get_visible_rows(), 0);
	play(*e.edit, "dn dn dn pd pu dn");
	expect_inside(*e.edit, "no visible row");
	e.edit->mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	e.edit->mouse_motion(Point(5, 30), Point(0, 1), GUI::BUTTON_MASK_LEFT);
	expect_inside(*e.edit, "clicks without rows");
	e.gui.draw();
}

// A row height of 0 can't be used to divide a mouse position or the editor's height into rows.
// Such an editor reports no visible rows and ignores clicks, while the arrow keys and typing must
// still leave a valid cursor.
TEST(TextEdit, AFontWithoutHeightShowsNoRowsAndIgnoresClicks) {
	Editor e("ab\ncd");
	e.gui.skin.set_font(GUI::FONT_TEXT_EDIT, -1);
	e.gui.skin.set_constant(GUI::C_TEXT_EDIT_LINE_SPACING, 1);
	EXPECT_EQ(e.edit->get_row_height(), 0);
	EXPECT_EQ(e.edit->get_visible_rows(), 0);
	play(*e.edit, "@5,5 .5,5 dn \"x");
	expect_inside(*e.edit, "font without height");
}

/* Random edits against a plain string model */

// The text as one string with line feeds; the cursor and the selection's fixed
// end are offsets into it; every character is one column (all 6 pixels wide).
struct Model {
	std::string text;
	// In "ab\ncd" offset 4 is row 1, column 1; a line feed takes one offset like any other
	// character.
	size_t cursor = 0;
	size_t anchor = 0;
	bool selecting = false; // Shift was held at the last key
	bool active = false;
	// Kept while the cursor passes through shorter rows and set anew by the other moves and by
	// edits. From column 6 over a row of length 2 the cursor stands at 2, then at 6 again.
	size_t goal = 0; // the column vertical moves aim for
	std::string clipboard;
	// Tells whether anything was copied in this round. Until then a paste does nothing and even
	// leaves the selection in place.
	bool clipboard_set = false;

	size_t row_start(size_t p_at) const {
		// The search starts one before the offset, because a line feed at the offset itself ends
		// this row instead of starting it. Offset 0 is handled apart: 0 - 1 would wrap round and
		// search the whole text.
		size_t nl = p_at == 0 ? std::string::npos : text.rfind('\n', p_at - 1);
		return nl == std::string::npos ? 0 : nl + 1;
	}
	size_t row_end(size_t p_at) const {
		// An offset that stands on a line feed is already the end of its row and is returned as it
		// is.
		size_t nl = text.find('\n', p_at);
		return nl == std::string::npos ? text.size() : nl;
	}
	int row_of(size_t p_at) const {
		int r = 0;
		for (size_t i = 0; i < p_at; i++) {
			r += text[i] == '\n';
		}
		return r;
	}
	size_t col_of(size_t p_at) const { return p_at - row_start(p_at); }
	size_t sel_begin() const { return anchor < cursor ? anchor : cursor; }
	size_t sel_end() const { return anchor < cursor ? cursor : anchor; }

	// The column to aim for is worked out after the erase and the cursor's move, since it depends
	// on both. The earlier end of the selection is the same before and after the erase, so the
	// cursor can be set from it afterwards.
	void delete_selection() {
		text.erase(sel_begin(), sel_end() - sel_begin());
		cursor = sel_begin();
		goal = col_of(cursor);
		clear_selection();
	}
	void clear_selection() {
		active = false;
		selecting = false;
	}
	// The two halves around a move, as the editor keeps an anchor.
	void before_move(bool p_shift) {
		// A run of Shift moves goes on, so the fixed end stays where the run began.
		if (p_shift && selecting) {
			return;
		}
		if (p_shift) {
			// The first Shift move fixes the end at the cursor, which is why this has to run
			// before the cursor moves.
			anchor = cursor;
		} else {
			clear_selection();
		}
	}
	void after_move(bool p_shift) {
		if (p_shift) {
			// Coming back to the fixed end leaves nothing selected, but the run is not over: the
			// next Shift move selects from the same end again.
			active = anchor != cursor;
		}
	}
	void vertical(int p_rows) {
		int rows = row_of(text.size()) + 1;
		int target = row_of(cursor) + p_rows;
		// Kept within the rows, so Up on the first row and Down on the last leave the row as it
		// is, and the search below finds a line feed each time.
		target = target < 0 ? 0 : (target >= rows ? rows - 1 : target);
		size_t at = 0;
		for (int r = 0; r < target; r++) {
			at = text.find('\n', at) + 1;
		}
		size_t length = row_end(at) - at;
		// A row shorter than the wanted column takes the cursor to its end. goal itself is not
		// changed, so a longer row later gets the full column back.
		cursor = at + (goal < length ? goal : length);
	}
	void type(char p_c) {
		if (active) {
			delete_selection();
		}
		text.insert(cursor, 1, p_c);
		cursor++;
		goal = col_of(cursor);
	}
};

// Each step changes the model and the editor in the same way and then compares text, cursor,
// selection and view. The seed is fixed, so each run plays the same edits, and on a mismatch the
// log holds the whole script since the round began, ready to be played again.
TEST(TextEdit, RandomEditsAgreeWithAPlainStringModel) {
	std::mt19937 rng(20261216);
	const char *moves[] = { "<", ">", "^", "$", "up", "dn", "S<", "S>", "S^", "S$", "Sup", "Sdn" };
	for (int round = 0; round < 40; round++) {
		ProcessClipboard clip;
		Editor e("");
		Model m;
		std::string log;
		for (int step = 0; step < 120; step++) {
			int op = rng() % 20;
			if (op >= 6 && op < 8 && m.active) {
				op = 11; // Return keeps a selection whose ends the model does not move with the text
			}
			std::string word;
			if (op < 6) {
				char c = "ab x"[rng() % 4];
				// Spaces part the words of a script, so a typed space is written as an underscore.
				word = std::string("\"") + (c == ' ' ? '_' : c);
				m.type(c);
			} else if (op < 8) {
				word = "R";
				m.text.insert(m.cursor, 1, '\n');
				m.cursor++;
				m.goal = 0;
			} else if (op < 10) {
				word = "B";
				if (m.active) {
					m.delete_selection();
				} else if (m.cursor > 0) {
					// At column 0 the erased character is the line feed, which joins the row to
					// the one above just as the editor does.
					m.text.erase(--m.cursor, 1);
					m.goal = m.col_of(m.cursor);
				}
			} else if (op < 11) {
				word = "D";
				if (m.active) {
					m.delete_selection();
				} else if (m.cursor < m.text.size()) {
					m.text.erase(m.cursor, 1);
					m.goal = m.col_of(m.cursor);
				}
			} else if (op < 18) {
				word = moves[rng() % 12];
				bool shift = word[0] == 'S';
				std::string move = shift ? word.substr(1) : word;
				// Runs before the cursor moves and after_move runs once it has, so the fixed end
				// is the old position and the active flag reflects the new one.
				m.before_move(shift);
				// Left and Right stop at the ends of the row and do not cross the line feed, as
				// the editor's keys do.
				if (move == "<" && m.col_of(m.cursor) > 0) {
					m.cursor--;
				} else if (move == ">" && m.cursor < m.row_end(m.cursor)) {
					m.cursor++;
				} else if (move == "^") {
					m.cursor = m.row_start(m.cursor);
				} else if (move == "$") {
					m.cursor = m.row_end(m.cursor);
				}
				// Only Up and Down keep the column they aim for; the other moves reset it, even
				// when the cursor could not go further.
				if (move == "up" || move == "dn") {
					m.vertical(move == "up" ? -1 : 1);
				} else {
					m.goal = m.col_of(m.cursor);
				}
				m.after_move(shift);
			} else if (op < 19) {
				word = "C-c";
				if (m.active) {
					// Each selected row part with a line feed; the shell's own line feed ends the last.
					m.clipboard = m.text.substr(m.sel_begin(), m.sel_end() - m.sel_begin()) + "\n";
					m.clipboard_set = true;
				}
			} else {
				word = "C-v";
				if (m.clipboard_set) {
					if (m.active) {
						m.delete_selection();
					}
					m.text.insert(m.cursor, m.clipboard);
					// The copied text ends with a line feed, so the cursor lands at column 0 of
					// the row after the pasted part.
					m.cursor += m.clipboard.size();
					m.goal = m.col_of(m.cursor);
				}
			}
			// Every handled key leaves whether Shift was held.
			m.selecting = word.size() > 1 && word[0] == 'S';
			play(*e.edit, word);
			log += word + " ";

			std::string joined;
			// Built row by row with breaks only between the rows, as in the model; get_text would
			// add a final line feed and give only the selected part while a selection is active.
			for (int i = 0; i < e.edit->get_row_count(); i++) {
				joined += (i ? "\n" : "") + str(e.edit->get_line(i));
			}
			// Stops at the first difference, since every later step would start from two different
			// states.
			ASSERT_EQ(joined, m.text) << log;
			ASSERT_EQ(e.edit->get_row(), m.row_of(m.cursor)) << log;
			ASSERT_EQ(e.edit->get_col(), (int)m.col_of(m.cursor)) << log;
			const GUI::TextEdit::Selection &s = e.edit->get_selection();
			ASSERT_EQ(s.active, m.active) << log;
			if (m.active) {
				ASSERT_EQ(s.from_row, m.row_of(m.sel_begin())) << log;
				ASSERT_EQ(s.from_col, (int)m.col_of(m.sel_begin())) << log;
				ASSERT_EQ(s.to_row, m.row_of(m.sel_end())) << log;
				ASSERT_EQ(s.to_col, (int)m.col_of(m.sel_end())) << log;
			}
			// After every key the cursor's row is one of the visible rows, and the range has the
			// same first row as its value.
			int first = e.edit->get_first_row();
			ASSERT_TRUE(first <= e.edit->get_row() && e.edit->get_row() < first + VISIBLE) << log;
			ASSERT_EQ((int)e.edit->get_range()->get(), first) << log;
		}
	}
}

/* Drawing */

TEST(TextEdit, DrawsRowsSelectionAndCursor) {
	Editor e("ab\ncd");
	// The cursor goes to column 1 and Shift+Right selects "b", which leaves "a" as the unselected
	// glyph to compare with. The cursor then stands at x = 3 + 2 * 6 = 15.
	play(*e.edit, "> S>");
	e.gui.draw();
	const ImagePainter &p = e.gui.painter;
	// Row 0's top is at 1, its glyphs cover y = 4 .. 13; 'a' spans x = 3 .. 8, 'b' 9 .. 14.
	EXPECT_EQ(p.pixel(5, 8), FIELD_FONT) << "an unselected glyph";
	EXPECT_EQ(p.pixel(11, 8), SELECTED_FONT) << "a selected glyph";
	EXPECT_EQ(p.pixel(11, 3), SELECTION_BG) << "the selection box starts 2 below the row top";
	EXPECT_EQ(p.pixel(5, 3), EDIT_BG);
	EXPECT_EQ(p.pixel(15, 10), CURSOR) << "the cursor after the row's last glyph";
	// Row 1's top is at 19.
	EXPECT_EQ(p.pixel(5, 26), FIELD_FONT);
	// Row 1 ends at x = 14, and beyond its two glyphs the background must show.
	EXPECT_EQ(p.pixel(30, 26), EDIT_BG);
}

TEST(TextEdit, AVeryLongRowIsDrawnClippedToTheTextArea) {
	std::string row(5000, 'a');
	Editor e(row.c_str());
	// The three scripts draw the row unscrolled, scrolled to its end, and after a run of steps
	// right from its start.
	for (const char *moves : { "", "$", "^ > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > > >" }) {
		play(*e.edit, moves);
		// Drops the calls recorded by earlier drawing, so the count covers this draw alone.
		e.gui.painter.clear_calls();
		e.gui.draw();
		int glyphs = e.gui.painter.count_calls("draw_bitmap_src");
		// Makes sure that the upper bound is not met by drawing nothing at all. That bound is 194
		// / 6 = 32 glyphs out of 5000.
		EXPECT_GT(glyphs, 0) << moves;
		EXPECT_LE(glyphs, 194 / 6) << moves;
		// The text area covers x = 3 to 196; the three columns after it are margin, and no glyph
		// may reach into them.
		for (int x = 197; x < 200; x++) {
			EXPECT_EQ(e.gui.painter.pixel(x, 8), EDIT_BG) << moves << " x " << x;
		}
	}
}

} // namespace
