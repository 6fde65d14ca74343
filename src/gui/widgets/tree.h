// Tree: a hierarchy of rows in columns, each row a TreeItem whose cells show text, check boxes, range values, choices or bitmaps, edited in place.
#ifndef GUI_TREE_H
#define GUI_TREE_H

#include <vector>

#include "gui/base/range.h"
#include "gui/base/widget.h"
#include "types/signals/signals.h"

namespace GUI {

class Tree;
class Window;
class LineEdit;
class HSlider;
class PopUpMenu;
class VBoxContainer;

enum TreeCellMode {
	CELL_MODE_STRING = 0, // text with an optional icon before it
	CELL_MODE_CHECK = 1, // check box, then the text
	CELL_MODE_RANGE = 2, // a number, or with a text the choice the value picks from it
	CELL_MODE_BITMAP = 3, // one bitmap, centred
	CELL_MODE_CUSTOM = 4, // text and icon; editing is left to custom_popup_signal
};

class TreeItem {
	friend class Tree;

public:
	struct Cell {
		TreeCellMode mode;
		// The value word: one of these, by mode. Pointer-sized, so that the range fits.
		union {
			int bitmap; // STRING, BITMAP, CUSTOM; -1 for none
			bool checked; // CHECK
			RangeBase *range; // RANGE; null for none
		};
		String text; // in RANGE mode, a non-empty text lists the choices separated by ","
		Color custom_color;
		bool has_custom_color;
		bool own_range;
		bool selected;
		bool selectable;
		bool editable;

		Cell();
	};

private:
	Cell *cells;
	bool collapsed;
	bool hiden;
	bool show_collapsed;
	TreeItem *parent;
	TreeItem *next;
	// The sibling before this one; the first child's is the last child. So a
	// child is added at the end and unlinked without a walk over its siblings,
	// which a list of thousands of items under one parent would make a walk
	// per item.
	TreeItem *prev;
	TreeItem *childs;
	Tree *tree; // null once the tree is gone (a detached item may outlive it)

	bool valid(int p_column) const;
	void release_range(Cell &p_cell);
	// Links p_child (of no parent) as the last child.
	void append_child(TreeItem *p_child);
	// Unlinks p_child, which must be one of this item's children.
	void unlink_child(TreeItem *p_child);

	explicit TreeItem(Tree *p_tree);

public:
	Signal<Method1<int> > double_click_signal;
	Signal<Method1<int> > selected_signal;
	Signal<Method1<int> > deselected_signal;
	Signal<Method1<int> > changed_signal;
	Signal<Method1<int> > edited_signal;
	Signal<Method2<int, Rect> > custom_popup_signal; // the column and a rectangle in the window's coordinates
	Signal<> collapsed_signal;

	// Changing the mode resets the value word; RANGE makes an own range the tree listens to.
	void set_cell_mode(int p_column, TreeCellMode p_mode);
	TreeCellMode get_cell_mode(int p_column) const;
	// Only in CHECK mode; emits changed_signal even when the value stays.
	void set_checked(int p_column, bool p_checked);
	bool is_checked(int p_column) const;
	void set_text(int p_column, String p_text);
	String get_text(int p_column) const;
	// Only in STRING, BITMAP and CUSTOM mode.
	void set_bitmap(int p_column, int p_bitmap);
	int get_bitmap(int p_column) const;
	// Only in RANGE mode. With p_own the cell deletes the range when it lets go of it.
	void set_range(int p_column, RangeBase *p_range, bool p_own = false);
	RangeBase *get_range(int p_column) const;
	void set_selectable(int p_column, bool p_selectable);
	bool is_selectable(int p_column) const;
	bool is_selected(int p_column) const;
	void select(int p_column);
	void deselect(int p_column);
	void set_editable(int p_column, bool p_editable);
	bool is_editable(int p_column) const;
	void set_custom_color(int p_column, const Color &p_color);
	void clear_custom_color(int p_column);

	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const { return collapsed; }
	void set_show_collapsed(bool p_show) { show_collapsed = p_show; }
	bool get_show_collapsed() const { return show_collapsed; }
	// A hidden item and its whole subtree are neither drawn, hit nor measured.
	void set_hiden(bool p_hiden);
	bool is_hiden() const { return hiden; }

