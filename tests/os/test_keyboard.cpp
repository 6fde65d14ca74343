// Key codes, their display names with modifiers, and the platform-code translator.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/keyboard.h"
#include "support/test_support.h"

namespace {

// Gives a std::string so that gtest compares and prints text, not pointers. The copy is made
// before the temporary from utf8() dies at the end of the return statement.
std::string name_of(unsigned int p_code) {
	return Keyboard::get_code_name(p_code).utf8().get_data();
}

} // namespace

// The expected values are literals, so a key inserted in the middle of the enum fails here for the
// constants after it. KEY_MAX (233) fits under KEY_CODE_MASK (1023), and the lowest modifier bit
// is 1024, so a key and its modifiers can be ORed together and split again.
TEST(KeyCode, RangesStartWhereScriptsExpectThem) {
	struct Case {
		int code;
		int value;
	} cases[] = {
		{ KEY_UNKNOWN, 0 }, { KEY_FIRST, 1 }, { KEY_ESCAPE, 7 }, { KEY_SPACE, 8 }, { KEY_SLASH, 22 },
		{ KEY_0, 23 }, { KEY_9, 32 }, { KEY_COLON, 33 }, { KEY_AT, 39 }, { KEY_LEFTBRACKET, 40 },
		{ KEY_BACKQUOTE, 45 }, { KEY_a, 46 }, { KEY_m, 58 }, { KEY_z, 71 }, { KEY_DELETE, 72 },
		{ KEY_WORLD_0, 73 }, { KEY_WORLD_95, 168 }, { KEY_KP0, 169 }, { KEY_KP9, 178 },
		{ KEY_KP_PERIOD, 179 }, { KEY_KP_EQUALS, 185 }, { KEY_UP, 186 }, { KEY_PAGEDOWN, 194 },
		{ KEY_F1, 195 }, { KEY_F15, 209 }, { KEY_NUMLOCK, 210 }, { KEY_LSUPER, 221 }, { KEY_UNDO, 232 },
		{ KEY_MAX, 233 }, { KEY_CODE_MASK, 1023 }, { KEY_MASK_SHIFT, 1024 }, { KEY_MASK_ALT, 2048 },
		{ KEY_MASK_META, 4096 }, { KEY_MASK_CTRL, 8192 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.code, c.value) << "value " << c.value;
	}
}

TEST(KeyboardNames, EveryCodeHasItsOwnName) {
	std::set<std::string> seen;
	for (int code = 0; code < KEY_MAX; code++) {
		// Must be an ASSERT: building a std::string from a null pointer on the next line is
		// undefined.
		ASSERT_NE(Keyboard::key_names[code], nullptr) << code;
		std::string name = Keyboard::key_names[code];
		EXPECT_FALSE(name.empty()) << code;
		// insert() gives second == false when the name is already in the set, which is how a
		// duplicate shows.
		EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name << " at " << code;
		EXPECT_EQ(name_of(code), name) << code;
	}
}

