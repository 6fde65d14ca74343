// Tree layout, drawing and input: column widths, keys moving the selection through a table of sequences, clicks and typing editing cells, the range spinner, and a tree taller than the display scrolling its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gui/containers/scroll_container.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/tree_test_fixture.h"
#include "os/keyboard.h"

using GUI::Point;
using GUI::Tree;
using GUI::TreeItem;
using namespace widget_test;

namespace {

// The width left over after the columns' own 10 pixels is split evenly between the expanding
// columns, rounded down. At 40 wide, 10 pixels are free: three expanding columns get 3 each, so
// 13, 13, 13 with one pixel unused, while two get 5 each, so 15, 10, 15. At 25 the columns need
// 30, so they keep 10 each and the tree reports it.
TEST(TreeLayout, FreeWidthIsSharedByTheExpandingColumns) {
	struct Case {
		const char *name;
		int width;
		bool expand[3];
		int want[3];
		bool reported;
	} cases[] = {
		{ "three expanding columns of 40", 40, { true, true, true }, { 13, 13, 13 }, false },
		{ "one fixed column", 40, { true, false, true }, { 15, 10, 15 }, false },
		{ "no expanding column", 40, { false, false, false }, { 10, 10, 10 }, false },
		{ "too narrow keeps the widths", 25, { true, true, true }, { 10, 10, 10 }, true },
	};
	for (const Case &c : cases) {
		// A fresh capture for each case, so the report of one case cannot satisfy or spoil the
		// check of another.
		test_support::ReportCapture capture;
		// The tree is never added to a window here, so nothing else owns it and the loop deletes
		// it itself.
		Tree *t = memnew(Tree(3));
		for (int i = 0; i < 3; i++) {
			t->set_column_expand(i, c.expand[i]);
		}
		t->resize(Point(c.width, 50));
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(t->get_column_width(i), c.want[i]) << c.name << " column " << i;
		}
		EXPECT_EQ(has_report(capture, "aviable space less than needed"), c.reported) << c.name;
		memdelete(t);
	}
}

// Heights are those of a whole subtree: root, a and a's child make three rows, and collapsing a
// takes its child out of the sum, leaving two. The minimum width adds the columns: 10 for the
// untouched column 0 and 30 for column 1 give 40.
TEST(TreeLayout, RowHeightsAndTheMinimumSize) {
	TreeGui g(2);
	TreeItem *root = g.tree->create_item(nullptr);
	TreeItem *a = g.tree->create_item(root);
	g.tree->create_item(a);
	g.tree->set_column_min_width(1, 30);
	a->set_cell_mode(1, GUI::CELL_MODE_CHECK);
	EXPECT_EQ(g.tree->compute_item_height(a), FONT_HEIGHT + TREE_VSPACING) << "the font is taller than the check box";
	EXPECT_EQ(g.tree->get_item_height(root), 3 * ROW);
	EXPECT_EQ(g.tree->get_minimum_size(), Point(40, 3 * ROW));
	a->set_collapsed(true);
	EXPECT_EQ(g.tree->get_item_height(root), 2 * ROW);
	g.tree->set_hide_root(true);
	EXPECT_EQ(g.tree->get_item_height(root), ROW + TREE_VSPACING) << "a hidden root still counts one spacing";
}

// Each stylebox and the grid get a colour of their own, so a single pixel tells which of them was
// painted there. The root stays visible and takes the first row, which puts the selected cell of a
// in the second, from y = ROW on.
TEST(TreeDrawing, SelectionAndGridLines) {
	const GUI::Color SEL(40, 80, 200), GRID(250, 0, 0), BG(0, 90, 0);
	TreeGui g(2);
	g.gui.skin.set_stylebox(GUI::SB_TREE_NORMAL, GUI::StyleBox(0, BG, BG, BG));
	g.gui.skin.set_stylebox(GUI::SB_TREE_SELECTED, GUI::StyleBox(0, SEL, SEL, SEL));
	g.gui.skin.set_color(GUI::COLOR_TREE_GRID, GRID);
	TreeItem *root = g.tree->create_item(nullptr);
	TreeItem *a = g.tree->create_item(root);
	a->select(1);
	// Layout has to come before drawing, since it gives the columns the widths that the pixel
	// positions below rely on. The cursor's y is also read only after the draw, because drawing
	// the selection is what records it.
	g.gui.layout();
	g.gui.draw();
	// Columns are 100 wide; the grid line sits at 100 + 3 / 2; column 1's cell starts at 103.
	EXPECT_EQ(g.gui.painter.pixel(101, 5), GRID);
	EXPECT_EQ(g.gui.painter.pixel(150, ROW + 1), SEL);
	EXPECT_EQ(g.gui.painter.pixel(102, ROW + 1), BG) << "the selection covers only the cell rectangle";
	EXPECT_EQ(g.gui.painter.pixel(150, 1), BG);
	EXPECT_EQ(g.tree->get_cursor_y(), ROW);
}

