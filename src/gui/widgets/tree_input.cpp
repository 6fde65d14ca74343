// Tree: input (mouse presses on rows, arrows and boxes, and the keys that move the cursor and fold items).
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/containers/scroll_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/tree.h"
#include "gui/widgets/tree_private.h"
#include "os/keyboard.h"

namespace GUI {

// Keeps the stop twice: the tree's own flag lets mouse_button see after the walk whether a cell
// used the press, and the window is told only when there is one.
void Tree::stop_event() {
	event_stopped = true;
	if (get_window()) {
		get_window()->stop_event();
	}
}

void Tree::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (!p_pressed) {
		stop_event();
		return;
	}
	if (!root) {
		return;
	}
	// Held over the whole walk, because the signals below run slots: a clear from one of them then
	// frees its items only after the outermost guard ends.
	TreeBusy guard(this);
	Painter *p = get_painter();
	Point offset = p ? p->get_stylebox_offset(stylebox(SB_TREE_NORMAL)) : Point();
	event_stopped = false;
	// The walk works in content coordinates, so the scroll is added back: a press at y 30 with an
	// offset of 4 and a scroll of 100 is looked up at 126.
	propagate_mouse_event(p_pos - offset + Point(0, scroll_y), 0, 0, false, root, p_button, p_modifier_mask);
	// A tree that scrolls itself turns the wheel into scrolling where no cell used it.
	if (!event_stopped && max_scroll() > 0 && (p_button == BUTTON_WHEEL_UP || p_button == BUTTON_WHEEL_DOWN)) {
		// A hidden root has no height of its own, so the step can shrink to the bare spacing; the
		// floor of 1 keeps the wheel moving even when that is 0.
		int step = compute_item_height(root) + constant(C_TREE_VSPACING);
		step = step > 0 ? step : 1;
		scroll_to(scroll_y + (p_button == BUTTON_WHEEL_UP ? -step : step));
		stop_event();
	}
}

void Tree::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	if (!root) {
		return;
	}
	TreeBusy guard(this);
	Painter *p = get_painter();
	Point offset = p ? p->get_stylebox_offset(stylebox(SB_TREE_NORMAL)) : Point();
	propagate_mouse_event(p_pos - offset + Point(0, scroll_y), 0, 0, true, root, BUTTON_LEFT, p_modifier_mask);
}

// p_pos is relative to the top left of p_item's row, while p_x_ofs and p_y_ofs hold that corner in
// content coordinates; what one loses the other gains. Returns the height passed over, or -1 once
// a row took the event. With shown rows 20 high, y 45 passes the root (25 left) and its childless
// first child (5 left), and hits the second child with p_y_ofs at 40.
int Tree::propagate_mouse_event(const Point &p_pos, int p_x_ofs, int p_y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, int p_modifier_mask) {
	int vspacing = constant(C_TREE_VSPACING);
	int h = p_item->hiden ? 0 : compute_item_height(p_item) + vspacing;
	bool skipped = p_item->hiden || (p_item == root && hide_root);
	// No lower bound is needed: rows are tried from the top down, so the first one whose bottom
	// lies below the point is the one hit.
	if (!skipped && p_pos.y < h) {
		handle_row(p_pos, p_x_ofs, p_y_ofs, h, p_doubleclick, p_item, p_button, p_modifier_mask);
		return -1;
	}
	Point pos = p_pos;
	if (!skipped) {
		int guide = constant(C_TREE_GUIDE_WIDTH);
		p_x_ofs += guide;
		pos.x -= guide;
		p_y_ofs += h;
		pos.y -= h;
	}
	if (p_item->collapsed || p_item->hiden) {
		return h;
	}
	for (TreeItem *c = p_item->childs; c; c = c->next) {
		int r = propagate_mouse_event(pos, p_x_ofs, p_y_ofs, p_doubleclick, c, p_button, p_modifier_mask);
		// Leaves without reading c again, since a slot run by the hit row may have unlinked it.
		if (r < 0) {
			return -1;
		}
		pos.y -= r;
		p_y_ofs += r;
		h += r;
	}
	return h;
}

Point Tree::placement(int p_column_start, int p_y) {
	// p_y is a content offset, so the scroll is taken off: a row at 240 with the tree scrolled by
	// 200 is placed 40 below the tree's top.
	return get_global_pos() + Point(p_column_start, p_y - scroll_y);
}

