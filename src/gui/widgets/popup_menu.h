// PopUpMenu: a popup window listing menu entries; choosing one hides the menu and reports its id (and user data, and for check entries the new state).
#ifndef GUI_POPUP_MENU_H
#define GUI_POPUP_MENU_H

#include <stdint.h>

#include "gui/base/window.h"

namespace GUI {

class MenuButton;
class MenuEntryIndex;
class VBoxContainer;

// In the script forms of add_item that begin with an icon, the icon is only a
// Lua number, so an entry written in digits ("5") stays a text.
class PopUpMenu : public Window {
	class EntryBox;

	VBoxContainer *item_vb; // entries and separators, in adding order
	VBoxContainer *root_vb; // the window's root frame
	int next_id;
	// Raised by every clear: an entry's activation that outlives a rebuild reads nothing from the old entry again.
	unsigned int generation;
	// The entries of the current box by id, so that a lookup finds the entry
	// without walking the box. It answers as the walk would while the box
	// holds only what the menu put there: a frame a script adds to the box
	// itself sends lookups back to the walk.
	MenuEntryIndex *entry_index;
	uint64_t frames_added; // entries and separators put in the current box

	void add_entry(MenuButton *p_entry, bool p_has_id, int p_id);
	// A separator or an entry, made here, into the box.
	void add_to_box(Frame *p_frame);
	MenuButton *find_entry(int p_id);
	MenuButton *find_entry_walking(int p_id);
	void apply_background();
	// False when a handler deleted the menu.
	bool run_pre_show();
	void open();

public:
	Signal<Method2<int, void *> > selected_id_userdata_signal;
	Signal<Method3<int, bool, void *> > checked_id_userdata_signal;
	Signal<Method1<int> > selected_id_signal;
	Signal<Method2<int, bool> > checked_id_signal;
	Signal<> pre_show_signal;

	void add_item(String p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_flag);
	void add_item(String p_text, int p_id, void *p_userdata = nullptr);
	void add_item(String p_text, void *p_userdata, int p_shortcut, bool p_shortcut_flag);
	void add_item(String p_text, void *p_userdata = nullptr);
	void add_item(int p_icon, String p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_flag);
	void add_item(int p_icon, String p_text, int p_id, void *p_userdata = nullptr);
	void add_item(int p_icon, String p_text, void *p_userdata, int p_shortcut, bool p_shortcut_flag);
	void add_item(int p_icon, String p_text, void *p_userdata = nullptr);
	void add_item(String p_text, const Method &p_method, int p_shortcut, bool p_shortcut_flag);
	void add_item(String p_text, const Method &p_method);
	void add_item(int p_icon, String p_text, const Method &p_method, int p_shortcut, bool p_shortcut_flag);
	void add_item(int p_icon, String p_text, const Method &p_method);

	void add_check_item(String p_text, int p_id, bool p_checked = false, void *p_userdata = nullptr);
	void add_check_item(String p_text, bool p_checked = false, void *p_userdata = nullptr);
	void add_check_item(int p_icon, String p_text, int p_id, bool p_checked = false, void *p_userdata = nullptr);
	void add_check_item(int p_icon, String p_text, bool p_checked = false, void *p_userdata = nullptr);
	void add_check_item(String p_text, const Method1<bool> &p_toggle_method, bool p_checked = false);
	void add_check_item(int p_icon, String p_text, const Method1<bool> &p_toggle_method, bool p_checked = false);

	void add_separator();
	void clear();

	// The most recently added entry with the id answers; neutral values when none has it.
	bool has_ID(int p_id);
	bool is_item_checked(int p_id);
	String get_item_text(int p_id);
	int get_item_icon(int p_id);
	void *get_item_userdata(int p_id);

	// Closes any other open popup that this menu is not inside, then shows the menu with no entry focused.
	void popup();
	// In the parent window's coordinates.
	void popup(const Point &p_pos);

	void menu_button_selected(MenuButton *p_entry);
	void menu_button_toggled(MenuButton *p_entry, bool p_checked);

	// Only renews the background box.
	void skin_changed() override;

	explicit PopUpMenu(Window *p_parent);
	~PopUpMenu() override;
};

} // namespace GUI

#endif
