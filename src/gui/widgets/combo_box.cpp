// ComboBox: the field and the arrow, the popup list built per window, and picking, renaming and adding strings.
#include "gui/widgets/combo_box.h"

#include "gui/base/object_watch.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"
#include "os/memory.h"
#include "types/no_raise_scope.h"

namespace GUI {

ComboBox::HBCCombo::HBCCombo(ComboBox *p_combo) :
		combo(p_combo) {
}

ComboBox::HBCCombo::~HBCCombo() {
	if (combo) {
		combo->popup_container_destroyed();
	}
}

const StyleBox &ComboBox::HBCCombo::stylebox(int p_which) {
	return HBoxContainer::stylebox(p_which == SB_POPUP_BG ? SB_COMBO_POPUP : p_which);
}

ComboBox::ComboBox(Mode p_mode) :
		popup_container(nullptr),
		mode(p_mode),
		size(0, 0),
		popup(nullptr),
		list_connected(false) {
	list = memnew(List);
	line_edit = memnew(LineEdit(""));
	add_frame(line_edit, 1);
	if (mode == MODE_EDIT || mode == MODE_ADD) {
		line_edit->text_enter_signal.connect(Method1<String>(this, &ComboBox::line_edit_enter_pressed));
	} else if (mode == MODE_SELECT) {
		line_edit->set_editable(false);
	}
	arrow_button = memnew(ArrowButton(DOWN, false));
	add_frame(arrow_button, 0);
	arrow_button->set_focus_mode(FOCUS_NONE);
	arrow_button->pressed_signal.connect(Method(this, &ComboBox::button_clicked));
	line_edit->non_editable_clicked_signal.connect(Method(this, &ComboBox::button_clicked));
	set_fill_vertical(false);
	set_separation(0);
}

ComboBox::~ComboBox() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	// A slot of a signal emitted here may delete the box.
	ObjectWatch::object_destroyed(this);
	destroy_popup();
	memdelete(list);
	list = nullptr;
}

void ComboBox::set_in_window() {
	HBoxContainer::set_in_window();
	Window *w = get_window();
	// A popup of a window the box left would sit in the wrong place and die with that window.
	if (popup && popup->get_parent() != w) {
		destroy_popup();
	}
	if (!w || popup) {
		return;
	}
	build_popup();
}

void ComboBox::build_popup() {
	popup = memnew(Window(get_window(), Window::MODE_POPUP, Window::SIZE_NORMAL));
	popup_container = memnew(HBCCombo(this));
	popup->set_root_frame(popup_container);
	popup_container->add_frame(list, 1);
	list->set_cursor_hint(true);
	ScrollBar *bar = memnew(ScrollBar(VERTICAL));
	popup_container->add_frame(bar, 0);
	bar->set_range(list->get_range(), false);
	bar->set_auto_hide(true);
	if (!list_connected) {
		list->selected_signal.connect(Method1<int>(this, &ComboBox::list_selection_changed_slot));
		list_connected = true;
	}
}

void ComboBox::destroy_popup() {
	if (!popup) {
		return;
	}
	Window *w = popup;
	popup = nullptr;
	// The container's destructor hands the list back first.
	memdelete(w);
}

void ComboBox::popup_container_destroyed() {
	HBCCombo *box = popup_container;
	popup_container = nullptr;
	popup = nullptr;
	if (!box || !list || list->get_parent() != box) {
		return;
	}
	if (box->get_window()) {
		box->get_window()->frame_hide_notify(list);
	}
	box->remove_frame(list);
	list->set_parent(nullptr);
	list->set_window(nullptr);
}

void ComboBox::resize(const Point &p_size) {
	HBoxContainer::resize(p_size);
	size = p_size;
}

void ComboBox::skin_changed() {
	HBoxContainer::skin_changed();
}

int ComboBox::get_size() const {
	return list->get_size();
}

int ComboBox::get_selected() const {
	return list->get_selected(0);
}

String ComboBox::get_string() const {
	return line_edit->get_text();
}

String ComboBox::get_string(int p_index) const {
	return list->get_string(p_index);
}

void ComboBox::show_selected() {
	line_edit->set_text(list->get_selected_string(0));
}

void ComboBox::set_string(String p_text, int p_index) {
	list->set_string(p_text, p_index);
	// With nothing selected the index -1 names no string: the field stays as it is.
	if (p_index >= 0 && p_index == list->get_selected(0)) {
		show_selected();
	}
}

int ComboBox::find_string_index(String p_text) const {
	return list->find_string_index(p_text);
}

void ComboBox::add_string(String p_text, int p_pos) {
	if (list->get_size() == 0) {
		line_edit->set_text(p_text);
	}
	list->add_string(p_text, p_pos);
	if (list->get_size() == 1) {
		list->select(0, false);
	}
}

void ComboBox::add_sorted_string(String p_text) {
	if (list->get_size() == 0) {
		line_edit->set_text(p_text);
	}
	list->add_sorted_string(p_text);
	if (list->get_size() == 1) {
		list->select(0, false);
	}
}

void ComboBox::erase(int p_index) {
	list->erase(p_index);
}

void ComboBox::select(int p_index) {
	// The list would drop its selection for an index it does not hold, and the
	// field would go blank: a bad index leaves both as they are.
	if (p_index < 0 || p_index >= list->get_size()) {
		return;
	}
	ObjectWatch scope(this);
	list->select(p_index, false);
	if (scope.gone()) {
		return;
	}
	show_selected();
}

void ComboBox::clear() {
	list->clear();
	line_edit->clear();
}

void ComboBox::button_clicked() {
	if (!popup || list->get_size() == 0) {
		return;
	}
	Painter *painter = get_window() ? get_window()->get_painter() : nullptr;
	if (!painter) {
		return;
	}
	popup->set_pos(get_global_pos() + Point(0, size.y));
	long long height = (long long)list->get_min_total_height() + painter->get_stylebox_min_size(stylebox(SB_COMBO_POPUP), false).y;
	int max_height = constant(C_COMBOBOX_POPUP_MAX_HEIGHT);
	if (height > max_height) {
		height = max_height;
	}
	ObjectWatch scope(this);
	popup->set_size(Point(size.x, (int)height), false);
	popup->show();
	if (scope.gone() || !popup) {
		return;
	}
	list->get_focus();
}

void ComboBox::line_edit_enter_pressed(String p_text) {
	if (mode == MODE_EDIT) {
		list->set_string(p_text, list->get_selected(0));
	} else if (mode == MODE_ADD) {
		list->add_string(p_text, -1);
		line_edit->clear();
	}
}

void ComboBox::list_selection_changed_slot(int p_index) {
	ObjectWatch scope(this);
	if (popup) {
		popup->hide();
		if (scope.gone()) {
			return;
		}
	}
	show_selected();
	if (scope.gone()) {
		return;
	}
	selected_signal.call(p_index);
}

} // namespace GUI
