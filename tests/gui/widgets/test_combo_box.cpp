// Combo boxes: the popup's place and size, choosing a string by mouse and keys through the window, the four modes' Return, the first string selected, and the popup following the box between windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"
#include "os/keyboard.h"

using GUI::ComboBox;
using GUI::Point;
using GUI::StyleBox;
using namespace widget_test;

namespace {

// Each painted part has a colour of its own, so a single pixel tells which part was drawn there.
const GUI::Color POPUP_BG(30, 140, 60);
const GUI::Color LIST_BG(240, 240, 240);
const GUI::Color LIST_FONT(0, 0, 90);
const GUI::Color ARROW_BG(120, 60, 10);
const GUI::Color BAR_BG(90, 0, 90);

// The window's layout, chosen so that every place follows from these numbers:
// a spacer of TOP rows, then the combo box across the whole window width.
enum {
	WIDTH = 160,
	HEIGHT = 220,
	TOP = 30,
	POPUP_MARGIN = 2, // every side of the popup's box
	SPACING = 4,
	// Rows are spaced by LINE in both popup_height and row_point, so a change to the font height
	// or the spacing moves the expected size and the click points together.
	LINE = FONT_HEIGHT + SPACING, // one list line
	ARROW = 8, // the painted arrow's size; its box adds 2 on each side
	MAX_HEIGHT = 100, // the popup's height limit
	BAR = 10, // the scroll bar's width
	// The field: its box's margins, the inset on both sides, one line of text.
	FIELD_H = 2 * BOX_MARGIN + 2 * EDIT_INSET + FONT_HEIGHT,
	// The box starts at row TOP and is FIELD_H tall, so this is the first row below it. It holds
	// only for a box at the default height.
	POPUP_Y = TOP + FIELD_H,
};

// The popup's height for a number of strings: every line and the list's box, plus the popup's box, at most the limit.
int popup_height(int p_strings) {
	// Both margins count twice, once for each side. The limit applies to the whole popup, boxes
	// included: 40 strings need 160 rows for their spacing alone, so the result is cut to 100.
	int h = p_strings * LINE + 2 * BOX_MARGIN + 2 * POPUP_MARGIN;
	return h > MAX_HEIGHT ? MAX_HEIGHT : h;
}

// The middle of list row p_row (0 is the first shown) of the open popup, in window coordinates.
Point row_point(int p_row) {
	// Going down from the popup's top, this skips the popup's margin, the list's margin and the
	// rows above, then half a line to land mid-row. It does not allow for scrolling.
	return Point(40, POPUP_Y + POPUP_MARGIN + BOX_MARGIN + p_row * LINE + LINE / 2);
}

// Keeps every reported index in order, so a test sees a missing report as well as a repeated one.
struct Events : SignalTarget {
	std::vector<int> selected;
	void on_selected(int p_index) { selected.push_back(p_index); }
};

// A window holding a spacer and a combo box, with a skin whose measures match the constants above.
// Input goes through the window rather than straight to the widgets, so focus and popup handling
// take part. With at least one string, events already holds the report of index 0 when the
// constructor ends, which is why many tests clear it first.
struct ComboGui {
	Gui gui{ WIDTH, HEIGHT };
	ComboBox *combo = nullptr;
	Events events;

