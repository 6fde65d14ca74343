// Tree items: the cells and their modes, the links between items, and what an item does to its tree when it changes or goes.
#include "gui/widgets/tree.h"

#include "gui/base/frame.h"
#include "gui/widgets/range_owner.h"
#include "os/memory.h"
#include "types/no_raise_scope.h"

namespace GUI {

static const char *const TREE_FILE = "gui/widgets/tree";

TreeItem::Cell::Cell() :
		mode(CELL_MODE_STRING),
		range(nullptr),
		custom_color(0, 0, 0, 255),
		has_custom_color(false),
		own_range(false),
		selected(false),
		selectable(true),
		editable(false) {
	// The whole word is cleared through the pointer first, so no stale byte is left in it.
	bitmap = -1;
}

TreeItem::TreeItem(Tree *p_tree) :
		cells(nullptr),
		collapsed(false),
		hiden(false),
		show_collapsed(false),
		parent(nullptr),
		next(nullptr),
		prev(nullptr),
		childs(nullptr),
		tree(p_tree) {
	cells = memnew_arr(Cell, p_tree->column_count);
}

void TreeItem::append_child(TreeItem *p_child) {
	p_child->parent = this;
	p_child->next = nullptr;
	if (childs) {
		TreeItem *last = childs->prev;
		last->next = p_child;
		p_child->prev = last;
		childs->prev = p_child;
	} else {
		childs = p_child;
		p_child->prev = p_child;
	}
}

void TreeItem::unlink_child(TreeItem *p_child) {
	if (p_child == childs) {
		childs = p_child->next;
		if (childs) {
			childs->prev = p_child->prev; // the last stays the last
		}
	} else {
		p_child->prev->next = p_child->next;
		if (p_child->next) {
			p_child->next->prev = p_child->prev;
		} else {
			childs->prev = p_child->prev; // the one before is the last now
		}
	}
	p_child->parent = nullptr;
	p_child->next = nullptr;
	p_child->prev = nullptr;
}

bool TreeItem::valid(int p_column) const {
	return tree && cells && p_column >= 0 && p_column < tree->column_count;
}

void TreeItem::release_range(Cell &p_cell) {
	if (p_cell.mode != CELL_MODE_RANGE || !p_cell.range) {
		return;
	}
	if (tree) {
		tree->slider_let_go(p_cell.range);
	}
	if (p_cell.own_range) {
		if (RangeOwner::range_destroy_hook) {
			RangeOwner::range_destroy_hook(p_cell.range);
		}
		memdelete(p_cell.range);
	}
	p_cell.range = nullptr;
	p_cell.own_range = false;
}

void TreeItem::set_cell_mode(int p_column, TreeCellMode p_mode) {
	if (!valid(p_column) || cells[p_column].mode == p_mode) {
		return;
	}
	Cell &c = cells[p_column];
	if (c.mode == CELL_MODE_RANGE) {
		if (c.own_range) {
			release_range(c);
		} else if (c.range && tree) {
			tree->slider_let_go(c.range);
		}
	}
	c.range = nullptr;
	switch (p_mode) {
		case CELL_MODE_CHECK:
			c.checked = false;
			break;
		case CELL_MODE_RANGE: {
			Range *r = memnew(Range);
			c.range = r;
			c.own_range = true;
			c.text = String();
			r->value_changed_signal.connect(Method1<double>(
					Method2<double, TreeItem *>(Method3<double, TreeItem *, int>(tree, &Tree::item_range_changed), p_column),
					this));
		} break;
		default:
			c.bitmap = -1;
			break;
	}
	c.mode = p_mode;
	changed_signal.call(p_column);
}

TreeCellMode TreeItem::get_cell_mode(int p_column) const {
	return valid(p_column) ? cells[p_column].mode : CELL_MODE_STRING;
}

void TreeItem::set_checked(int p_column, bool p_checked) {
	if (!valid(p_column) || cells[p_column].mode != CELL_MODE_CHECK) {
		return;
	}
	cells[p_column].checked = p_checked;
	changed_signal.call(p_column);
}

bool TreeItem::is_checked(int p_column) const {
	return valid(p_column) && cells[p_column].mode == CELL_MODE_CHECK && cells[p_column].checked;
}

void TreeItem::set_text(int p_column, String p_text) {
	if (!valid(p_column)) {
		return;
	}
	cells[p_column].text = p_text;
	changed_signal.call(p_column);
}

String TreeItem::get_text(int p_column) const {
	return valid(p_column) ? cells[p_column].text : String();
}

static bool has_bitmap_word(TreeCellMode p_mode) {
	return p_mode == CELL_MODE_STRING || p_mode == CELL_MODE_BITMAP || p_mode == CELL_MODE_CUSTOM;
}

void TreeItem::set_bitmap(int p_column, int p_bitmap) {
	if (!valid(p_column) || !has_bitmap_word(cells[p_column].mode)) {
		return;
	}
	cells[p_column].bitmap = p_bitmap;
	changed_signal.call(p_column);
}

int TreeItem::get_bitmap(int p_column) const {
	return valid(p_column) && has_bitmap_word(cells[p_column].mode) ? cells[p_column].bitmap : -1;
}

void TreeItem::set_range(int p_column, RangeBase *p_range, bool p_own) {
	if (!valid(p_column) || cells[p_column].mode != CELL_MODE_RANGE) {
		return;
	}
	Cell &c = cells[p_column];
	if (c.range != p_range) {
		release_range(c);
	}
	c.range = p_range;
	c.own_range = p_own;
	changed_signal.call(p_column);
}

RangeBase *TreeItem::get_range(int p_column) const {
	return valid(p_column) && cells[p_column].mode == CELL_MODE_RANGE ? cells[p_column].range : nullptr;
}

void TreeItem::set_selectable(int p_column, bool p_selectable) {
	if (valid(p_column)) {
		cells[p_column].selectable = p_selectable;
	}
}

bool TreeItem::is_selectable(int p_column) const {
	return valid(p_column) && cells[p_column].selectable;
}

bool TreeItem::is_selected(int p_column) const {
	return valid(p_column) && cells[p_column].selected;
}

void TreeItem::select(int p_column) {
	if (!valid(p_column) || !cells[p_column].selectable) {
		return;
	}
	if (tree->select_mode == Tree::SELECT_SINGLE) {
		tree->select_single_item(this, tree->root, p_column);
		return;
	}
	cells[p_column].selected = true;
	selected_signal.call(p_column);
}

void TreeItem::deselect(int p_column) {
	if (!valid(p_column) || !cells[p_column].selectable) {
		return;
	}
	cells[p_column].selected = false;
	deselected_signal.call(p_column);
}

void TreeItem::set_editable(int p_column, bool p_editable) {
	if (!valid(p_column)) {
		return;
	}
	cells[p_column].editable = p_editable;
	changed_signal.call(p_column);
}

bool TreeItem::is_editable(int p_column) const {
	return valid(p_column) && cells[p_column].editable;
}

void TreeItem::set_custom_color(int p_column, const Color &p_color) {
	if (!valid(p_column)) {
		return;
	}
	cells[p_column].custom_color = p_color;
	cells[p_column].has_custom_color = true;
	changed_signal.call(p_column);
}

void TreeItem::clear_custom_color(int p_column) {
	if (!valid(p_column)) {
		return;
	}
	cells[p_column].has_custom_color = false;
	changed_signal.call(p_column);
}

void TreeItem::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed) {
		return;
	}
	collapsed = p_collapsed;
	// A slot may delete this item: only the tree is used after the emission.
	// The scope keeps the tree (and the items of a clear) until the call is
	// over, and the watch tells whether a slot deleted the tree meanwhile.
	Tree *t = tree;
	HandlerScope scope;
	Frame::Watch watch(t);
	collapsed_signal.call();
	if (t && !watch.gone()) {
		t->check_minimum_size();
		t->update();
	}
}

