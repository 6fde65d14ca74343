// MarginGroup: the title row, the indented content column and the indentation taken from the skin.
#include "gui/widgets/margin_group.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/label.h"
#include "os/memory.h"

namespace GUI {

// Lays out a title row above a content row, where a spacer pushes an inner column in; added frames
// go to that column, and the spacer gets its width in set_in_window.
MarginGroup::MarginGroup(String p_label) {
	label_hb = memnew(HBoxContainer);
	// The base's add_frame is named because this class's own one forwards to content_vb, which
	// does not exist yet.
	VBoxContainer::add_frame(label_hb, 0);
	label = memnew(Label(p_label, Label::ALIGN_LEFT));
	label_hb->add_frame(label);
	HBoxContainer *content_row = memnew(HBoxContainer);
	VBoxContainer::add_frame(content_row, 1);
	spacer = memnew(Widget);
	content_row->add_frame(spacer, 0);
	content_vb = memnew(VBoxContainer);
	content_row->add_frame(content_vb, 1);
}

MarginGroup::~MarginGroup() {
}

void MarginGroup::set_label_text(String p_text) {
	label->set_text(p_text);
}

void MarginGroup::add_frame(Frame *p_frame, int p_stretch) {
	content_vb->add_frame(p_frame, p_stretch);
}

void MarginGroup::set_in_window() {
	spacer->set_minimum_size(Point(constant(C_MARGIN_GROUP_SPACER_SIZE), 0));
}

} // namespace GUI
