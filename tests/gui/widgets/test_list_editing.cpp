// List editing and type-ahead search: the popup editor over a line, committing and abandoning an edit, and the search that jumps to a matching line and forgets its text 1500 ms after the last match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widgets/line_edit.h"
#include "gui/widgets/list_test_support.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace list_test;

namespace {

// ---- type-ahead search ----

void type(ListGui &g, char p_char) {
	// Letter key codes run on from KEY_a, so 'e' is sent with KEY_a + 4.
	g.press((unsigned long)p_char, KEY_a + (p_char >= 'a' && p_char <= 'z' ? p_char - 'a' : 0));
}

struct SearchStep {
	char key;
	// Counted from the previous key and let pass on the test's clock before this one is typed.
	long long wait_before_ms;
	int want_selected;
	const char *want_text;
};

struct SearchCase {
	const char *name;
	std::vector<const char *> lines;
	std::vector<SearchStep> steps;
};

// The search ignores case and starts from the top, so b finds Beta at 1 and not bear at 2. When x
// makes bex, which matches nothing, the text is dropped but the selection stays, and the next a
// begins a new search and finds alpha.
const std::vector<SearchCase> &search_cases() {
	// Each match restarts the 1500 ms, so three waits of 1499 still build game. In the failed-key
	// case the timer from a is due at 1500; b matches at 1400 and e comes at 2800, and getting be
	// shows that the old timer did not wipe the new text.
	static const std::vector<SearchCase> cases = {
		{ "b then e finds Beta; x forgets the text",
				{ "alpha", "Beta", "bear" },
				{ { 'b', 0, 1, "b" }, { 'e', 100, 1, "be" }, { 'x', 100, 1, "" }, { 'a', 100, 0, "a" } } },
		{ "leading spaces are stripped", { "alpha", "  Gamma" }, { { 'g', 0, 1, "g" } } },
		{ "the text is kept up to 1499 ms", { "gone", "gamma", "game" },
				{ { 'g', 0, 0, "g" }, { 'a', 1499, 1, "ga" }, { 'm', 1499, 1, "gam" }, { 'e', 1499, 2, "game" } } },
		{ "1500 ms after the last match the text is gone",
				{ "gone", "gamma", "ogre" }, { { 'g', 0, 0, "g" }, { 'o', 1500, 2, "o" } } },
		{ "a timer left by a failed key fires harmlessly",
				{ "apple", "berry" }, { { 'a', 0, 0, "a" }, { 'z', 1000, 0, "" }, { 'b', 400, 1, "b" }, { 'e', 1400, 1, "be" } } },
		{ "empty texts never match", { "", "x" }, { { 'x', 0, 1, "x" } } },
	};
	return cases;
}

TEST(ListSearch, TypingJumpsToTheFirstLineBeginningWithTheText) {
	for (const SearchCase &c : search_cases()) {
		ListGui g;
		for (const char *l : c.lines) {
			g.list->add_string(l);
		}
		g.list->get_focus();
		for (const SearchStep &s : c.steps) {
			g.timer.advance(s.wait_before_ms);
			type(g, s.key);
			EXPECT_EQ(g.list->get_selected(), s.want_selected) << c.name << " after " << s.key;
			EXPECT_EQ(str(g.list->get_isearch_string()), s.want_text) << c.name << " after " << s.key;
		}
		// Long enough for a timer started by the last key to fire, after which neither text nor
		// timer may remain.
		g.timer.advance(1500);
		EXPECT_EQ(str(g.list->get_isearch_string()), "") << c.name;
		EXPECT_FALSE(g.list->has_isearch_timer()) << c.name;
	}
}

TEST(ListSearch, ASearchKeyIsNeverConsumed) {
	ListGui g;
	g.list->add_string("alpha");
	// The result is false although the key found a line, as the selection below shows.
	EXPECT_FALSE(g.list->key('a', KEY_a, true, false, 0));
	EXPECT_EQ(g.list->get_selected(), 0);
	EXPECT_FALSE(g.list->key('q', KEY_q, true, false, 0));
}

TEST(ListSearch, ASingleModeMatchSelectsAndScrollsIntoView) {
	ListGui g;
	g.fill(30);
	g.list->add_string("zebra");
	g.list->get_focus();
	g.rec.log.clear();
	type(g, 'z');
	EXPECT_EQ(g.list->get_selected(), 30);
	EXPECT_EQ(g.list->get_offset(), 30 - VISIBLE + 1);
	EXPECT_EQ(g.rec.joined(), "selected 30");
}

TEST(ListSearch, AMultiModeMatchMovesOnlyTheCursor) {
	ListGui g;
	g.list->set_multi_mode(true);
	g.fill(20);
	g.list->add_string("omega");
	g.list->select(2);
	g.list->get_focus();
	g.rec.log.clear();
	type(g, 'o');
	EXPECT_EQ(g.list->get_cursor_line(), 20);
	EXPECT_EQ(g.list->get_offset(), 20 - VISIBLE + 1);
	EXPECT_EQ(g.rec.joined(), "") << "no signal";
	EXPECT_EQ(g.selection(), (std::vector<int>{ 2 }));
}

TEST(ListSearch, OffWithoutTheFlagOrATimer) {
	{
		ListGui g;
		g.list->add_string("alpha");
		g.list->set_incremental_search(false);
		g.list->get_focus();
		type(g, 'a');
		EXPECT_EQ(g.list->get_selected(), -1);
		EXPECT_EQ(str(g.list->get_isearch_string()), "");
	}
	{
		Gui plain; // a root without a timer service
		GUI::List *l = memnew(GUI::List);
		plain.root->add(l);
		l->add_string("alpha");
		// Without a timer nothing could drop the typed text after 1500 ms, so the search does not
		// start at all.
		EXPECT_FALSE(l->key('a', KEY_a, true, false, 0));
		EXPECT_EQ(l->get_selected(), -1);
	}
}

TEST(ListSearch, AnEmptyListDoesNothing) {
	ListGui g;
	g.list->get_focus();
	// Compared with a count taken beforehand, since other timers may be running already.
	int timers = g.timer.active_count();
	type(g, 'a');
	EXPECT_EQ(str(g.list->get_isearch_string()), "");
	EXPECT_EQ(g.timer.active_count(), timers);
	EXPECT_FALSE(g.list->has_isearch_timer());
	EXPECT_EQ(g.rec.joined(), "");
	// A search in progress when the list is emptied changes nothing either.
	g.list->add_string("alpha");
	type(g, 'a');
	g.list->clear();
	// A search on the emptied list neither extends the text to al nor drops it; the a from before
	// stays until its timer fires.
	type(g, 'l');
	EXPECT_EQ(str(g.list->get_isearch_string()), "a");
	EXPECT_EQ(g.list->get_cursor_line(), 0);
	EXPECT_EQ(g.list->get_selected(), -1);
}

TEST(ListSearch, DestroyingTheListRemovesItsPendingTimer) {
	ListGui g;
	g.list->add_string("alpha");
	g.list->get_focus();
	int before = g.timer.active_count();
	type(g, 'a');
	EXPECT_EQ(g.timer.active_count(), before + 1);
	memdelete(g.list);
	EXPECT_EQ(g.timer.active_count(), before);
	// Runs well past the 1500 ms, so a timer left behind would fire into the deleted list.
	g.timer.advance(3000);
}

// ---- the editor popup ----

// An editable list of p_lines lines with p_selected selected (-1: none), its editor opened by Return.
void open_by_return(ListGui &g, int p_lines, int p_selected) {
	g.fill(p_lines);
	g.list->set_editable(true);
	if (p_selected >= 0) {
		g.list->select(p_selected);
	}
	g.list->get_focus();
	g.rec.log.clear();
	g.press(0, KEY_RETURN);
}

TEST(ListEditor, IsBuiltHiddenWhenTheListGetsAWindow) {
	GUI::List detached;
	EXPECT_EQ(detached.get_editor_window(), nullptr);
	detached.create_editor(0); // nothing to open yet
	detached.editor_string_changed("x");
	ListGui g;
	GUI::Window *w = g.list->get_editor_window();
	ASSERT_NE(w, nullptr);
	EXPECT_EQ(w->get_parent(), &g.window);
	EXPECT_EQ(w->get_mode(), GUI::Window::MODE_POPUP);
	EXPECT_FALSE(w->is_visible());
	ASSERT_NE(g.list->get_line_edit(), nullptr);
	EXPECT_EQ(g.list->get_line_edit()->get_max_length(), 128);
}

TEST(ListEditor, ReturnOpensTheEditorOverTheLineAndReturnCommits) {
	ListGui g;
	open_by_return(g, 5, 2);
	GUI::Window *w = g.list->get_editor_window();
	ASSERT_TRUE(w->is_visible());
	GUI::LineEdit *e = g.list->get_line_edit();
	EXPECT_EQ(str(e->get_text()), "line2");
	EXPECT_TRUE(e->is_selection_active()) << "Return selects all of the text";
	// Width inside the background's margins, and centred on the line.
	int h = w->get_size().y;
	EXPECT_EQ(w->get_size().x, LIST_W - 2 * BOX_MARGIN);
	EXPECT_GE(h, LINE);
	// A popup taller than the line is moved up by half the difference: with four extra pixels it
	// starts two above the line.
	EXPECT_EQ(w->get_pos(), Point(BOX_MARGIN, BOX_MARGIN + 2 * LINE - (h - LINE) / 2));
	// Typing replaces the selection; Return in the editor commits.
	g.press('Z', KEY_z);
	g.press(13, KEY_RETURN);
	EXPECT_FALSE(w->is_visible());
	EXPECT_EQ(str(g.list->get_string(2)), "Z");
	// In an editable list Return opens the editor in place of sending enter and activated, so the
	// commit is the only signal.
	EXPECT_EQ(g.rec.joined(), "edited 2 Z");
}

TEST(ListEditor, AClickOnASelectedLineOfAnEditableListOpensTheEditor) {
	ListGui g;
	g.fill(4);
	g.list->set_editable(true);
	g.click_row(1);
	EXPECT_FALSE(g.list->get_editor_window()->is_visible());
	// The first click only selected the line; this one finds it selected already and opens the
	// editor.
	g.click_row(1);
	EXPECT_TRUE(g.list->get_editor_window()->is_visible());
	EXPECT_EQ(g.list->get_edit_line(), 1);
	EXPECT_EQ(str(g.list->get_line_edit()->get_text()), "line1");
}

TEST(ListEditor, EscapeAbandonsTheEdit) {
	ListGui g;
	open_by_return(g, 3, 0);
	g.press('q', KEY_q);
	g.press(27, KEY_ESCAPE);
	EXPECT_FALSE(g.list->get_editor_window()->is_visible());
	EXPECT_EQ(str(g.list->get_string(0)), "line0");
	EXPECT_EQ(g.rec.joined(), "");
}

TEST(ListEditor, ACommitIsCutToTheMaximumLength) {
	ListGui g;
	g.fill(2);
	g.list->create_editor(1);
	std::string longer(200, 'k');
	// Called directly, past the line edit and its own limit, so the cut to 128 has to come from
	// the list.
	g.list->editor_string_changed(String(longer.c_str()));
	EXPECT_EQ(str(g.list->get_string(1)), std::string(128, 'k'));
	EXPECT_EQ(g.rec.joined(), "edited 1 " + std::string(128, 'k'));
}

TEST(ListEditor, TheMaximumLengthReachesTheEditor) {
	ListGui g;
	// Zero and negative lengths are ignored, which leaves 128 in force.
	g.list->set_max_string_length(0);
	g.list->set_max_string_length(-3);
	EXPECT_EQ(g.list->get_max_string_length(), 128);
	EXPECT_EQ(g.list->get_line_edit()->get_max_length(), 128);
	g.list->set_max_string_length(5);
	EXPECT_EQ(g.list->get_max_string_length(), 5);
	EXPECT_EQ(g.list->get_line_edit()->get_max_length(), 5);
}

TEST(ListEditor, AnEditorOnNoLineCommitsToNothingAndStillReports) {
	ListGui g;
	open_by_return(g, 2, -1); // nothing selected: line -1
	EXPECT_TRUE(g.list->get_editor_window()->is_visible());
	EXPECT_EQ(str(g.list->get_line_edit()->get_text()), "");
	g.press('n', KEY_n);
	g.press(13, KEY_RETURN);
	EXPECT_EQ(str(g.list->get_string(0)), "line0");
	EXPECT_EQ(str(g.list->get_string(1)), "line1");
	// The signal carries -1, so its handlers have to expect an index that is no line.
	EXPECT_EQ(g.rec.joined(), "edited -1 n");
}

TEST(ListEditor, OpeningTwiceConnectsOnce) {
	ListGui g;
	g.fill(2);
	g.list->create_editor(0);
	g.list->create_editor(0);
	// Sent from the line edit itself: a second connection would log the edit twice.
	g.list->get_line_edit()->text_enter_signal.call(String("again"));
	EXPECT_EQ(g.rec.joined(), "edited 0 again");
}

TEST(ListEditor, DetachingTheListTakesTheEditorAway) {
	ListGui g;
	ASSERT_NE(g.list->get_editor_window(), nullptr);
	g.root->remove_frame(g.list);
	g.list->set_parent(nullptr);
	// Losing the window is what removes the editor, so both pointers must be null afterwards and
	// create_editor has nothing to open.
	g.list->set_window(nullptr);
	EXPECT_EQ(g.list->get_editor_window(), nullptr);
	EXPECT_EQ(g.list->get_line_edit(), nullptr);
	g.list->create_editor(0);
	g.root->add(g.list);
	EXPECT_NE(g.list->get_editor_window(), nullptr) << "a new window builds a new editor";
}

TEST(ListEditor, TheListOutlivingItsWindowForgetsTheEditor) {
	GUI::List *l = memnew(GUI::List);
	{
		ListGui g;
		g.root->remove_frame(g.list);
		g.list->set_parent(nullptr);
		memdelete(g.list);
		g.root->add(l);
		ASSERT_NE(l->get_editor_window(), nullptr);
		// The window goes while the list, taken out by hand, lives on.
		g.root->remove_frame(l);
	}
	// The editor was destroyed together with the window, so both calls must find no editor instead
	// of a pointer to freed memory.
	l->editor_string_changed("x");
	l->create_editor(0);
	memdelete(l);
}

} // namespace
