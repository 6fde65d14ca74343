// MenuButton: the menu-button skin entries and the activation signals that carry the entry.
#include "gui/widgets/menu_button.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/button_skin_entries.h"
#include "gui/widgets/popup_menu.h"

namespace GUI {

namespace {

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
		indexed_by(nullptr),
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
		indexed_by(nullptr),
		index_order(0),
		older_of_id(nullptr),
		newer_of_id(nullptr) {
	set_toggle_mode(p_checkable);
}

MenuButton::~MenuButton() {
	// From here on the entry is no MenuButton to a walk of its box either.
	if (indexed_by) {
		indexed_by->forget_entry(this);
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
	PopUpMenu *menu = indexed_by;
	if (menu) {
		menu->forget_entry(this);
	}
	id = p_id;
	if (menu) {
		menu->index_entry(this);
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
