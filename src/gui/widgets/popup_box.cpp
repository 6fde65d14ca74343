// PopupBox: the box's skin lookups, entries passed to its menu, and the popup opened on a press.
#include "gui/widgets/popup_box.h"

#include "gui/base/skin_indices.h"

namespace GUI {

// Turns a button into one that opens a menu, leaving the entries and the popup itself to the menu
// member. Skin lookups are translated through the derived box's table, and the layout's size is
// kept until a press needs it. The chosen slot must be set before set_in_window, which hands it
// over when the popup is made.
PopupBox::PopupBox(const String &p_text, int p_icon, const ButtonSkinEntries &p_entries, int p_font, int p_popup_height) :
		Button(p_text, p_icon),
		entries(p_entries),
		font_entry(p_font),
		popup_height(p_popup_height) {
}

void PopupBox::set_chosen_slot(const Method1<int> &p_chosen) {
	chosen = p_chosen;
}

void PopupBox::add_item(const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	menu.add_item(-1, p_text, p_id, p_shortcut, p_shortcut_flag);
}

void PopupBox::add_item(int p_icon, const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag) {
	menu.add_item(p_icon, p_text, p_id, p_shortcut, p_shortcut_flag);
}

void PopupBox::add_separator() {
	menu.add_separator();
}

void PopupBox::clear() {
	menu.clear();
}

const StyleBox &PopupBox::stylebox(int p_which) {
	if (p_which == SB_BUTTON_CHECKED || p_which == SB_BUTTON_UNCHECKED) {
		return Frame::stylebox(-1); // the empty box
	}
	return Frame::stylebox(entries.stylebox(p_which));
}

int PopupBox::font(int p_which) {
	(void)p_which;
	return Frame::font(font_entry);
}

int PopupBox::bitmap(int p_which) {
	return Frame::bitmap(p_which);
}

int PopupBox::constant(int p_which) {
	int entry = entries.constant(p_which);
	// The check-box switches and size are off.
	return entry < 0 ? 0 : Frame::constant(entry);
}

const Color &PopupBox::color(int p_which) {
	return Frame::color(entries.color(p_which));
}

void PopupBox::set_in_window() {
	menu.attach(get_window(), chosen);
}

void PopupBox::resize(const Point &p_size) {
	size = p_size;
}

void PopupBox::pressed() {
	// A handler of pre_show_signal may delete this box, so nothing that uses it may follow the
	// call. The size gives the popup its width and its place below the box.
	menu.press(pre_show_signal, this, size, popup_height);
}

} // namespace GUI
