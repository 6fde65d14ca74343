// MarginGroup: a titled group whose content sits in a column indented below its title row.
#ifndef GUI_MARGIN_GROUP_H
#define GUI_MARGIN_GROUP_H

#include "gui/base/widget.h"
#include "gui/containers/box_container.h"

namespace GUI {

class Label;

class MarginGroup : public VBoxContainer {
	Widget *spacer; // its minimum width is the indentation
	VBoxContainer *content_vb;
	HBoxContainer *label_hb;
	Label *label;

public:
	void set_label_text(String p_text);
	// Into the indented column, never beside it.
	void add_frame(Frame *p_frame, int p_stretch = 0);
	// The title row, for frames shown beside the title.
	HBoxContainer *get_label_hb() { return label_hb; }
	// The indentation is read from the skin once, here; later skin changes keep it.
	void set_in_window() override;

	explicit MarginGroup(String p_label = "");
	~MarginGroup() override;
};

} // namespace GUI

#endif