	TreeItem *get_parent() const { return parent; }
	TreeItem *get_childs() const { return childs; }
	TreeItem *get_next(bool p_skip_hidden = false) const;
	// The next item in pre-order. Skipping hidden items also skips every child of an item whose first child is hidden.
	TreeItem *get_next_in_tree(bool p_skip_hidden = false) const;
	// Unlinks the child; it stays alive and belongs to the caller. Its selection is dropped.
	void remove_child(TreeItem *p_child);

	Tree *get_tree() const { return tree; }
	const Cell *get_cell(int p_column) const { return valid(p_column) ? &cells[p_column] : nullptr; }

	// Called as every item is destroyed, when set (the script bridge forgets its values).
	static void (*destroy_hook)(TreeItem *p_item);
	// Called at the very end of every item's destruction, when set: the script
	// bridge lets go of what it kept alive for the item (its cells' ranges).
	static void (*freed_hook)(const void *p_item);

	~TreeItem();
	TreeItem(const TreeItem &) = delete;
	TreeItem &operator=(const TreeItem &) = delete;
};

// An item that leaves the tree (deleted or removed) takes its selection along
// and closes an editor open on it; the value slider lets go of a range before
// the range is deleted. A tree that is not in a scroll container asks for no
// more than the display's height and scrolls its own rows (wheel, arrows,
// Home, End, page keys). Items nest at most 2048 levels deep, and a parent of
// another tree is refused, so no walk runs out of stack and no item reaches
// the wrong tree's columns. A subtree removed with remove_child may outlive
// the tree. From scripts, items belong to the tree (the collector never frees
// one); deleting an item while the tree walks its items (from one of their
// slots) is a script error, while a clear then takes the items out of the
// tree at once (no script value names them any more) and frees them once
// the walk is over; a walk stops where its items left the tree. A cell's
// set_range takes only a range the
// script made, which the item keeps alive. A choice cell (a range cell whose
// text lists choices between commas) opens a popup menu of the choices below
// the row; the chosen index becomes its value.
class Tree : public Widget {
	friend class TreeItem;
	friend struct TreeBusy;

public:
	enum SelectMode {
		SELECT_SINGLE = 0,
		SELECT_ROW = 1,
		SELECT_MULTI = 2,
	};
	enum {
		COLUMN_EXPAND = -1,
	};

private:
	int *column_min_widths;
	bool *column_expand;
	int column_count;
	int *column_widths;
	Window *editor_window;
	LineEdit *editor_line_edit;
	HSlider *editor_slider;
	PopUpMenu *popup_menu;
	TreeItem *edited_item;
	int cursor_y;
	int collapsed_bitmap;
	int expanded_bitmap;
	bool hide_root;
	bool draw_focus;
	SelectMode select_mode;
	int edited_column;
	TreeItem *root;

	Point size; // from the last layout
	// Where the rows are scrolled to when the tree scrolls itself (its content is taller than it may be).
	int scroll_y;
	// Items unlinked by remove_child and not yet deleted: told when the tree goes.
	std::vector<TreeItem *> detached;

	bool event_stopped; // the current mouse event was stopped by the tree
	int busy; // depth of the tree's own walks and handlers that emit item signals

