// TabBox: a tab bar above a stack of pages, tab i always naming page i; a click on a tab shows its page.
#ifndef GUI_TAB_BOX_H
#define GUI_TAB_BOX_H

#include "gui/containers/box_container.h"
#include "gui/containers/stack_container.h"

namespace GUI {

class TabBar;

// The page area: a stack drawn with the tab box's own panel.
class TabBoxContainer : public StackContainer {
public:
	const StyleBox &stylebox(int p_which) override;
	~TabBoxContainer() override;
};

class TabBox : public VBoxContainer {
	TabBar *tab_bar;
	TabBoxContainer *stack;
	int separation_applied; // the skin gap last set; -1 before the first

	void apply_separation();

public:
	// Adds a tab and its page together; a frame the stack refuses (null, or already
	// placed elsewhere) adds neither. With p_raise both go first and the page is
	// shown, while the tab bar's mark stays on the number it had.
	void add_frame(String p_title, Frame *p_frame, bool p_raise = false);
	// Marks the tab and shows its page; a number without a page shows none, the
	// tab bar still marking it.
	void raise(int p_index);
	// Shows the page and hides the others; the tab bar's mark stays. A frame that
	// is no page hides every page.
	void raise_frame(Frame *p_frame);
	TabBar *get_tabs() { return tab_bar; }

	void set_in_window() override;
	void skin_changed() override;

	TabBox();
	~TabBox() override;
};

} // namespace GUI

#endif
