// ListBox: a list beside a vertical scroll bar whose own range scrolls the list.
#ifndef GUI_LIST_BOX_H
#define GUI_LIST_BOX_H

#include "gui/containers/box_container.h"

namespace GUI {

class List;
class VScrollBar;

// Public, so that code and scripts can place the box in a container like any frame.
class ListBox : public HBoxContainer {
	List *list;
	VScrollBar *scrollbar; // owns the range the list follows

public:
	// Everything besides the layout is done on the list.
	List *get_list() { return list; }
	VScrollBar *get_scrollbar() { return scrollbar; }

	// The parts belong to the box's frame tree, which destroys them.
	~ListBox() override;
	ListBox();
};

} // namespace GUI

#endif
