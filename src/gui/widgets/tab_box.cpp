// TabBox: tabs and pages added, raised and kept in step.
#include "gui/widgets/tab_box.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/tab_bar.h"
#include "os/memory.h"

namespace GUI {

const StyleBox &TabBoxContainer::stylebox(int p_which) {
	return StackContainer::stylebox(p_which == SB_CONTAINER ? SB_TABBOX : p_which);
}

TabBoxContainer::~TabBoxContainer() {
}

TabBox::TabBox() :
		separation_applied(-1) {
	tab_bar = memnew(TabBar);
	VBoxContainer::add_frame(tab_bar, 0);
	stack = memnew(TabBoxContainer);
	VBoxContainer::add_frame(stack, 1);
	tab_bar->tab_changed_signal.connect(Method1<int>(static_cast<StackContainer *>(stack), &StackContainer::raise));
}

TabBox::~TabBox() {
}

void TabBox::add_frame(String p_title, Frame *p_frame, bool p_raise) {
	// A tab without its page would shift every later tab off its page.
	if (!p_frame || p_frame->get_parent() || p_frame == this || p_frame->is_far_parent_of(stack)) {
		stack->add_frame(p_frame, p_raise); // reports the refusal
		return;
	}
	// A raised page becomes page 0 while the tab bar keeps the number it had
	// marked: the mark names the new page only when it was 0.
	tab_bar->add_tab(p_title, p_raise);
	stack->add_frame(p_frame, p_raise);
}

void TabBox::raise(int p_index) {
	// The tab bar raises the page through its signal when the mark moves; the
	// page is raised again here so that it shows even when it was marked already.
	tab_bar->select_tab(p_index);
	stack->raise(p_index);
}

void TabBox::raise_frame(Frame *p_frame) {
	stack->raise_frame(p_frame);
}

void TabBox::apply_separation() {
	int gap = constant(C_TABBOX_SEPARATION);
	if (gap != separation_applied) {
		separation_applied = gap;
		set_separation(gap);
		// A new gap moves the page area: the window lays the box out again.
		adjust_minimum_size();
	}
}

void TabBox::set_in_window() {
	apply_separation();
}

void TabBox::skin_changed() {
	apply_separation();
	VBoxContainer::skin_changed();
}

} // namespace GUI