/* Keys */

// root (hidden) with A (A1, A2), B, C (C1).
struct KeyTree {
	TreeGui g;
	std::vector<TreeItem *> items;
	TreeItem *root, *a, *a1, *a2, *b, *c, *c1;
	KeyTree() :
			g(1) {
		// Each number is the index of the item's parent, -1 for none: A1 and A2 hang under index 1
		// (A), and C1 under index 5 (C). The order must match the unpacking on the next line and
		// the table in name(), or the key tests would report the wrong rows.
		items = make_items(g.tree, { -1, 0, 1, 1, 0, 0, 5 });
		root = items[0], a = items[1], a1 = items[2], a2 = items[3], b = items[4], c = items[5], c1 = items[6];
		g.tree->set_hide_root(true);
		g.gui.layout();
	}
	static const char *name(size_t p_index) {
		static const char *const names[] = { "root", "A", "A1", "A2", "B", "C", "C1" };
		return names[p_index];
	}
	// Gives nullptr for a name that is not in the table. The cases use "-" this way to start with
	// nothing selected.
	TreeItem *named(const std::string &p_name) {
		for (size_t i = 0; i < items.size(); i++) {
			if (p_name == name(i)) {
				return items[i];
			}
		}
		return nullptr;
	}
	// The reverse of named(): finds the item's index and looks up its name. A null selection is
	// not among the items and so becomes "-", the same mark the cases use for no selection.
	std::string name_of(TreeItem *p_item) {
		auto at = std::find(items.begin(), items.end(), p_item);
		return at == items.end() ? "-" : name((size_t)(at - items.begin()));
	}
};

// A word without a branch here falls through to Return, so a new key word in a script needs its
// own branch or it silently presses Return.
unsigned long key_code(const std::string &p_word) {
	if (p_word == "up") {
		return KEY_UP;
	}
	if (p_word == "down") {
		return KEY_DOWN;
	}
	if (p_word == "home") {
		return KEY_HOME;
	}
	if (p_word == "end") {
		return KEY_END;
	}
	if (p_word == "pgdn") {
		return KEY_PAGEDOWN;
	}
	return KEY_RETURN;
}

// Each case builds a new tree, selects the start row, presses the keys in turn and compares both
// the final selection and what key() returned for every press. From B, "up up" passes A2 and ends
// on A1, giving "yy". Home and End move the selection and still return false, hence their "n".
TEST(TreeKeys, SequencesMoveTheSelection) {
	struct Case {
		const char *name;
		const char *start; // "-": nothing selected
		const char *setup; // "hideB", "collapseA" or ""
		const char *keys;
		const char *want; // the selected item after the keys
		const char *handled; // one letter per key: y handled, n passed on
	} cases[] = {
		{ "down enters the children", "A", "", "down", "A1", "y" },
		{ "down leaves a subtree", "A2", "", "down", "B", "y" },
		{ "down on the last row changes nothing", "C1", "", "down", "C1", "y" },
		{ "up from the first row stays", "A", "", "up", "A", "y" },
		{ "up goes to the previous row", "B", "", "up up", "A1", "yy" },
		{ "up with nothing selected takes the last row", "-", "", "up", "C1", "y" },
		{ "home takes the first row, never the root", "C1", "", "home", "A", "n" },
		{ "end takes the last row", "A", "", "end", "C1", "n" },
		{ "down skips a hidden row", "A2", "hideB", "down", "C", "y" },
		{ "down enters a collapsed subtree", "A", "collapseA", "down", "A1", "y" },
		{ "keys with nothing selected are passed on", "-", "", "down end", "-", "nn" },
		{ "page down only scrolls", "B", "", "pgdn", "B", "n" },
	};
	for (const Case &c : cases) {
		KeyTree k;
		if (std::string(c.setup) == "hideB") {
			k.b->set_hiden(true);
		} else if (std::string(c.setup) == "collapseA") {
			k.a->set_collapsed(true);
		}
		// Selecting comes after the setup, so the start row is chosen in a tree that already has
		// its hidden or collapsed row.
		if (TreeItem *s = k.named(c.start)) {
			s->select(0);
		}
		std::istringstream in(c.keys);
		std::string word, handled;
		while (in >> word) {
			// Only the answer to the press is recorded; the release that follows is sent to
			// complete the stroke and its result is dropped.
			handled += k.g.tree->key(0, key_code(word), true, false, 0) ? 'y' : 'n';
			k.g.tree->key(0, key_code(word), false, false, 0);
		}
		EXPECT_EQ(k.name_of(k.g.tree->get_selected()), std::string(c.want)) << c.name;
		EXPECT_EQ(handled, std::string(c.handled)) << c.name;
		if (std::string(c.setup) == "collapseA") {
			EXPECT_FALSE(k.a->is_collapsed()) << c.name << ": selecting a child expands its parent";
		}
	}
}

