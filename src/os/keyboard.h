// The engine's key codes, the modifier bits of a key combination, the key-name table and the platform-code translator.
#ifndef KEYBOARD_H
#define KEYBOARD_H

#include <stdint.h>

#include "types/string/rstring.h"

// Platform-independent key numbering, in the order of SDL 1.2's key symbols.
// Codes 0 and 1 both stand for symbol 0.
enum KeyCode {
#include "os/key_codes.inc"
};

// A key combination is one unsigned value: the code in the low ten bits and one
// bit per modifier above it.
enum KeyModifierMask {
	KEY_CODE_MASK = 1023,
	KEY_MASK_SHIFT = 1024,
	KEY_MASK_ALT = 2048,
	KEY_MASK_META = 4096,
	KEY_MASK_CTRL = 8192,
};

class Keyboard {
public:
	// Display names, indexed by key code.
	static const char *const key_names[KEY_MAX];

	// The display name of a key combination, modifiers first ("Shift + Ctrl + A").
	// Codes out of range name as "Unknown", which never takes a modifier prefix.
	static String get_code_name(unsigned int p_code);
};

// Maps platform key numbers to key codes, for scripts that read raw platform codes.
class KeycodeTranslator {
	uint32_t codes[KEY_MAX];

public:
	// Records the platform code for the key code; codes outside 0..KEY_MAX-1 are ignored.
	void add_code(unsigned int p_platform_code, KeyCode p_code);
	// The lowest key code recorded with the platform code, else KEY_UNKNOWN.
	// Unrecorded entries hold 0, so platform code 0 always gives KEY_UNKNOWN.
	KeyCode get_code(unsigned int p_platform_code) const;

	KeycodeTranslator();
	virtual ~KeycodeTranslator();
};

#endif
