// ListBox: the list and its bar placed side by side, the list following the bar's range.
#include "gui/widgets/list_box.h"

#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"
#include "os/memory.h"

namespace GUI {

ListBox::ListBox() {
	list = memnew(List);
	add_frame(list, 1);
	scrollbar = memnew(VScrollBar);
	add_frame(scrollbar, 0);
	// The bar keeps its range; the list only shares it. The bar stays visible
	// unless the caller switches its automatic hiding on.
	list->set_range(scrollbar->get_range(), false);
}

ListBox::~ListBox() {
}

} // namespace GUI
