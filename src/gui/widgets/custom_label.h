// CustomLabel: a label whose text font is chosen per label, as a painter font or as one of the skin's fonts, instead of the skin's label font.
#ifndef GUI_CUSTOM_LABEL_H
#define GUI_CUSTOM_LABEL_H

#include "gui/widgets/label.h"

namespace GUI {

class CustomLabel : public Label {
	int skin_font; // index into the skin's fonts, -1 for none
	int font_id; // painter font, -1 for none; wins over skin_font

public:
	// Replaces only the label font; every other index is the frame's ordinary lookup.
	int font(int p_index) override;
	~CustomLabel() override;

	// Both setters store only: no redraw, no minimum-size check.
	void set_font(int p_font) { font_id = p_font; }
	int get_font() const { return font_id; }
	void set_skin_font(int p_skin_font) { skin_font = p_skin_font; }
	int get_skin_font() const { return skin_font; }

	explicit CustomLabel(String p_text = "", Align p_align = ALIGN_LEFT);
	explicit CustomLabel(int p_skin_font, String p_text = "", Align p_align = ALIGN_LEFT);
};

} // namespace GUI

#endif
