// MenuBox: a push button that opens a popup menu of commands below itself; its face keeps its own text and icon, and it reports the chosen entry's id.
#ifndef GUI_MENU_BOX_H
#define GUI_MENU_BOX_H

#include "gui/widgets/popup_box.h"

namespace GUI {

class MenuBox : public PopupBox {
	void item_activated(int p_id);

public:
	Signal<Method1<int> > item_selected_signal; // the chosen entry's id, after the popup has closed

	String get_type() override;

	// The popup opens at least 100 pixels tall.
	explicit MenuBox(const String &p_text = "", int p_icon = -1);
	~MenuBox() override;
};

} // namespace GUI

#endif
