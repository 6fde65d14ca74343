// OptionBox: the option-box skin entries, the popup opened below the box and the face following the choice.
#include "gui/widgets/option_box.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/popup_menu.h"

namespace GUI {

namespace {

const PopupBoxSkinEntries ENTRIES = {
	SB_OPTIONBOX_NORMAL,
	FONT_OPTIONBOX,
	COLOR_OPTIONBOX_FONT,
	COLOR_OPTIONBOX_FONT_HOVER,
	C_OPTIONBOX_SEPARATION,
	C_OPTIONBOX_EXTRA_MARGIN,
	C_OPTIONBOX_DISPLACEMENT,
};

} // namespace

OptionBox::OptionBox(const String &p_text, int p_icon) :
		Button(p_text, p_icon),
		selected(0) {
}

OptionBox::~OptionBox() {
}

void OptionBox::add_item(const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	menu.add_item(-1, p_text, p_id, p_shortcut, p_shortcut_flag);
}

void OptionBox::add_item(int p_icon, const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	menu.add_item(p_icon, p_text, p_id, p_shortcut, p_shortcut_flag);
}

void OptionBox::add_separator() {
	menu.add_separator();
}

void OptionBox::clear() {
	menu.clear();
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

const StyleBox &OptionBox::stylebox(int p_which) {
	return Frame::stylebox(ENTRIES.stylebox(p_which));
}

int OptionBox::font(int p_which) {
	(void)p_which;
	return Frame::font(ENTRIES.font);
}

int OptionBox::bitmap(int p_which) {
	return Frame::bitmap(p_which);
}

int OptionBox::constant(int p_which) {
	int entry = ENTRIES.constant(p_which);
	return entry < 0 ? 0 : Frame::constant(entry);
}

const Color &OptionBox::color(int p_which) {
	return Frame::color(ENTRIES.color(p_which));
}

void OptionBox::set_in_window() {
	menu.attach(get_window(), Method1<int>(this, &OptionBox::item_activated));
}

void OptionBox::resize(const Point &p_size) {
	size = p_size;
}

String OptionBox::get_type() {
	return "OptionBox";
}

void OptionBox::pressed() {
	// Height 0: only as tall as the entries.
	menu.press(pre_show_signal, this, size, 0);
}

void OptionBox::item_activated(int p_id) {
	// The face shows the choice before the handlers run.
	select(p_id);
	menu.report(selected_signal, p_id);
}

} // namespace GUI
