// Tree items: column counts, the root, cell modes and their setters, the selection rule's signals, the walks, and what removing items leaves behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/widgets/tree_test_fixture.h"
#include "os/keyboard.h"

using GUI::Point;
using GUI::Tree;
using GUI::TreeItem;
using namespace widget_test;

namespace {

// The tests build small trees and check what a caller can observe: links between items, return
// values, signal counts and reported errors. Those on links, modes and selection use a bare tree
// and call its items directly, while those on the editor and the drawn rows go through a window,
// where layout runs before the clicks. Deleting a tree takes its attached items along, but a
// detached subtree is left to the test. The last test applies seeded random changes to a tree and
// to a plain model in step, then compares height, clicks and walk order.
TEST(TreeItems, ColumnCountIsClampedToOneTo255) {
	struct Case {
		int asked;
		int got;
	} cases[] = { { 0, 1 }, { -4, 1 }, { 1, 1 }, { 7, 7 }, { 255, 255 }, { 300, 255 } };
	for (const Case &c : cases) {
		Tree *t = memnew(Tree(c.asked));
		EXPECT_EQ(t->get_column_count(), c.got) << c.asked;
		// Asking for 300 columns gives 255, so index 254 has the width 10 and index 255 is out of
		// range and answers -1.
		EXPECT_EQ(t->get_column_width(c.got - 1), 10) << c.asked;
		EXPECT_EQ(t->get_column_width(c.got), -1) << c.asked;
		memdelete(t);
	}
}

TEST(TreeItems, ASecondRootTakesTheFirstAsItsOnlyChild) {
	Tree *t = memnew(Tree);
	TreeItem *a = t->create_item(nullptr);
	TreeItem *a1 = t->create_item(a);
	EXPECT_TRUE(a->get_show_collapsed());
	// A null parent asks for a root. As one exists, the new item takes its place and the old root
	// moves below it with its own child a1 still attached.
	TreeItem *b = t->create_item(nullptr);
	EXPECT_EQ(t->get_root_item(), b);
	EXPECT_EQ(b->get_childs(), a);
	EXPECT_EQ(a->get_parent(), b);
	EXPECT_EQ(a->get_next(), nullptr);
	EXPECT_EQ(a->get_childs(), a1);
	memdelete(a1);
	EXPECT_TRUE(a->get_show_collapsed()) << "deleting the children leaves the box";
	// Deleting b takes a along, and the tree has to forget its root here, because deleting the
	// tree afterwards would otherwise reach freed items.
	memdelete(b);
	EXPECT_EQ(t->get_root_item(), nullptr);
	memdelete(t);
}

TEST(TreeItems, CellModesAndTheirSetters) {
	Tree *t = memnew(Tree(2));
	TreeItem *i = t->create_item(nullptr);
	ItemSignals s;
	s.watch(i);
	i->set_cell_mode(1, GUI::CELL_MODE_RANGE);
	GUI::RangeBase *r = i->get_range(1);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->get_max(), 100);
	i->set_cell_mode(1, GUI::CELL_MODE_RANGE);
	EXPECT_EQ(i->get_range(1), r) << "the same mode again makes no range";
	EXPECT_EQ(s["changed"], 1);
	r->set(5);
	EXPECT_EQ(s["edited"], 1) << "the own range's value reaches edited_signal";
	i->set_cell_mode(1, GUI::CELL_MODE_CHECK);
	EXPECT_FALSE(i->is_checked(1));
	EXPECT_EQ(i->get_range(1), nullptr);
	i->set_checked(1, true);
	i->set_checked(1, true);
	// The four are the switch to range mode, the switch to check mode and the two set_checked
	// calls. Setting the range's value counted as an edit, not as a change.
	EXPECT_EQ(s["changed"], 4) << "set_checked emits even when unchanged";
	EXPECT_TRUE(i->is_checked(1));

	// Mode-restricted setters and bad columns do nothing and emit nothing.
	s.counts.clear();
	GUI::Range shared;
	// Column 0 is still in string mode and column 1 in check mode, so the first three calls each
	// meet a cell of the wrong mode. Columns 2 and -1 lie outside the two that exist.
	i->set_range(0, &shared, false);
	i->set_bitmap(1, 7);
	i->set_checked(0, true);
	i->set_text(2, "x");
	i->set_text(-1, "x");
	EXPECT_EQ(s["changed"], 0);
	EXPECT_EQ(i->get_range(0), nullptr);
	EXPECT_EQ(i->get_bitmap(1), -1);
	EXPECT_EQ(i->get_text(2).length(), 0);
	EXPECT_EQ(i->get_cell_mode(9), GUI::CELL_MODE_STRING);

