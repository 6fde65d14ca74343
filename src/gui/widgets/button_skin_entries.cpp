// ButtonSkinEntries: the button's skin indices mapped to a subclass's entries.
#include "gui/widgets/button_skin_entries.h"

#include "gui/base/skin_indices.h"

namespace GUI {

// Translates the button's skin indices into the entries held by the object, so that a subclass can
// send the button's lookups through here on the way to the skin. Indices that are not the button's
// come back unchanged, so a caller need not sort them first.
int ButtonSkinEntries::stylebox(int p_which) const {
	if (p_which >= SB_BUTTON_NORMAL && p_which <= SB_BUTTON_UNCHECKED) {
		// The offset is kept, SB_BUTTON_NORMAL + 2 giving stylebox_normal + 2, so a subclass's
		// boxes must be consecutive.
		return stylebox_normal + (p_which - SB_BUTTON_NORMAL);
	}
	return p_which;
}

int ButtonSkinEntries::bitmap(int p_which) const {
	switch (p_which) {
		case BITMAP_BUTTON_CHECKED:
			return bitmap_checked;
		case BITMAP_BUTTON_UNCHECKED:
			return bitmap_unchecked;
		default:
			return p_which;
	}
}

int ButtonSkinEntries::color(int p_which) const {
	switch (p_which) {
		case COLOR_BUTTON_FONT:
			return color_font;
		case COLOR_BUTTON_FONT_HOVER:
			return color_font_hover;
		case COLOR_BUTTON_SHORTCUT_FONT:
			return color_shortcut_font;
		default:
			return p_which;
	}
}

int ButtonSkinEntries::constant(int p_which) const {
	switch (p_which) {
		case C_BUTTON_SEPARATION:
			return separation;
		case C_BUTTON_EXTRA_MARGIN:
			return extra_margin;
		case C_BUTTON_DISPLACEMENT:
			return displacement;
		case C_BUTTON_HAS_CHECKBOX:
		case C_BUTTON_LABEL_ALIGN_CENTER:
			// Not an entry: the caller handles these two before asking the skin.
			return -1;
		case C_BUTTON_CHECKBOX_SIZE:
			return checkbox_size;
		default:
			return p_which;
	}
}

} // namespace GUI
