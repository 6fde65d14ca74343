// A focused line editor in a window, and a short script of key presses and mouse actions played on it the way the window hands them to the focused field.
#ifndef TESTS_GUI_WIDGETS_EDIT_SCRIPT_H
#define TESTS_GUI_WIDGETS_EDIT_SCRIPT_H

#include <sstream>
#include <string>

#include "gui/base/gui_types.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/line_edit.h"
#include "os/keyboard.h"

namespace widget_test {

// The key code of a printable character on a US keyboard, as the translator would report it.
inline unsigned long scancode_of(char p_c) {
	if (p_c >= 'a' && p_c <= 'z') {
		return KEY_a + (p_c - 'a');
	}
	if (p_c >= 'A' && p_c <= 'Z') {
		return KEY_a + (p_c - 'A');
	}
	if (p_c >= '0' && p_c <= '9') {
		return KEY_0 + (p_c - '0');
	}
	return p_c == ' ' ? KEY_SPACE : KEY_UNKNOWN;
}

// A focused line editor as wide as the fixture's window.
struct Field {
	Gui gui;
	GUI::LineEdit *edit;
	explicit Field(const char *p_text, bool p_masked = false) {
		edit = memnew(GUI::LineEdit(p_text, p_masked));
		gui.root->add(edit);
		gui.layout();
		edit->get_focus();
	}
};

// Words separated by spaces:
//   "text   types each character (Shift held for capitals)
//   < > ^ $  Left, Right, Home, End; with a leading S, Shift is held (S< S> S^ S$)
//   B D R    Backspace, Delete, Return
//   C-x      Ctrl with the letter x (c, k, u, v, x, y, z)
//   @N ~N .N left press at x = N, motion with the left button held to x = N, left release at x = N
// Answers how many words the field reported as handled keys.
inline int play(GUI::LineEdit &p_edit, const std::string &p_script) {
	std::istringstream in(p_script);
	std::string word;
	int handled = 0;
	auto press = [&](unsigned long p_unicode, unsigned long p_scancode, int p_mask) {
		if (p_edit.key(p_unicode, p_scancode, true, false, p_mask)) {
			handled++;
		}
		p_edit.key(p_unicode, p_scancode, false, false, p_mask);
	};
	while (in >> word) {
		char c = word[0];
		if (c == '"') {
			for (size_t i = 1; i < word.size(); i++) {
				char ch = word[i];
				press((unsigned char)ch, scancode_of(ch), (ch >= 'A' && ch <= 'Z') ? KEY_MASK_SHIFT : 0);
			}
			continue;
		}
		int mask = 0;
		if (c == 'S' && word.size() == 2) {
			mask = KEY_MASK_SHIFT;
			word = word.substr(1);
			c = word[0];
		}
		switch (c) {
			case '<':
				press(0, KEY_LEFT, mask);
				break;
			case '>':
				press(0, KEY_RIGHT, mask);
				break;
			case '^':
				press(0, KEY_HOME, mask);
				break;
			case '$':
				press(0, KEY_END, mask);
				break;
			case 'B':
				press(8, KEY_BACKSPACE, mask);
				break;
			case 'D':
				press(127, KEY_DELETE, mask);
				break;
			case 'R':
				press(13, KEY_RETURN, mask);
				break;
			case 'C': {
				char letter = word[2];
				// With Ctrl held the platform reports a control character, below 32.
				press(letter - 'a' + 1, scancode_of(letter), KEY_MASK_CTRL);
			} break;
			case '@':
				p_edit.mouse_button(GUI::Point(std::stoi(word.substr(1)), 5), GUI::BUTTON_LEFT, true, 0);
				break;
			case '~':
				p_edit.mouse_motion(GUI::Point(std::stoi(word.substr(1)), 5), GUI::Point(1, 0), GUI::BUTTON_MASK_LEFT);
				break;
			case '.':
				p_edit.mouse_button(GUI::Point(std::stoi(word.substr(1)), 5), GUI::BUTTON_LEFT, false, 0);
				break;
			default:
				break;
		}
	}
	return handled;
}

} // namespace widget_test

#endif
