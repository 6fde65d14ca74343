// Tree: the in-place cell editors (the popup line editor and slider, the range menu) and what they write back into a cell.
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/tree.h"
#include "gui/widgets/tree_private.h"
#include "os/memory.h"

namespace GUI {

void Tree::editor_deleted() {
	editor_window = nullptr;
	editor_line_edit = nullptr;
	editor_slider = nullptr;
}

void Tree::set_in_window() {
	Window *w = get_window();
	if (!w) {
		return;
	}
	// Only the newest editors are kept: an older set would still write into the tree.
	if (editor_window) {
		Window *old = editor_window;
		editor_deleted();
		memdelete(old);
	}
	// As with the editors, an older menu would still send choices to the tree.
	if (popup_menu) {
		PopUpMenu *old_menu = popup_menu;
		popup_menu = nullptr;
		memdelete(old_menu);
	}
	popup_menu = memnew(PopUpMenu(w));
	popup_menu->hide();
	popup_menu->selected_id_signal.connect(Method1<int>(this, &Tree::popup_select_slot));
	// The menu belongs to the tree's window too and may go first.
	if (popup_menu->get_root_frame()) {
		popup_menu->get_root_frame()->deleted_signal.connect(Method(this, &Tree::popup_menu_deleted));
	}
	editor_window = memnew(Window(w, Window::MODE_POPUP, Window::SIZE_NORMAL));
	VBoxContainer *box = memnew(VBoxContainer);
	editor_window->set_root_frame(box);
	editor_line_edit = memnew(LineEdit(String(), false));
	editor_slider = memnew(HSlider);
	box->add_frame(editor_line_edit, 0);
	box->add_frame(editor_slider, 0);
	editor_window->hide();
	editor_line_edit->text_enter_signal.connect(Method1<String>(this, &Tree::line_edit_enter_slot));
	// The editor window belongs to the tree's window and may go first.
	box->deleted_signal.connect(Method(this, &Tree::editor_deleted));
	box->set_stylebox_override(stylebox(SB_LIST_EDITOR_BG));
}

void Tree::slider_let_go(RangeBase *p_range) {
	if (editor_slider && p_range && editor_slider->get_range() == p_range) {
		editor_slider->set_range(nullptr, false);
		if (editor_window) {
			editor_window->hide();
		}
	}
}

void Tree::open_line_editor(TreeItem *p_item, int p_column, int p_column_start, int p_y_ofs, int p_h, const String &p_text) {
	edited_item = p_item;
	edited_column = p_column;
	if (editor_window && editor_line_edit && editor_slider) {
		editor_window->set_pos(placement(p_column_start, p_y_ofs));
		editor_window->set_size(Point(column_widths[p_column], p_h), false);
		editor_line_edit->clear();
		editor_line_edit->set_text(p_text);
		editor_slider->hide();
		editor_line_edit->show();
		editor_window->show();
	}
	stop_event();
}

void Tree::line_edit_enter_slot(String p_text) {
	TreeBusy guard(this);
	if (editor_window) {
		editor_window->hide();
	}
	if (!edited_item || edited_column < 0 || edited_column >= column_count) {
		return;
	}
	TreeItem::Cell &cell = edited_item->cells[edited_column];
	if (cell.mode == CELL_MODE_STRING) {
		cell.text = p_text;
		edited_item->edited_signal.call(edited_column);
	} else if (cell.mode == CELL_MODE_RANGE) {
		if (cell.range) {
			cell.range->set(p_text.to_double());
			// The value's own signal may have removed the item.
			if (edited_item) {
				edited_item->edited_signal.call(edited_column);
			}
		}
	} else {
		__print_error(TREE_FILE, 1083, "INVALID MODE");
	}
}

void Tree::popup_menu_deleted() {
	popup_menu = nullptr;
}

void Tree::popup_select_slot(int p_id) {
	TreeBusy guard(this);
	if (!edited_item || edited_column < 0 || edited_column >= column_count) {
		return;
	}
	TreeItem::Cell &cell = edited_item->cells[edited_column];
	if (cell.mode != CELL_MODE_RANGE || !cell.range) {
		return;
	}
	cell.range->set(p_id);
	if (edited_item) {
		edited_item->edited_signal.call(edited_column);
	}
	update();
}

void Tree::item_range_changed(double p_value, TreeItem *p_item, int p_column) {
	(void)p_value;
	// The range of an item that a clear took out (and keeps until a walk is over) edits nothing.
	if (p_item->tree != this) {
		return;
	}
	TreeBusy guard(this);
	p_item->edited_signal.call(p_column);
}

} // namespace GUI
