// WindowButton: the small button of a window's title row: close (hides its window), maximise or minimise glyphs.
#ifndef GUI_WINDOW_BUTTON_H
#define GUI_WINDOW_BUTTON_H

#include "gui/widgets/base_button.h"

namespace GUI {

class WindowButton : public BaseButton {
public:
	enum Mode {
		MODE_CLOSE = 0,
		MODE_FULL = 1,
		MODE_MIN = 2,
	};

private:
	Mode mode;

	// The mode's skin bitmap; 0 or less means none, and the text glyph is drawn.
	int glyph_bitmap();
	String glyph_text() const;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;
	// In MODE_CLOSE hides the button's window, before pressed_signal is emitted.
	void pressed() override;
	~WindowButton() override;

	Mode get_mode() const { return mode; }

	explicit WindowButton(Mode p_mode = MODE_CLOSE);
};

} // namespace GUI

#endif
