// Driving a GUI program's window under Xvfb with xdotool: finding the window, and the frame places a program prints as "place <name> at X Y size W H".
#ifndef TESTS_LUA_GUI_PROGRAM_SUPPORT_H
#define TESTS_LUA_GUI_PROGRAM_SUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "support/run_tool.h"

namespace gui_program {

// The id of the program's top window, waiting until it exists; empty when xdotool gave none.
inline std::string window_id(const std::string &p_title) {
	std::string out = test_support::run_tool({ "xdotool", "search", "--sync", "--onlyvisible", "--name", p_title });
	std::istringstream in(out);
	std::string first;
	in >> first;
	return first;
}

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

} // namespace gui_program

#endif