TEST(TreeKeys, ReturnDoubleClicksTheSelectedRow) {
	KeyTree k;
	ItemSignals s;
	s.watch(k.b);
	k.b->select(0);
	EXPECT_TRUE(k.g.tree->key(13, KEY_RETURN, true, false, 0));
	EXPECT_EQ(s["double_click"], 1);
	EXPECT_EQ(s.last_column, 0);
}

// Moving down scrolls the container so that the middle of the new row falls on the middle of the
// page. Root and 20 rows are taller than the 100 pixel container, which leaves room to scroll.
TEST(TreeKeys, DownInAScrollContainerKeepsTheRowCentred) {
	Gui gui(200, 100);
	set_tree_skin(gui.skin);
	GUI::ScrollContainer *sc = memnew(GUI::ScrollContainer);
	gui.root->add(sc);
	sc->set_minimum_size(Point(200, 100));
	sc->set_expand_h(true);
	Tree *t = memnew(Tree);
	sc->set_frame(t);
	TreeItem *root = t->create_item(nullptr);
	std::vector<TreeItem *> rows;
	for (int i = 0; i < 20; i++) {
		rows.push_back(t->create_item(root));
	}
	gui.layout();
	GUI::RangeBase *v = sc->get_v_range();
	ASSERT_GT(v->get_max(), 100);
	rows[2]->select(0);
	gui.draw(); // the cursor's y is where the selection was last drawn
	int cursor = t->get_cursor_y();
	t->key(0, KEY_DOWN, true, false, 0);
	// No draw happens between the two key presses, so the cursor still holds the y of rows[2]. The
	// new row lies one ROW below it and its centre another half ROW down; taking off half a page
	// puts that centre in the middle of the view.
	int want = cursor + ROW + ROW / 2 - (int)(v->get_page() / 2);
	EXPECT_EQ((int)v->get(), want) << "page " << v->get_page();
	t->key(0, KEY_HOME, true, false, 0);
	EXPECT_EQ(v->get(), 0);
	EXPECT_EQ(t->get_selected(), rows[0]);
}

/* Mouse and editing */

// A hidden root over one row whose column 1 is the cell under test. Column 1 spans x 100 to 199.
struct EditTree {
	TreeGui g;
	TreeItem *root, *item;
	ItemSignals s;
	EditTree() :
			g(2) {
		root = g.tree->create_item(nullptr);
		item = g.tree->create_item(root);
		g.tree->set_hide_root(true);
		g.gui.layout();
		s.watch(item);
	}
	// Words: cN click column 1 at x = N in the row's middle; uN / dN left click in the upper / lower half at x = N;
	// rN right click in the upper half; wN wheel up; $ End; B Backspace; "text types the text and presses Return.
	void play(const std::string &p_script) {
		// Words are split at white space, so a typed text cannot contain a space. Keys go through
		// the window and not straight to the tree, so they reach the editor once a click has
		// opened it.
		std::istringstream in(p_script);
		std::string word;
		while (in >> word) {
			char c = word[0];
			if (c == '"') {
				for (size_t i = 1; i < word.size(); i++) {
					g.gui.window.key((unsigned char)word[i], scancode_of(word[i]), true, false, 0);
					g.gui.window.key((unsigned char)word[i], scancode_of(word[i]), false, false, 0);
				}
				g.gui.window.key(13, KEY_RETURN, true, false, 0);
				g.gui.window.key(13, KEY_RETURN, false, false, 0);
				continue;
			}
			// Has to be tested before the number is parsed below: these two words carry no digits,
			// and std::stoi throws when it finds none.
			if (word == "$" || word == "B") {
				unsigned long code = word == "$" ? KEY_END : KEY_BACKSPACE;
				g.gui.window.key(word == "$" ? 0 : 8, code, true, false, 0);
				g.gui.window.key(word == "$" ? 0 : 8, code, false, false, 0);
				continue;
			}
			int x = std::stoi(word.substr(1));
			switch (c) {
				case 'c':
					g.click(x, ROW / 2);
					break;
				case 'u':
					g.click(x, 3);
					break;
				case 'd':
					g.click(x, ROW - 3);
					break;
				case 'r':
					g.click(x, 3, GUI::BUTTON_RIGHT);
					break;
				case 'w':
					// Placed in the lower half on purpose: a left click there steps down, so a
					// step up shows that the wheel ignores which half it is over.
					g.click(x, ROW - 3, GUI::BUTTON_WHEEL_UP);
					break;
				default:
					break;
			}
		}
	}
};

