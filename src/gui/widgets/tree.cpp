// Tree: item management and the selection rule, the column layout and row heights, and drawing.
#include "gui/widgets/tree.h"

#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/containers/scroll_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/range_owner.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/tree_private.h"
#include "os/memory.h"

namespace GUI {

// Every walk over the items recurses once per level: a deeper tree is refused,
// so no script can build one that overflows the stack.
static const int MAX_TREE_DEPTH = 2048;

// The column count is held to 1..255 and never changes here: 0 gives 1 and 300 gives 255. The
// three per-column arrays are sized by it, as are the walks over an item's cells. Each column
// starts 10 pixels wide and expanding, until resize() shares out the real width.
Tree::Tree(int p_columns, int p_collapsed_bitmap, int p_expanded_bitmap, bool p_draw_focus) :
		column_min_widths(nullptr),
		column_expand(nullptr),
		column_count(p_columns <= 0 ? 1 : (p_columns > 255 ? 255 : p_columns)),
		column_widths(nullptr),
		editor_window(nullptr),
		editor_line_edit(nullptr),
		editor_slider(nullptr),
		popup_menu(nullptr),
		edited_item(nullptr),
		cursor_y(0),
		collapsed_bitmap(p_collapsed_bitmap),
		expanded_bitmap(p_expanded_bitmap),
		hide_root(false),
		draw_focus(p_draw_focus),
		select_mode(SELECT_SINGLE),
		edited_column(0),
		root(nullptr),
		scroll_y(0),
		event_stopped(false),
		busy(0) {
	column_min_widths = memnew_arr(int, column_count);
	column_expand = memnew_arr(bool, column_count);
	column_widths = memnew_arr(int, column_count);
	for (int i = 0; i < column_count; i++) {
		column_min_widths[i] = 10;
		column_expand[i] = true;
		column_widths[i] = 10;
	}
}

Tree::~Tree() {
	// The items go first, while the column arrays and the detached list still exist.
	if (root) {
		memdelete(root);
	}
	// Detached subtrees outlive the tree; they must not reach it afterwards.
	for (TreeItem *d : detached) {
		for (TreeItem *i = d; i; i = i->get_next_in_tree(false)) {
			i->tree = nullptr;
		}
	}
	detached.clear();
	// The editors edit nothing once the tree is gone; their window goes with it.
	if (editor_window) {
		// The window is kept in a local, so its deletion does not depend on what editor_deleted()
		// does to the members.
		Window *w = editor_window;
		editor_deleted();
		memdelete(w);
	}
	memdelete_arr(column_min_widths);
	memdelete_arr(column_expand);
	memdelete_arr(column_widths);
	if (popup_menu) {
		PopUpMenu *m = popup_menu;
		// Cleared before the delete, so that nothing running during the menu's destruction finds a
		// dying menu through the member.
		popup_menu = nullptr;
		memdelete(m);
	}
}

// Makes an item below p_parent. Without a parent the new item becomes the root, and a root that
// was already there becomes its child, so no items are lost. Returns null after printing an error
// when the parent is foreign, too deep or the allocation fails.
TreeItem *Tree::create_item(TreeItem *p_parent) {
	if (p_parent) {
		// An item of another tree (or of none) would be reached through the wrong tree's columns.
		if (p_parent->tree != this) {
			__print_error(TREE_FILE, 1320, "Can't create new TreeItem");
			return nullptr;
		}
		// Counts the levels from the parent up, the top one included: a parent without a parent of
		// its own has depth 1. A parent at level 2048 is refused, so an item added below a parent
		// sits at level 2048 at the deepest.
		int depth = 0;
		for (TreeItem *a = p_parent; a; a = a->parent) {
			depth++;
		}
		if (depth >= MAX_TREE_DEPTH) {
			__print_error(TREE_FILE, 1320, "Can't create new TreeItem");
			return nullptr;
		}
	}
	TreeItem *item = memnew(TreeItem(this));
	if (!item || !item->cells) {
		if (item) {
			// An item without cells is linked nowhere yet; it must not name this tree while it is
			// destroyed.
			item->tree = nullptr;
			memdelete(item);
		}
		__print_error(TREE_FILE, 1320, "Can't create new TreeItem");
		return nullptr;
	}
	if (p_parent) {
		p_parent->append_child(item);
		// Lets draw_row() paint the collapse mark beside the parent.
		p_parent->show_collapsed = true;
	} else if (root) {
		item->append_child(root);
		root = item;
	} else {
		root = item;
	}
	// The items' signals carry just a column; the item is bound as the second argument, so one
	// handler serves all items.
	item->changed_signal.connect(Method1<int>(Method2<int, TreeItem *>(this, &Tree::item_changed), item));
	item->selected_signal.connect(Method1<int>(Method2<int, TreeItem *>(this, &Tree::item_selected), item));
	item->deselected_signal.connect(Method1<int>(Method2<int, TreeItem *>(this, &Tree::item_deselected), item));
	{
		// A script's override may clear the tree: the new item then stays until the call is over.
		HandlerScope scope;
		check_minimum_size();
	}
	return item;
}

// Empties the tree, either at once or, while a handler is running, by unlinking the items and
// leaving the freeing for later. In both cases root is null before the minimum size is worked out
// again.
void Tree::clear() {
	if (root && HandlerScope::active()) {
		// A walk (of this tree, or a handler that holds one of its items) may
		// stand on the items: they leave now and are freed when it is over.
		TreeItem *top = root;
		root = nullptr;
		withdraw_items(top);
	} else if (root) {
		memdelete(root);
	}
	root = nullptr;
	scroll_y = 0;
	check_minimum_size();
	if (editor_slider) {
		// The slider may still point at the range of a cell that has just gone.
		editor_slider->set_range(nullptr, false);
	}
}

void Tree::unhide_all() {
	for (TreeItem *i = root; i; i = i->get_next_in_tree(false)) {
		i->hiden = false;
	}
	check_minimum_size();
	update();
}

TreeItem *Tree::get_selected() const {
	return first_selected();
}

TreeItem *Tree::first_selected() const {
	for (TreeItem *i = root; i; i = i->get_next_in_tree(false)) {
		// In row mode select_walk() marks the cells of a row together, so column 0 speaks for the
		// whole row.
		int columns = select_mode == SELECT_ROW ? 1 : column_count;
		for (int c = 0; c < columns; c++) {
			if (i->cells[c].selected) {
				return i;
			}
		}
	}
	return nullptr;
}

// Steps through the selected cells: start with a null *p_item, then pass back what the last call
// returned. The search resumes one cell after the given one; with three columns, (item, 2) goes on
// at column 0 of the next item. In row mode each selected row is reported once, at column 0. At
// the end *p_item becomes null and *p_column keeps its value.
bool Tree::get_selected(TreeItem **p_item, int *p_column) const {
	if (!p_item || !p_column || !root) {
		return false;
	}
	TreeItem *item = *p_item;
	int column = *p_column;
	if (!item) {
		item = root;
		column = 0;
	} else {
		// A cell named from elsewhere (another tree, a detached item) ends the walk.
		if (item->tree != this) {
			*p_item = nullptr;
			return false;
		}
		column++;
		if (column >= column_count || column < 0 || select_mode == SELECT_ROW) {
			item = item->get_next_in_tree(false);
			column = 0;
		}
	}
	while (item) {
		if (item->cells[column].selected) {
			*p_item = item;
			*p_column = column;
			return true;
		}
		column++;
		if (column >= column_count || select_mode == SELECT_ROW) {
			item = item->get_next_in_tree(false);
			column = 0;
		}
	}
	*p_item = nullptr;
	return false;
}

// Gives the delete the plain function signature that HandlerScope::free_when_idle() takes.
static void free_items(void *p_top) {
	memdelete(static_cast<TreeItem *>(p_top));
}

// Takes a subtree out of use without freeing it, for callers that may still stand on its items.
// The hooks run while the items still name their tree; the memory goes once no handler is active.
void Tree::withdraw_items(TreeItem *p_top) {
	forget_subtree(p_top, true);
	for (TreeItem *i = p_top; i; i = i->get_next_in_tree(false)) {
		// No script value names the item or its own ranges any more, and no
		// editor edits them.
		if (TreeItem::destroy_hook) {
			TreeItem::destroy_hook(i);
		}
		for (int c = 0; c < column_count; c++) {
			TreeItem::Cell &cell = i->cells[c];
			if (cell.mode != CELL_MODE_RANGE || !cell.range) {
				continue;
			}
			slider_let_go(cell.range);
			// A range the cell does not own can live on elsewhere, so its destroy hook is not run
			// here.
			if (cell.own_range && RangeOwner::range_destroy_hook) {
				RangeOwner::range_destroy_hook(cell.range);
			}
		}
	}
	// Unlinked from the tree last: each item's cells were counted by its columns.
	for (TreeItem *i = p_top; i; i = i->get_next_in_tree(false)) {
		i->tree = nullptr;
	}
	HandlerScope::free_when_idle(&free_items, p_top);
}

// Tells whether an item is really linked below the root. Comparing the tree pointer is not enough,
// as a detached subtree keeps it; the climb to the topmost parent settles it.
bool Tree::holds(const TreeItem *p_item) const {
	if (!p_item || p_item->tree != this) {
		return false;
	}
	const TreeItem *top = p_item;
	while (top->parent) {
		top = top->parent;
	}
	return top == root;
}

// Visits p_from and everything below it, parents first, selecting the target and clearing the
// rest. False means that a slot changed the tree under the walk, and each level passes it up so
// that the whole walk ends. As cells are handled in tree order, a slot on selected_signal may
// still find an old selection further down.
bool Tree::select_walk(TreeItem *p_item, TreeItem *p_from, int p_column, SelectMode p_mode) {
	for (int i = 0; i < column_count; i++) {
		TreeItem::Cell &cell = p_from->cells[i];
		// Each signal below may run script code that changes the tree: the
		// items stay allocated until the walk ends (TreeBusy), and the walk
		// stops once the item it stands on is no longer in the tree.
		if (p_mode == SELECT_SINGLE) {
			if (p_from == p_item && i == p_column) {
				if (!cell.selected) {
					cell.selected = true;
					p_item->selected_signal.call(p_column);
					if (!holds(p_item)) {
						return false;
					}
					if (p_item->parent) {
						// Opens the parent so that the selected item can be seen; just the direct
						// parent is asked, not those above it.
						p_item->parent->set_collapsed(false);
						if (!holds(p_from)) {
							return false;
						}
					}
				}
			} else {
				cell.selected = false;
				p_from->deselected_signal.call(p_column);
				if (!holds(p_from)) {
					return false;
				}
			}
		} else if (p_mode == SELECT_ROW) {
			if (p_from == p_item) {
				if (!cell.selected) {
					cell.selected = true;
					if (p_item->parent) {
						p_item->parent->set_collapsed(false);
						if (!holds(p_from)) {
							return false;
						}
					}
				}
				// The cells of the row are all marked, but selected_signal is sent once, at the
				// column asked for. It is also sent when the row was selected before, unlike in
				// single mode.
				if (i == p_column) {
					p_item->selected_signal.call(p_column);
					if (!holds(p_from)) {
						return false;
					}
				}
			} else if (cell.selected) {
				cell.selected = false;
				p_from->deselected_signal.call(p_column);
				if (!holds(p_from)) {
					return false;
				}
			}
		}
	}
	for (TreeItem *c = p_from->childs; c; c = c->next) {
		if (!select_walk(p_item, c, p_column, p_mode)) {
			return false;
		}
		// A child removed by a slot no longer leads to its old siblings.
		if (c->parent != p_from || !holds(p_from)) {
			return false;
		}
	}
	return true;
}

// Makes p_item the selection within the subtree of p_from; pass the root to clear the old
// selection wherever it is. In SELECT_MULTI nothing happens, as there a new selection does not
// replace the others.
void Tree::select_single_item(TreeItem *p_item, TreeItem *p_from, int p_column) {
	// The walk reads each item's cells by this tree's columns.
	if (!p_item || !p_from || select_mode == SELECT_MULTI || p_from->tree != this) {
		return;
	}
	TreeBusy guard(this);
	// The mode as the walk starts: a slot that changes it leaves this walk as it began.
	select_walk(p_item, p_from, p_column, select_mode);
}

void Tree::item_changed(int p_column, TreeItem *p_item) {
	(void)p_column;
	(void)p_item;
	update();
	// A new text, mode or bitmap can change the row height, so the size is asked for again; the
	// selection handlers below only redraw, since no height depends on the selection.
	check_minimum_size();
}

void Tree::item_selected(int p_column, TreeItem *p_item) {
	(void)p_column;
	(void)p_item;
	update();
}

void Tree::item_deselected(int p_column, TreeItem *p_item) {
	(void)p_column;
	(void)p_item;
	update();
}

// An item counts as part of its own subtree; a null item is in none.
static bool in_subtree(const TreeItem *p_item, const TreeItem *p_top) {
	for (const TreeItem *a = p_item; a; a = a->get_parent()) {
		if (a == p_top) {
			return true;
		}
	}
	return false;
}

// Cuts the tree's ties to a subtree that is leaving. With p_deleting it closes the editor and
// drops the detached entry, and nothing more. Otherwise the items live on, so their selection is
// cleared and the slider releases their ranges too.
void Tree::forget_subtree(TreeItem *p_item, bool p_deleting) {
	// An open editor on a cell that leaves the tree would write into it later.
	if (edited_item && in_subtree(edited_item, p_item)) {
		// Reset before the window hides, so that anything run by the hiding finds no item to write
		// to.
		edited_item = nullptr;
		if (editor_window && editor_window->is_visible()) {
			editor_window->hide();
		}
	}
	if (p_deleting) {
		for (size_t i = 0; i < detached.size(); i++) {
			if (detached[i] == p_item) {
				detached.erase(detached.begin() + (long)i);
				break;
			}
		}
		return;
	}
	// A detached subtree keeps no selection: the tree's queries must not find a cell outside it.
	for (TreeItem *i = p_item; i; i = i->get_next_in_tree(false)) {
		// p_item may still be linked to its siblings, and the walk would run on into them. A
		// subtree is contiguous in tree order, so the first item outside it ends the loop.
		if (i != p_item && !in_subtree(i, p_item)) {
			break;
		}
		for (int c = 0; c < column_count; c++) {
			i->cells[c].selected = false;
			if (i->cells[c].mode == CELL_MODE_RANGE) {
				slider_let_go(i->cells[c].range);
			}
		}
	}
	check_minimum_size();
	update();
}

/* Layout */

void Tree::set_column_min_width(int p_column, int p_width) {
	if (p_column < 0 || p_column >= column_count || p_width <= 0) {
		return;
	}
	// The drawn widths stay as they are until resize() computes them from the new minimum.
	column_min_widths[p_column] = p_width;
	update();
}

void Tree::set_column_expand(int p_column, bool p_expand) {
	if (p_column < 0 || p_column >= column_count) {
		return;
	}
	column_expand[p_column] = p_expand;
	update();
}

int Tree::get_column_width(int p_column) const {
	if (p_column < 0 || p_column >= column_count) {
		return -1;
	}
	return column_widths[p_column];
}

void Tree::set_hide_root(bool p_hide) {
	hide_root = p_hide;
	update();
}

// The height of one row: the tallest of the font, the check box and the bitmap cells, plus the
// spacing. With a font of 14, a check box of 16 and a spacing of 2 it is 18. Hidden items and a
// hidden root give 0.
int Tree::compute_item_height(TreeItem *p_item) {
	if (!p_item || p_item->hiden || (p_item == root && hide_root)) {
		return 0;
	}
	Painter *p = get_painter();
	int height = p ? p->get_font_height(font(FONT_TREE)) : 0;
	for (int i = 0; i < column_count; i++) {
		const TreeItem::Cell &c = p_item->cells[i];
		if (c.mode == CELL_MODE_CHECK) {
			int check = constant(C_TREE_CHECK_SIZE);
			height = height > check ? height : check;
		} else if (c.mode == CELL_MODE_BITMAP && c.bitmap != -1 && p) {
			int bh = p->get_bitmap_size(c.bitmap).y;
			height = height > bh ? height : bh;
		}
	}
	return height + constant(C_TREE_VSPACING);
}

int Tree::get_item_height(TreeItem *p_item) {
	if (!p_item || p_item->hiden) {
		return 0;
	}
	// The spacing is added a second time, making 20 of an 18-pixel row. draw_item() adds it the
	// same way; the two must agree, or the scroll range would not match the rows drawn.
	int height = compute_item_height(p_item) + constant(C_TREE_VSPACING);
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->childs; c; c = c->next) {
			height += get_item_height(c);
		}
	}
	return height;
}

