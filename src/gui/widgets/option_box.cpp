// OptionBox: the option-box skin entries and the face following the choice.
#include "gui/widgets/option_box.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/popup_menu.h"

namespace GUI {

namespace {

const ButtonSkinEntries ENTRIES = {
	SB_OPTIONBOX_NORMAL,
	BITMAP_BUTTON_CHECKED,
	BITMAP_BUTTON_UNCHECKED,
	COLOR_OPTIONBOX_FONT,
	COLOR_OPTIONBOX_FONT_HOVER,
	COLOR_BUTTON_SHORTCUT_FONT, // the skin's option-box shortcut colour is never asked for
	C_OPTIONBOX_SEPARATION,
	C_OPTIONBOX_EXTRA_MARGIN,
	C_OPTIONBOX_DISPLACEMENT,
	-1,
};

} // namespace

OptionBox::OptionBox(const String &p_text, int p_icon) :
		PopupBox(p_text, p_icon, ENTRIES, FONT_OPTIONBOX, 0),
		selected(0) {
	set_chosen_slot(Method1<int>(this, &OptionBox::item_activated));
}

OptionBox::~OptionBox() {
}

void OptionBox::select(int p_id) {
	PopUpMenu *popup = menu.get_popup();
	if (popup) {
		if (!popup->has_ID(p_id)) {
			return;
		}
		selected = p_id;
		set_text(popup->get_item_text(p_id));
		set_icon(popup->get_item_icon(p_id));
		return;
	}
	const DeferredAdd *entry = menu.find_entry(p_id);
	if (!entry) {
		return;
	}
	selected = p_id;
	set_icon(entry->icon);
	set_text(entry->text);
}

int OptionBox::get_selected() const {
	return selected;
}

String OptionBox::get_text(int p_id) {
	PopUpMenu *popup = menu.get_popup();
	if (popup) {
		return popup->get_item_text(p_id);
	}
	// Not in a window yet: the entry that will have the id answers.
	return menu.numbered_text(p_id);
}

String OptionBox::get_type() {
	return "OptionBox";
}

void OptionBox::item_activated(int p_id) {
	// The face shows the choice before the handlers run.
	select(p_id);
	menu.report(selected_signal, p_id);
}

} // namespace GUI