// Runs each script on a new tree and checks the cell's value, the signal counts and that no editor
// is left open. In the first case End and three Backspaces erase "old" before "hello" is typed; a
// range cell showing 5 needs one Backspace. A changed range counts "edited" twice, once for the
// range's new value and once for the edit. The check box responds from x = 103 to 111, and 112 is
// already outside.
TEST(TreeEditing, SequencesOfClicksAndKeys) {
	struct Case {
		const char *name;
		GUI::TreeCellMode mode;
		bool editable;
		const char *script;
		const char *want_text; // STRING: the text; CHECK: "on" / "off"; RANGE: the value
		int edited;
		int changed;
	} cases[] = {
		{ "a second click opens the editor; Return writes", GUI::CELL_MODE_STRING, true, "c150 c150 $ B B B \"hello", "hello", 1, 0 },
		{ "one click only selects", GUI::CELL_MODE_STRING, true, "c150 \"hello", "old", 0, 0 },
		{ "a text cell that is not editable", GUI::CELL_MODE_STRING, false, "c150 c150 \"hello", "old", 0, 0 },
		{ "a number typed into a range cell", GUI::CELL_MODE_RANGE, true, "c120 c120 $ B \"42", "42", 2, 0 },
		{ "a number beyond the maximum is clamped", GUI::CELL_MODE_RANGE, true, "c120 c120 $ B \"500", "100", 2, 0 },
		{ "upper half of the spinner steps up", GUI::CELL_MODE_RANGE, true, "u195", "6", 2, 0 },
		{ "lower half of the spinner steps down", GUI::CELL_MODE_RANGE, true, "d195", "4", 2, 0 },
		{ "right click on the upper half goes to the maximum", GUI::CELL_MODE_RANGE, true, "r195", "100", 2, 0 },
		{ "the wheel steps up anywhere on the spinner", GUI::CELL_MODE_RANGE, true, "w195", "6", 2, 0 },
		{ "a range cell that is not editable", GUI::CELL_MODE_RANGE, false, "u195", "5", 0, 0 },
		{ "the check box's right edge toggles", GUI::CELL_MODE_CHECK, true, "c111", "on", 1, 0 },
		{ "one pixel further does not", GUI::CELL_MODE_CHECK, true, "c112", "off", 0, 0 },
		{ "the check box's left edge toggles", GUI::CELL_MODE_CHECK, true, "c103", "on", 1, 0 },
		{ "twice toggles back", GUI::CELL_MODE_CHECK, true, "c105 c105", "off", 2, 0 },
	};
	for (const Case &c : cases) {
		EditTree e;
		// The mode comes first because the range belongs to it: get_range(1) is used below only
		// for a cell already in range mode.
		e.item->set_cell_mode(1, c.mode);
		e.item->set_text(1, "old");
		if (c.mode == GUI::CELL_MODE_RANGE) {
			// A range cell with text offers that text as a list of choices, so "old" must be
			// cleared to get the plain number with its spinner.
			e.item->set_text(1, "");
			e.item->get_range(1)->set(5);
		}
		e.item->set_editable(1, c.editable);
		// The item has been watched since construction, so signals sent by the setup above are
		// dropped here and the counts cover the script alone.
		e.s.counts.clear();
		e.play(c.script);
		std::string got;
		if (c.mode == GUI::CELL_MODE_STRING) {
			got = str(e.item->get_text(1));
		} else if (c.mode == GUI::CELL_MODE_CHECK) {
			got = e.item->is_checked(1) ? "on" : "off";
		} else {
			got = std::to_string((int)e.item->get_range(1)->get());
		}
		EXPECT_EQ(got, std::string(c.want_text)) << c.name;
		EXPECT_EQ(e.s["edited"], c.edited) << c.name;
		EXPECT_EQ(e.s["changed"], c.changed) << c.name;
		EXPECT_FALSE(e.g.tree->get_editor_window()->is_visible()) << c.name << ": the editor is closed at the end";
	}
}

