// WindowBox: building the title row, spacer and content column.
#include "gui/widgets/window_box.h"

#include "gui/base/skin_indices.h"
#include "gui/base/widget.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"

namespace GUI {

WindowBox::WindowBox(String p_title, bool p_close_button, bool p_extra) {
	(void)p_extra;
	top_hb = memnew(HBoxContainer);
	VBoxContainer::add_frame(top_hb, 0);
	window_top = memnew(WindowTop(p_title));
	top_hb->add_frame(window_top, 1);
	if (p_close_button) {
		top_hb->add_frame(memnew(WindowButton(WindowButton::MODE_CLOSE)), 0);
	}
	spacer = memnew(Widget);
	VBoxContainer::add_frame(spacer, 0);
	content_vb = memnew(VBoxContainer);
	VBoxContainer::add_frame(content_vb, 1);
}

WindowBox::~WindowBox() {
}

void WindowBox::set_in_window() {
	// Read through the box's own lookup so that its overrides apply.
	spacer->set_minimum_size(Point(0, constant(C_WINDOWBOX_SPACER)));
}

WindowTop *WindowBox::get_window_top() {
	return window_top;
}

HBoxContainer *WindowBox::get_top_hb() {
	return top_hb;
}

void WindowBox::add_frame(Frame *p_frame, int p_stretch) {
	content_vb->add_frame(p_frame, p_stretch);
}

} // namespace GUI
