// Driving a GUI program's window under Xvfb with xdotool: finding the window, the frame places a program prints as "place <name> at X Y size W H", and a run of the menu example read line by line.
#ifndef TESTS_LUA_GUI_PROGRAM_SUPPORT_H
#define TESTS_LUA_GUI_PROGRAM_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/run_tool.h"

namespace gui_program {

struct Place {
	int x = 0, y = 0, w = 0, h = 0;
	bool found = false;
	int centre_x() const { return x + w / 2; }
	int centre_y() const { return y + h / 2; }
};

// The last place the output gives for the name (a frame may be printed again after moving).
inline Place place_of(const std::string &p_out, const std::string &p_name) {
	Place found;
	std::istringstream in(p_out);
	std::string line;
	while (std::getline(in, line)) {
		std::istringstream words(line);
		std::string tag, name, at, size;
		Place p;
		if (words >> tag >> name >> at >> p.x >> p.y >> size >> p.w >> p.h && tag == "place" && name == p_name && at == "at" &&
				size == "size") {
			p.found = true;
			found = p;
		}
	}
	return found;
}

// xdotool's words for a left click at the point of the window: the pointer
// moves there first, so that the GUI sees it arrive before the press.
inline std::vector<std::string> click_words(const std::string &p_window, int p_x, int p_y) {
	return { "mousemove", "--window", p_window, std::to_string(p_x), std::to_string(p_y), "sleep", "0.3", "click", "1",
		"sleep", "0.2" };
}

// Runs xdotool with the words after focusing the window; false when it failed.
inline bool xdotool(const std::string &p_window, const std::vector<std::string> &p_words) {
	std::vector<std::string> cmd = { "xdotool", "windowfocus", "--sync", p_window };
	cmd.insert(cmd.end(), p_words.begin(), p_words.end());
	ProcessResult result;
	test_support::run_tool(cmd, std::string(), &result);
	return result == PROCESS_SUCCEEDED;
}

// Lines of the output that begin with the prefix.
inline int count_lines(const std::string &p_out, const std::string &p_prefix) {
	std::istringstream in(p_out);
	std::string line;
	int n = 0;
	while (std::getline(in, line)) {
		n += line.compare(0, p_prefix.size(), p_prefix) == 0;
	}
	return n;
}

// One run of the menu example (examples/menu), read line by line: input is
// sent only after the script has said that what it goes to is drawn.
class MenuRun {
	std::unique_ptr<test_support::LiveProgram> program;
	std::string window;

public:
	// The menu is drawn and its window found.
	bool ready = false;

	explicit MenuRun(const std::vector<std::string> &p_args = {}, const std::vector<std::pair<std::string, std::string> > &p_env = {}) {
		program = test_support::start_engine(KESTRIN_EXECUTABLE, std::string(KESTRIN_SOURCE_DIR) + "/examples/menu", p_args, true,
				p_env);
		ready = program->started() && program->wait_line("menu ready", nullptr, 60000);
		if (ready) {
			window = test_support::visible_window_id("kestrin menu example");
			ready = !window.empty();
		}
	}

	const std::string &output() const { return program->output(); }

	bool click_at(int p_x, int p_y) { return xdotool(window, click_words(window, p_x, p_y)); }

	// Clicks the middle of a part the script printed the place of.
	bool click(const std::string &p_part) {
		Place p = place_of(output(), p_part);
		if (!p.found || p.w <= 0 || p.h <= 0) {
			ADD_FAILURE() << "no place printed for " << p_part << "\n" << output();
			return false;
		}
		return click_at(p.centre_x(), p.centre_y());
	}

	// Presses the keys (xdotool's names: "Tab", "Return", "ctrl+u") in turn.
	bool keys(const std::vector<std::string> &p_keys) {
		if (p_keys.empty()) {
			return true;
		}
		std::vector<std::string> words = { "key", "--delay", "60" };
		words.insert(words.end(), p_keys.begin(), p_keys.end());
		return xdotool(window, words);
	}

	// Types the text as keys of the keyboard.
	bool type(const std::string &p_text) {
		// "--": a text that begins with "-" is typed, not read as an option.
		return p_text.empty() || xdotool(window, { "type", "--delay", "60", "--", p_text });
	}

	// The rest of the next line that begins with the prefix (after the line
	// the previous wait found), or false when none came in time.
	bool wait_line(const std::string &p_prefix, std::string *r_rest) { return program->wait_line(p_prefix, r_rest); }

	// Opens a dialog with its menu button; the rest of the dialog's "shown" line, or false.
	bool open(const std::string &p_button, const std::string &p_dialog, std::string *r_details) {
		return click("menu." + p_button) && program->wait_line("shown " + p_dialog, r_details);
	}

	// The dialog's next answer line, after the dialog's name.
	std::string answer(const std::string &p_dialog) {
		std::string rest;
		if (!program->wait_line(p_dialog + " ", &rest)) {
			return "(no answer)";
		}
		return rest;
	}

	// Escape with no dialog open ends the example.
	test_support::ProgramRun quit() {
		keys({ "Escape" });
		return program->finish();
	}

	// Waits for the example to end by itself.
	test_support::ProgramRun finish() { return program->finish(); }
};

} // namespace gui_program

#endif
