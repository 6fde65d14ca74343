// MenuButton: the menu-button skin entries and the activation signals that carry the entry.
#include "gui/widgets/menu_button.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/button_skin_entries.h"
#include "os/memory.h"

namespace GUI {

namespace {

// Implements a popup menu's entry and the table that finds entries by id. The table hashes each id
// to its newest entry, and entries sharing an id form a chain from newest to oldest, so removing
// the newest uncovers the next. Entry and table work as one: set_id moves the entry between
// chains, and the destructor takes it out. Each listed entry counts as a holder of the table, as
// does the menu until drop, and the last one to leave frees it. Skin lookups are translated
// through ENTRIES.
const ButtonSkinEntries ENTRIES = {
	SB_MENUBUTTON_NORMAL,
	BITMAP_MENUBUTTON_CHECKED,
	BITMAP_MENUBUTTON_UNCHECKED,
	COLOR_MENUBUTTON_FONT,
	COLOR_MENUBUTTON_FONT_HOVER,
	COLOR_MENUBUTTON_SHORTCUT_FONT,
	C_MENUBUTTON_SEPARATION,
	C_MENUBUTTON_EXTRA_MARGIN,
	C_MENUBUTTON_DISPLACEMENT,
	C_MENUBUTTON_CHECKBOX_SIZE,
};

} // namespace

MenuButton::MenuButton(int p_icon, bool p_checkable) :
		Button(p_icon),
		checkable(p_checkable),
		id(-1),
		userdata(nullptr),
		listed_in(nullptr),
		index_order(0),
		older_of_id(nullptr),
		newer_of_id(nullptr) {
	set_toggle_mode(p_checkable);
}

MenuButton::MenuButton(const String &p_text, int p_icon, bool p_checkable) :
		Button(p_text, p_icon),
		checkable(p_checkable),
		id(-1),
		userdata(nullptr),
		listed_in(nullptr),
		index_order(0),
		older_of_id(nullptr),
		newer_of_id(nullptr) {
	set_toggle_mode(p_checkable);
}

MenuButton::~MenuButton() {
	// From here on the entry is no MenuButton to a walk of its box either.
	MenuEntryIndex *index = listed_in;
	if (index) {
		// After drop the chains are no longer kept up and a neighbour may already be deleted, so
		// the links must not be followed.
		if (index->in_use) {
			index->unlink(this);
		}
		listed_in = nullptr;
		MenuEntryIndex::release(index);
	}
}

void MenuEntryIndex::add(MenuButton *p_entry) {
	p_entry->listed_in = this;
	holders++;
	// Kept through set_id, so a renumbered entry still sorts by when it was added: entry 3 moved
	// to an id held by 1 and 5 lands between them.
	p_entry->index_order = added++;
	link(p_entry);
}

size_t MenuEntryIndex::home(int p_id, size_t p_mask) {
	// The mask keeps only low bits, so the high half of the product is folded into them.
	uint32_t h = (uint32_t)p_id * 0x9e3779b1u;
	return (size_t)(h ^ (h >> 16)) & p_mask;
}

size_t MenuEntryIndex::slot_of(int p_id) const {
	size_t mask = slots.size() - 1;
	size_t i = home(p_id, mask);
	// Ends because the table is at most half full. The table must not be empty here, or the mask
	// would wrap to all ones.
	while (slots[i].newest && slots[i].id != p_id) {
		i = (i + 1) & mask;
	}
	return i;
}

void MenuEntryIndex::set_newest(int p_id, MenuButton *p_entry) {
	// With 16 slots eight ids fit; a call with eight in use first doubles the table to 32, even if
	// the id is already there. The ids are placed anew because the mask changes.
	if ((used + 1) * 2 > slots.size()) {
		std::vector<Slot> old;
		old.swap(slots);
		slots.resize(old.empty() ? 16 : old.size() * 2);
		used = 0;
		for (const Slot &o : old) {
			if (o.newest) {
				size_t i = slot_of(o.id);
				slots[i] = o;
				used++;
			}
		}
	}
	size_t i = slot_of(p_id);
	if (!slots[i].newest) {
		used++;
	}
	slots[i].id = p_id;
	slots[i].newest = p_entry;
}

void MenuEntryIndex::erase_id(int p_id) {
	if (slots.empty()) {
		return;
	}
	size_t mask = slots.size() - 1;
	size_t i = slot_of(p_id);
	if (!slots[i].newest) {
		return;
	}
	slots[i].newest = nullptr;
	used--;
	// Moves back the slots after it that could not sit at their home while it was taken.
	for (size_t j = (i + 1) & mask; slots[j].newest; j = (j + 1) & mask) {
		size_t k = home(slots[j].id, mask);
		// True when home k lies cyclically after the hole i and no further than j. With 16 slots,
		// hole 14 and j 1, home 15 stays, as probing from 15 does not cross 14; home 14 moves
		// back.
		bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
		if (!stays) {
			slots[i] = slots[j];
			slots[j].newest = nullptr;
			i = j;
		}
	}
}

void MenuEntryIndex::link(MenuButton *p_entry) {
	// A new entry goes in front; one renumbered takes its place by adding order.
	MenuButton *newer = nullptr;
	MenuButton *older = find(p_entry->id);
	while (older && older->index_order > p_entry->index_order) {
		newer = older;
		older = older->older_of_id;
	}
	p_entry->older_of_id = older;
	p_entry->newer_of_id = newer;
	if (older) {
		older->newer_of_id = p_entry;
	}
	if (newer) {
		newer->older_of_id = p_entry;
	} else {
		set_newest(p_entry->id, p_entry);
	}
}

void MenuEntryIndex::unlink(MenuButton *p_entry) {
	MenuButton *older = p_entry->older_of_id;
	MenuButton *newer = p_entry->newer_of_id;
	if (older) {
		older->newer_of_id = newer;
	}
	if (newer) {
		newer->older_of_id = older;
	} else if (older) {
		set_newest(p_entry->id, older);
	} else {
		erase_id(p_entry->id);
	}
	p_entry->older_of_id = nullptr;
	p_entry->newer_of_id = nullptr;
}

MenuButton *MenuEntryIndex::find(int p_id) const {
	return slots.empty() ? nullptr : slots[slot_of(p_id)].newest;
}

void MenuEntryIndex::drop() {
	in_use = false;
	// May delete this table, so no member may be touched afterwards.
	release(this);
}

void MenuEntryIndex::release(MenuEntryIndex *p_index) {
	if (--p_index->holders == 0) {
		memdelete(p_index);
	}
}

const StyleBox &MenuButton::stylebox(int p_which) {
	return Frame::stylebox(ENTRIES.stylebox(p_which));
}

int MenuButton::font(int p_which) {
	(void)p_which;
	return Frame::font(FONT_MENUBUTTON);
}

int MenuButton::bitmap(int p_which) {
	return Frame::bitmap(ENTRIES.bitmap(p_which));
}

int MenuButton::constant(int p_which) {
	switch (p_which) {
		case C_BUTTON_HAS_CHECKBOX:
			return checkable ? 1 : 0;
		case C_BUTTON_LABEL_ALIGN_CENTER:
			return 0;
		default:
			return Frame::constant(ENTRIES.constant(p_which));
	}
}

const Color &MenuButton::color(int p_which) {
	return Frame::color(ENTRIES.color(p_which));
}

String MenuButton::get_type() {
	return "MenuButton";
}

void MenuButton::pressed() {
	menu_pressed_signal.call(this);
}

void MenuButton::toggled(bool p_pressed) {
	menu_toggled_signal.call(this, p_pressed);
}

void MenuButton::set_id(int p_id) {
	MenuEntryIndex *index = listed_in && listed_in->in_use ? listed_in : nullptr;
	if (index) {
		// Unlinking uses the old id to find the slot, so it must come before the id changes, and
		// linking after.
		index->unlink(this);
	}
	id = p_id;
	if (index) {
		index->link(this);
	}
}

int MenuButton::get_id() const {
	return id;
}

void MenuButton::set_userdata(void *p_userdata) {
	userdata = p_userdata;
}

void *MenuButton::get_userdata() const {
	return userdata;
}

bool MenuButton::is_checkable() const {
	return checkable;
}

bool MenuButton::is_checked() const {
	return is_pressed();
}

void MenuButton::set_checked(bool p_checked) {
	set_pressed(p_checked);
}

} // namespace GUI