// The first click selects the cell and the second opens the editor. The item is in the first row
// because the root is hidden, so the window sits at y = 0, at column 1's left edge and with its
// full width of 100.
TEST(TreeEditing, TheLineEditorCoversTheCell) {
	EditTree e;
	e.item->set_editable(1, true);
	e.play("c150 c150");
	GUI::Window *w = e.g.tree->get_editor_window();
	ASSERT_TRUE(w->is_visible());
	EXPECT_EQ(w->get_pos(), Point(100, 0));
	EXPECT_EQ(w->get_size().x, 100);
	EXPECT_EQ(e.g.tree->get_edited_item(), e.item);
	EXPECT_EQ(e.g.tree->get_edited_column(), 1);
}

TEST(TreeEditing, TheSliderStripEditsTheRangeLive) {
	EditTree e;
	e.item->set_cell_mode(1, GUI::CELL_MODE_RANGE);
	e.item->set_editable(1, true);
	// The x position decides what a click does in a range cell: 195 hits the spinner and steps the
	// value, while 185, just left of it, opens the slider strip under the row with one click. The
	// slider then works on the cell's own range object, not on a copy.
	e.play("u185");
	GUI::HSlider *slider = e.g.tree->get_editor_slider();
	EXPECT_EQ(slider->get_range(), e.item->get_range(1));
	EXPECT_TRUE(e.g.tree->get_editor_window()->is_visible());
	EXPECT_EQ(e.g.tree->get_editor_window()->get_pos(), Point(100, ROW));
	// Changing the cell's mode deletes the range: the slider lets go of it first.
	e.item->set_cell_mode(1, GUI::CELL_MODE_STRING);
	EXPECT_EQ(slider->get_range(), nullptr);
	EXPECT_FALSE(e.g.tree->get_editor_window()->is_visible());
}

// One click opens the menu, with no earlier click to select the cell. The comma-separated text
// becomes items with IDs 0 to 2, and the chosen ID becomes the value: blue is the third, so the
// range ends at 2. Opening the menu alone counts as no edit.
TEST(TreeEditing, AChoiceCellOffersItsChoicesBelowTheRow) {
	EditTree e;
	e.item->set_cell_mode(1, GUI::CELL_MODE_RANGE);
	e.item->set_editable(1, true);
	e.item->set_text(1, "red,green,blue");
	e.play("c120");
	GUI::PopUpMenu *menu = e.g.tree->get_popup_menu();
	ASSERT_TRUE(menu);
	ASSERT_TRUE(menu->is_visible());
	EXPECT_EQ(menu->get_pos(), Point(100, ROW));
	const char *choices[] = { "red", "green", "blue" };
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(widget_test::str(menu->get_item_text(k)), choices[k]);
	}
	EXPECT_FALSE(menu->has_ID(3));
	EXPECT_EQ(e.s["edited"], 0);
	// The menu has just appeared, so the window is laid out again before keys are sent to it.
	e.g.gui.layout();
	// Tab focuses the first choice; Down moves on to the third.
	unsigned long keys[] = { KEY_TAB, KEY_DOWN, KEY_DOWN, KEY_RETURN };
	for (unsigned long k : keys) {
		e.g.gui.window.key(0, k, true, false, 0);
		e.g.gui.window.key(0, k, false, false, 0);
	}
	EXPECT_FALSE(menu->is_visible());
	EXPECT_EQ(e.item->get_range(1)->get(), 2);
	// Once for the range's change of value, once for the choice.
	EXPECT_EQ(e.s["edited"], 2);
}

