// MenuButton: one entry of a popup menu: a button with an id and user data that reports its activation with itself.
#ifndef GUI_MENU_BUTTON_H
#define GUI_MENU_BUTTON_H

#include <stdint.h>

#include "gui/widgets/button.h"

namespace GUI {

class PopUpMenu;

class MenuButton : public Button {
	bool checkable;
	int id;
	void *userdata; // the owner's; never read through or freed here
	// The menu whose index of ids lists this entry, the entry's place in its
	// adding order, and its neighbours among that menu's entries of its id.
	friend class PopUpMenu;
	PopUpMenu *indexed_by;
	uint64_t index_order;
	MenuButton *older_of_id;
	MenuButton *newer_of_id;

public:
	// Declared in this order so that the toggled signal goes first on destruction.
	Signal<Method1<MenuButton *> > menu_pressed_signal; // every activation, with this entry
	Signal<Method2<MenuButton *, bool> > menu_toggled_signal; // activations of a checkable entry, with the new state

	// The button's lookups answered with the menu-button entries; every font is the menu font.
	const StyleBox &stylebox(int p_which) override;
	int font(int p_which) override;
	int bitmap(int p_which) override;
	// The check box only on checkable entries; the label is never centred.
	int constant(int p_which) override;
	const Color &color(int p_which) override;
	String get_type() override;
	~MenuButton() override;
	void pressed() override;
	void toggled(bool p_pressed) override;

	void set_id(int p_id);
	// -1 until set.
	int get_id() const;
	void set_userdata(void *p_userdata);
	void *get_userdata() const;
	bool is_checkable() const;
	bool is_checked() const;
	// Silent; ignored on a plain entry.
	void set_checked(bool p_checked);

	explicit MenuButton(int p_icon, bool p_checkable = false);
	explicit MenuButton(const String &p_text = "", int p_icon = -1, bool p_checkable = false);
};

} // namespace GUI

#endif