// Only a direct parent counts; a scroll container further up does not.
bool Tree::in_scroll_container() {
	return dynamic_cast<ScrollContainer *>(get_parent()) != nullptr;
}

// The full height the rows need: the offset at which draw() starts, the rows, and the bottom
// margin. It is 0 without a painter or a root, which leaves nothing to scroll.
int Tree::content_height() {
	Painter *p = get_painter();
	if (!p || !root) {
		return 0;
	}
	return p->get_stylebox_offset(stylebox(SB_TREE_FOCUS)).y + get_item_height(root) +
			p->get_stylebox_margin(stylebox(SB_TREE_NORMAL), MARGIN_BOTTOM);
}

Point Tree::get_minimum_size_internal() {
	int width = 0;
	for (int i = 0; i < column_count; i++) {
		width += column_min_widths[i];
	}
	int height = root ? get_item_height(root) : 0;
	// Outside a scroll container a tree taller than the display asks for no
	// more than the display and scrolls its rows itself.
	Painter *p = get_painter();
	if (p && !in_scroll_container()) {
		int display = p->get_display_size().y;
		if (display > 0 && height > display) {
			height = display;
		}
	}
	return Point(width, height);
}

void Tree::resize(const Point &p_size) {
	// Stored before scroll_to(), whose limit is computed from it. The repeated scroll_to() pulls
	// the position back when a taller view leaves less to scroll.
	size = p_size;
	scroll_to(scroll_y);
	int extra = p_size.x;
	int expanding = 0;
	for (int i = 0; i < column_count; i++) {
		extra -= column_min_widths[i];
		if (column_expand[i]) {
			expanding++;
		}
	}
	// Too narrow for the minimum widths: the columns keep the widths they had.
	if (extra < 0) {
		__print_error(TREE_FILE, 1279, "aviable space less than needed");
		return;
	}
	for (int i = 0; i < column_count; i++) {
		// The spare width is split evenly and rounded down. At 100 pixels with three expanding
		// columns of minimum 10, 70 are spare, each gets 23 and ends at 33, and one pixel is left
		// over. The division is reached only for an expanding column, so expanding is at least 1
		// there.
		column_widths[i] = column_min_widths[i] + (column_expand[i] ? extra / expanding : 0);
	}
}

