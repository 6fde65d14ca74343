// MessageBox: its frame tree and the OK button's connection.
#include "gui/widgets/message_box.h"

#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/label.h"
#include "gui/widgets/window_box.h"

namespace GUI {

// Assembles a popup window from a window box holding, in order, a column for the caller's frames,
// the text label and a centred OK button. The button's signal is tied to Window::hide, so a press
// hides the box instead of deleting it, and show can bring it back with new text.
MessageBox::MessageBox(Window *p_parent, SizeMode p_size_mode) :
		Window(p_parent, MODE_POPUP, p_size_mode) {
	window_box = memnew(WindowBox("!!", true, false));
	set_root_frame(window_box);
	custom_vb = memnew(VBoxContainer);
	window_box->add_frame(custom_vb, 1);
	label = memnew(Label("", Label::ALIGN_LEFT));
	window_box->add_frame(label, 0);
	ok_button = memnew(Button("OK", -1));
	CenterContainer *center = memnew(CenterContainer);
	window_box->add_frame(center, 0);
	center->set_frame(ok_button);
	ok_button->pressed_signal.connect(Method(static_cast<Window *>(this), &Window::hide));
}

MessageBox::~MessageBox() {
}

void MessageBox::show(String p_text) {
	// Set first, so that a hidden box does not open with the previous text.
	label->set_text(p_text);
	Window::show();
}

Button *MessageBox::get_ok_button() {
	return ok_button;
}

WindowBox *MessageBox::get_window_box() {
	return window_box;
}

VBoxContainer *MessageBox::get_custom_vb() {
	return custom_vb;
}

} // namespace GUI