	i->set_cell_mode(0, GUI::CELL_MODE_RANGE);
	i->set_range(0, &shared, false);
	EXPECT_EQ(i->get_range(0), &shared);
	shared.set(3);
	EXPECT_EQ(s["edited"], 0) << "a range given by set_range is not followed";
	memdelete(t);
	// The range is a local variable handed over with false, so the tree must neither delete it nor
	// change its value.
	EXPECT_EQ(shared.get(), 3) << "a shared range outlives the tree";
}

TEST(TreeItems, SingleSelectionSignalsEveryOtherCell) {
	Tree *t = memnew(Tree(2));
	// Each number is the index of the item's parent in the same list, and -1 marks the root. Here
	// three items share one root, whereas { -1, 0, 1, 2 } is a chain.
	std::vector<TreeItem *> items = make_items(t, { -1, 0, 0, 0 }); // root, A, B, C
	TreeItem *a = items[1], *b = items[2];
	std::vector<ItemSignals> s(4);
	a->select(0);
	// Watching starts after the first select, so the signals of that call are not in the counts.
	for (int k = 0; k < 4; k++) {
		s[k].watch(items[k]);
	}
	b->select(1);
	EXPECT_FALSE(a->is_selected(0));
	EXPECT_TRUE(b->is_selected(1));
	// Four items with two columns make eight cells. Each cell but the chosen one emits deselected,
	// selected before or not, so b emits once for its column 0 and the others twice each. The
	// column passed along is the chosen one, 1, even from a cell in column 0.
	int want_deselected[] = { 2, 2, 1, 2 };
	for (int k = 0; k < 4; k++) {
		EXPECT_EQ(s[k]["deselected"], want_deselected[k]) << k;
		EXPECT_EQ(s[k]["selected"], k == 2 ? 1 : 0) << k;
		EXPECT_EQ(s[k].last_column, 1) << "the clicked column is passed " << k;
	}
	b->select(1);
	EXPECT_EQ(s[2]["selected"], 1) << "no second selected_signal";
	EXPECT_EQ(s[0]["deselected"], 4);
	EXPECT_EQ(t->get_selected(), b);
	memdelete(t);
}

TEST(TreeItems, RowAndMultiSelection) {
	Tree *t = memnew(Tree(2));
	std::vector<TreeItem *> items = make_items(t, { -1, 0, 0 });
	ItemSignals s;
	s.watch(items[1]);
	t->set_select_mode(Tree::SELECT_ROW);
	t->select_single_item(items[1], items[0], 1);
	t->select_single_item(items[1], items[0], 1);
	// Each call emits once for the row, not once for each of the two cells it selects.
	EXPECT_EQ(s["selected"], 2) << "a selected row emits again";
	EXPECT_TRUE(items[1]->is_selected(0));
	EXPECT_TRUE(items[1]->is_selected(1));
	t->select_single_item(items[2], items[0], 0);
	EXPECT_FALSE(items[1]->is_selected(0));
	EXPECT_EQ(s["deselected"], 2) << "once per selected cell of the other row";
	EXPECT_EQ(t->get_selected(), items[2]);

	// Outside single mode select() sets only its own cell.
	items[2]->deselect(0);
	items[2]->deselect(1);
	t->set_select_mode(Tree::SELECT_MULTI);
	t->select_single_item(items[1], items[0], 0);
	EXPECT_FALSE(items[1]->is_selected(0)) << "the rule does nothing in multi mode";
	items[1]->select(0);
	items[2]->select(1);
	EXPECT_TRUE(items[1]->is_selected(0));
	EXPECT_FALSE(items[1]->is_selected(1));

	items[1]->set_selectable(1, false);
	items[1]->select(1);
	EXPECT_FALSE(items[1]->is_selected(1));
	s.counts.clear();
	items[1]->deselect(1);
	EXPECT_EQ(s["deselected"], 0) << "an unselectable cell is not deselected";

	// The iterator over selected cells.
	std::vector<std::pair<TreeItem *, int> > found;
	TreeItem *it = nullptr;
	int col = 0;
	// Both variables are the iterator's state: a null item starts the search, and each call goes
	// on from the cell found last. After the last cell the call returns false and sets the item
	// back to null, ready for a new round.
	while (t->get_selected(&it, &col)) {
		found.push_back({ it, col });
	}
	ASSERT_EQ(found.size(), 2u);
	EXPECT_EQ(found[0], std::make_pair(items[1], 0));
	EXPECT_EQ(found[1], std::make_pair(items[2], 1));
	EXPECT_EQ(it, nullptr);
	EXPECT_FALSE(t->get_selected(nullptr, &col));
	memdelete(t);
}

