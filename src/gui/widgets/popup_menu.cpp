// PopUpMenu: entries are menu buttons in a vertical box, found by id through an index beside it; choosing an entry hides the menu before any signal runs.
#include "gui/widgets/popup_menu.h"

#include "gui/base/object_watch.h"
#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/separator.h"
#include "os/memory.h"

namespace GUI {

// The box of entries counts every child linked into it, so that the menu
// knows when one came from elsewhere than its own adds.
class PopUpMenu::EntryBox : public VBoxContainer {
public:
	uint64_t linked = 0;

	Element *create_new_element() override {
		linked++;
		return VBoxContainer::create_new_element();
	}
};

PopUpMenu::PopUpMenu(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_NORMAL),
		item_vb(nullptr),
		root_vb(nullptr),
		next_id(0),
		generation(0),
		entry_index(nullptr),
		frames_added(0) {
	entry_index = memnew(MenuEntryIndex);
	root_vb = memnew(VBoxContainer);
	set_root_frame(root_vb);
	item_vb = memnew(EntryBox);
	root_vb->add_frame(item_vb, 0);
	item_vb->set_separation(1);
	apply_background();
}

PopUpMenu::~PopUpMenu() {
	// A slot of a signal emitted here may delete the menu.
	ObjectWatch::object_destroyed(this);
	// The entries go with the window part, after the menu: they keep the table until then.
	entry_index->drop();
	entry_index = nullptr;
}

void PopUpMenu::add_to_box(Frame *p_frame) {
	frames_added++;
	item_vb->add_new_frame(p_frame, 0);
}

void PopUpMenu::apply_background() {
	Skin *skin = get_skin();
	if (skin && root_vb) {
		root_vb->set_stylebox_override(skin->get_stylebox(SB_POPUP_MENU_BG));
	}
}

void PopUpMenu::skin_changed() {
	apply_background();
}

// The box is measured once, at the next size check (or the next opening),
// not at every add: measuring it walks every entry. (The entry is new: the
// box need not walk its list to refuse a second add of it.)
void PopUpMenu::add_entry(MenuButton *p_entry, bool p_has_id, int p_id) {
	add_to_box(p_entry);
	if (p_has_id) {
		p_entry->set_id(p_id);
		// An explicit id moves the automatic count on from it, even backwards.
		// Counted in unsigned: a script's largest id wraps instead of overflowing.
		next_id = (int)((unsigned int)p_id + 1u);
	} else {
		p_entry->set_id(next_id);
		next_id = (int)((unsigned int)next_id + 1u);
	}
	// The box lists the newest entry first: the newest of an id answers a lookup.
	entry_index->add(p_entry);
	item_vb->adjust_minimum_size();
	if (p_entry->is_checkable()) {
		p_entry->menu_toggled_signal.connect(Method2<MenuButton *, bool>(this, &PopUpMenu::menu_button_toggled));
	} else {
		p_entry->menu_pressed_signal.connect(Method1<MenuButton *>(this, &PopUpMenu::menu_button_selected));
	}
}

// The id is set before the method is connected and the shortcut given, as every form does it in that order.
void PopUpMenu::add_item(String p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_flag) {
	add_item(-1, p_text, p_id, p_userdata, p_shortcut, p_shortcut_flag);
}

void PopUpMenu::add_item(String p_text, int p_id, void *p_userdata) {
	add_item(-1, p_text, p_id, p_userdata, 0, false);
}

void PopUpMenu::add_item(String p_text, void *p_userdata, int p_shortcut, bool p_shortcut_flag) {
	add_item(-1, p_text, p_userdata, p_shortcut, p_shortcut_flag);
}

void PopUpMenu::add_item(String p_text, void *p_userdata) {
	add_item(-1, p_text, p_userdata, 0, false);
}

void PopUpMenu::add_item(int p_icon, String p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_flag) {
	MenuButton *entry = memnew(MenuButton(p_text, p_icon, false));
	entry->set_userdata(p_userdata);
	entry->set_shurtcut(p_shortcut, p_shortcut_flag);
	add_entry(entry, true, p_id);
}

void PopUpMenu::add_item(int p_icon, String p_text, int p_id, void *p_userdata) {
	add_item(p_icon, p_text, p_id, p_userdata, 0, false);
}

void PopUpMenu::add_item(int p_icon, String p_text, void *p_userdata, int p_shortcut, bool p_shortcut_flag) {
	MenuButton *entry = memnew(MenuButton(p_text, p_icon, false));
	entry->set_userdata(p_userdata);
	entry->set_shurtcut(p_shortcut, p_shortcut_flag);
	add_entry(entry, false, 0);
}

void PopUpMenu::add_item(int p_icon, String p_text, void *p_userdata) {
	add_item(p_icon, p_text, p_userdata, 0, false);
}

void PopUpMenu::add_item(String p_text, const Method &p_method, int p_shortcut, bool p_shortcut_flag) {
	add_item(-1, p_text, p_method, p_shortcut, p_shortcut_flag);
}

void PopUpMenu::add_item(String p_text, const Method &p_method) {
	add_item(-1, p_text, p_method, 0, false);
}

void PopUpMenu::add_item(int p_icon, String p_text, const Method &p_method, int p_shortcut, bool p_shortcut_flag) {
	MenuButton *entry = memnew(MenuButton(p_text, p_icon, false));
	entry->pressed_signal.connect(p_method);
	entry->set_shurtcut(p_shortcut, p_shortcut_flag);
	add_entry(entry, false, 0);
}

void PopUpMenu::add_item(int p_icon, String p_text, const Method &p_method) {
	add_item(p_icon, p_text, p_method, 0, false);
}

void PopUpMenu::add_check_item(String p_text, int p_id, bool p_checked, void *p_userdata) {
	add_check_item(-1, p_text, p_id, p_checked, p_userdata);
}

void PopUpMenu::add_check_item(String p_text, bool p_checked, void *p_userdata) {
	add_check_item(-1, p_text, p_checked, p_userdata);
}

void PopUpMenu::add_check_item(int p_icon, String p_text, int p_id, bool p_checked, void *p_userdata) {
	MenuButton *entry = memnew(MenuButton(p_text, p_icon, true));
	entry->set_userdata(p_userdata);
	entry->set_checked(p_checked);
	add_entry(entry, true, p_id);
}

void PopUpMenu::add_check_item(int p_icon, String p_text, bool p_checked, void *p_userdata) {
	MenuButton *entry = memnew(MenuButton(p_text, p_icon, true));
	entry->set_userdata(p_userdata);
	entry->set_checked(p_checked);
	add_entry(entry, false, 0);
}

void PopUpMenu::add_check_item(String p_text, const Method1<bool> &p_toggle_method, bool p_checked) {
	add_check_item(-1, p_text, p_toggle_method, p_checked);
}

void PopUpMenu::add_check_item(int p_icon, String p_text, const Method1<bool> &p_toggle_method, bool p_checked) {
	MenuButton *entry = memnew(MenuButton(p_text, p_icon, true));
	entry->toggled_signal.connect(p_toggle_method);
	entry->set_checked(p_checked);
	add_entry(entry, false, 0);
}

void PopUpMenu::add_separator() {
	add_to_box(memnew(HSeparator));
	item_vb->adjust_minimum_size();
}

void PopUpMenu::clear() {
	// An entry whose activation is running goes with the box: the button and
	// its signals already survive their own deletion mid-emission.
	generation++;
	// The new box takes the old one's place before the old one goes: the
	// slots its entries' destruction runs may clear, fill or delete this menu.
	VBoxContainer *old = item_vb;
	root_vb->remove_frame(old);
	old->set_parent(nullptr);
	entry_index->drop();
	entry_index = memnew(MenuEntryIndex);
	frames_added = 0;
	item_vb = memnew(EntryBox);
	root_vb->add_frame(item_vb, 0);
	set_size(Point(1, 1));
	next_id = 0;
	Frame::destroy(old);
}

MenuButton *PopUpMenu::find_entry(int p_id) {
	if (static_cast<EntryBox *>(item_vb)->linked != frames_added) {
		return find_entry_walking(p_id);
	}
	return entry_index->find(p_id);
}

MenuButton *PopUpMenu::find_entry_walking(int p_id) {
	for (ChildIterator it = item_vb->first_child(); !it.end(); it = item_vb->next_child(it)) {
		Frame *f = it.get();
		if (!f || f->get_type() != "MenuButton") {
			continue;
		}
		MenuButton *entry = static_cast<MenuButton *>(f);
		if (entry->get_id() == p_id) {
			return entry;
		}
	}
	return nullptr;
}

bool PopUpMenu::has_ID(int p_id) {
	return find_entry(p_id) != nullptr;
}

bool PopUpMenu::is_item_checked(int p_id) {
	MenuButton *entry = find_entry(p_id);
	return entry ? entry->is_checked() : false;
}

String PopUpMenu::get_item_text(int p_id) {
	MenuButton *entry = find_entry(p_id);
	return entry ? entry->get_text() : String();
}

int PopUpMenu::get_item_icon(int p_id) {
	MenuButton *entry = find_entry(p_id);
	return entry ? entry->get_icon() : -1;
}

void *PopUpMenu::get_item_userdata(int p_id) {
	MenuButton *entry = find_entry(p_id);
	return entry ? entry->get_userdata() : nullptr;
}

bool PopUpMenu::run_pre_show() {
	ObjectWatch watch(this);
	pre_show_signal.call();
	return !watch.gone();
}

void PopUpMenu::open() {
	// Two unrelated popups open at once would leave the first stranded on the
	// modal stack, out of reach of clicks and Escape: it is closed instead.
	if (!close_unrelated_popups()) {
		return;
	}
	// Keeping the menu on the display reads its size: entries added since the
	// last update pass must count in it already.
	check_own_size();
	show();
	set_focus(nullptr);
}

void PopUpMenu::popup() {
	if (run_pre_show()) {
		open();
	}
}

void PopUpMenu::popup(const Point &p_pos) {
	if (run_pre_show()) {
		set_pos(p_pos);
		open();
	}
}

void PopUpMenu::menu_button_selected(MenuButton *p_entry) {
	hide();
	unsigned int gen = generation;
	void *userdata = p_entry->get_userdata();
	int id = p_entry->get_id();
	ObjectWatch watch(this);
	selected_id_userdata_signal.call(id, userdata);
	if (!watch.gone()) {
		// Read again: a handler may have renumbered the entry; after a rebuild the old entry is gone.
		if (generation == gen && item_vb->is_child(p_entry)) {
			id = p_entry->get_id();
		}
		selected_id_signal.call(id);
	}
}

void PopUpMenu::menu_button_toggled(MenuButton *p_entry, bool p_checked) {
	hide();
	void *userdata = p_entry->get_userdata();
	int id = p_entry->get_id();
	ObjectWatch watch(this);
	checked_id_userdata_signal.call(id, p_checked, userdata);
	if (!watch.gone()) {
		checked_id_signal.call(id, p_checked);
	}
}

} // namespace GUI
