// CustomLabel: the label-font lookup answered with the label's own font.
#include "gui/widgets/custom_label.h"

#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"

namespace GUI {

CustomLabel::CustomLabel(String p_text, Align p_align) :
		Label(p_text, p_align),
		skin_font(-1),
		font_id(-1) {
}

CustomLabel::CustomLabel(int p_skin_font, String p_text, Align p_align) :
		Label(p_text, p_align),
		skin_font(p_skin_font),
		font_id(-1) {
}

CustomLabel::~CustomLabel() {
}

int CustomLabel::font(int p_index) {
	if (p_index == FONT_LABEL) {
		if (font_id != -1) {
			return font_id;
		}
		Window *window = get_window();
		Skin *skin = window ? window->get_skin() : nullptr;
		// The skin answers an index outside its table (any other negative one) with font 0.
		if (skin_font != -1 && skin) {
			return skin->get_font((unsigned int)skin_font);
		}
	}
	return Label::font(p_index);
}

} // namespace GUI
