// CheckButton: the button's skin lookups remapped to the check-button entries.
#include "gui/widgets/check_button.h"

#include "gui/base/skin_indices.h"

namespace GUI {

CheckButton::CheckButton(int p_icon) :
		Button(p_icon) {
	set_toggle_mode(true);
}

CheckButton::CheckButton(const String &p_text, int p_icon) :
		Button(p_text, p_icon) {
	set_toggle_mode(true);
}

CheckButton::~CheckButton() {}

const StyleBox &CheckButton::stylebox(int p_which) {
	switch (p_which) {
		case SB_BUTTON_NORMAL:
			return Frame::stylebox(SB_CHECKBUTTON_NORMAL);
		case SB_BUTTON_PRESSED:
			return Frame::stylebox(SB_CHECKBUTTON_PRESSED);
		case SB_BUTTON_HOVER:
			return Frame::stylebox(SB_CHECKBUTTON_HOVER);
		case SB_BUTTON_FOCUS:
			return Frame::stylebox(SB_CHECKBUTTON_FOCUS);
		case SB_BUTTON_CHECKED:
			return Frame::stylebox(SB_CHECKBUTTON_CHECKED);
		case SB_BUTTON_UNCHECKED:
			return Frame::stylebox(SB_CHECKBUTTON_UNCHECKED);
		default:
			return Frame::stylebox(p_which);
	}
}

int CheckButton::font(int p_which) {
	return Frame::font(p_which == FONT_BUTTON ? FONT_CHECKBUTTON : p_which);
}

int CheckButton::bitmap(int p_which) {
	switch (p_which) {
		case BITMAP_BUTTON_CHECKED:
			return Frame::bitmap(BITMAP_CHECKBUTTON_CHECKED);
		case BITMAP_BUTTON_UNCHECKED:
			return Frame::bitmap(BITMAP_CHECKBUTTON_UNCHECKED);
		default:
			return Frame::bitmap(p_which);
	}
}

int CheckButton::constant(int p_which) {
	switch (p_which) {
		case C_BUTTON_SEPARATION:
			return Frame::constant(C_CHECKBUTTON_SEPARATION);
		case C_BUTTON_EXTRA_MARGIN:
			return Frame::constant(C_CHECKBUTTON_EXTRA_MARGIN);
		case C_BUTTON_DISPLACEMENT:
			return Frame::constant(C_CHECKBUTTON_DISPLACEMENT);
		case C_BUTTON_HAS_CHECKBOX:
			return 1;
		case C_BUTTON_LABEL_ALIGN_CENTER:
			return 0;
		case C_BUTTON_CHECKBOX_SIZE:
			return Frame::constant(C_CHECKBUTTON_CHECKBOX_SIZE);
		default:
			return Frame::constant(p_which);
	}
}

const Color &CheckButton::color(int p_which) {
	switch (p_which) {
		case COLOR_BUTTON_FONT:
			return Frame::color(COLOR_CHECKBUTTON_FONT);
		case COLOR_BUTTON_FONT_HOVER:
			return Frame::color(COLOR_CHECKBUTTON_FONT_HOVER);
		case COLOR_BUTTON_SHORTCUT_FONT:
			return Frame::color(COLOR_CHECKBUTTON_SHORTCUT_FONT);
		default:
			return Frame::color(p_which);
	}
}

bool CheckButton::is_checked() const {
	return is_pressed();
}

void CheckButton::set_checked(bool p_checked) {
	set_pressed(p_checked);
}

} // namespace GUI