void Tree::handle_row(const Point &p_pos, int p_x_ofs, int p_y_ofs, int p_h, bool p_doubleclick, TreeItem *p_item, int p_button, int p_modifier_mask) {
	Painter *p = get_painter();
	int guide = constant(C_TREE_GUIDE_WIDTH);
	int hspacing = constant(C_TREE_HSPACING);
	int box_width = guide;
	if (has_collapse_bitmaps() && p) {
		box_width = p->get_bitmap_size(collapse_bitmap_for(p_item)).x;
	}
	// The box area swallows a left press even on an item that shows no box, so neither selection
	// nor double_click_signal follows from it. The item is not read after set_collapsed, whose
	// slots may delete it.
	if (p_button == BUTTON_LEFT && p_pos.x >= 0 && p_pos.x < box_width) {
		if (p_item->show_collapsed) {
			p_item->set_collapsed(!p_item->collapsed);
		}
		return;
	}
	int x = p_x_ofs + p_pos.x;
	int column = -1;
	int column_start = 0;
	for (int i = 0; i < column_count; i++) {
		// x is reduced by each column passed. With widths 100 and 60, x 130 leaves 30 and falls in
		// column 1, which starts at 100; x 100 itself still belongs to column 0.
		if (column_widths[i] >= x) {
			column = i;
			break;
		}
		x -= column_widths[i];
		column_start += column_widths[i];
	}
	if (column < 0) {
		return;
	}
	int c = column;
	int width = column_widths[c];
	// From here x is the distance from the content's left edge again.
	x = p_x_ofs + p_pos.x;
	// Where the check box begins. Only column 0 is indented by the item's depth and makes room for
	// the fold bitmap.
	int content_start = column_start + hspacing;
	if (c == 0) {
		content_start = p_x_ofs + guide + hspacing;
		if (p_item->show_collapsed && has_collapse_bitmaps() && p) {
			content_start += p->get_bitmap_size(collapse_bitmap_for(p_item)).x / 2;
		}
	}
	int column_end = column_start + width;
	TreeItem::Cell &cell = p_item->cells[c];
	// Read before the selection changes below, so that the click which selects a cell does not
	// also open its editor; the next click does.
	bool was_selected = cell.selected;

	// Other buttons select nothing but still reach the cell, because the range arrows also answer
	// to the right button and the wheel.
	if (p_button == BUTTON_LEFT) {
		if (p_doubleclick) {
			p_item->double_click_signal.call(c);
			return;
		}
		// Ctrl toggles this one cell and leaves the rest of the selection alone. The flag changes
		// before the signal, so a slot already sees the new state.
		if (select_mode == SELECT_MULTI && (p_modifier_mask & KEY_MASK_CTRL) && cell.selectable) {
			if (was_selected) {
				cell.selected = false;
				p_item->deselected_signal.call(c);
			} else {
				cell.selected = true;
				p_item->selected_signal.call(c);
			}
			update();
		} else if (cell.selectable) {
			select_single_item(p_item, root, c);
		}
	}
	// The signals above may have removed the item or changed the cell.
	if (!item_in_tree(p_item) || c >= column_count) {
		return;
	}
	if (!cell.editable) {
		return;
	}
	bool edit_now = cell.selected && was_selected;
	switch (cell.mode) {
		case CELL_MODE_STRING:
			if (edit_now && p_button == BUTTON_LEFT) {
				open_line_editor(p_item, c, column_start, p_y_ofs, p_h, cell.text);
			}
			break;
		case CELL_MODE_CHECK:
			if (p_button != BUTTON_LEFT) {
				break;
			}
			// A box toggles on the first click, without the cell being selected beforehand. A
			// click beside the box changes nothing but is stopped all the same.
			if (x >= content_start && x <= content_start + constant(C_TREE_CHECK_SIZE)) {
				cell.checked = !cell.checked;
				p_item->edited_signal.call(c);
				update();
			}
			stop_event();
			break;
		case CELL_MODE_BITMAP:
			break;
		case CELL_MODE_CUSTOM:
			if (p_button != BUTTON_LEFT) {
				break;
			}
			// The last half row height of the column asks for the popup, the rest reports an edit.
			// With the column ending at 160 and a row 20 high, x 150 and up is the popup part.
			if (x < column_end - p_h / 2) {
				if (was_selected) {
					p_item->edited_signal.call(c);
				}
			} else {
				Point at = placement(column_start, p_y_ofs + p_h);
				p_item->custom_popup_signal.call(c, Rect(at, Point(width, p_h)));
			}
			stop_event();
			break;
		case CELL_MODE_RANGE: {
			RangeBase *range = cell.range;
			if (!range) {
				break;
			}
			// Splits the right end into two zones of z each. For a row 20 high in a column ending
			// at 160, x from 150 is the arrows (upper half up, lower half down), 140 to 149 opens
			// the slider, and anything left of that is the text.
			int z = p_h / 2;
			if (cell.text.length() > 0 && p_button == BUTTON_LEFT) {
				if (popup_menu) {
					popup_menu->clear();
					// Each choice's position becomes its menu id, and popup_select_slot writes
					// that id into the range: in "a,b,c", picking c sets 2.
					int choices = cell.text.get_slice_count(",");
					for (int k = 0; k < choices; k++) {
						popup_menu->add_item(cell.text.get_slice(",", k), k, nullptr);
					}
					popup_menu->set_size(Point(width, 0));
					popup_menu->popup(placement(column_start, p_y_ofs + p_h));
				}
				// popup_select_slot finds its cell through these two, so they must name this one
				// before a choice arrives.
				edited_item = p_item;
				edited_column = c;
				stop_event();
				break;
			}
			if (x >= column_end - z) {
				bool up = p_pos.y < z;
				switch (p_button) {
					case BUTTON_LEFT:
						range->set(up ? range->get() + range->get_step() : range->get() - range->get_step());
						break;
					case BUTTON_RIGHT:
						range->set(up ? range->get_max() : range->get_min());
						break;
					case BUTTON_WHEEL_UP:
						range->set(range->get() + range->get_step());
						break;
					case BUTTON_WHEEL_DOWN:
						range->set(range->get() - range->get_step());
						break;
					default:
						break;
				}
				// Setting the range runs its slots, which may have taken the item out of the tree.
				if (item_in_tree(p_item)) {
					p_item->edited_signal.call(c);
				}
				update();
				stop_event();
				break;
			}
			if (x >= column_end - 2 * z && p_button == BUTTON_LEFT) {
				if (editor_slider && editor_window && editor_line_edit) {
					// Lent without ownership: the slider writes straight into the cell's range,
					// and slider_let_go takes it back before the range is deleted.
					editor_slider->set_range(range, false);
					editor_line_edit->hide();
					editor_slider->show();
					editor_window->set_pos(placement(column_start, p_y_ofs + p_h));
					editor_window->set_size(Point(width, 0));
					editor_window->show();
				}
				stop_event();
				break;
			}
			if (edit_now && p_button == BUTTON_LEFT) {
				open_line_editor(p_item, c, column_start, p_y_ofs, p_h, range->get_as_text());
			}
		} break;
	}
}

