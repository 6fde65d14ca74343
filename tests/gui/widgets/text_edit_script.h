// A focused multi-line editor in a window with a skin of known measures, and a short script of key presses and mouse actions played on it.
#ifndef TESTS_GUI_WIDGETS_TEXT_EDIT_SCRIPT_H
#define TESTS_GUI_WIDGETS_TEXT_EDIT_SCRIPT_H

#include <sstream>
#include <string>
#include <vector>

#include "gui/widget_test_fixture.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/text_edit.h"
#include "os/keyboard.h"

namespace widget_test {

// The editor's box has margins of 3 on every side, a row is 16 + 2 = 18 pixels
// and the first row's top is at 1; four rows fit in a height of 6 + 4 * 18.
enum {
	SPACING = 2,
	ROW = FONT_HEIGHT + SPACING,
	VISIBLE = 4,
	EDITOR_HEIGHT = 2 * BOX_MARGIN + VISIBLE * ROW,
};

const GUI::Color EDIT_BG(240, 240, 240);

// A focused editor as wide as the window.
struct Editor {
	Gui gui;
	GUI::TextEdit *edit;
	explicit Editor(const char *p_text, int p_width = 200) :
			gui(p_width, 100) {
		gui.skin.set_stylebox(GUI::SB_TEXT_EDIT, GUI::StyleBox(BOX_MARGIN, EDIT_BG, EDIT_BG, EDIT_BG));
		gui.skin.set_constant(GUI::C_TEXT_EDIT_LINE_SPACING, SPACING);
		gui.skin.set_color(GUI::COLOR_TEXT_EDIT_FONT, FIELD_FONT);
		gui.skin.set_color(GUI::COLOR_TEXT_EDIT_FONT_SELECTED, SELECTED_FONT);
		gui.skin.set_color(GUI::COLOR_TEXT_EDIT_SELECTION, SELECTION_BG);
		gui.skin.set_color(GUI::COLOR_TEXT_EDIT_CURSOR, CURSOR);
		edit = memnew(GUI::TextEdit);
		edit->set_minimum_size(GUI::Point(10, EDITOR_HEIGHT));
		gui.root->add(edit);
		gui.layout();
		edit->set_text(p_text);
		edit->get_focus();
	}
	std::vector<std::string> rows() const {
		std::vector<std::string> out;
		for (int i = 0; i < edit->get_row_count(); i++) {
			out.push_back(str(edit->get_line(i)));
		}
		return out;
	}
};

inline GUI::Point point_of(const std::string &p_word) {
	size_t comma = p_word.find(',');
	return GUI::Point(std::stoi(p_word.substr(1, comma - 1)), std::stoi(p_word.substr(comma + 1)));
}

// Words separated by spaces:
//   "text         types each character ('_' types a space)
//   < > ^ $       Left, Right, Home, End
//   up dn pu pd   Up, Down, Page Up, Page Down; any move with a leading S holds Shift (S< Sdn)
//   B D R         Backspace, Delete, Return
//   C-x           Ctrl with the letter x
//   @x,y ~x,y .x,y  left press, motion with the left button held, left release at the point
inline void play(GUI::TextEdit &p_edit, const std::string &p_script) {
	std::istringstream in(p_script);
	std::string word;
	auto press = [&](unsigned long p_unicode, unsigned long p_scancode, int p_mask) {
		p_edit.key(p_unicode, p_scancode, true, false, p_mask);
		p_edit.key(p_unicode, p_scancode, false, false, p_mask);
	};
	while (in >> word) {
		if (word[0] == '"') {
			for (size_t i = 1; i < word.size(); i++) {
				char ch = word[i] == '_' ? ' ' : word[i];
				press((unsigned char)ch, scancode_of(ch), (ch >= 'A' && ch <= 'Z') ? KEY_MASK_SHIFT : 0);
			}
			continue;
		}
		if (word[0] == '@' || word[0] == '~' || word[0] == '.') {
			GUI::Point p = point_of(word);
			if (word[0] == '~') {
				p_edit.mouse_motion(p, GUI::Point(1, 0), GUI::BUTTON_MASK_LEFT);
			} else {
				p_edit.mouse_button(p, GUI::BUTTON_LEFT, word[0] == '@', 0);
			}
			continue;
		}
		if (word.size() == 3 && word[0] == 'C' && word[1] == '-') {
			// With Ctrl held the platform reports a control character, below 32.
			press(word[2] - 'a' + 1, scancode_of(word[2]), KEY_MASK_CTRL);
			continue;
		}
		int mask = 0;
		if (word.size() > 1 && word[0] == 'S') {
			mask = KEY_MASK_SHIFT;
			word = word.substr(1);
		}
		struct Named {
			const char *word;
			unsigned long unicode, scancode;
		};
		const Named keys[] = { { "<", 0, KEY_LEFT }, { ">", 0, KEY_RIGHT }, { "^", 0, KEY_HOME }, { "$", 0, KEY_END },
			{ "up", 0, KEY_UP }, { "dn", 0, KEY_DOWN }, { "pu", 0, KEY_PAGEUP }, { "pd", 0, KEY_PAGEDOWN },
			{ "B", 8, KEY_BACKSPACE }, { "D", 127, KEY_DELETE }, { "R", 13, KEY_RETURN } };
		for (const Named &k : keys) {
			if (word == k.word) {
				press(k.unicode, k.scancode, mask);
			}
		}
	}
}

} // namespace widget_test

#endif