TEST(KeyboardNames, PlainKeys) {
	struct Case {
		unsigned int code;
		const char *name;
	} cases[] = {
		{ KEY_UNKNOWN, "Unknown" }, { KEY_FIRST, "First" }, { KEY_BACKSPACE, "BackSpace" },
		{ KEY_QUOTEDBL, "DoubleQuote" }, { KEY_LEFTPAREN, "Left Pharentesis" },
		{ KEY_RIGHTPAREN, "Right Pharentesis" }, { KEY_5, "5" }, { KEY_LEFTBRACKET, "Left Bracket" },
		{ KEY_a, "A" }, { KEY_z, "Z" }, { KEY_WORLD_0, "Intl. 0" }, { KEY_WORLD_95, "Intl. 95" },
		{ KEY_KP0, "KeyPad 0" }, { KEY_KP_ENTER, "KeyPad Enter" }, { KEY_PAGEUP, "Pageup" },
		{ KEY_F15, "F15" }, { KEY_SCROLLOCK, "Scrol Lock" }, { KEY_RCTRL, "Right Control" },
		{ KEY_LSUPER, "Left Super" }, { KEY_SYSREQ, "Sysreq" }, { KEY_UNDO, "Undo" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(name_of(c.code), c.name) << c.code;
	}
}

// The printed order is Alt, Shift, Ctrl, Meta, whatever the order of the ORs. It is not the order
// of the bits either: Shift is 1024, Alt 2048, Meta 4096 and Ctrl 8192. The sum 1024 + 46 is the
// same value as KEY_a | KEY_MASK_SHIFT.
TEST(KeyboardNames, ModifiersComeFirstInTheirFixedOrder) {
	struct Case {
		unsigned int code;
		const char *name;
	} cases[] = {
		{ KEY_a | KEY_MASK_CTRL | KEY_MASK_SHIFT, "Shift + Ctrl + A" },
		{ KEY_a | KEY_MASK_META, "Meta + A" },
		{ KEY_a | KEY_MASK_ALT | KEY_MASK_META, "Alt + Meta + A" },
		{ KEY_a | KEY_MASK_ALT | KEY_MASK_SHIFT | KEY_MASK_CTRL | KEY_MASK_META, "Alt + Shift + Ctrl + Meta + A" },
		{ 1024 + 46, "Shift + A" },
		{ KEY_F1 | KEY_MASK_CTRL, "Ctrl + F1" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(name_of(c.code), c.name) << c.code;
	}
}

TEST(KeyboardNames, UnknownAndOutOfRangeCodesNameAsUnknownWithoutModifiers) {
	const unsigned int all_mods = KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_META | KEY_MASK_CTRL;
	// all_mods alone has key part 0; 233 is KEY_MAX, the first code past the names; 0xffffffff
	// masks down to 1023. Even with modifier bits set, no "Shift + " or the like may appear.
	for (unsigned int code : { 0u, all_mods, 233u, 1023u, 1023u | all_mods, 0xffffffffu }) {
		EXPECT_EQ(name_of(code), "Unknown") << code;
	}
}

TEST(KeycodeTranslator, NewTranslatorKnowsNoCode) {
	KeycodeTranslator t;
	EXPECT_EQ(t.get_code(0), KEY_UNKNOWN);
	EXPECT_EQ(t.get_code(7), KEY_UNKNOWN);
}

TEST(KeycodeTranslator, FindsAddedCodesLowestFirst) {
	KeycodeTranslator t;
	t.add_code(65, KEY_b);
	// Added after KEY_b yet found first: the lower key code decides, not the order of adding.
	t.add_code(65, KEY_a);
	t.add_code(300, KEY_F1);
	EXPECT_EQ(t.get_code(65), KEY_a);
	EXPECT_EQ(t.get_code(300), KEY_F1);
	// A key holds one platform code, so giving KEY_F1 the code 301 leaves 300 without a key.
	t.add_code(301, KEY_F1); // replaces the entry
	EXPECT_EQ(t.get_code(300), KEY_UNKNOWN);
	EXPECT_EQ(t.get_code(301), KEY_F1);
}

TEST(KeycodeTranslator, CodesOutOfRangeAreIgnored) {
	KeycodeTranslator t;
	// Each refused key gets its own platform code, so one wrongly accepted entry cannot hide
	// behind another. KEY_MAX is the first value refused, and KEY_UNDO (232) below is the last
	// accepted.
	t.add_code(5, KEY_MAX);
	t.add_code(6, (KeyCode)-1);
	t.add_code(7, (KeyCode)5000);
	EXPECT_EQ(t.get_code(5), KEY_UNKNOWN);
	EXPECT_EQ(t.get_code(6), KEY_UNKNOWN);
	EXPECT_EQ(t.get_code(7), KEY_UNKNOWN);
	t.add_code(9, KEY_UNDO);
	EXPECT_EQ(t.get_code(9), KEY_UNDO);
}