// The furthest scroll position: content of 500 in a view of 300 gives 200. Inside a scroll
// container it is 0, since the container moves the whole tree.
int Tree::max_scroll() {
	if (in_scroll_container()) {
		return 0;
	}
	int excess = content_height() - size.y;
	return excess > 0 ? excess : 0;
}

void Tree::scroll_to(int p_value) {
	int limit = max_scroll();
	int v = p_value < 0 ? 0 : (p_value > limit ? limit : p_value);
	if (v != scroll_y) {
		scroll_y = v;
		update();
	}
}

/* Drawing */

int Tree::collapse_bitmap_for(const TreeItem *p_item) const {
	return p_item->collapsed ? collapsed_bitmap : expanded_bitmap;
}

// Both bitmaps are needed; with one missing, draw_row() paints an arrow for either state.
bool Tree::has_collapse_bitmaps() const {
	return collapsed_bitmap >= 0 && expanded_bitmap >= 0;
}

void Tree::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	p->draw_stylebox(stylebox(SB_TREE_NORMAL), Point(), p_size, p_exposed);
	if (has_focus() && draw_focus) {
		p->draw_stylebox(stylebox(SB_TREE_FOCUS), Point(), p_size, p_exposed);
	}
	if (!root) {
		return;
	}
	Point origin = p->get_stylebox_offset(stylebox(SB_TREE_FOCUS));
	// Scrolling just moves the starting point up; row positions from here on already include it.
	origin.y -= scroll_y;
	draw_item(origin, p_exposed, root);
	const StyleBox &normal = stylebox(SB_TREE_NORMAL);
	int top = p_exposed.pos.y + p->get_stylebox_margin(normal, MARGIN_TOP);
	int height = p_exposed.size.y - p->get_stylebox_min_size(normal, false).y;
	int x = 0;
	Color grid = color(COLOR_TREE_GRID);
	int hspacing = constant(C_TREE_HSPACING);
	// One line per boundary between columns, painted after the rows and so over them. With widths
	// of 40 and 60 and a spacing of 4, the line stands at x = 42.
	for (int i = 0; i < column_count - 1; i++) {
		x += column_widths[i];
		p->draw_fill_rect(Point(x + hspacing / 2, top), Point(1, height), grid);
	}
}