TEST(TreeItems, SelectingExpandsTheParentOnly) {
	Tree *t = memnew(Tree);
	std::vector<TreeItem *> i = make_items(t, { -1, 0, 1, 2 });
	TreeItem *root = i[0], *a = i[1], *a1 = i[2], *a11 = i[3];
	root->set_collapsed(true);
	a->set_collapsed(true);
	a1->set_collapsed(true);
	// The items form one chain, so a11 is still out of sight afterwards: its parent a1 is open,
	// but a and the root above it stay collapsed.
	a11->select(0);
	EXPECT_FALSE(a1->is_collapsed());
	EXPECT_TRUE(a->is_collapsed());
	EXPECT_TRUE(root->is_collapsed());
	memdelete(t);
}

TEST(TreeItems, TheVisibleWalkSkipsAllChildrenBehindAHiddenFirstChild) {
	Tree *t = memnew(Tree);
	std::vector<TreeItem *> i = make_items(t, { -1, 0, 1, 1, 0 });
	TreeItem *a = i[1], *a1 = i[2], *a2 = i[3], *b = i[4];
	a1->set_hiden(true);
	// The root holds a and b, and a holds a1 and a2. With a1 hidden, the visible walk leaves a for
	// b and misses a2, which is not hidden itself. Started from a1, the same walk does reach a2.
	EXPECT_EQ(a->get_next_in_tree(true), b);
	EXPECT_EQ(a->get_next_in_tree(false), a1);
	EXPECT_EQ(a1->get_next_in_tree(true), a2);
	a->set_collapsed(true);
	EXPECT_EQ(a->get_next_in_tree(false), a1) << "collapsed subtrees are entered";
	t->unhide_all();
	EXPECT_FALSE(a1->is_hiden());
	memdelete(t);
}

TEST(TreeItems, RemoveChildDetachesAndReportsAStranger) {
	test_support::ReportCapture capture;
	Tree *t = memnew(Tree);
	std::vector<TreeItem *> i = make_items(t, { -1, 0, 0, 2 });
	TreeItem *root = i[0], *a = i[1], *b = i[2], *b1 = i[3];
	// The selected cell is on the child of the item removed next, so clearing the selection has to
	// cover the whole subtree and not just b.
	b1->select(0);
	root->remove_child(b);
	EXPECT_EQ(b->get_parent(), nullptr);
	EXPECT_EQ(a->get_next(), nullptr);
	EXPECT_EQ(t->get_selected(), nullptr) << "the detached subtree took its selection along";
	EXPECT_FALSE(b1->is_selected(0));
	root->remove_child(b);
	EXPECT_TRUE(has_report(capture, "Unable to delete child (unexistent)"));
	// The tree goes first; the detached subtree is deleted afterwards without reaching it.
	memdelete(t);
	memdelete(b);
}

TEST(TreeItems, AParentOfAnotherTreeIsRefused) {
	test_support::ReportCapture capture;
	Tree *t1 = memnew(Tree);
	Tree *t2 = memnew(Tree(3));
	TreeItem *r1 = t1->create_item(nullptr);
	EXPECT_EQ(t2->create_item(r1), nullptr);
	EXPECT_TRUE(has_report(capture, "Can't create new TreeItem"));
	// The refused call must leave the other tree's item without a half-linked child.
	EXPECT_EQ(r1->get_childs(), nullptr);
	memdelete(t1);
	memdelete(t2);
}

