// CheckButton: a toggle button that shows a check box before its label, drawn from the skin's check-button entries.
#ifndef GUI_CHECK_BUTTON_H
#define GUI_CHECK_BUTTON_H

#include "gui/widgets/button.h"

namespace GUI {

class CheckButton : public Button {
public:
	// The button's lookups answered with the check-button entries; other indices pass through.
	const StyleBox &stylebox(int p_which) override;
	int font(int p_which) override;
	int bitmap(int p_which) override;
	// The check box is always on and the label never centred, whatever the skin says.
	int constant(int p_which) override;
	const Color &color(int p_which) override;
	~CheckButton() override;

	bool is_checked() const;
	// Silent, and only while in toggle mode (as the button's set_pressed).
	void set_checked(bool p_checked);

	explicit CheckButton(int p_icon);
	explicit CheckButton(const String &p_text = "", int p_icon = -1);
};

} // namespace GUI

#endif