	// p_top moves the box down from its usual place.
	explicit ComboGui(ComboBox::Mode p_mode = ComboBox::MODE_SELECT, int p_strings = 3, int p_top = TOP) {
		GUI::Skin &s = gui.skin;
		s.set_stylebox(GUI::SB_ROOT_CONTAINER, StyleBox());
		s.set_stylebox(GUI::SB_CONTAINER, StyleBox());
		s.set_stylebox(GUI::SB_COMBO_POPUP, StyleBox(POPUP_MARGIN, POPUP_BG, POPUP_BG, POPUP_BG, false));
		s.set_constant(GUI::C_COMBOBOX_POPUP_MAX_HEIGHT, MAX_HEIGHT);
		s.set_stylebox(GUI::SB_LIST_NORMAL, StyleBox(BOX_MARGIN, LIST_BG, LIST_BG, LIST_BG, false));
		s.set_stylebox(GUI::SB_LIST_FOCUS, StyleBox());
		s.set_stylebox(GUI::SB_LIST_CURSOR, StyleBox());
		s.set_constant(GUI::C_LIST_SPACING, SPACING);
		s.set_color(GUI::COLOR_LIST_FONT, LIST_FONT);
		// Walks the arrow button's style boxes by number, so it depends on those from NORMAL to
		// HOVER being consecutive; the focus box is set on its own below. The bitmap loop further
		// down depends on the same thing.
		for (int sb = GUI::SB_ARROWBUTTON_NORMAL; sb <= GUI::SB_ARROWBUTTON_HOVER; sb++) {
			s.set_stylebox(sb, StyleBox(2, ARROW_BG, ARROW_BG, ARROW_BG, false));
		}
		s.set_stylebox(GUI::SB_ARROWBUTTON_FOCUS, StyleBox());
		s.set_constant(GUI::C_ARROWBUTTON_ARROW_SIZE, ARROW);
		s.set_constant(GUI::C_ARROWBUTTON_DISPLACEMENT, 0);
		for (int b = GUI::BITMAP_ARROW_UP; b <= GUI::BITMAP_ARROW_RIGHT; b++) {
			// With no bitmap set, the arrow takes its size from ARROW, which the expected button
			// width relies on.
			s.set_bitmap(b, -1);
		}
		s.set_stylebox(GUI::SB_SCROLLBAR_NORMAL_V, StyleBox(0, BAR_BG, BAR_BG, BAR_BG, false));
		s.set_constant(GUI::C_SCROLLBAR_GRABBER_SIZE, BAR);
		gui.root->add(memnew(BlockWidget(Point(10, p_top))));
		combo = memnew(ComboBox(p_mode));
		gui.root->add(combo);
		// Connected before the strings go in, so the selection of the first one is recorded too.
		combo->selected_signal.connect(Method1<int>(&events, &Events::on_selected));
		for (int i = 0; i < p_strings; i++) {
			combo->add_string(String(("item" + std::to_string(i)).c_str()));
		}
		gui.layout();
	}