	int collapse_bitmap_for(const TreeItem *p_item) const;
	bool has_collapse_bitmaps() const;
	void draw_row(const Point &p_pos, int p_h, TreeItem *p_item);
	void draw_cell(TreeItem *p_item, int p_column, const Rect &p_rect);
	void handle_row(const Point &p_pos, int p_x_ofs, int p_y_ofs, int p_h, bool p_doubleclick, TreeItem *p_item, int p_button, int p_modifier_mask);
	void open_line_editor(TreeItem *p_item, int p_column, int p_column_start, int p_y_ofs, int p_h, const String &p_text);
	// Where an editor for a row goes, in the window's coordinates.
	Point placement(int p_column_start, int p_y);
	void stop_event();
	// The first item with a selected cell, in plain pre-order (hidden ones included).
	TreeItem *first_selected() const;
	TreeItem *first_visible() const;
	bool item_in_tree(const TreeItem *p_item) const;
	bool in_scroll_container();
	int content_height();
	// How far the tree can scroll its own rows; 0 inside a scroll container.
	int max_scroll();
	void scroll_to(int p_value);
	bool row_top(TreeItem *p_from, TreeItem *p_target, int &r_y);
	void keep_in_view(TreeItem *p_item);
	void editor_deleted();
	void popup_menu_deleted();
	// The item (with its subtree) leaves the tree: nothing of the tree may keep naming it.
	void forget_subtree(TreeItem *p_item, bool p_deleting);
	// True while the item is in the tree under its root (not removed, not cleared).
	bool holds(const TreeItem *p_item) const;
	// The selection rule over p_from's subtree; false once the walk must stop
	// because a slot took the item it stands on out of the tree.
	bool select_walk(TreeItem *p_item, TreeItem *p_from, int p_column, SelectMode p_mode);
	// A clear during a walk: the items leave the tree now, as a delete would
	// leave it, and are freed as the outermost handler scope ends.
	void withdraw_items(TreeItem *p_top);
	void slider_let_go(RangeBase *p_range);

public:
	TreeItem *create_item(TreeItem *p_parent = nullptr);
	TreeItem *get_root_item() const { return root; }
	void clear();
	void set_select_mode(SelectMode p_mode) { select_mode = p_mode; }
	SelectMode get_select_mode() const { return select_mode; }
	void unhide_all();
	TreeItem *get_selected() const;
	// Iterates the selected cells: from the given cell (or the root's first when the item is null) to the next selected one.
	bool get_selected(TreeItem **p_item, int *p_column) const;
	void select_single_item(TreeItem *p_item, TreeItem *p_from, int p_column);

	void set_column_min_width(int p_column, int p_width);
	void set_column_expand(int p_column, bool p_expand);
	int get_column_width(int p_column) const;
	int get_column_count() const { return column_count; }
	void set_hide_root(bool p_hide);
	// A row's content height plus one vertical spacing; 0 for a hidden item or a hidden root.
	int compute_item_height(TreeItem *p_item);
	// The row and its visible subtree.
	int get_item_height(TreeItem *p_item);

	// True while the tree walks its items and emits their signals: deleting an item then would pull it from under the walk.
	bool is_busy() const {
		return busy > 0;
	}
	TreeItem *get_edited_item() const { return edited_item; }
	int get_edited_column() const { return edited_column; }
	int get_cursor_y() const { return cursor_y; }
	int get_scroll() const { return scroll_y; }
	Window *get_editor_window() const { return editor_window; }
	PopUpMenu *get_popup_menu() const { return popup_menu; }
	LineEdit *get_editor_line_edit() const { return editor_line_edit; }
	HSlider *get_editor_slider() const { return editor_slider; }

	void item_changed(int p_column, TreeItem *p_item);
	void item_selected(int p_column, TreeItem *p_item);
	void item_deselected(int p_column, TreeItem *p_item);
	void item_range_changed(double p_value, TreeItem *p_item, int p_column);
	void line_edit_enter_slot(String p_text);
	void popup_select_slot(int p_id);

	int propagate_mouse_event(const Point &p_pos, int p_x_ofs, int p_y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, int p_modifier_mask);
	int draw_item(const Point &p_pos, const Rect &p_exposed, TreeItem *p_item);
	void draw_item_text(String p_text, int p_bitmap, bool p_arrow_space, Rect p_rect, Color p_color);

	void set_in_window() override;
	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;

	explicit Tree(int p_columns = 1, int p_collapsed_bitmap = -1, int p_expanded_bitmap = -1, bool p_draw_focus = true);
	~Tree() override;
};

} // namespace GUI

#endif