TEST(TreeItems, NestingBeyondTheLimitIsRefusedNotOverflowed) {
	test_support::ReportCapture capture;
	Tree *t = memnew(Tree);
	TreeItem *deepest = t->create_item(nullptr);
	int depth = 1;
	// The loop ends when create_item returns null at the nesting limit. The assertion inside stops
	// the test if no limit takes effect.
	while (TreeItem *c = t->create_item(deepest)) {
		deepest = c;
		depth++;
		ASSERT_LT(depth, 100000);
	}
	EXPECT_GE(depth, 1000);
	EXPECT_TRUE(has_report(capture, "Can't create new TreeItem"));
	// A single selection signals cells all over the tree, so this call and the deletion below have
	// to cope with the deepest chain the limit allows.
	deepest->select(0);
	EXPECT_EQ(t->get_selected(), deepest);
	memdelete(t);
}

TEST(TreeItems, DeletingTheEditedOrSelectedItemClearsTheTreesHoldOnIt) {
	TreeGui g(1);
	TreeItem *root = g.tree->create_item(nullptr);
	TreeItem *a = g.tree->create_item(root);
	a->set_editable(0, true);
	a->set_text(0, "a");
	g.gui.layout();
	// The root fills the first row, so ROW + 5 falls on a in the second. After two clicks on the
	// editable cell its editor is open.
	g.click(100, ROW + 5);
	g.click(100, ROW + 5);
	ASSERT_EQ(g.tree->get_edited_item(), a);
	ASSERT_TRUE(g.tree->get_editor_window()->is_visible());
	memdelete(a);
	EXPECT_EQ(g.tree->get_edited_item(), nullptr);
	EXPECT_EQ(g.tree->get_selected(), nullptr);
	EXPECT_FALSE(g.tree->get_editor_window()->is_visible());
	// An entry that arrives after the edited item is gone must find nothing to write to.
	g.tree->line_edit_enter_slot("late");
	EXPECT_EQ(root->get_childs(), nullptr);
}

TEST(TreeItems, ATreeDeletedWithItsEditorOpenTakesTheEditorAlong) {
	TreeGui g(1);
	std::vector<TreeItem *> i = make_items(g.tree, { -1, 0 });
	i[1]->set_editable(0, true);
	g.gui.layout();
	g.click(100, ROW + 5);
	g.click(100, ROW + 5);
	ASSERT_TRUE(g.tree->get_editor_window()->is_visible());
	// Layout and drawing go on in the same window below, so nothing there may still point to the
	// tree.
	memdelete(g.tree);
	// The window goes on without the tree or its editor: keys and clicks reach nothing stale.
	g.gui.window.key(13, KEY_RETURN, true, false, 0);
	g.click(100, 5);
	g.gui.layout();
	g.gui.draw();
}

/* Random changes against a reference model of the visible rows. */

struct ModelNode {
	// Index of the parent in Model::nodes, or -1 for the root.
	int parent;
	// Indexes of the children in order of creation, which is also their order in the tree.
	std::vector<int> kids;
	bool collapsed = false;
	bool hidden = false;
	// Dead nodes stay in the vector, so the indexes held by other nodes remain valid.
	bool alive = true;
	TreeItem *item = nullptr;
};

struct Model {
	std::vector<ModelNode> nodes;

	int depth(int p_n) const {
		int d = 0;
		for (int n = p_n; nodes[n].parent >= 0; n = nodes[n].parent) {
			d++;
		}
		return d;
	}
	void kill(int p_n) {
		nodes[p_n].alive = false;
		for (int k : nodes[p_n].kids) {
			kill(k);
		}
		nodes[p_n].kids.clear();
	}
	// Not for the root, whose parent index is -1. The node leaves its parent's list, and its whole
	// subtree is marked dead, as deleting the item also deletes its descendants.
	void remove(int p_n) {
		std::vector<int> &siblings = nodes[nodes[p_n].parent].kids;
		for (size_t i = 0; i < siblings.size(); i++) {
			if (siblings[i] == p_n) {
				siblings.erase(siblings.begin() + (long)i);
				break;
			}
		}
		kill(p_n);
	}
	// The drawn rows in order, with each row's level of indentation.
	void rows(int p_n, bool p_hide_root, std::vector<std::pair<int, int> > &r_rows, int p_level) const {
		const ModelNode &n = nodes[p_n];
		if (n.hidden) {
			return;
		}
		// A root that is not shown adds no row and no level: its children are then at level 0
		// instead of 1.
		bool shown = !(p_n == 0 && p_hide_root);
		if (shown) {
			r_rows.push_back({ p_n, p_level });
		}
		if (n.collapsed) {
			return;
		}
		for (int k : n.kids) {
			rows(k, p_hide_root, r_rows, shown ? p_level + 1 : p_level);
		}
	}
	// Pre-order that skips hidden items and, behind a hidden first child, all its siblings.
	void keyboard_order(int p_n, std::vector<int> &r_order) const {
		r_order.push_back(p_n);
		const ModelNode &n = nodes[p_n];
		// Unlike rows(), this ignores collapsed, as the walk enters collapsed items. If the first
		// of two children is hidden, rows() still lists the second but this order has neither. If
		// only the second is hidden, the first stays.
		if (n.kids.empty() || nodes[n.kids[0]].hidden) {
			return;
		}
		for (int k : n.kids) {
			if (!nodes[k].hidden) {
				keyboard_order(k, r_order);
			}
		}
	}
	std::vector<int> alive_nodes(bool p_with_root) const {
		std::vector<int> out;
		for (size_t i = p_with_root ? 0 : 1; i < nodes.size(); i++) {
			if (nodes[i].alive) {
				out.push_back((int)i);
			}
		}
		return out;
	}
};

