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
	tab_bar->tab_changed_signal.connect(Method1<int>(this, &TabBox::raise));
	stack->child_raised_signal.connect(Method1<int>(this, &TabBox::page_raised));
}

TabBox::~TabBox() {
}

void TabBox::add_frame(String p_title, Frame *p_frame, bool p_raise) {
	// A tab without its page would shift every later tab off its page.
	if (!p_frame || p_frame->get_parent() || p_frame == this || p_frame->is_far_parent_of(stack)) {
		stack->add_frame(p_frame, p_raise); // reports the refusal
		return;
	}
	tab_bar->add_tab(p_title, p_raise);
	stack->add_frame(p_frame, p_raise);
	if (p_raise) {
		// The raised page is now page 0; the mark follows it quietly.
		tab_bar->set_tab(0);
	}
}

void TabBox::raise(int p_index) {
	if (p_index < 0 || p_index >= tab_bar->get_tab_count()) {
		return;
	}
	tab_bar->select_tab(p_index);
	stack->raise(p_index);
}

void TabBox::raise_frame(Frame *p_frame) {
	if (!p_frame || p_frame->get_parent() != stack) {
		return;
	}
	stack->raise_frame(p_frame);
}

void TabBox::page_raised(int p_index) {
	if (p_index >= 0) {
		tab_bar->set_tab(p_index);
	}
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
