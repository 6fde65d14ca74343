// BaseButton: press, release, hover and toggle handling shared by the buttons.
#include "gui/widgets/base_button.h"

#include "gui/base/keyboard.h"
#include "gui/base/object_watch.h"

namespace GUI {

BaseButton::BaseButton() :
		toggle_mode(false),
		pressed_state(false),
		hover(false),
		press_held(false),
		pointer_inside(false),
		disabled(false) {
	set_focus_mode(FOCUS_ALL);
}

BaseButton::~BaseButton() {
	ObjectWatch::object_destroyed(this);
}

bool BaseButton::activate() {
	// Each hook and signal may run script code that deletes this button: an
	// activation whose slot deletes it touches nothing after it.
	ObjectWatch watch(this);
	press_held = false;
	if (toggle_mode) {
		pressed_state = !pressed_state;
		pressed();
		if (!watch.gone()) {
			pressed_signal.call();
		}
		// The state is read again after each step: a slot (a button group) may have set it.
		if (!watch.gone()) {
			toggled(pressed_state);
		}
		if (!watch.gone()) {
			toggled_signal.call(pressed_state);
		}
	} else {
		pressed();
		if (!watch.gone()) {
			pressed_signal.call();
		}
	}
	return !watch.gone();
}

int BaseButton::get_draw_mode() const {
	if (disabled) {
		return DRAW_DISABLED;
	}
	if (!press_held) {
		if (hover && !pressed_state) {
			return DRAW_HOVER;
		}
		return pressed_state ? DRAW_PRESSED : DRAW_NORMAL;
	}
	// A held press on a toggled-on button previews it off.
	bool v = pointer_inside;
	if (pressed_state) {
		v = !v;
	}
	return v ? DRAW_PRESSED : DRAW_NORMAL;
}

void BaseButton::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_pos;
	(void)p_modifier_mask;
	if (disabled || p_button != BUTTON_LEFT) {
		return;
	}
	if (p_pressed) {
		press_held = true;
		pointer_inside = true;
		update();
		return;
	}
	if (press_held && pointer_inside) {
		if (!activate()) {
			return;
		}
	}
	press_held = false;
	update();
}

bool BaseButton::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_echo;
	(void)p_modifier_mask;
	if (disabled || (p_scancode != KEY_SPACE && p_scancode != KEY_RETURN)) {
		return false;
	}
	if (p_pressed) {
		press_held = true;
		update();
		return true;
	}
	if (press_held) {
		if (!activate()) {
			return true;
		}
	}
	update();
	return true;
}

void BaseButton::mouse_enter() {
	if (press_held) {
		pointer_inside = true;
	}
	hover = true;
	update();
	hover_signal.call(true);
}

void BaseButton::mouse_leave() {
	if (press_held) {
		pointer_inside = false;
	}
	hover = false;
	update();
	hover_signal.call(false);
}

void BaseButton::focus_leave() {
	press_held = false;
}

String BaseButton::get_type() {
	return "Base Button";
}

void BaseButton::pressed() {}

void BaseButton::toggled(bool p_pressed) {
	(void)p_pressed;
}

void BaseButton::set_disabled(bool p_disabled) {
	disabled = p_disabled;
}

bool BaseButton::is_disabled() const {
	return disabled;
}

void BaseButton::set_toggle_mode(bool p_toggle) {
	toggle_mode = p_toggle;
}

void BaseButton::set_pressed(bool p_pressed) {
	if (!toggle_mode) {
		return;
	}
	pressed_state = p_pressed;
	update();
}

bool BaseButton::is_pressed() const {
	return pressed_state;
}

} // namespace GUI