// Draws an item and its open children and returns the height they took, by which the caller moves
// on to the next sibling. -1 means the position is already below the exposed area; whatever
// follows lies lower still, so the callers stop as well.
int Tree::draw_item(const Point &p_pos, const Rect &p_exposed, TreeItem *p_item) {
	if (p_pos.y > p_exposed.pos.y + p_exposed.size.y) {
		return -1;
	}
	Painter *p = get_painter();
	int vspacing = constant(C_TREE_VSPACING);
	int h = p_item->hiden ? 0 : compute_item_height(p_item) + vspacing;
	bool skipped = p_item->hiden || (p_item == root && hide_root);
	Point child_pos = p_pos;
	int total = 0;
	if (!skipped) {
		// Rows that end above the exposed area are not painted, but their height still counts, or
		// the rows after them would move up.
		if (p_pos.y + h > p_exposed.pos.y && p) {
			draw_row(p_pos, h, p_item);
		}
		// Children start under the row, one guide width further in. When a hidden root is skipped,
		// they take its place without the indent.
		child_pos = Point(p_pos.x + constant(C_TREE_GUIDE_WIDTH), p_pos.y + h);
		total = h;
	}
	if (p_item->collapsed || p_item->hiden) {
		return total;
	}
	for (TreeItem *c = p_item->childs; c; c = c->next) {
		int r = draw_item(child_pos, p_exposed, c);
		if (r < 0) {
			return -1;
		}
		child_pos.y += r;
		total += r;
	}
	return total;
}

