// MenuButton: one entry of a popup menu: a button with an id and user data that reports its activation with itself.
#ifndef GUI_MENU_BUTTON_H
#define GUI_MENU_BUTTON_H

#include <stdint.h>

#include <vector>

#include "gui/widgets/button.h"

namespace GUI {

class MenuButton;

// A popup menu's table of its entries by id: the newest live entry of each
// id, each linked to the next older one of its id. The entries it lists hold
// it, and so does the menu while it uses it; the last holder frees it, so
// that a clear or the menu's end lets go of every entry without visiting it.
class MenuEntryIndex {
	// Open addressing with linear probing: one block, freed at once with the table.
	struct Slot {
		int id = 0;
		MenuButton *newest = nullptr; // null: an empty slot
	};
	std::vector<Slot> slots; // a power of two long, at most half full
	size_t used = 0;
	uint64_t added = 0;
	int holders = 1;
	bool in_use = true;

	static size_t home(int p_id, size_t p_mask);
	// The slot holding the id, or the empty slot where it would go.
	size_t slot_of(int p_id) const;
	void set_newest(int p_id, MenuButton *p_entry);
	void erase_id(int p_id);
	// Into the chain of its id, by adding order.
	void link(MenuButton *p_entry);
	void unlink(MenuButton *p_entry);
	static void release(MenuEntryIndex *p_index);
	friend class MenuButton;

public:
	// The entry becomes the newest of its id.
	void add(MenuButton *p_entry);
	// The newest live entry with the id, or null.
	MenuButton *find(int p_id) const;
	// The menu lets go of the table; the entries still listed keep it until they go.
	void drop();
};

class MenuButton : public Button {
	bool checkable;
	int id;
	void *userdata; // the owner's; never read through or freed here
	// The table of ids that lists this entry, the entry's place in its
	// adding order, and its neighbours among that table's entries of its id.
	friend class MenuEntryIndex;
	MenuEntryIndex *listed_in;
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