// Compares addresses only and never reads p_item, so it can be asked about an item that a slot has
// deleted. It visits hidden and folded items too, at a cost that grows with the tree.
bool Tree::item_in_tree(const TreeItem *p_item) const {
	for (TreeItem *i = root; i; i = i->get_next_in_tree(false)) {
		if (i == p_item) {
			return true;
		}
	}
	return false;
}

// The search starts after the root, so the root itself is never the answer; an empty tree or a
// lone root gives null.
TreeItem *Tree::first_visible() const {
	return root ? root->get_next_in_tree(true) : nullptr;
}

// r_y comes in as the top of p_from and, on true, leaves as the top of p_target. False means the
// target has no row here: it is hidden, folded away, the hidden root, or not below p_from.
bool Tree::row_top(TreeItem *p_from, TreeItem *p_target, int &r_y) {
	int vspacing = constant(C_TREE_VSPACING);
	int h = p_from->hiden ? 0 : compute_item_height(p_from) + vspacing;
	bool skipped = p_from->hiden || (p_from == root && hide_root);
	if (p_from == p_target) {
		return !skipped;
	}
	if (p_from->hiden) {
		return false;
	}
	if (!skipped) {
		r_y += h;
	}
	if (p_from->collapsed) {
		return false;
	}
	for (TreeItem *c = p_from->childs; c; c = c->next) {
		int before = r_y;
		if (row_top(c, p_target, r_y)) {
			return true;
		}
		// A failed search leaves r_y somewhere inside the child's subtree, so it restarts from the
		// saved value and skips the whole subtree: from 20, a child with three rows of 20 leads to
		// 80.
		r_y = before + get_item_height(c);
	}
	return false;
}