void TreeItem::set_hiden(bool p_hiden) {
	hiden = p_hiden;
	// A script's override of the tree's calls may clear the tree: this item is then no longer its.
	Tree *t = tree;
	if (t) {
		HandlerScope scope;
		t->check_minimum_size();
		t->update();
	}
}

static TreeItem *next_shown(TreeItem *p_from, bool p_skip_hidden) {
	while (p_from && p_skip_hidden && p_from->is_hiden()) {
		p_from = p_from->get_next(false);
	}
	return p_from;
}

TreeItem *TreeItem::get_next(bool p_skip_hidden) const {
	return next_shown(next, p_skip_hidden);
}

TreeItem *TreeItem::get_next_in_tree(bool p_skip_hidden) const {
	if (childs && !(p_skip_hidden && childs->hiden)) {
		return childs;
	}
	for (const TreeItem *i = this; i; i = i->parent) {
		TreeItem *n = i->get_next(p_skip_hidden);
		if (n) {
			return n;
		}
	}
	return nullptr;
}

void TreeItem::remove_child(TreeItem *p_child) {
	// Every child, and only a child, names this item as its parent.
	if (!p_child || p_child->parent != this) {
		__print_error(TREE_FILE, 285, "Unable to delete child (unexistent)");
		return;
	}
	unlink_child(p_child);
	if (tree) {
		// Listed first: the tree's calls in forget_subtree may be a script's
		// overrides, which may clear the tree (this item then leaves it).
		Tree *t = tree;
		t->detached.push_back(p_child);
		HandlerScope scope;
		t->forget_subtree(p_child, false);
	}
}

void (*TreeItem::destroy_hook)(TreeItem *p_item) = nullptr;
void (*TreeItem::freed_hook)(const void *p_item) = nullptr;

TreeItem::~TreeItem() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	if (destroy_hook) {
		destroy_hook(this);
	}
	// Children go first, one at a time, each unlinked before it is freed, so
	// that none of them finds a half-destroyed parent.
	while (childs) {
		TreeItem *c = childs;
		unlink_child(c);
		memdelete(c);
	}
	if (parent) {
		parent->unlink_child(this);
	}
	if (tree) {
		if (tree->root == this) {
			tree->root = nullptr;
		}
		tree->forget_subtree(this, true);
	}
	if (cells && tree) {
		for (int i = 0; i < tree->column_count; i++) {
			release_range(cells[i]);
		}
	} else if (cells) {
		// The tree went first: its slider went with it, so only own ranges remain to free.
		// The column count went with the tree too; the array keeps its own.
		for (uint32_t i = 0; i < memarr_len(cells); i++) {
			if (cells[i].mode == CELL_MODE_RANGE && cells[i].own_range && cells[i].range) {
				if (RangeOwner::range_destroy_hook) {
					RangeOwner::range_destroy_hook(cells[i].range);
				}
				memdelete(cells[i].range);
			}
		}
	}
	if (cells) {
		memdelete_arr(cells);
	}
	if (freed_hook) {
		freed_hook(this);
	}
}

} // namespace GUI