TEST(TreeItems, RandomChangesKeepTheVisibleRowsOfAReferenceModel) {
	for (unsigned seed = 1; seed <= 12; seed++) {
		bool hide_root = seed % 3 == 0;
		TreeGui g(1, 4000);
		g.tree->set_hide_root(hide_root);
		Model m;
		m.nodes.push_back(ModelNode{ -1, {} });
		m.nodes[0].item = g.tree->create_item(nullptr);
		std::mt19937 rng(seed);
		for (int step = 0; step < 120; step++) {
			int op = (int)(rng() % 10);
			// Only additions may pick the root. Deleting, collapsing and hiding choose from the
			// other nodes, so the root lasts for the whole run.
			std::vector<int> alive = m.alive_nodes(op < 5);
			// With nothing but the root left, the step becomes an addition.
			if (alive.empty()) {
				op = 0;
				alive = m.alive_nodes(true);
			}
			int n = alive[rng() % alive.size()];
			if (op < 5) {
				if (m.depth(n) >= 8) {
					continue;
				}
				TreeItem *item = g.tree->create_item(m.nodes[n].item);
				ASSERT_NE(item, nullptr);
				m.nodes.push_back(ModelNode{ n, {} });
				m.nodes.back().item = item;
				// The parent is looked up by index again because the push_back above may have
				// moved the nodes, which would leave an earlier reference dangling.
				m.nodes[n].kids.push_back((int)m.nodes.size() - 1);
			} else if (op < 7) {
				memdelete(m.nodes[n].item);
				// The model has to drop the descendants too, or a later step could pick an item
				// that is already freed.
				m.remove(n);
			} else if (op < 9) {
				m.nodes[n].collapsed = !m.nodes[n].collapsed;
				m.nodes[n].item->set_collapsed(m.nodes[n].collapsed);
			} else if (n != 0) {
				m.nodes[n].hidden = !m.nodes[n].hidden;
				m.nodes[n].item->set_hiden(m.nodes[n].hidden);
			}
		}
		g.gui.layout();
		std::vector<std::pair<int, int> > rows;
		m.rows(0, hide_root, rows, 0);
		// An undrawn root still adds its vertical spacing to the height: three rows below it give
		// 3 * ROW + TREE_VSPACING.
		int own_root = hide_root && !m.nodes[0].hidden ? TREE_VSPACING : 0;
		EXPECT_EQ(g.tree->get_item_height(m.nodes[0].item), (int)rows.size() * ROW + own_root) << "seed " << seed;
		// Each row is where the model puts it: a click on it selects its item.
		for (size_t k = 0; k < rows.size(); k++) {
			g.click(150, (int)k * ROW + ROW / 2);
			EXPECT_EQ(g.tree->get_selected(), m.nodes[rows[k].first].item) << "seed " << seed << " row " << k;
		}
		std::vector<int> order;
		m.keyboard_order(0, order);
		size_t k = 0;
		for (TreeItem *i = m.nodes[0].item; i; i = i->get_next_in_tree(true), k++) {
			// Stops a walk that runs on too long before it reads past the expected order; the
			// comparison after the loop catches one that ends early.
			ASSERT_LT(k, order.size()) << "seed " << seed;
			EXPECT_EQ(i, m.nodes[order[k]].item) << "seed " << seed << " step " << k;
		}
		EXPECT_EQ(k, order.size()) << "seed " << seed;
	}
}

} // namespace
