// PopupBox: the button part that the menu box and the option box share: the box's own skin entries, its entries and the popup menu that opens below it.
#ifndef GUI_POPUP_BOX_H
#define GUI_POPUP_BOX_H

#include "gui/widgets/button.h"
#include "gui/widgets/button_skin_entries.h"
#include "gui/widgets/popup_box_menu.h"

namespace GUI {

class PopupBox : public Button {
	const ButtonSkinEntries &entries;
	int font_entry; // every font
	int popup_height; // asked for on opening; the entries may need more
	Point size; // as the layout last gave it
	Method1<int> chosen; // the box's slot for a chosen id

public:
	typedef PopupBoxDeferredAdd DeferredAdd;

	Signal<> pre_show_signal; // on every press, before the popup is sized and opened

	// Entries added before the box is in a window wait and keep their order and numbering.
	// p_id -1 lets the popup number the entry.
	void add_item(const String &p_text, int p_id = -1, unsigned int p_shortcut = 0, bool p_shortcut_flag = true);
	void add_item(int p_icon, const String &p_text, int p_id = -1, unsigned int p_shortcut = 0, bool p_shortcut_flag = true);
	void add_separator();
	// Ids of later entries start again at 0.
	void clear();

	// The button's lookups answered with the box's entries; the check box is off
	// (its boxes empty), the label never centred, every font the box's.
	const StyleBox &stylebox(int p_which) override;
	int font(int p_which) override;
	int bitmap(int p_which) override;
	int constant(int p_which) override;
	const Color &color(int p_which) override;
	// Makes the popup for the window and fills it with the entries.
	void set_in_window() override;
	void resize(const Point &p_size) override;
	// Opens the popup below the box, at least as wide as the box.
	void pressed() override;

	// The popup the entries are shown in; null until the box is in a window.
	PopUpMenu *get_popup() const { return menu.get_popup(); }

protected:
	// Declared after the signal, so that the popup goes first.
	PopupBoxMenu menu;

	// p_entries lives as long as the box.
	PopupBox(const String &p_text, int p_icon, const ButtonSkinEntries &p_entries, int p_font, int p_popup_height);
	void set_chosen_slot(const Method1<int> &p_chosen);
};

} // namespace GUI

#endif
