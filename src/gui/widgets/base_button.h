// BaseButton: what every button shares: left clicks and Space/Return become presses, an optional toggle state, hover reports and the draw mode.
#ifndef GUI_BASE_BUTTON_H
#define GUI_BASE_BUTTON_H

#include "gui/base/widget.h"
#include "types/signals/signals.h"

namespace GUI {

class BaseButton : public Widget {
	bool toggle_mode;
	bool pressed_state; // the toggle state
	bool hover;
	bool press_held; // a mouse or key press began here and has not ended
	bool pointer_inside; // during a held mouse press
	bool disabled;
	// Ends a held press as an activation. False when the button was destroyed meanwhile.
	bool activate();

public:
	enum DrawMode {
		DRAW_NORMAL = 0,
		DRAW_PRESSED = 1,
		DRAW_HOVER = 2,
		DRAW_DISABLED = 3,
	};

	Signal<> pressed_signal; // every activation
	Signal<Method1<bool> > toggled_signal; // every activation in toggle mode, with the new state
	Signal<Method1<bool> > hover_signal; // true when the pointer enters, false when it leaves

	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	// Consumes Space and Return unless disabled; a release activates once, repeats only hold the press.
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	void mouse_enter() override;
	void mouse_leave() override;
	// Cancels a held press without activating.
	void focus_leave() override;
	String get_type() override;
	~BaseButton() override;
	// Hooks called during activation, before the matching signal; empty here.
	virtual void pressed();
	virtual void toggled(bool p_pressed);

	// Disabled buttons ignore clicks and keys but still track hover. Asks for no redraw.
	void set_disabled(bool p_disabled);
	bool is_disabled() const;
	void set_toggle_mode(bool p_toggle);
	// Only in toggle mode; silent: no hook, no signal.
	void set_pressed(bool p_pressed);
	bool is_pressed() const;
	// One of DrawMode, from the disabled flag, the held press, hover and the toggle state.
	int get_draw_mode() const;

	BaseButton();
};

} // namespace GUI

#endif
