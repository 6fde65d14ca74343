// OptionBox: a drop-down choice: a button whose face shows the chosen entry's text and icon, opening its popup menu of options below itself.
#ifndef GUI_OPTION_BOX_H
#define GUI_OPTION_BOX_H

#include "gui/widgets/button.h"
#include "gui/widgets/popup_box_menu.h"

namespace GUI {

class OptionBox : public Button {
	int selected; // 0 until the first choice, even without an entry 0
	Point size; // as the layout last gave it

	void item_activated(int p_id);

public:
	typedef PopupBoxDeferredAdd DeferredAdd;

	Signal<Method1<int> > selected_signal; // the chosen id, once the face shows it
	Signal<> pre_show_signal; // on every press, before the popup is sized and opened

	// Entries added before the box is in a window wait and keep their order and numbering.
	// p_id -1 lets the popup number the entry.
	void add_item(const String &p_text, int p_id = -1, unsigned int p_shortcut = 0, bool p_shortcut_flag = true);
	void add_item(int p_icon, const String &p_text, int p_id = -1, unsigned int p_shortcut = 0, bool p_shortcut_flag = true);
	void add_separator();
	// Ids of later entries start again at 0; the selected id stays.
	void clear();

	// The face shows the entry's text and icon; an id no entry has changes nothing.
	void select(int p_id);
	int get_selected() const;
	// The entry's text; the empty text when no entry has the id.
	String get_text(int p_id);
	using Button::get_text; // the face's text

	const StyleBox &stylebox(int p_which) override;
	int font(int p_which) override;
	int bitmap(int p_which) override;
	int constant(int p_which) override;
	const Color &color(int p_which) override;
	void set_in_window() override;
	void resize(const Point &p_size) override;
	String get_type() override;
	// The popup the entries are shown in; null until the box is in a window.
	PopUpMenu *get_popup() const { return menu.get_popup(); }
	// Opens the popup below the box, at least as wide as the box and as tall as its entries.
	void pressed() override;

	explicit OptionBox(const String &p_text = "", int p_icon = -1);
	~OptionBox() override;

private:
	// Last, so that the popup goes before the signals.
	PopupBoxMenu menu; // the popup (made once the box is in a window) and the entries
};

} // namespace GUI

#endif
