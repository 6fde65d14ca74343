// MenuButton: the menu-button skin entries and the activation signals that carry the entry.
#include "gui/widgets/menu_button.h"

#include "gui/base/skin_indices.h"

namespace GUI {

MenuButton::MenuButton(int p_icon, bool p_checkable) :
		Button(p_icon),
		checkable(p_checkable),
		id(-1),
		userdata(nullptr) {
	set_toggle_mode(p_checkable);
}

MenuButton::MenuButton(const String &p_text, int p_icon, bool p_checkable) :
		Button(p_text, p_icon),
		checkable(p_checkable),
		id(-1),
		userdata(nullptr) {
	set_toggle_mode(p_checkable);
}

MenuButton::~MenuButton() {}

const StyleBox &MenuButton::stylebox(int p_which) {
	switch (p_which) {
		case SB_BUTTON_NORMAL:
			return Frame::stylebox(SB_MENUBUTTON_NORMAL);
		case SB_BUTTON_PRESSED:
			return Frame::stylebox(SB_MENUBUTTON_PRESSED);
		case SB_BUTTON_HOVER:
			return Frame::stylebox(SB_MENUBUTTON_HOVER);
		case SB_BUTTON_FOCUS:
			return Frame::stylebox(SB_MENUBUTTON_FOCUS);
		case SB_BUTTON_CHECKED:
			return Frame::stylebox(SB_MENUBUTTON_CHECKED);
		case SB_BUTTON_UNCHECKED:
			return Frame::stylebox(SB_MENUBUTTON_UNCHECKED);
		default:
			return Frame::stylebox(p_which);
	}
}

int MenuButton::font(int p_which) {
	(void)p_which;
	return Frame::font(FONT_MENUBUTTON);
}

int MenuButton::bitmap(int p_which) {
	switch (p_which) {
		case BITMAP_BUTTON_CHECKED:
			return Frame::bitmap(BITMAP_MENUBUTTON_CHECKED);
		case BITMAP_BUTTON_UNCHECKED:
			return Frame::bitmap(BITMAP_MENUBUTTON_UNCHECKED);
		default:
			return Frame::bitmap(p_which);
	}
}

int MenuButton::constant(int p_which) {
	switch (p_which) {
		case C_BUTTON_SEPARATION:
			return Frame::constant(C_MENUBUTTON_SEPARATION);
		case C_BUTTON_EXTRA_MARGIN:
			return Frame::constant(C_MENUBUTTON_EXTRA_MARGIN);
		case C_BUTTON_DISPLACEMENT:
			return Frame::constant(C_MENUBUTTON_DISPLACEMENT);
		case C_BUTTON_HAS_CHECKBOX:
			return checkable ? 1 : 0;
		case C_BUTTON_LABEL_ALIGN_CENTER:
			return 0;
		case C_BUTTON_CHECKBOX_SIZE:
			return Frame::constant(C_MENUBUTTON_CHECKBOX_SIZE);
		default:
			return Frame::constant(p_which);
	}
}

const Color &MenuButton::color(int p_which) {
	switch (p_which) {
		case COLOR_BUTTON_FONT:
			return Frame::color(COLOR_MENUBUTTON_FONT);
		case COLOR_BUTTON_FONT_HOVER:
			return Frame::color(COLOR_MENUBUTTON_FONT_HOVER);
		case COLOR_BUTTON_SHORTCUT_FONT:
			return Frame::color(COLOR_MENUBUTTON_SHORTCUT_FONT);
		default:
			return Frame::color(p_which);
	}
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
	id = p_id;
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
