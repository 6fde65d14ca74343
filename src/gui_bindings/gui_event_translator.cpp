// GUI_EventTranslator: engine input events to root-window calls, in the engine's order.
#include "gui_bindings/gui_event_translator.h"

#include "gui/base/keyboard.h"
#include "gui/base/window.h"

// Passes one input event at a time to the root window: push_event picks the union member matching
// the event's type and turns its fields into a window call, with get_mod building the modifier
// mask for buttons and keys.
GUI_EventTranslator::GUI_EventTranslator(GUI::Window *p_window) :
		window(p_window) {
}

GUI_EventTranslator::~GUI_EventTranslator() {}

// Flags combine by OR, so shift with control gives 0x400 | 0x2000 = 0x2400; no modifier gives 0.
int GUI_EventTranslator::get_mod(const InputModifierStatus &p_mod) {
	int mask = 0;
	if (p_mod.shift) {
		mask |= KEY_MASK_SHIFT;
	}
	if (p_mod.alt) {
		mask |= KEY_MASK_ALT;
	}
	if (p_mod.control) {
		mask |= KEY_MASK_CTRL;
	}
	if (p_mod.meta) {
		mask |= KEY_MASK_META;
	}
	return mask;
}

void GUI_EventTranslator::push_event(const InputEvent &p_event) {
	// Without a window the event is dropped.
	if (!window) {
		return;
	}
	switch (p_event.type) {
		case InputEvent::MOUSE_MOTION: {
			const InputEventMouseMotion &m = p_event.mouse_motion;
			window->mouse_motion(GUI::Point(m.x, m.y), GUI::Point(m.relative_x, m.relative_y), m.button_mask);
		} break;
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouseButton &b = p_event.mouse_button;
			int mod = get_mod(b.mod);
			GUI::Point pos(b.x, b.y);
			window->mouse_button(pos, b.button_index, b.pressed, mod);
			if (b.doubleclick) {
				window->mouse_doubleclick(pos, mod);
			}
		} break;
		case InputEvent::KEY: {
			const InputEventKey &k = p_event.key;
			window->key(k.unicode, k.scancode, k.pressed, k.echo, get_mod(k.mod));
		} break;
		default:
			break;
	}
}