// The right end of a custom cell, here x = 195, only asks for a popup and hands over a rectangle
// that starts under the row at column 1's left edge. Further left, at 150, the click counts as an
// edit instead.
TEST(TreeEditing, CustomCellsAskForTheirPopupBelowTheRow) {
	EditTree e;
	e.item->set_cell_mode(1, GUI::CELL_MODE_CUSTOM);
	e.item->set_editable(1, true);
	e.play("c195");
	EXPECT_EQ(e.s["custom_popup"], 1);
	EXPECT_EQ(e.s.popup_rect, GUI::Rect(Point(100, ROW), Point(100, ROW)));
	e.play("c150");
	EXPECT_EQ(e.s["edited"], 1) << "left of the arrow a selected cell is edited";
}

// The root is hidden, so A is the first row and its box is at x = 5. In multi-selection mode a
// click with Ctrl toggles the cell, sending "selected" the first time and "deselected" the second.
TEST(TreeMouse, CollapseBoxAndMultiSelection) {
	KeyTree k;
	ItemSignals s;
	s.watch(k.a);
	// Collapsing A also removes A1 and A2 from view, which moves B up to the second row for the
	// click further down.
	k.g.click(5, ROW / 2);
	EXPECT_TRUE(k.a->is_collapsed());
	EXPECT_EQ(s["collapsed"], 1);
	EXPECT_EQ(k.g.tree->get_selected(), nullptr) << "the box does not select";
	k.g.click(5, ROW + ROW / 2); // B, now the second row, shows no box
	EXPECT_EQ(k.g.tree->get_selected(), nullptr);
	k.g.tree->set_select_mode(Tree::SELECT_MULTI);
	k.g.click(100, ROW / 2);
	EXPECT_FALSE(k.a->is_selected(0)) << "without Ctrl no change";
	k.g.click(100, ROW / 2, GUI::BUTTON_LEFT, KEY_MASK_CTRL);
	EXPECT_TRUE(k.a->is_selected(0));
	EXPECT_EQ(s["selected"], 1);
	k.g.click(100, ROW / 2, GUI::BUTTON_LEFT, KEY_MASK_CTRL);
	EXPECT_FALSE(k.a->is_selected(0));
	EXPECT_EQ(s["deselected"], 1);
}

// The tree stops growing at the display's 100 pixels and keeps a scroll offset of its own. Clicks
// must add that offset before looking up a row, and key moves must adjust it to show the
// selection.
TEST(TreeScrolling, ATreeTallerThanTheDisplayScrollsItsRows) {
	TreeGui g(1, 100);
	TreeItem *root = g.tree->create_item(nullptr);
	std::vector<TreeItem *> rows;
	for (int i = 0; i < 30; i++) {
		rows.push_back(g.tree->create_item(root));
	}
	g.gui.layout();
	EXPECT_EQ(g.tree->get_minimum_size().y, 100) << "no taller than the display";
	EXPECT_EQ(g.gui.window.get_size().y, 100);
	rows[0]->select(0);
	g.tree->key(0, KEY_END, true, false, 0);
	EXPECT_EQ(g.tree->get_selected(), rows[29]);
	// The visible root and 30 rows make 31 rows of content, so the furthest offset is their height
	// less the 100 pixels shown.
	EXPECT_EQ(g.tree->get_scroll(), 31 * ROW - 100);
	// The last row is now at the bottom of the tree, and a click there hits it.
	g.click(100, 95);
	EXPECT_EQ(g.tree->get_selected(), rows[29]);
	// With the offset at its end, y = 5 lies 95 pixels above the bottom of the content. That is
	// more than four rows and at most five, so the click lands on the fifth row from the end,
	// rows[25].
	g.click(100, 5);
	EXPECT_EQ(g.tree->get_selected(), rows[25]);
	g.tree->key(0, KEY_HOME, true, false, 0);
	EXPECT_EQ(g.tree->get_scroll(), 0);
	g.click(100, 50, GUI::BUTTON_WHEEL_DOWN);
	EXPECT_EQ(g.tree->get_scroll(), ROW);
	// Starts from rows[0], which Home selected, as the wheel scrolled without moving the
	// selection. Five steps reach rows[5], the seventh row counting the root; its lower edge is at
	// 7 * ROW, so the offset is just enough to bring that edge to the bottom of the display.
	for (int i = 0; i < 5; i++) {
		g.tree->key(0, KEY_DOWN, true, false, 0);
	}
	EXPECT_EQ(g.tree->get_selected(), rows[5]);
	EXPECT_EQ(g.tree->get_scroll(), 7 * ROW - 100) << "the selected row stays in view";
}

} // namespace
