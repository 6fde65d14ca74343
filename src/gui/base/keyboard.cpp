// Display names of keys and mouse buttons for the toolkit's shortcut and key-binding texts.
#include "gui/base/keyboard.h"

namespace GUI {

const char *const Keyboard::button_names[MOUSEBUTTON_MAX] = {
	"Unknown",
	"Left Mouse Button",
	"Middle Mouse Button",
	"Right Mouse Button",
	"Mouse Wheel Up",
	"Mouse Wheel Down",
};

String Keyboard::get_code_name(unsigned int p_code) {
	// The engine's naming masks the code before it indexes its table, so a
	// combination with modifier bits never reads past the names.
	return ::Keyboard::get_code_name(p_code);
}

String Keyboard::get_mouse_code_name(unsigned int p_button) {
	if (p_button >= (unsigned int)MOUSEBUTTON_MAX) {
		return button_names[0];
	}
	return button_names[p_button];
}

void KeycodeTranslator::add_code(unsigned int p_platform_code, KeyCode p_code) {
	table.add_code(p_platform_code, (::KeyCode)p_code);
}

KeyCode KeycodeTranslator::get_code(unsigned int p_platform_code) const {
	return (KeyCode)table.get_code(p_platform_code);
}

} // namespace GUI
