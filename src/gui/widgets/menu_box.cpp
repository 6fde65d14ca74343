// MenuBox: the menu-box skin entries, the popup opened below the box and the chosen id passed on.
#include "gui/widgets/menu_box.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/popup_menu.h"

namespace GUI {

namespace {

const PopupBoxSkinEntries ENTRIES = {
	SB_MENUBOX_NORMAL,
	FONT_MENUBOX,
	COLOR_MENUBOX_FONT,
	-1, // the hover colour stays the button's
	C_MENUBOX_SEPARATION,
	C_MENUBOX_EXTRA_MARGIN,
	C_MENUBOX_DISPLACEMENT,
};

const int POPUP_MIN_HEIGHT = 100;

} // namespace

MenuBox::MenuBox(const String &p_text, int p_icon) :
		Button(p_text, p_icon) {
}

MenuBox::~MenuBox() {
}

void MenuBox::add_item(const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	menu.add_item(-1, p_text, p_id, p_shortcut, p_shortcut_flag);
}

void MenuBox::add_item(int p_icon, const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	menu.add_item(p_icon, p_text, p_id, p_shortcut, p_shortcut_flag);
}

void MenuBox::add_separator() {
	menu.add_separator();
}

void MenuBox::clear() {
	menu.clear();
}

const StyleBox &MenuBox::stylebox(int p_which) {
	return Frame::stylebox(ENTRIES.stylebox(p_which));
}

int MenuBox::font(int p_which) {
	(void)p_which;
	return Frame::font(ENTRIES.font);
}

int MenuBox::bitmap(int p_which) {
	return Frame::bitmap(p_which);
}

int MenuBox::constant(int p_which) {
	int entry = ENTRIES.constant(p_which);
	return entry < 0 ? 0 : Frame::constant(entry);
}

const Color &MenuBox::color(int p_which) {
	return Frame::color(ENTRIES.color(p_which));
}

void MenuBox::set_in_window() {
	menu.attach(get_window(), Method1<int>(this, &MenuBox::item_activated));
}

void MenuBox::resize(const Point &p_size) {
	size = p_size;
}

String MenuBox::get_type() {
	return "MenuBox";
}

void MenuBox::pressed() {
	menu.press(pre_show_signal, this, size, POPUP_MIN_HEIGHT);
}

void MenuBox::item_activated(int p_id) {
	menu.report(item_selected_signal, p_id);
}

} // namespace GUI
