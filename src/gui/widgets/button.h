// Button: the push button's look: text with an accelerator marker, icon, optional check box and shortcut text, in the skin's button boxes.
#ifndef GUI_BUTTON_H
#define GUI_BUTTON_H

#include "gui/widgets/base_button.h"

namespace GUI {

class Button : public BaseButton {
	int icon; // own bitmap id, -1 for none
	String text; // as shown, markers removed
	int accelerator_pos; // index in text, -1 for none
	unsigned int shortcut; // key code with modifier bits, 0 for none
	bool shortcut_flag;
	bool flat;
	bool transparent_bg;
	bool text_over_icon;

	// Stores the text without its markers: "&&" shows as "&", the first single "&" marks the next character.
	void parse_text(const String &p_text);
	// The effective icon when the painter holds it, else -1.
	int drawable_icon(Painter *p_painter);

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	~Button() override;
	Point get_minimum_size_internal() override;

	void set_text(const String &p_text);
	String get_text() const;
	void set_icon(int p_icon);
	// The own icon, else the skin's default button icon when it is set, else -1.
	int get_icon();
	// Only the own icon counts.
	bool has_icon() const;
	// Shown at the right; nothing matches it against keys.
	void set_shurtcut(unsigned int p_code, bool p_flag = false);
	// The accelerator character's code, 0 when there is none.
	int get_accelerator() const;
	void set_flat(bool p_flat);
	void set_transparent_bg(bool p_transparent);
	bool has_transparent_bg() const;
	void set_text_over_icon(bool p_over);
	bool has_text_over_icon() const;
	// The pixel width of the effective icon; 0 without one or outside a window.
	int get_width();

	explicit Button(int p_icon);
	explicit Button(const String &p_text = "", int p_icon = -1);
};

} // namespace GUI

#endif