	// The layout at the end settles whatever the click opened, closed or moved, so that positions
	// can be read or clicked right afterwards.
	void click(const Point &p_at) {
		gui.window.mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		gui.window.mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
		gui.layout();
	}
	// The arrow button sits at the right end of the box.
	void click_arrow() { click(Point(WIDTH - 4, TOP + FIELD_H / 2)); }
	// Like click_arrow, this aims at TOP, so it misses a box that was built with another p_top.
	void click_field() { click(Point(10, TOP + FIELD_H / 2)); }
	// The window takes the character before the key code, the reverse of the order here. Keys that
	// produce no text leave p_unicode at 0.
	void tap(unsigned long p_code, unsigned long p_unicode = 0, int p_mods = 0) {
		gui.window.key(p_unicode, p_code, true, false, p_mods);
		gui.window.key(p_unicode, p_code, false, false, p_mods);
		gui.layout();
	}
	// Replaces the focused field's text by keys through the window, then Return.
	void type_and_enter(const std::string &p_text) {
		tap(KEY_HOME);
		// Shift+End from the start of the line selects the whole text, so the single Delete that
		// follows empties the field.
		tap(KEY_END, 0, KEY_MASK_SHIFT);
		tap(KEY_DELETE);
		for (char c : p_text) {
			// The cast keeps a char above 127 from turning negative and then into a huge unsigned
			// long.
			tap(scancode_of(c), (unsigned char)c);
		}
		tap(KEY_RETURN);
	}
	// There is no popup while the box is outside a window, so the pointer is tested before it is
	// used.
	bool popup_open() const { return combo->get_popup() && combo->get_popup()->is_visible(); }
	// Without an argument get_string gives the field's text, with an index the list's entry. The
	// two can differ, for example after the selected string is erased.
	std::string field() const { return str(combo->get_string()); }
	std::vector<std::string> strings() const {
		std::vector<std::string> out;
		for (int i = 0; i < combo->get_size(); i++) {
			out.push_back(str(combo->get_string(i)));
		}
		return out;
	}
	// Looks only at the direct children of the popup's root. A bar that is not needed is hidden
	// rather than absent, so callers must still ask is_visible().
	GUI::ScrollBar *bar() const {
		GUI::Window *p = combo->get_popup();
		if (!p || !p->get_root_frame()) {
			return nullptr;
		}
		for (GUI::Frame *f : children_of(p->get_root_frame())) {
			if (GUI::ScrollBar *b = dynamic_cast<GUI::ScrollBar *>(f)) {
				return b;
			}
		}
		return nullptr;
	}
};

TEST(ComboBox, IsAFieldThenADownArrowThatNeverTakesTheFocus) {
	ComboGui g;
	std::vector<GUI::Frame *> parts = children_of(g.combo);
	ASSERT_EQ(parts.size(), 2u);
	EXPECT_EQ(parts[0], g.combo->get_line_edit());
	EXPECT_EQ(parts[1], g.combo->get_arrow_button());
	EXPECT_EQ(g.combo->get_arrow_button()->get_dir(), GUI::DOWN);
	EXPECT_EQ(g.combo->get_arrow_button()->get_focus_mode(), GUI::FOCUS_NONE);
	EXPECT_EQ(g.combo->get_size_cache(), Point(WIDTH, FIELD_H));
	// The arrow's 8 plus its box's 2 on each side makes 12, which leaves 148 of the 160 columns to
	// the field.
	EXPECT_EQ(g.combo->get_child_size(g.combo->get_arrow_button()).x, ARROW + 4) << "the field takes the rest";
}

TEST(ComboBox, ThePopupOpensRightBelowTheBoxAsWideAsItAndAsTallAsItsLines) {
	const struct {
		int strings;
		bool bar;
	} cases[] = { { 1, false }, { 3, false }, { 4, false }, { 10, true }, { 40, true } };
	for (const auto &c : cases) {
		ComboGui g(ComboBox::MODE_SELECT, c.strings);
		g.click_arrow();
		ASSERT_TRUE(g.popup_open()) << c.strings;
		GUI::Window *p = g.combo->get_popup();
		int h = popup_height(c.strings);
		EXPECT_EQ(p->get_pos(), Point(0, POPUP_Y)) << c.strings;
		EXPECT_EQ(p->get_size(), Point(WIDTH, h)) << c.strings;
		ASSERT_TRUE(g.bar()) << c.strings;
		EXPECT_EQ(g.bar()->is_visible(), c.bar) << c.strings;
		EXPECT_TRUE(g.combo->get_list()->has_focus()) << c.strings;
		g.gui.draw();
		// The popup's box is drawn at its corners, the list inside it, and nothing of the popup below it.
		EXPECT_EQ(g.gui.painter.pixel(0, POPUP_Y), POPUP_BG) << c.strings;
		// The last pixel inside the popup is one less than its width and height, hence the - 1 in
		// both coordinates.
		EXPECT_EQ(g.gui.painter.pixel(WIDTH - 1, POPUP_Y + h - 1), POPUP_BG) << c.strings;
		EXPECT_EQ(g.gui.painter.pixel(POPUP_MARGIN, POPUP_Y + POPUP_MARGIN), LIST_BG) << c.strings;
		// A popup that reaches the window's bottom has no row below it to look at.
		if (POPUP_Y + h < HEIGHT) {
			EXPECT_NE(g.gui.painter.pixel(0, POPUP_Y + h), POPUP_BG) << c.strings;
		}
		// The scroll bar, when shown, runs down the popup's right side inside its box.
		GUI::Color right = g.gui.painter.pixel(WIDTH - 1 - POPUP_MARGIN, POPUP_Y + h / 2);
		// The sampled pixel is the rightmost column inside the popup's margin, at half its height.
		// The list's background shows there exactly when no bar covers it.
		EXPECT_EQ(right == LIST_BG, !c.bar) << c.strings;
	}
}

TEST(ComboBox, APopupThatWouldPassTheDisplaysBottomMovesUpOntoIt) {
	const struct {
		int top;
		int strings;
	} cases[] = { { 150, 10 }, { 190, 3 }, { 100, 4 } };
	for (const auto &c : cases) {
		ComboGui g(ComboBox::MODE_SELECT, c.strings, c.top);
		// The click is spelled out here because click_arrow aims at TOP, and these boxes sit
		// lower.
		g.gui.window.mouse_button(Point(WIDTH - 4, c.top + FIELD_H / 2), GUI::BUTTON_LEFT, true, 0);
		g.gui.window.mouse_button(Point(WIDTH - 4, c.top + FIELD_H / 2), GUI::BUTTON_LEFT, false, 0);
		ASSERT_TRUE(g.popup_open()) << c.top;
		int h = popup_height(c.strings);
		int below = c.top + FIELD_H;
		// The popup moves up only as far as needed to end on the last row, even if it then covers
		// the box. For a box at 150 and a popup 100 tall, 150 + 100 already passes 220, so the
		// popup starts at 220 - 100 = 120.
		int expect = below + h > HEIGHT ? HEIGHT - h : below;
		EXPECT_EQ(g.combo->get_popup()->get_pos(), Point(0, expect)) << c.top;
	}
}

// The field is tried as well, since in this mode a click on it would otherwise open the popup.
TEST(ComboBox, TheArrowDoesNothingForAnEmptyList) {
	ComboGui g(ComboBox::MODE_SELECT, 0);
	g.click_arrow();
	EXPECT_FALSE(g.popup_open());
	g.click_field();
	EXPECT_FALSE(g.popup_open());
}

// Row 0 is already selected when the popup opens, yet clicking it still closes the popup and
// reports 0. A mouse choice counts even when it changes nothing, unlike a key that cannot move the
// selection.
TEST(ComboBox, ClickingAStringPutsItInTheFieldClosesThePopupAndReportsIt) {
	for (int row = 0; row < 3; row++) {
		ComboGui g;
		g.events.selected.clear();
		g.click_arrow();
		ASSERT_TRUE(g.popup_open());
		g.gui.window.mouse_motion(row_point(row), Point(), 0);
		g.click(row_point(row));
		EXPECT_FALSE(g.popup_open()) << row;
		EXPECT_EQ(g.field(), "item" + std::to_string(row));
		EXPECT_EQ(g.combo->get_selected(), row);
		EXPECT_EQ(g.events.selected, std::vector<int>{ row });
	}
}

// A key that moves the selection chooses at once: Down from 0 reports 1 and closes the popup, and
// End among five strings reports 4. At either end of the list the key has nowhere to go, so the
// popup stays open and nothing is reported.
TEST(ComboBox, KeysInTheOpenListChooseThroughTheWindow) {
	const struct {
		const char *name;
		int start; // selected before opening
		unsigned long key;
		int chosen; // -1: nothing chosen, the popup stays open
	} cases[] = {
		{ "Down", 0, KEY_DOWN, 1 },
		{ "Up", 2, KEY_UP, 1 },
		{ "End", 0, KEY_END, 4 },
		{ "Home", 3, KEY_HOME, 0 },
		{ "Up at the top", 0, KEY_UP, -1 },
		{ "Down at the bottom", 4, KEY_DOWN, -1 },
	};
	for (const auto &c : cases) {
		ComboGui g(ComboBox::MODE_SELECT, 5);
		g.combo->select(c.start);
		// Drops the reports made by filling the list and by the select above, so only the key's
		// own report is left.
		g.events.selected.clear();
		g.click_arrow();
		ASSERT_TRUE(g.popup_open()) << c.name;
		g.tap(c.key);
		int expect = c.chosen < 0 ? c.start : c.chosen;
		EXPECT_EQ(g.popup_open(), c.chosen < 0) << c.name;
		EXPECT_EQ(g.combo->get_selected(), expect) << c.name;
		EXPECT_EQ(g.field(), "item" + std::to_string(expect)) << c.name;
		EXPECT_EQ(g.events.selected, c.chosen < 0 ? std::vector<int>{} : std::vector<int>{ c.chosen }) << c.name;
	}
}

TEST(ComboBox, EscapeOrAClickOutsideClosesThePopupAndChoosesNothing) {
	for (bool escape : { true, false }) {
		ComboGui g;
		g.events.selected.clear();
		g.click_arrow();
		ASSERT_TRUE(g.popup_open());
		if (escape) {
			g.tap(KEY_ESCAPE);
		} else {
			// Row 5 lies in the spacer above the box, so the click hits neither the box nor the
			// popup.
			g.click(Point(WIDTH / 2, 5));
		}
		EXPECT_FALSE(g.popup_open()) << escape;
		EXPECT_TRUE(g.events.selected.empty()) << escape;
		EXPECT_EQ(g.field(), "item0") << escape;
	}
}

TEST(ComboBox, OnlyTheSelectOnlyFieldOpensThePopupWhenClicked) {
	const struct {
		ComboBox::Mode mode;
		bool opens;
	} cases[] = {
		{ ComboBox::MODE_SELECT, true },
		{ ComboBox::MODE_EDIT, false },
		{ ComboBox::MODE_ADD, false },
		{ ComboBox::MODE_HINTER, false },
	};
	for (const auto &c : cases) {
		ComboGui g(c.mode);
		g.click_field();
		EXPECT_EQ(g.popup_open(), c.opens) << c.mode;
		EXPECT_EQ(g.combo->get_line_edit()->is_editable(), c.mode != ComboBox::MODE_SELECT) << c.mode;
	}
}

// Each mode starts with item1 selected and "zed" typed. The edit mode renames entry 1, the add
// mode appends "zed" and empties the field, and the hinter mode leaves the list alone and keeps
// the text.
TEST(ComboBox, ReturnInTheFieldFollowsTheMode) {
	const struct {
		ComboBox::Mode mode;
		std::vector<std::string> strings;
		std::string field;
	} cases[] = {
		{ ComboBox::MODE_EDIT, { "item0", "zed", "item2" }, "zed" },
		{ ComboBox::MODE_ADD, { "item0", "item1", "item2", "zed" }, "" },
		{ ComboBox::MODE_HINTER, { "item0", "item1", "item2" }, "zed" },
	};
	for (const auto &c : cases) {
		ComboGui g(c.mode);
		g.combo->select(1);
		g.events.selected.clear();
		g.click_field();
		// The keys go to whatever has the focus, so without this check a failure to focus would
		// look like a wrong result of Return.
		ASSERT_TRUE(g.combo->get_line_edit()->has_focus()) << c.mode;
		g.type_and_enter("zed");
		EXPECT_EQ(g.strings(), c.strings) << c.mode;
		EXPECT_EQ(g.field(), c.field) << c.mode;
		EXPECT_EQ(g.combo->get_selected(), 1) << c.mode << ": the selection stays";
		EXPECT_TRUE(g.events.selected.empty()) << c.mode;
	}
}

TEST(ComboBox, ReturnInTheEditModeWithNothingSelectedRenamesNothing) {
	ComboGui g(ComboBox::MODE_EDIT, 0);
	g.combo->add_string("one");
	// The only string was selected when it was added, so it has to be unselected to leave Return
	// without an entry to rename.
	g.combo->get_list()->unselect();
	g.combo->get_line_edit()->get_focus();
	g.type_and_enter("two");
	EXPECT_EQ(g.strings(), std::vector<std::string>{ "one" });
	EXPECT_EQ(g.field(), "two");
}

TEST(ComboBox, TheFirstStringIsShownAndSelectedAndLaterOnesChangeNothing) {
	ComboGui g(ComboBox::MODE_SELECT, 0);
	g.combo->add_string("b");
	EXPECT_EQ(g.field(), "b");
	EXPECT_EQ(g.combo->get_selected(), 0);
	EXPECT_EQ(g.events.selected, std::vector<int>{ 0 });
	// Sorted insertion puts "a" before "b", then index 0 puts "c" in front of both. The field goes
	// on showing "b" although that string has moved from 0 to 2.
	g.combo->add_sorted_string("a");
	g.combo->add_string("c", 0);
	EXPECT_EQ(g.strings(), (std::vector<std::string>{ "c", "a", "b" }));
	EXPECT_EQ(g.field(), "b");
	EXPECT_EQ(g.events.selected, std::vector<int>{ 0 });
	g.combo->clear();
	EXPECT_EQ(g.combo->get_size(), 0);
	EXPECT_EQ(g.field(), "");
	// After clear() the next string counts as the first again, whichever of the two add methods
	// brings it.
	g.combo->add_sorted_string("z");
	EXPECT_EQ(g.field(), "z");
	EXPECT_EQ(g.combo->get_selected(), 0);
}

// The first string of an empty list is selected as if it had been chosen, so it is reported and
// also closes the popup. clear() is what makes "fresh" a first string here.
TEST(ComboBox, AFirstStringAddedWhileThePopupIsOpenClosesIt) {
	ComboGui g(ComboBox::MODE_HINTER, 1);
	g.click_arrow();
	ASSERT_TRUE(g.popup_open());
	g.combo->clear();
	g.events.selected.clear();
	g.combo->add_string("fresh");
	EXPECT_FALSE(g.popup_open());
	EXPECT_EQ(g.events.selected, std::vector<int>{ 0 });
}

// Without a window the box has no popup and sends no reports, but the selection and the field
// still work. button_clicked must therefore cope with a null popup.
TEST(ComboBox, OutsideAWindowSelectingReportsNothing) {
	ComboBox *c = memnew(ComboBox(ComboBox::MODE_SELECT));
	Events e;
	c->selected_signal.connect(Method1<int>(&e, &Events::on_selected));
	c->add_string("x");
	c->add_string("y");
	c->select(1);
	EXPECT_EQ(str(c->get_string()), "y");
	EXPECT_EQ(c->get_selected(), 1);
	EXPECT_TRUE(e.selected.empty());
	EXPECT_EQ(c->get_popup(), nullptr);
	c->button_clicked();
	// This box was never added to a container, so the test deletes it itself.
	memdelete(c);
}

TEST(ComboBox, RenamingAndErasingKeepTheFieldUnlessTheSelectedStringIsRenamed) {
	ComboGui g;
	g.combo->select(1);
	const struct {
		const char *what;
		int index;
		std::string field;
	} cases[] = {
		{ "rename another", 0, "item1" },
		{ "rename the selected", 1, "new1" },
		{ "rename out of range", 7, "new1" },
		{ "rename with -1", -1, "new1" },
	};
	// The cases share one box, so their order counts: the second changes the field to "new1", and
	// the two indices out of range must then leave it there.
	for (const auto &c : cases) {
		g.combo->set_string(String(("new" + std::to_string(c.index)).c_str()), c.index);
		EXPECT_EQ(g.field(), c.field) << c.what;
	}
	EXPECT_EQ(g.strings(), (std::vector<std::string>{ "new0", "new1", "item2" }));
	g.combo->erase(1);
	// Erasing the selected string leaves its text in the field, although the list no longer holds
	// it.
	EXPECT_EQ(g.field(), "new1");
	EXPECT_EQ(g.strings(), (std::vector<std::string>{ "new0", "item2" }));
	// item2 moved from index 2 to 1 when the entry before it went.
	EXPECT_EQ(g.combo->find_string_index("item2"), 1);
	EXPECT_EQ(g.combo->find_string_index("none"), -1);
}

TEST(ComboBox, BadIndicesLeaveTheBoxAsItWas) {
	ComboGui g;
	g.combo->select(2);
	g.events.selected.clear();
	// With three strings, 3 is the first index past the end. Neither a negative index nor one too
	// large may reach the list, change the selection or send a report.
	for (int bad : { -1, 3, 1000, -1000 }) {
		g.combo->select(bad);
		g.combo->erase(bad);
		EXPECT_EQ(str(g.combo->get_string(bad)), "") << bad;
		EXPECT_EQ(g.combo->get_selected(), 2) << bad;
		EXPECT_EQ(g.field(), "item2") << bad;
		EXPECT_EQ(g.combo->get_size(), 3) << bad;
	}
	EXPECT_TRUE(g.events.selected.empty());
}

TEST(ComboBox, ThePopupFollowsTheBoxIntoAnotherWindowAndTheListSurvivesTheFirst) {
	ComboGui g;
	GUI::List *list = g.combo->get_list();
	GUI::Window *first_popup = g.combo->get_popup();
	ASSERT_TRUE(first_popup);
	// Taking the box out needs all three steps. Once its window is null the popup is gone, but the
	// list is the same object, now without a window.
	g.gui.root->remove_frame(g.combo);
	g.combo->set_parent(nullptr);
	g.combo->set_window(nullptr);
	EXPECT_EQ(g.combo->get_popup(), nullptr);
	EXPECT_EQ(g.combo->get_list(), list);
	EXPECT_EQ(list->get_window(), nullptr);
	{
		Gui other(WIDTH, HEIGHT);
		other.skin.set_stylebox(GUI::SB_COMBO_POPUP, StyleBox(POPUP_MARGIN, POPUP_BG, POPUP_BG, POPUP_BG, false));
		other.root->add(g.combo);
		other.layout();
		ASSERT_TRUE(g.combo->get_popup());
		EXPECT_EQ(g.combo->get_popup()->get_parent(), &other.window);
		// The old list is placed in the new window's popup, which is how the strings carry over.
		EXPECT_EQ(list->get_window(), g.combo->get_popup());
		EXPECT_EQ(g.strings(), (std::vector<std::string>{ "item0", "item1", "item2" }));
		g.combo->button_clicked();
		EXPECT_TRUE(g.popup_open());
		g.events.selected.clear();
		list->select(2);
		// A connection made again for every new popup would show up here as a second 2.
		EXPECT_EQ(g.events.selected, std::vector<int>{ 2 }) << "the list reports once, not once per window";
		// The box leaves before the inner scope ends, so it does not go down with the second
		// window and can be added to the first one again.
		other.root->remove_frame(g.combo);
		g.combo->set_parent(nullptr);
		g.combo->set_window(nullptr);
	}
	// The second window went; the box still holds its strings and gets a popup again.
	g.gui.root->add(g.combo);
	g.gui.layout();
	EXPECT_EQ(g.combo->get_size(), 3);
	g.click_arrow();
	EXPECT_TRUE(g.popup_open());
}

TEST(ComboBox, DeletingTheBoxWithItsPopupOpenOrInsideASelectionSlotIsSafe) {
	{
		ComboGui g;
		g.click_arrow();
		ASSERT_TRUE(g.popup_open());
		// The box leaves its container before it is deleted. The layout and the click where row 1
		// of the list was drawn then run without it.
		g.gui.root->remove_frame(g.combo);
		memdelete(g.combo);
		g.gui.layout();
		g.click(row_point(0));
	}
	// Deletes the box from inside its own signal, so nothing that runs after the report, in the
	// box or in the window handling the click, may still use the box.
	struct Deleter : SignalTarget {
		ComboBox *combo = nullptr;
		void on_selected(int) {
			memdelete(combo);
			combo = nullptr;
		}
	};
	ComboGui g;
	Deleter d;
	d.combo = g.combo;
	g.combo->selected_signal.connect(Method1<int>(&d, &Deleter::on_selected));
	g.click_arrow();
	g.click(row_point(1));
	// g.combo still holds the old address at this point, so the check goes through the pointer
	// that the slot cleared.
	EXPECT_EQ(d.combo, nullptr);
	g.gui.layout();
	g.gui.draw();
}

// When the popup's root looks up the popup background, it gets the combo popup's style instead,
// with margin 2 rather than the 7 set here. Other styles pass through to the skin, and the combo
// box itself sees the plain popup background.
TEST(ComboBox, ThePopupsBoxRemapsOnlyThePopupBackground) {
	ComboGui g;
	GUI::Window *p = g.combo->get_popup();
	ASSERT_TRUE(p);
	GUI::Container *box = p->get_root_frame();
	// Both styles change after the popup exists, so the checks also show that its root reads the
	// skin at each lookup.
	g.gui.skin.set_stylebox(GUI::SB_POPUP_BG, StyleBox(7, LIST_FONT, LIST_FONT, LIST_FONT, false));
	g.gui.skin.set_stylebox(GUI::SB_CONTAINER, StyleBox(5, ARROW_BG, ARROW_BG, ARROW_BG, false));
	EXPECT_EQ(box->stylebox(GUI::SB_POPUP_BG).flat.center, POPUP_BG);
	EXPECT_EQ(box->stylebox(GUI::SB_POPUP_BG).flat.margin, POPUP_MARGIN);
	EXPECT_EQ(box->stylebox(GUI::SB_CONTAINER).flat.center, ARROW_BG);
	EXPECT_EQ(g.combo->stylebox(GUI::SB_POPUP_BG).flat.center, LIST_FONT) << "the box itself is not remapped";
}

} // namespace
