// MenuBar: a class scripts can make and delete; it has no behaviour of its own.
#ifndef GUI_MENU_BAR_H
#define GUI_MENU_BAR_H

namespace GUI {

class MenuBar {
public:
	MenuBar() {}
	~MenuBar() {}
};

} // namespace GUI

#endif
