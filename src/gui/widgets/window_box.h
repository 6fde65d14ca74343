// WindowBox: the standard body of a dialog window: a title row, a skin-sized spacer and a content column.
#ifndef GUI_WINDOW_BOX_H
#define GUI_WINDOW_BOX_H

#include "gui/containers/box_container.h"

namespace GUI {

class Widget;
class WindowTop;

class WindowBox : public VBoxContainer {
	Widget *spacer;
	WindowTop *window_top;
	VBoxContainer *content_vb;
	HBoxContainer *top_hb;

public:
	// The spacer's height follows the skin once the box has a window.
	void set_in_window() override;

	WindowTop *get_window_top();
	// The title row, so that a dialog can put more buttons beside the title.
	HBoxContainer *get_top_hb();
	// Adds at the end of the content column; the column owns the frame.
	void add_frame(Frame *p_frame, int p_stretch = 0);

	~WindowBox() override;
	// p_extra is kept for callers and changes nothing.
	explicit WindowBox(String p_title = "", bool p_close_button = true, bool p_extra = false);
};

} // namespace GUI

#endif
