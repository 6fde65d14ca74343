// OptionBox: a drop-down choice: a button whose face shows the chosen entry's text and icon, opening its popup menu of options below itself.
#ifndef GUI_OPTION_BOX_H
#define GUI_OPTION_BOX_H

#include "gui/widgets/popup_box.h"

namespace GUI {

class OptionBox : public PopupBox {
	int selected; // 0 until the first choice, even without an entry 0

	void item_activated(int p_id);

public:
	Signal<Method1<int> > selected_signal; // the chosen id, once the face shows it

	// The face shows the entry's text and icon; an id no entry has changes nothing.
	// Clearing the entries keeps the selected id.
	void select(int p_id);
	int get_selected() const;
	// The entry's text; the empty text when no entry has the id.
	String get_text(int p_id);
	using Button::get_text; // the face's text

	String get_type() override;

	// The popup opens only as tall as its entries.
	explicit OptionBox(const String &p_text = "", int p_icon = -1);
	~OptionBox() override;
};

} // namespace GUI

#endif