void Tree::keep_in_view(TreeItem *p_item) {
	if (!p_item || !root || max_scroll() <= 0) {
		return;
	}
	Painter *p = get_painter();
	int y = p ? p->get_stylebox_offset(stylebox(SB_TREE_FOCUS)).y : 0;
	if (!row_top(root, p_item, y)) {
		return;
	}
	int h = compute_item_height(p_item) + constant(C_TREE_VSPACING);
	// Scrolls only as far as needed. With a height of 100 and a scroll of 50, a row 20 high at 140
	// ends at 160, past 150, so the scroll becomes 60; a row at 30 sets it to 30.
	if (y < scroll_y) {
		scroll_to(y);
	} else if (y + h > scroll_y + size.y) {
		scroll_to(y + h - size.y);
	}
}

bool Tree::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_echo;
	if (!p_pressed) {
		return false;
	}
	TreeBusy guard(this);
	// Only a direct parent counts. Without its range, the keys below move the tree's own scroll
	// instead.
	ScrollContainer *sc = dynamic_cast<ScrollContainer *>(get_parent());
	RangeBase *vr = sc ? sc->get_v_range() : nullptr;
	TreeItem *sel = first_selected();
	switch (p_scancode) {
		case KEY_RETURN:
		case KEY_KP_ENTER: {
			if (!sel) {
				return false;
			}
			// Acts as a double click on the selected row, with x one guide width in, to get past
			// the box area. The walk starts at sel, so all offsets begin at 0.
			propagate_mouse_event(Point(constant(C_TREE_GUIDE_WIDTH), 0), 0, 0, true, sel, BUTTON_LEFT, p_modifier_mask);
			return true;
		}
		case KEY_UP: {
			TreeItem *start = first_visible();
			if (!start) {
				return false;
			}
			TreeItem *target = start;
			if (start != sel) {
				// Items have no backward walk, so this goes forward until the next item is sel.
				// With nothing selected, sel is null and the loop ends on the last row, which Up
				// then selects.
				while (target && target->get_next_in_tree(true) != sel) {
					target = target->get_next_in_tree(true);
				}
				if (!target) {
					return false; // the selection is not among the visible rows
				}
			}
			select_single_item(target, root, 0);
			// The selection's slots may have removed the target, so it is looked up before its
			// height is read.
			if (vr && item_in_tree(target)) {
				double v = vr->get(), pg = vr->get_page();
				int t = cursor_y - get_item_height(target) / 2;
				if (t < v || t > v + pg) {
					vr->set(t - pg / 2);
				} else if (t < vr->get_max() - pg / 2) {
					vr->set(t - pg / 2);
				}
			} else if (!vr && item_in_tree(target)) {
				keep_in_view(target);
			}
			return true;
		}
		case KEY_DOWN: {
			if (!sel) {
				return false;
			}
			TreeItem *target = sel->get_next_in_tree(true);
			if (!target) {
				return true;
			}
			select_single_item(target, root, 0);
			if (vr && item_in_tree(target) && item_in_tree(sel)) {
				double v = vr->get(), pg = vr->get_page();
				int t = cursor_y + get_item_height(sel) + get_item_height(target) / 2;
				// Centres the new row in the page, except near the top. With cursor_y 300, rows of
				// 20 and a page of 100, t is 330 and the scroll 280; a t of 30 at scroll 0 moves
				// nothing.
				if (t < v || t > v + pg || t > pg / 2) {
					vr->set(t - pg / 2);
				}
			} else if (!vr && item_in_tree(target)) {
				keep_in_view(target);
			}
			return true;
		}
		case KEY_HOME: {
			TreeItem *target = first_visible();
			if (!target) {
				return false;
			}
			select_single_item(target, root, 0);
			if (vr) {
				vr->set(0);
			} else {
				scroll_to(0);
			}
			return false;
		}
		case KEY_END: {
			if (!sel) {
				return false;
			}
			TreeItem *target = sel;
			// Goes forward from the selection, which is why End needs one while Home does not.
			while (target->get_next_in_tree(true)) {
				target = target->get_next_in_tree(true);
			}
			select_single_item(target, root, 0);
			if (vr) {
				vr->set(vr->get_max());
			} else {
				scroll_to(max_scroll());
			}
			return false;
		}
		case KEY_PAGEUP:
			if (vr) {
				vr->set(vr->get() - vr->get_page());
			} else {
				scroll_to(scroll_y - size.y);
			}
			return false;
		case KEY_PAGEDOWN:
			if (vr) {
				vr->set(vr->get() + vr->get_page());
			} else {
				scroll_to(scroll_y + size.y);
			}
			return false;
		default:
			return false;
	}
}

} // namespace GUI
