// CheckButton: the button's skin lookups remapped to the check-button entries.
#include "gui/widgets/check_button.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/button_skin_entries.h"

namespace GUI {

namespace {

// Makes a toggle button draw itself as a check box by overriding its skin lookups: each swaps a
// button index for a check-button entry and hands the result to the frame's lookup. The checked
// state is the button's own pressed state. The table is filled by position and holds only ints, so
// its order must follow the fields of ButtonSkinEntries.
const ButtonSkinEntries ENTRIES = {
	SB_CHECKBUTTON_NORMAL,
	BITMAP_CHECKBUTTON_CHECKED,
	BITMAP_CHECKBUTTON_UNCHECKED,
	COLOR_CHECKBUTTON_FONT,
	COLOR_CHECKBUTTON_FONT_HOVER,
	COLOR_CHECKBUTTON_SHORTCUT_FONT,
	C_CHECKBUTTON_SEPARATION,
	C_CHECKBUTTON_EXTRA_MARGIN,
	C_CHECKBUTTON_DISPLACEMENT,
	C_CHECKBUTTON_CHECKBOX_SIZE,
};

} // namespace

CheckButton::CheckButton(int p_icon) :
		Button(p_icon) {
	// set_checked relies on this, since set_pressed acts only in toggle mode.
	set_toggle_mode(true);
}

CheckButton::CheckButton(const String &p_text, int p_icon) :
		Button(p_text, p_icon) {
	set_toggle_mode(true);
}

CheckButton::~CheckButton() {}

const StyleBox &CheckButton::stylebox(int p_which) {
	return Frame::stylebox(ENTRIES.stylebox(p_which));
}

int CheckButton::font(int p_which) {
	return Frame::font(p_which == FONT_BUTTON ? FONT_CHECKBUTTON : p_which);
}

int CheckButton::bitmap(int p_which) {
	return Frame::bitmap(ENTRIES.bitmap(p_which));
}

int CheckButton::constant(int p_which) {
	switch (p_which) {
		// Caught before the table, which answers both switches with -1.
		case C_BUTTON_HAS_CHECKBOX:
			return 1;
		case C_BUTTON_LABEL_ALIGN_CENTER:
			return 0;
		default:
			return Frame::constant(ENTRIES.constant(p_which));
	}
}

const Color &CheckButton::color(int p_which) {
	return Frame::color(ENTRIES.color(p_which));
}

bool CheckButton::is_checked() const {
	return is_pressed();
}

void CheckButton::set_checked(bool p_checked) {
	set_pressed(p_checked);
}

} // namespace GUI
