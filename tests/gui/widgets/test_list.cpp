// List: adding, sorted adding, removing, selecting and the cursor checked against a model of the lines; keys, clicks and wheel through a window; drawn rows and numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widgets/list_test_support.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace list_test;

namespace {

// ---- the model ----

// What a list should hold, computed from the rules on plain strings.
struct Model {
	struct Line {
		std::string text;
		bool selected;
	};
	std::vector<Line> lines;
	bool multi = false;
	// Stays at 0 or on a real line here: set_cursor refuses positions outside the lines, erase
	// clamps and clear resets.
	int cursor = 0;
	// Signals in the order they should arrive. The whole log is compared with the recorder's, so
	// an extra or misplaced signal fails too.
	std::vector<std::string> log;

	// Only ASCII letters are folded, and to upper case. The direction matters for characters
	// between the two alphabets: '_' compares after the letters here, but would come before them
	// in lower case.
	static std::string folded(const std::string &p_text) {
		std::string out = p_text;
		for (char &c : out) {
			if (c >= 'a' && c <= 'z') {
				c = (char)(c - 'a' + 'A');
			}
		}
		return out;
	}
	int count() const { return (int)lines.size(); }
	// A position equal to the count still counts as valid and means the end; anything outside that
	// range appends. With two lines, 2, 7 and -5 all give index 2. The cursor keeps its number
	// even when a line goes in above it.
	void add(const std::string &p_text, int p_at) {
		int at = (p_at >= 0 && p_at <= count()) ? p_at : count();
		lines.insert(lines.begin() + at, Line{ p_text, false });
	}
	// Stops before the first line that compares greater, so an equal text goes after those already
	// there: Alpha, beta plus alpha gives Alpha, alpha, beta. The lines need not be sorted: with
	// zeta, alpha the first comparison already stops and mid lands at index 0.
	void add_sorted(const std::string &p_text) {
		int at = 0;
		while (at < count() && !(folded(lines[at].text) > folded(p_text))) {
			at++;
		}
		lines.insert(lines.begin() + at, Line{ p_text, false });
	}
	void erase(int p_index) {
		if (p_index < 0 || p_index >= count()) {
			return;
		}
		lines.erase(lines.begin() + p_index);
		if (p_index <= cursor && cursor > 0) {
			cursor--;
		}
		// An empty list has no last index, so 0 stands in and the cursor rests there, not at -1.
		int last = count() > 0 ? count() - 1 : 0;
		cursor = cursor > last ? last : (cursor < 0 ? 0 : cursor);
	}
	// An index outside the lines is not refused: the loop matches nothing, so a single-mode or
	// exclusive call deselects every line, while a non-exclusive call in multi mode leaves the
	// selection as it was.
	void select(int p_index, bool p_exclusive) {
		for (int i = 0; i < count(); i++) {
			if (i == p_index) {
				lines[i].selected = true;
			} else if (p_exclusive || !multi) {
				lines[i].selected = false;
			}
		}
		if (p_index >= 0 && p_index < count()) {
			log.push_back("selected " + std::to_string(p_index));
		}
		// Follows the line's own signal and is logged on each multi-mode call, even on an empty
		// list or for a line that was already selected.
		if (multi) {
			log.push_back("selection_changed");
		}
	}
	// An index of -1 means all lines. The signal is logged once per call in either mode, whether
	// or not a flag changed.
	void unselect(int p_index) {
		for (int i = 0; i < count(); i++) {
			if (p_index == -1 || i == p_index) {
				lines[i].selected = false;
			}
		}
		log.push_back("selection_changed");
	}
	void clear() {
		lines.clear();
		cursor = 0;
	}
	// In single mode the position becomes the selected line, with the signal that brings, and the
	// cursor stays put. In multi mode only the cursor moves, silently, and a position outside the
	// lines is ignored.
	void set_cursor(int p_pos) {
		if (!multi) {
			select(p_pos, false);
		} else if (p_pos >= 0 && p_pos < count()) {
			cursor = p_pos;
		}
	}
	std::vector<int> selection() const {
		std::vector<int> out;
		for (int i = 0; i < count(); i++) {
			if (lines[i].selected) {
				out.push_back(i);
			}
		}
		return out;
	}
};

struct Op {
	enum Kind {
		ADD,
		ADD_SORTED,
		ERASE,
		SELECT,
		SELECT_EXCLUSIVE,
		UNSELECT,
		MULTI,
		SINGLE,
		SET_TEXT,
		CURSOR,
		CLEAR,
	} kind;
	std::string text;
	int index;
};

// Runs one step on the real list and on the model with the same arguments. Each kind has to update
// both, or the two drift apart and the final comparison fails for the wrong reason.
void apply(const Op &p_op, GUI::List *p_list, Model &r_model) {
	String text(p_op.text.c_str());
	switch (p_op.kind) {
		case Op::ADD:
			p_list->add_string(text, p_op.index);
			r_model.add(p_op.text, p_op.index);
			break;
		case Op::ADD_SORTED:
			p_list->add_sorted_string(text);
			r_model.add_sorted(p_op.text);
			break;
		case Op::ERASE:
			p_list->erase(p_op.index);
			r_model.erase(p_op.index);
			break;
		case Op::SELECT:
			p_list->select(p_op.index, false);
			r_model.select(p_op.index, false);
			break;
		case Op::SELECT_EXCLUSIVE:
			p_list->select(p_op.index, true);
			r_model.select(p_op.index, true);
			break;
		case Op::UNSELECT:
			p_list->unselect(p_op.index);
			r_model.unselect(p_op.index);
			break;
		case Op::MULTI:
		case Op::SINGLE:
			p_list->set_multi_mode(p_op.kind == Op::MULTI);
			r_model.multi = p_op.kind == Op::MULTI;
			break;
		case Op::SET_TEXT:
			p_list->set_string(text, p_op.index);
			if (p_op.index >= 0 && p_op.index < r_model.count()) {
				r_model.lines[p_op.index].text = p_op.text;
			}
			break;
		case Op::CURSOR:
			p_list->set_cursor_pos(p_op.index);
			r_model.set_cursor(p_op.index);
			break;
		case Op::CLEAR:
			p_list->clear();
			r_model.clear();
			break;
	}
}

struct ModelCase {
	const char *name;
	std::vector<Op> ops;
};

Op add(const char *p_text, int p_at = -1) {
	return Op{ Op::ADD, p_text, p_at };
}
Op sorted(const char *p_text) {
	return Op{ Op::ADD_SORTED, p_text, 0 };
}
Op op(Op::Kind p_kind, int p_index = 0, const char *p_text = "") {
	return Op{ p_kind, p_text, p_index };
}

// Cases hold only steps; the expected result comes from the model. Each starts on an empty list in
// single mode, so those about multi mode begin with the MULTI step.
const std::vector<ModelCase> &model_cases() {
	static const std::vector<ModelCase> cases = {
		{ "append to an empty list", { add("t") } },
		{ "add at 0 puts first", { add("a"), add("b"), add("t", 0) } },
		{ "add at the count appends", { add("a"), add("b"), add("t", 2) } },
		{ "add past the count appends", { add("a"), add("b"), add("t", 7) } },
		{ "add at a negative position appends", { add("a"), add("b"), add("t", -5) } },
		{ "add in the middle", { add("a"), add("b"), add("c"), add("t", 1) } },
		{ "sorted without case, equal ones after", { sorted("beta"), sorted("Alpha"), sorted("alpha") } },
		{ "sorted: a prefix first", { sorted("abc"), sorted("ab"), sorted("ABCD"), sorted("b"), sorted("") } },
		{ "sorted among unsorted", { add("zeta"), add("alpha"), sorted("mid") } },
		{ "single select deselects the others", { add("a"), add("b"), add("c"), op(Op::SELECT, 0), op(Op::SELECT, 2) } },
		{ "multi select keeps the others", { op(Op::MULTI), add("a"), add("b"), add("c"), op(Op::SELECT, 0), op(Op::SELECT, 2) } },
		{ "multi select of a selected line", { op(Op::MULTI), add("a"), op(Op::SELECT, 0), op(Op::SELECT, 0) } },
		{ "exclusive select in multi mode", { op(Op::MULTI), add("a"), add("b"), add("c"), op(Op::SELECT, 0), op(Op::SELECT, 1),
												op(Op::SELECT_EXCLUSIVE, 2) } },
		{ "select past the end deselects in single mode", { add("a"), add("b"), op(Op::SELECT, 1), op(Op::SELECT, 9) } },
		{ "select past the end keeps in multi mode", { op(Op::MULTI), add("a"), add("b"), op(Op::SELECT, 1), op(Op::SELECT, 9) } },
		{ "select on an empty list in multi mode", { op(Op::MULTI), op(Op::SELECT, 0) } },
		{ "unselect one", { op(Op::MULTI), add("a"), add("b"), op(Op::SELECT, 0), op(Op::SELECT, 1), op(Op::UNSELECT, 0) } },
		{ "unselect all", { op(Op::MULTI), add("a"), add("b"), op(Op::SELECT, 0), op(Op::SELECT, 1), op(Op::UNSELECT, -1) } },
		{ "unselect on an empty list", { op(Op::UNSELECT, -1) } },
		{ "unselect past the end", { add("a"), op(Op::SELECT, 0), op(Op::UNSELECT, 4) } },
		{ "erase before the cursor", { op(Op::MULTI), add("0"), add("1"), add("2"), add("3"), add("4"), add("5"),
											 op(Op::CURSOR, 5), op(Op::ERASE, 3) } },
		{ "erase after the cursor", { op(Op::MULTI), add("0"), add("1"), add("2"), add("3"), add("4"), add("5"), add("6"),
											add("7"), op(Op::CURSOR, 5), op(Op::ERASE, 7) } },
		{ "erase the first with the cursor on it", { add("0"), add("1"), op(Op::ERASE, 0) } },
		{ "erase a selected line", { op(Op::MULTI), add("a"), add("b"), add("c"), op(Op::SELECT, 1), op(Op::SELECT, 2),
											op(Op::ERASE, 1) } },
		{ "erase the last line with the cursor on it", { op(Op::MULTI), add("a"), add("b"), op(Op::CURSOR, 1), op(Op::ERASE, 1),
															   op(Op::ERASE, 0) } },
		{ "erase past the end", { add("a"), op(Op::ERASE, 1), op(Op::ERASE, -1) } },
		{ "set the text of a line and past the end", { add("a"), add("b"), op(Op::SET_TEXT, 1, "B"), op(Op::SET_TEXT, 5, "x") } },
		{ "cursor in multi mode outside the lines", { op(Op::MULTI), add("a"), op(Op::CURSOR, 3), op(Op::CURSOR, -1) } },
		{ "cursor in single mode selects", { add("a"), add("b"), op(Op::CURSOR, 1) } },
		{ "clear", { op(Op::MULTI), add("a"), add("b"), op(Op::CURSOR, 1), op(Op::SELECT, 0), op(Op::CLEAR), add("c") } },
	};
	return cases;
}

TEST(List, OperationsMatchTheModel) {
	for (const ModelCase &c : model_cases()) {
		ListGui g;
		Model m;
		for (const Op &o : c.ops) {
			apply(o, g.list, m);
		}
		GUI::List *l = g.list;
		ASSERT_EQ(l->get_size(), m.count()) << c.name;
		for (int i = 0; i < m.count(); i++) {
			EXPECT_EQ(str(l->get_string(i)), m.lines[i].text) << c.name << " line " << i;
			EXPECT_EQ(l->is_selected(i), m.lines[i].selected) << c.name << " line " << i;
			// The search gives the first line with the text, so for duplicates the index may lie
			// below i but not above it.
			EXPECT_EQ(l->find_string_index(String(m.lines[i].text.c_str())) <= i, true) << c.name;
		}
		std::vector<int> sel = m.selection();
		EXPECT_EQ(l->get_selection_size(), (int)sel.size()) << c.name;
		// Goes one past the last selected line, where the list must answer -1 and an empty string.
		for (int n = 0; n <= (int)sel.size(); n++) {
			int want = n < (int)sel.size() ? sel[n] : -1;
			EXPECT_EQ(l->get_selected(n), want) << c.name << " selected #" << n;
			EXPECT_EQ(str(l->get_selected_string(n)), want < 0 ? "" : m.lines[want].text) << c.name;
		}
		EXPECT_EQ(l->get_selected(-1), -1) << c.name;
		EXPECT_EQ(l->get_cursor_line(), m.cursor) << c.name;
		EXPECT_EQ(g.rec.log, m.log) << c.name;
		EXPECT_EQ(str(l->get_string(m.count())), "") << c.name;
		EXPECT_FALSE(l->is_selected(-1)) << c.name;
		GUI::RangeBase *r = l->get_range();
		ASSERT_NE(r, nullptr);
		EXPECT_EQ(r->get_max(), m.count()) << c.name << ": the range's maximum is the line count";
	}
}

TEST(List, FindIsExactAndCaseSensitive) {
	ListGui g;
	g.list->add_string("ABC");
	g.list->add_string("abc");
	g.list->add_string("abc");
	EXPECT_EQ(g.list->find_string_index("abc"), 1);
	EXPECT_EQ(g.list->find_string_index("ab"), -1);
	// Erasing index 1 twice removes both copies, because the second moves up from 2 to 1. Only ABC
	// is left, which must not match.
	g.list->erase(1);
	g.list->erase(1);
	EXPECT_EQ(g.list->find_string_index("abc"), -1);
}

// ---- the cursor and the view after removals ----

TEST(List, RemovingLinesKeepsTheCursorAndTheViewInsideTheLines) {
	ListGui g;
	g.list->set_multi_mode(true);
	g.fill(30);
	g.list->set_offset(20);
	EXPECT_EQ(g.list->get_offset(), 20);
	// A click on line 9 of the view puts the cursor on 29, the last line.
	g.click_row(9);
	EXPECT_EQ(g.list->get_cursor_line(), 29);
	for (int i = 0; i < 25; i++) {
		g.list->erase(g.list->get_size() - 1);
		int size = g.list->get_size();
		EXPECT_LT(g.list->get_cursor_line(), size) << "after removing down to " << size;
		EXPECT_GE(g.list->get_cursor_line(), 0);
		// The highest offset that still fills the view: with ten visible lines, 12 lines allow 2,
		// and ten or fewer allow only 0.
		int last_start = size > VISIBLE ? size - VISIBLE : 0;
		EXPECT_LE(g.list->get_offset(), last_start) << "after removing down to " << size;
		EXPECT_EQ(g.list->get_range()->get(), g.list->get_offset());
	}
}

TEST(List, ACursorPastTheEndComesBackOnTheFirstRemoval) {
	ListGui g;
	g.list->set_multi_mode(true);
	g.fill(3);
	g.list->get_focus();
	g.click_row(7); // below the lines: the cursor goes to 7
	EXPECT_EQ(g.list->get_cursor_line(), 7);
	// Stepping back by one would give 6, still outside the two lines left, so the cursor is
	// clamped to the last of them, 1.
	g.list->erase(2);
	EXPECT_EQ(g.list->get_cursor_line(), 1);
	g.list->erase(0);
	g.list->erase(0);
	EXPECT_EQ(g.list->get_cursor_line(), 0);
}

// ---- keys ----

struct KeyCase {
	const char *name;
	bool multi;
	int lines;
	int start; // the selected line (single mode) or the cursor (multi mode); -1: nothing selected
	std::vector<unsigned long> keys;
	int want; // the selected line (single) or the cursor (multi)
	// The first visible line afterwards; the view moves only as far as it must to show the line
	// the key went to.
	int want_offset;
	const char *want_log;
};

// Worked by hand for ten visible lines. Page down moves a full page, Page up half of one, and both
// stop at the ends: from 12, Page up gives 7; from 2, Page down gives 12 with offset 3, which
// makes 12 the last visible line; from 12 in 15 lines it stops at 14.
const std::vector<KeyCase> &key_cases() {
	// On an empty multi-mode list End puts the cursor on -1, and Return then reports
	// selection_changed without a selected line and still activates, with -1. Space in multi mode
	// flips the line, so its second press logs only selection_changed.
	static const std::vector<KeyCase> cases = {
		{ "Down with nothing selected", false, 5, -1, { KEY_DOWN }, 0, 0, "selected 0" },
		{ "Up with nothing selected", false, 5, -1, { KEY_UP }, -1, 0, "" },
		{ "Down at the last line", false, 3, 2, { KEY_DOWN }, 2, 0, "" },
		{ "Up at line 0", false, 3, 0, { KEY_UP }, 0, 0, "" },
		{ "Down scrolls from below", false, 20, 9, { KEY_DOWN }, 10, 1, "selected 10" },
		{ "Up scrolls from above", false, 20, 12, { KEY_HOME, KEY_END, KEY_UP, KEY_UP }, 17, 10,
				"selected 0, selected 19, selected 18, selected 17" },
		{ "Page up by half a page", false, 20, 12, { KEY_PAGEUP }, 7, 0, "selected 7" },
		{ "Page down to the last", false, 15, 12, { KEY_PAGEDOWN }, 14, 5, "selected 14" },
		{ "Page down by a page", false, 40, 2, { KEY_PAGEDOWN }, 12, 3, "selected 12" },
		{ "Page up from nothing", false, 5, -1, { KEY_PAGEUP }, 0, 0, "selected 0" },
		{ "End then Home", false, 30, -1, { KEY_END, KEY_HOME }, 0, 0, "selected 29, selected 0" },
		{ "Space in single mode", false, 3, 1, { KEY_SPACE }, 1, 0, "" },
		{ "Return in single mode", false, 3, 1, { KEY_RETURN }, 1, 0, "enter, activated 1" },
		{ "Return with nothing selected", false, 3, -1, { KEY_RETURN }, -1, 0, "enter, activated -1" },
		{ "multi Down", true, 5, 0, { KEY_DOWN, KEY_DOWN }, 2, 0, "cursor 1, cursor 2" },
		{ "multi Up at 0", true, 5, 0, { KEY_UP }, 0, 0, "" },
		{ "multi Down at the last", true, 2, 1, { KEY_DOWN }, 1, 0, "" },
		{ "multi End scrolls", true, 25, 0, { KEY_END }, 24, 15, "cursor 24" },
		{ "multi Home", true, 25, 0, { KEY_END, KEY_HOME }, 0, 0, "cursor 24, cursor 0" },
		{ "multi page down then up", true, 40, 3, { KEY_PAGEDOWN, KEY_PAGEUP }, 8, 4, "cursor 13, cursor 8" },
		{ "multi End on an empty list", true, 0, 0, { KEY_END }, -1, 0, "cursor -1" },
		{ "multi Return on an empty list", true, 0, 0, { KEY_END, KEY_RETURN }, -1, 0,
				"cursor -1, selection_changed, enter, activated -1" },
		{ "multi Space toggles", true, 4, 2, { KEY_SPACE, KEY_SPACE }, 2, 0,
				"selected 2, selection_changed, selection_changed" },
		{ "multi Return selects the cursor line first", true, 4, 3, { KEY_RETURN }, 3, 0,
				"selected 3, selection_changed, enter, activated 3" },
	};
	return cases;
}

TEST(List, KeysMoveTheSelectionOrTheCursor) {
	for (const KeyCase &c : key_cases()) {
		ListGui g;
		g.list->set_multi_mode(c.multi);
		g.fill(c.lines);
		g.list->get_focus();
		if (c.multi) {
			g.list->set_cursor_pos(c.start);
		} else if (c.start >= 0) {
			g.list->select(c.start);
		}
		// Drops the signals of the setup, so the log holds just what the keys caused.
		g.rec.log.clear();
		for (unsigned long k : c.keys) {
			g.press(0, k);
		}
		int got = c.multi ? g.list->get_cursor_line() : g.list->get_selected();
		EXPECT_EQ(got, c.want) << c.name;
		EXPECT_EQ(g.list->get_offset(), c.want_offset) << c.name;
		EXPECT_EQ(g.rec.joined(), c.want_log) << c.name;
	}
}

TEST(List, BoundKeysAreConsumedAndReleasesAreNot) {
	ListGui g;
	g.fill(2);
	// The calls below go straight to key() to read its result. A bound key counts as consumed even
	// when it changes nothing, as Space does in single mode.
	const unsigned long bound[] = { KEY_DOWN, KEY_UP, KEY_HOME, KEY_END, KEY_PAGEUP, KEY_PAGEDOWN, KEY_SPACE, KEY_RETURN };
	for (unsigned long k : bound) {
		EXPECT_TRUE(g.list->key(0, k, true, false, 0)) << k;
		EXPECT_FALSE(g.list->key(0, k, false, false, 0)) << k;
	}
	EXPECT_FALSE(g.list->key('q', KEY_q, true, false, 0));
}

// ---- the mouse ----

TEST(List, ClicksSelectAndMoveTheCursor) {
	ListGui g;
	g.list->set_multi_mode(true);
	g.fill(6);
	g.click_row(1);
	g.click_row(3, KEY_MASK_CTRL);
	g.click_row(4, KEY_MASK_CTRL);
	EXPECT_EQ(g.selection(), (std::vector<int>{ 1, 3, 4 }));
	g.rec.log.clear();
	// The cursor still moves to a line that a Ctrl-click deselects, and its signal comes after the
	// one for the selection.
	g.click_row(3, KEY_MASK_CTRL);
	EXPECT_EQ(g.selection(), (std::vector<int>{ 1, 4 })) << "a Ctrl-click on a selected line deselects only it";
	EXPECT_EQ(g.list->get_cursor_line(), 3);
	EXPECT_EQ(g.rec.joined(), "selection_changed, cursor 3");
	g.rec.log.clear();
	g.click_row(2);
	EXPECT_EQ(g.selection(), (std::vector<int>{ 2 })) << "a plain click selects the line alone";
	EXPECT_EQ(g.rec.joined(), "selected 2, selection_changed, cursor 2");
}

TEST(List, ClicksInSingleModeEmitNoCursorSignal) {
	ListGui g;
	g.fill(4);
	g.click_row(2);
	EXPECT_EQ(g.selection(), (std::vector<int>{ 2 }));
	EXPECT_EQ(g.rec.joined(), "selected 2");
	// Above the top margin and below the visible lines nothing happens.
	g.rec.log.clear();
	g.window.mouse_button(Point(50, 1), GUI::BUTTON_LEFT, true, 0);
	g.window.mouse_button(Point(50, BOX_MARGIN + VISIBLE * LINE + 1), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(g.rec.joined(), "");
}

TEST(List, ADoubleClickActivatesTheLineUnderThePointer) {
	ListGui g;
	g.fill(3);
	// Row 5 comes from the position alone and is not held to the three lines, so a handler of this
	// signal must be ready for an index past the end.
	g.window.mouse_doubleclick(Point(20, BOX_MARGIN + 5 * LINE + 2), 0);
	EXPECT_EQ(g.rec.joined(), "activated 5") << "below the last line, inside the view";
}

TEST(List, TheWheelScrollsByFourLinesWithinTheRange) {
	ListGui g;
	g.fill(25);
	Point at(40, 40);
	g.window.mouse_button(at, GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_EQ(g.list->get_offset(), 4);
	// From 4 these turns go to 8, 12 and then 15 instead of 16, because 25 lines with ten visible
	// leave 15 as the highest offset.
	g.window.mouse_button(at, GUI::BUTTON_WHEEL_DOWN, true, 0);
	g.window.mouse_button(at, GUI::BUTTON_WHEEL_DOWN, true, 0);
	g.window.mouse_button(at, GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_EQ(g.list->get_offset(), 25 - VISIBLE) << "the range stops at max - page";
	g.window.mouse_button(at, GUI::BUTTON_WHEEL_UP, true, 0);
	EXPECT_EQ(g.list->get_offset(), 25 - VISIBLE - 4);
}

TEST(List, ASharedRangeIsSetUpForTheLinesAndScrollsTheList) {
	ListGui g;
	g.fill(25);
	g.list->set_offset(3);
	GUI::Range shared; // min 0, max 100, step 1 until the list takes it
	shared.set_step(0.5);
	// The list replaces the limits, page and step with its own and hands over its current offset,
	// 3, as the value. The range is a local of this test, so the list must never delete it.
	g.list->set_range(&shared, false);
	EXPECT_EQ(shared.get_min(), 0);
	EXPECT_EQ(shared.get_max(), 25);
	EXPECT_EQ(shared.get_page(), VISIBLE);
	EXPECT_EQ(shared.get_step(), 1);
	EXPECT_EQ(shared.get(), 3);
	shared.set(9.7);
	EXPECT_EQ(g.list->get_offset(), 10) << "the range snaps to whole lines";
	g.list->add_string("more");
	EXPECT_EQ(shared.get_max(), 26);
	// Adding, the wheel and clearing must all cope without a range. Letting go also matters at the
	// end of the test: shared is declared after g and is destroyed first, when the list no longer
	// uses it.
	g.list->set_range(nullptr, false);
	g.list->add_string("no range");
	g.window.mouse_button(Point(40, 40), GUI::BUTTON_WHEEL_DOWN, true, 0);
	g.list->clear();
	EXPECT_EQ(shared.get_max(), 26) << "a range let go of is left alone";
}

TEST(List, TheHintLineFollowsThePointerWhileTheHintIsOn) {
	ListGui g;
	g.fill(3);
	g.window.mouse_motion(Point(30, BOX_MARGIN + LINE + 3), Point(), 0);
	EXPECT_EQ(g.list->get_hint_line(), -1);
	g.list->set_cursor_hint(true);
	g.window.mouse_motion(Point(30, BOX_MARGIN + 2 * LINE + 3), Point(1, 1), 0);
	EXPECT_EQ(g.list->get_hint_line(), 2);
}

// ---- geometry and drawing ----

TEST(List, GeometryFollowsTheSkin) {
	ListGui g;
	EXPECT_EQ(g.list->get_line_size(), LINE);
	EXPECT_EQ(g.list->get_visible_lines(), VISIBLE);
	g.fill(7);
	EXPECT_EQ(g.list->get_min_total_height(), 2 * BOX_MARGIN + 7 * LINE);
	EXPECT_EQ(g.list->get_range()->get_page(), VISIBLE);
	GUI::List detached;
	EXPECT_EQ(detached.get_line_size(), 0);
	EXPECT_EQ(detached.get_visible_lines(), 0);
	EXPECT_EQ(str(detached.get_type()), "List");
}

TEST(List, ALineSizeOfZeroDrawsNoLinesAndIgnoresTheMouse) {
	ListGui g;
	g.fill(3);
	// Line size is font height plus spacing, so this brings it to exactly 0, where turning a
	// pointer position into a row would divide by zero. The redraw at the end only has to come
	// back.
	g.skin.set_constant(GUI::C_LIST_SPACING, -FONT_HEIGHT);
	EXPECT_EQ(g.list->get_line_size(), 0);
	g.window.mouse_button(Point(30, 30), GUI::BUTTON_LEFT, true, 0);
	g.window.mouse_doubleclick(Point(30, 30), 0);
	EXPECT_EQ(g.rec.joined(), "");
	g.window.redraw_all();
}

// The columns of a drawn row that carry the colour, on the glyphs' middle row.
std::vector<int> columns_with(const ImagePainter &p_painter, int p_y, const GUI::Color &p_color) {
	std::vector<int> out;
	// Scans left to right, so front() and back() of the result are the outer edges of the drawn
	// text.
	for (int x = 0; x < LIST_W; x++) {
		if (p_painter.pixel(x, p_y) == p_color) {
			out.push_back(x);
		}
	}
	return out;
}

TEST(List, RowsAreDrawnWhereTheirLinesFall) {
	ListGui g;
	g.list->add_string("ab");
	g.list->add_string("cde");
	g.list->add_string("f");
	g.list->select(1);
	g.window.redraw_all();
	// Glyphs are blocks from GLYPH_TOP below the line's top; the baseline is at ascent + spacing / 2.
	int glyph_row = BOX_MARGIN + (FONT_ASCENT + SPACING / 2 - FONT_ASCENT) + GLYPH_TOP + GLYPH_ROWS / 2;
	int text_x = BOX_MARGIN + HMARGIN;
	std::vector<int> row0 = columns_with(g.painter, glyph_row, LIST_FONT);
	// Each character is a block six pixels wide: ab gives 12 columns, and cde on the selected row
	// gives 18.
	ASSERT_EQ(row0.size(), 12u);
	EXPECT_EQ(row0.front(), text_x);
	int row1_y = glyph_row + LINE;
	std::vector<int> row1 = columns_with(g.painter, row1_y, ROW_FONT_SELECTED);
	ASSERT_EQ(row1.size(), 18u);
	EXPECT_EQ(row1.front(), text_x);
	// The selected row's box spans the row inside the background's margins.
	EXPECT_EQ(g.painter.pixel(BOX_MARGIN, BOX_MARGIN + LINE), ROW_SELECTED);
	// The row's right and bottom edges are exclusive, hence the -1: this is its last pixel, and
	// the two checks after it step just outside the box.
	EXPECT_EQ(g.painter.pixel(LIST_W - BOX_MARGIN - 1, BOX_MARGIN + 2 * LINE - 1), ROW_SELECTED);
	EXPECT_EQ(g.painter.pixel(BOX_MARGIN, BOX_MARGIN + 2 * LINE), LIST_BG);
	EXPECT_EQ(g.painter.pixel(BOX_MARGIN - 1, BOX_MARGIN + LINE), LIST_BG);
}

struct NumberCase {
	int first;
	int digits;
	const char *want0;
	const char *want1;
};

TEST(List, NumbersArePaddedToTheMinimumDigits) {
	// The {9, 2} case crosses a digit boundary: 9 is padded to 09, while 10 already has two digits
	// and stays as it is.
	const NumberCase cases[] = {
		{ 1, 3, "001 a", "002 bb" },
		{ 1, 0, "1 a", "2 bb" },
		{ 9, 2, "09 a", "10 bb" },
		{ -1, 3, "a", "bb" },
	};
	for (const NumberCase &c : cases) {
		ListGui g;
		g.list->add_string("a");
		g.list->add_string("bb");
		g.list->set_number_elements(c.first);
		g.list->set_number_min_integers(c.digits);
		// A width of 33 must be refused and the earlier one kept; if it were taken, the numbers
		// would grow far past the wanted texts.
		g.list->set_number_min_integers(33);
		g.window.redraw_all();
		int glyph_row = BOX_MARGIN + SPACING / 2 + GLYPH_TOP + GLYPH_ROWS / 2;
		for (int line = 0; line < 2; line++) {
			std::string want = line == 0 ? c.want0 : c.want1;
			// Every character of the test font, the space too, is a 6-pixel block.
			size_t blocks = 6 * want.size();
			std::vector<int> cols = columns_with(g.painter, glyph_row + line * LINE, LIST_FONT);
			EXPECT_EQ(cols.size(), blocks) << c.first << "/" << c.digits << " line " << line;
			// Calling back() on an empty vector is undefined, so the loop must not go on without
			// columns.
			ASSERT_FALSE(cols.empty());
			// The last glyph ends where the whole shown text ends.
			EXPECT_EQ(cols.back(), BOX_MARGIN + HMARGIN + (int)want.size() * 6 - 1) << want;
		}
	}
}

TEST(List, TheCursorBoxIsDrawnOnTheCursorLineWithTheFocus) {
	ListGui g;
	g.list->set_multi_mode(true);
	g.fill(4);
	g.list->set_cursor_pos(2);
	g.window.clear_focus();
	g.window.redraw_all();
	// The box leaves out the line spacing: it starts half of it below the line's top and is LINE -
	// SPACING high. The last two checks probe its bottom right corner and the pixel just above it.
	int box_top = BOX_MARGIN + 2 * LINE + SPACING / 2;
	EXPECT_NE(g.painter.pixel(BOX_MARGIN + HMARGIN, box_top), CURSOR_BOX) << "no box without the focus";
	g.list->get_focus();
	g.window.redraw_all();
	EXPECT_EQ(g.painter.pixel(BOX_MARGIN + HMARGIN, box_top), CURSOR_BOX);
	EXPECT_EQ(g.painter.pixel(LIST_W - BOX_MARGIN - HMARGIN - 1, box_top + LINE - SPACING - 1), CURSOR_BOX);
	EXPECT_NE(g.painter.pixel(BOX_MARGIN + HMARGIN, box_top - 1), CURSOR_BOX);
}

// ---- handlers that delete the list ----

struct Deleter : public SignalTarget {
	GUI::List *list = nullptr;
	void gone(int) {
		GUI::List *l = list;
		// Cleared before the delete, so a further signal, even one sent during the deletion, finds
		// null and does not delete twice.
		list = nullptr;
		if (l) {
			memdelete(l);
		}
	}
	void gone0() { gone(0); }
	void gone_edited(int, String) { gone(0); }
};

TEST(List, AHandlerMayDeleteTheList) {
	{
		ListGui g;
		g.fill(3);
		g.list->get_focus();
		Deleter d;
		d.list = g.list;
		g.list->selected_signal.connect(Method1<int>(&d, &Deleter::gone));
		g.press(0, KEY_DOWN);
		EXPECT_EQ(d.list, nullptr);
		g.window.redraw_all();
	}
	{
		ListGui g;
		// Single mode sends no selection_changed on a click, so multi mode is needed. That signal
		// comes before the one for the cursor, which means the list goes halfway through handling
		// the click.
		g.list->set_multi_mode(true);
		g.fill(3);
		Deleter d;
		d.list = g.list;
		g.list->selection_changed_signal.connect(Method(&d, &Deleter::gone0));
		g.click_row(1);
		EXPECT_EQ(d.list, nullptr);
	}
	{
		ListGui g;
		g.fill(3);
		g.list->get_focus();
		Deleter d;
		d.list = g.list;
		// Return sends enter before activated, so the list disappears between the two.
		g.list->enter_pressed.connect(Method(&d, &Deleter::gone0));
		g.press(0, KEY_RETURN);
		EXPECT_EQ(d.list, nullptr);
	}
	{
		// The commit comes from a key inside the editor popup, which goes with the list.
		ListGui g;
		g.fill(3);
		g.list->set_editable(true);
		g.list->select(1);
		g.list->get_focus();
		Deleter d;
		d.list = g.list;
		g.list->item_edited_signal.connect(Method2<int, String>(&d, &Deleter::gone_edited));
		// This Return opens the editor, the letter replaces its selected text and the second
		// Return commits, which sends the signal.
		g.press(0, KEY_RETURN);
		g.press('w', KEY_w);
		g.press(13, KEY_RETURN);
		EXPECT_EQ(d.list, nullptr);
		g.press('w', KEY_w);
		g.window.redraw_all();
	}
}

} // namespace
