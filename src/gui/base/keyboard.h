// The toolkit's key codes, modifier masks and display names of keys and mouse buttons; the numbering and the key-name table are the engine's own.
#ifndef GUI_KEYBOARD_H
#define GUI_KEYBOARD_H

#include "gui/base/gui_types.h"
#include "os/keyboard.h"
#include "types/string/rstring.h"

namespace GUI {

// The toolkit numbers keys exactly as the engine does: KEY_UNKNOWN 0 to KEY_UNDO 232, KEY_MAX 233.
enum KeyCode {
#include "os/key_codes.inc"
};

// A key with modifiers: the code in the low ten bits, one bit per modifier above.
enum KeyModifierMask {
	KEY_CODE_MASK = 0x3ff,
	KEY_MASK_SHIFT = 0x400,
	KEY_MASK_ALT = 0x800,
	KEY_MASK_META = 0x1000,
	KEY_MASK_CTRL = 0x2000,
};

// Platform key numbers to key codes; nothing in the toolkit uses it.
class KeycodeTranslator {
	::KeycodeTranslator table;

public:
	// Codes outside 0 to 232 (KEY_MAX included) are ignored.
	void add_code(unsigned int p_platform_code, KeyCode p_code);
	// The lowest key code recorded with the platform code, else KEY_UNKNOWN.
	KeyCode get_code(unsigned int p_platform_code) const;

	KeycodeTranslator() {}
	virtual ~KeycodeTranslator() {}
};

class Keyboard {
public:
	// Display names of the mouse buttons, indexed by button number.
	static const char *const button_names[MOUSEBUTTON_MAX];

	// The name of a key with its modifiers, read "Alt + Shift + Ctrl + Meta + key".
	// Only the low ten bits choose the key: bits above the four masks are ignored,
	// a code of KEY_MAX or more names "Unknown", and "Unknown" takes no prefix.
	static String get_code_name(unsigned int p_code);
	// "Unknown" for a number outside 0 to 5.
	static String get_mouse_code_name(unsigned int p_button);

	Keyboard() {}
	~Keyboard() {}
};

} // namespace GUI

#endif
