// MenuBox: the menu-box skin entries and the chosen id passed on.
#include "gui/widgets/menu_box.h"

#include "gui/base/skin_indices.h"

namespace GUI {

namespace {

// The hover and shortcut colours, the bitmaps and the check-box size stay the button's.
const ButtonSkinEntries ENTRIES = {
	SB_MENUBOX_NORMAL,
	BITMAP_BUTTON_CHECKED,
	BITMAP_BUTTON_UNCHECKED,
	COLOR_MENUBOX_FONT,
	COLOR_BUTTON_FONT_HOVER,
	COLOR_BUTTON_SHORTCUT_FONT,
	C_MENUBOX_SEPARATION,
	C_MENUBOX_EXTRA_MARGIN,
	C_MENUBOX_DISPLACEMENT,
	-1,
};

const int POPUP_MIN_HEIGHT = 100;

} // namespace

MenuBox::MenuBox(const String &p_text, int p_icon) :
		PopupBox(p_text, p_icon, ENTRIES, FONT_MENUBOX, POPUP_MIN_HEIGHT) {
	set_chosen_slot(Method1<int>(this, &MenuBox::item_activated));
}

MenuBox::~MenuBox() {
}

String MenuBox::get_type() {
	return "MenuBox";
}

void MenuBox::item_activated(int p_id) {
	menu.report(item_selected_signal, p_id);
}

} // namespace GUI
