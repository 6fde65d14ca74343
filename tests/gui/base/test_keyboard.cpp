// Key and mouse-button display names: modifier prefixes, masking of stray bits and out-of-range codes.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/keyboard.h"

namespace {

// utf8() returns a temporary buffer that get_data() points into; the std::string result copies the
// text before that buffer is destroyed.
std::string name_of(unsigned int p_code) {
	return GUI::Keyboard::get_code_name(p_code).utf8().get_data();
}

// The prefixes a reader expects in front of a key's name, in reading order.
std::string expected_prefixes(unsigned int p_mask) {
	// The order does not follow the bit values: 0x800 comes before 0x400, and 0x2000 before
	// 0x1000.
	std::string text;
	if (p_mask & 0x800) {
		text += "Alt + ";
	}
	if (p_mask & 0x400) {
		text += "Shift + ";
	}
	if (p_mask & 0x2000) {
		text += "Ctrl + ";
	}
	if (p_mask & 0x1000) {
		text += "Meta + ";
	}
	return text;
}

TEST(GuiKeyboard, EveryModifierCombinationPrefixesInReadingOrder) {
	const struct {
		unsigned int code;
		const char *name;
	} keys[] = {
		{ 3, "Tab" }, { 46, "A" }, { 71, "Z" }, { 15, "Left Pharentesis" }, { 212, "Scrol Lock" },
		{ 232, "Undo" }, { 1, "First" }, { 73, "Intl. 0" }, { 168, "Intl. 95" }, { 209, "F15" },
	};
	const unsigned int masks[] = { 0x400, 0x800, 0x1000, 0x2000 };
	for (const auto &k : keys) {
		// Each combo is a subset of the four masks: combo 5 has bits 0 and 2 set, so the mask is
		// 0x1400 and the prefix is "Shift + Meta + ".
		for (unsigned int combo = 0; combo < 16; combo++) {
			unsigned int mask = 0;
			for (int b = 0; b < 4; b++) {
				if (combo & (1u << b)) {
					mask |= masks[b];
				}
			}
			EXPECT_EQ(name_of(k.code | mask), expected_prefixes(mask) + k.name) << "code " << k.code << " mask " << mask;
		}
	}
}

TEST(GuiKeyboard, TabWithShiftCtrlAndAltReadsAltShiftCtrl) {
	EXPECT_EQ(name_of(3 | 0x400 | 0x2000 | 0x800), "Alt + Shift + Ctrl + Tab");
}

// A code takes the low ten bits (up to 1023) and the modifiers the next four; bits from 0x4000 up
// are ignored. A code without a name gives a bare "Unknown", with no prefix even when modifiers
// are set.
TEST(GuiKeyboard, CodesOutsideTheTableAndStrayBitsAreHarmless) {
	const struct {
		unsigned int code;
		const char *name;
	} cases[] = {
		{ 1023, "Unknown" },
		{ 500, "Unknown" },
		{ 233, "Unknown" },
		{ 233 | 0x400, "Unknown" },
		{ 0 | 0x400 | 0x800 | 0x1000 | 0x2000, "Unknown" },
		{ 7 | 0x4000, "Escape" },
		{ 7 | 0xffffc000u, "Escape" },
		{ 0xffffffffu, "Unknown" }, // code 1023 with every modifier
	};
	for (const auto &c : cases) {
		EXPECT_EQ(name_of(c.code), c.name) << "code " << c.code;
	}
}

TEST(GuiKeyboard, MouseButtonNames) {
	const char *names[] = { "Unknown", "Left Mouse Button", "Middle Mouse Button", "Right Mouse Button",
		"Mouse Wheel Up", "Mouse Wheel Down", "Unknown", "Unknown" };
	const unsigned int buttons[] = { 0, 1, 2, 3, 4, 5, 6, 0xffffffffu };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(std::string(GUI::Keyboard::get_mouse_code_name(buttons[i]).utf8().get_data()), names[i])
				<< "button " << buttons[i];
	}
}

TEST(GuiKeyboard, KeycodeTranslatorFindsTheLowestCode) {
	GUI::KeycodeTranslator t;
	EXPECT_EQ(t.get_code(12345), 0);
	t.add_code(12345, GUI::KEY_a);
	EXPECT_EQ(t.get_code(12345), 46);
	// The order of adding does not matter: KEY_b goes in first, yet the lower code, 46, is the
	// answer.
	t.add_code(65, GUI::KEY_b);
	t.add_code(65, GUI::KEY_a);
	EXPECT_EQ(t.get_code(65), 46);
	// Both codes are out of range and are dropped, so 5 still answers 0, as an unmapped number
	// does.
	t.add_code(5, GUI::KEY_MAX);
	t.add_code(5, (GUI::KeyCode)-1);
	EXPECT_EQ(t.get_code(5), 0);
}

} // namespace
