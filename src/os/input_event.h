// InputEvent: the engine's one record of a key, mouse or joystick event, with its per-kind parts.
#ifndef INPUT_EVENT_H
#define INPUT_EVENT_H

#include <stdint.h>

// The modifier keys held when the event happened. On Linux the Super (Windows)
// key counts as meta, in the place of the Mac Command key.
struct InputModifierStatus {
	bool shift = false;
	bool alt = false;
	bool control = false;
	bool meta = false;

	bool operator==(const InputModifierStatus &p_other) const {
		return shift == p_other.shift && alt == p_other.alt && control == p_other.control && meta == p_other.meta;
	}
	bool operator!=(const InputModifierStatus &p_other) const { return !(*this == p_other); }
};

struct InputEventKey {
	InputModifierStatus mod;
	bool pressed = false;
	uint16_t scancode = 0; // the engine key code (KeyCode)
	uint16_t unicode = 0; // the character the press typed, 0 when none
	bool echo = false; // a repeat of the previous press of the same key
};

// The part that mouse buttons and motions share.
struct InputEventMouse {
	InputModifierStatus mod;
	int32_t pointer_index = 0;
	int16_t x = 0; // window pixels
	int16_t y = 0;
	int16_t global_x = 0; // filled by the GUI's translator, not by the platform
	int16_t global_y = 0;
};

struct InputEventMouseButton : public InputEventMouse {
	uint8_t button_index = 0; // 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down
	bool pressed = false;
	bool doubleclick = false;
};

struct InputEventMouseMotion : public InputEventMouse {
	uint8_t button_mask = 0; // bit n-1 set while button n is held
	int16_t relative_x = 0; // motion since the previous motion event
	int16_t relative_y = 0;
};

struct InputEventJoystickMotion {
	uint8_t axis = 0;
	int32_t axis_value = 0; // -1024 to 1023, with a dead zone around the centre
};

struct InputEventJoystickButton {
	uint8_t button_index = 0;
	bool pressed = false;
};

// Every kind's part is present side by side (no shared storage); only the one
// that `type` names carries the event. A new record is all zero and false.
struct InputEvent {
	enum Type {
		NONE,
		KEY,
		MOUSE_MOTION,
		MOUSE_BUTTON,
		JOYSTICK_MOTION,
		JOYSTICK_BUTTON,
	};

	uint32_t type = NONE;
	int32_t device_index = 0;
	InputEventMouseMotion mouse_motion;
	InputEventMouseButton mouse_button;
	InputEventJoystickMotion joy_motion;
	InputEventJoystickButton joy_button;
	InputEventKey key;
};

#endif