// Paints one row, cell by cell. The indent and the collapse mark come out of the first column
// alone, so the other columns line up at any depth. With a first column of 100, a row at 20, a
// guide of 12 and a spacing of 4, the first cell runs from 36 to 100.
void Tree::draw_row(const Point &p_pos, int p_h, TreeItem *p_item) {
	Painter *p = get_painter();
	int hspacing = constant(C_TREE_HSPACING);
	int x = p_pos.x;
	if (p_item->show_collapsed && has_collapse_bitmaps()) {
		x += p->get_bitmap_size(collapse_bitmap_for(p_item)).x / 2;
	}
	x += constant(C_TREE_GUIDE_WIDTH);
	for (int i = 0; i < column_count; i++) {
		int w = column_widths[i];
		const TreeItem::Cell &cell = p_item->cells[i];
		if (i == 0) {
			if (cell.selected && select_mode == SELECT_ROW) {
				// The row's selection box spans the full width and is drawn with the first column,
				// so that the cells come on top of it.
				p->draw_stylebox(stylebox(SB_TREE_SELECTED), Point(0, p_pos.y), Point(size.x, p_h));
				cursor_y = p_pos.y;
			}
			w -= x;
		}
		Rect r(Point(x + hspacing, p_pos.y), Point(w - hspacing, p_h));
		if (i == 0) {
			x = column_widths[0];
		} else {
			x = r.pos.x + r.size.x;
		}
		// A deep indent can use up the first column. Its cell is skipped, with x already moved on
		// for the next column and no clip pushed yet.
		if (i == 0 && w <= 0) {
			continue;
		}
		if (cell.selected && select_mode != SELECT_ROW) {
			p->draw_stylebox(stylebox(SB_TREE_SELECTED), r.pos, r.size);
			cursor_y = r.pos.y;
		}
		// Keeps long texts and large bitmaps inside their column.
		p->push_clip_rect(r);
		draw_cell(p_item, i, r);
		p->pop_clip_rect();
	}
	if (!p_item->show_collapsed) {
		return;
	}
	if (has_collapse_bitmaps()) {
		int b = collapse_bitmap_for(p_item);
		p->draw_bitmap(b, Point(p_pos.x, p_pos.y + p->get_bitmap_size(b).y / 3), Color(255, 255, 255, 255));
	} else {
		int box = constant(C_TREE_GUIDE_BOX_SIZE);
		int guide = constant(C_TREE_GUIDE_WIDTH);
		// The arrow box is centred in the guide width and in the row: a box of 8 in a guide of 12
		// starts 2 pixels in.
		p->draw_arrow(Point(p_pos.x + (guide - box) / 2, p_pos.y + (p_h - box) / 2), Point(box, box),
				p_item->collapsed ? RIGHT : DOWN, color(COLOR_TREE_GUIDES), true);
	}
}

