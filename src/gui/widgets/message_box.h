// MessageBox: a popup window showing one text and an "OK" button that hides it.
#ifndef GUI_MESSAGE_BOX_H
#define GUI_MESSAGE_BOX_H

#include "gui/base/window.h"

namespace GUI {

class Button;
class Label;
class VBoxContainer;
class WindowBox;

class MessageBox : public Window {
	VBoxContainer *custom_vb;
	Label *label;
	WindowBox *window_box;
	Button *ok_button;

public:
	using Window::show;
	// Replaces the text, then shows the window (nothing more when it is already shown).
	void show(String p_text);
	Button *get_ok_button();
	WindowBox *get_window_box();
	// The caller's own frames, above the text.
	VBoxContainer *get_custom_vb();

	~MessageBox() override;
	explicit MessageBox(Window *p_parent, SizeMode p_size_mode = SIZE_CENTER);
};

} // namespace GUI

#endif
