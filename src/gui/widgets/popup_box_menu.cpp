// PopupBoxMenu: entries recorded, replayed into the box's popup and opened below the box.
#include "gui/widgets/popup_box_menu.h"

#include "gui/base/container.h"
#include "gui/widgets/popup_menu.h"
#include "os/memory.h"

namespace GUI {

PopupBoxMenu::PopupBoxMenu() :
		popup(nullptr),
		popup_parent(nullptr),
		deferred_list(nullptr),
		deferred_tail(nullptr),
		numbering_next(0) {
}

PopupBoxMenu::~PopupBoxMenu() {
	ObjectWatch::object_destroyed(this);
	drop_popup();
	clear_deferred_list();
}

void PopupBoxMenu::drop_popup() {
	PopUpMenu *old = popup;
	popup = nullptr;
	popup_parent = nullptr;
	if (old) {
		memdelete(old);
	}
}

void PopupBoxMenu::popup_deleted() {
	popup = nullptr;
	popup_parent = nullptr;
}

void PopupBoxMenu::add_to_defered_list(PopupBoxDeferredAdd *p_record) {
	p_record->next = nullptr;
	if (deferred_tail) {
		deferred_tail->next = p_record;
	} else {
		deferred_list = p_record;
	}
	deferred_tail = p_record;
	if (p_record->separator) {
		return;
	}
	first_by_given_id.emplace(p_record->id, p_record);
	// The popup's numbering: an explicit id moves the count on from itself.
	int id = p_record->id == -1 ? numbering_next : p_record->id;
	// Counted in unsigned, as the popup counts: the largest id wraps instead of overflowing.
	numbering_next = (int)((unsigned int)id + 1u);
	newest_by_number[id] = p_record;
}

void PopupBoxMenu::clear_deferred_list() {
	while (deferred_list) {
		PopupBoxDeferredAdd *next = deferred_list->next;
		memdelete(deferred_list);
		deferred_list = next;
	}
	deferred_tail = nullptr;
	first_by_given_id.clear();
	newest_by_number.clear();
	numbering_next = 0;
}

void PopupBoxMenu::add_to_popup(const PopupBoxDeferredAdd &p_record) {
	if (p_record.separator) {
		popup->add_separator();
		return;
	}
	// The box's entries carry no user data; the popup's shortcut is an int.
	int shortcut = (int)p_record.shortcut;
	if (p_record.id == -1) {
		popup->add_item(p_record.icon, p_record.text, nullptr, shortcut, p_record.shortcut_flag);
	} else {
		popup->add_item(p_record.icon, p_record.text, p_record.id, nullptr, shortcut, p_record.shortcut_flag);
	}
}

void PopupBoxMenu::add_item(int p_icon, const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	PopupBoxDeferredAdd *record = memnew(PopupBoxDeferredAdd);
	record->text = p_text;
	record->id = p_id;
	record->icon = p_icon < 0 ? -1 : p_icon;
	record->shortcut = p_shortcut;
	record->shortcut_flag = p_shortcut_flag;
	add_to_defered_list(record);
	if (popup) {
		add_to_popup(*record);
	}
}

void PopupBoxMenu::add_separator() {
	PopupBoxDeferredAdd *record = memnew(PopupBoxDeferredAdd);
	record->separator = true;
	add_to_defered_list(record);
	if (popup) {
		popup->add_separator();
	}
}

void PopupBoxMenu::clear() {
	if (popup) {
		popup->clear();
	}
	clear_deferred_list();
}

void PopupBoxMenu::attach(Window *p_window, const Method1<int> &p_chosen) {
	chosen = p_chosen;
	if (!p_window || (popup && popup_parent == p_window)) {
		return;
	}
	// A popup left in an earlier window would still send its choices here.
	drop_popup();
	popup = memnew(PopUpMenu(p_window));
	popup_parent = p_window;
	popup->hide();
	popup->selected_id_signal.connect(chosen);
	// The popup belongs to the window, which may delete it before the box goes.
	if (popup->get_root_frame()) {
		popup->get_root_frame()->deleted_signal.connect(Method(this, &PopupBoxMenu::popup_deleted));
	}
	for (const PopupBoxDeferredAdd *r = deferred_list; r; r = r->next) {
		add_to_popup(*r);
	}
}

void PopupBoxMenu::press(Signal<> &p_pre_show, Frame *p_box, const Point &p_size, int p_height) {
	{
		LifeWatch watch(this);
		p_pre_show.call();
		if (watch.gone()) {
			return;
		}
	}
	if (!popup) {
		return;
	}
	popup->set_size(Point(p_size.x, p_height), false);
	// Directly below the box, left edges aligned: the popup is a child of the box's window.
	popup->popup(p_box->get_global_pos() + Point(0, p_size.y));
}

void PopupBoxMenu::report(Signal<Method1<int> > &p_chosen_signal, int p_id) {
	{
		LifeWatch watch(this);
		p_chosen_signal.call(p_id);
		if (watch.gone()) {
			return;
		}
	}
	if (popup) {
		popup->hide();
	}
}

const PopupBoxDeferredAdd *PopupBoxMenu::find_entry(int p_id) const {
	auto found = first_by_given_id.find(p_id);
	return found == first_by_given_id.end() ? nullptr : found->second;
}

String PopupBoxMenu::numbered_text(int p_id) const {
	auto found = newest_by_number.find(p_id);
	return found == newest_by_number.end() ? String() : found->second->text;
}

} // namespace GUI