void Tree::draw_cell(TreeItem *p_item, int p_column, const Rect &p_rect) {
	Painter *p = get_painter();
	const TreeItem::Cell &c = p_item->cells[p_column];
	// A custom colour wins even over the colour for selected cells.
	Color text_color = c.has_custom_color ? c.custom_color : color(c.selected ? COLOR_TREE_FONT_SELECTED : COLOR_TREE_FONT);
	int f = font(FONT_TREE);
	// Centres the font's height in the cell and goes down by the ascent: a cell of 20 with a font
	// height of 14 and an ascent of 11 puts the baseline 14 below the top.
	int baseline = p_rect.pos.y + (p_rect.size.y - p->get_font_height(f)) / 2 + p->get_font_ascent(f);
	Color guides = color(COLOR_TREE_GUIDES);
	int hspacing = constant(C_TREE_HSPACING);
	const Rect &r = p_rect;
	switch (c.mode) {
		case CELL_MODE_STRING:
			draw_item_text(c.text, c.bitmap, false, r, text_color);
			break;
		case CELL_MODE_CHECK: {
			int check = constant(C_TREE_CHECK_SIZE);
			Point box(r.pos.x, r.pos.y + (r.size.y - check) / 2);
			p->draw_rect(box, Point(check, check), guides);
			if (c.checked) {
				// The fill leaves 2 pixels on each side: a box of 12 gets a mark of 8.
				p->draw_fill_rect(box + Point(2, 2), Point(check - 4, check - 4), guides);
			}
			p->draw_text(f, Point(r.pos.x + check + hspacing, baseline), c.text, text_color, r.size.x - (check + hspacing));
		} break;
		case CELL_MODE_RANGE: {
			if (!c.range) {
				break;
			}
			int z = r.size.y / 2;
			// Without text the cell shows its number, with the right end kept for arrows: up and
			// down stacked in the last z pixels, and a full-height one to their left. With text,
			// the cell offers the comma-separated choices in it.
			if (c.text.length() == 0) {
				p->draw_text(f, Point(r.pos.x, baseline), c.range->get_as_text(), text_color, r.size.x - 2 * z);
				if (c.editable) {
					p->draw_arrow(Point(r.pos.x + r.size.x - z, r.pos.y), Point(z, z), UP, guides, true);
					p->draw_arrow(Point(r.pos.x + r.size.x - z, r.pos.y + z), Point(z, z), DOWN, guides, true);
					p->draw_arrow(Point(r.pos.x + r.size.x - 2 * z, r.pos.y), Point(z, r.size.y), DOWN, guides, true);
				}
			} else if (c.editable) {
				String shown;
				if (c.range->is_valid()) {
					double v = c.range->get();
					// The value picks a choice; out-of-range values pick none.
					int index = v > -1 && v < 1e9 ? (int)v : -1;
					shown = c.text.get_slice(",", index);
				}
				p->draw_text(f, Point(r.pos.x, baseline), shown, text_color, r.size.x - z);
				p->draw_arrow(Point(r.pos.x + r.size.x - z, r.pos.y), Point(z, r.size.y), DOWN, guides, true);
			}
		} break;
		case CELL_MODE_BITMAP: {
			Point bs = p->get_bitmap_size(c.bitmap);
			// The bitmap takes the text colour here, so it follows the selection; beside a text,
			// draw_item_text() draws it in plain white.
			p->draw_bitmap(c.bitmap, Point(r.pos.x + (r.size.x - bs.x) / 2, r.pos.y + (r.size.y - bs.y) / 2), text_color);
		} break;
		case CELL_MODE_CUSTOM:
			// Passing editable reserves half the cell's height at the right end, exactly where the
			// arrow below is drawn.
			draw_item_text(c.text, c.bitmap, c.editable, r, text_color);
			if (c.editable) {
				p->draw_arrow(Point(r.pos.x + r.size.x - r.size.y / 2, r.pos.y), Point(r.size.y / 2, r.size.y), DOWN, guides, true);
			}
			break;
	}
}

// Draws an optional bitmap (-1 for none) and the text after it. The rectangle is a copy, narrowed
// as space is used: a bitmap 16 wide with a spacing of 4 moves the text 20 to the right and leaves
// it 20 less.
void Tree::draw_item_text(String p_text, int p_bitmap, bool p_arrow_space, Rect p_rect, Color p_color) {
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	if (p_bitmap != -1) {
		Point bs = p->get_bitmap_size(p_bitmap);
		p->draw_bitmap(p_bitmap, Point(p_rect.pos.x, p_rect.pos.y + (p_rect.size.y - bs.y) / 2), Color(255, 255, 255, 255));
		int step = bs.x + constant(C_TREE_HSPACING);
		p_rect.pos.x += step;
		p_rect.size.x -= step;
	}
	if (p_arrow_space) {
		p_rect.size.x -= p_rect.size.y / 2;
	}
	int f = font(FONT_TREE);
	p->draw_text(f, Point(p_rect.pos.x, p_rect.pos.y + (p_rect.size.y - p->get_font_height(f)) / 2 + p->get_font_ascent(f)), p_text,
			p_color, p_rect.size.x);
}

} // namespace GUI
