// ButtonSkinEntries: the skin entries a button subclass answers the button's own lookups with, so that it reuses the button's drawing under entries of its own.
#ifndef GUI_BUTTON_SKIN_ENTRIES_H
#define GUI_BUTTON_SKIN_ENTRIES_H

namespace GUI {

struct ButtonSkinEntries {
	int stylebox_normal; // the first of six boxes in the button's order: normal, pressed, hover, focus, checked, unchecked
	int bitmap_checked;
	int bitmap_unchecked;
	int color_font;
	int color_font_hover;
	int color_shortcut_font;
	int separation;
	int extra_margin;
	int displacement;
	int checkbox_size; // -1: answered by the subclass, like the two switches

	// The entry that answers a button index; any other index is itself.
	int stylebox(int p_which) const;
	int bitmap(int p_which) const;
	int color(int p_which) const;
	// The constant entry for a button index, or -1 for the two switches
	// (check box, centred label), which the subclass answers with values of its own.
	int constant(int p_which) const;
};

} // namespace GUI

#endif
