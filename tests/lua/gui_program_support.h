// Driving a GUI program's window under Xvfb with xdotool: finding the window, the frame places a program prints as "place <name> at X Y size W H", and a run of the menu example read line by line.
#ifndef TESTS_LUA_GUI_PROGRAM_SUPPORT_H
#define TESTS_LUA_GUI_PROGRAM_SUPPORT_H

#include <gtest/gtest.h>

#include <unistd.h>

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
// moves there first. X delivers the motion before the press, in the order
// sent, so the GUI sees the pointer arrive without a pause between them.
inline std::vector<std::string> click_words(const std::string &p_window, int p_x, int p_y) {
	return { "mousemove", "--window", p_window, std::to_string(p_x), std::to_string(p_y), "click", "1" };
}

// Runs xdotool with the words after focusing the window; false when it failed.
inline bool xdotool(const std::string &p_window, const std::vector<std::string> &p_words) {
	std::vector<std::string> cmd = { "xdotool", "windowfocus", "--sync", p_window };
	cmd.insert(cmd.end(), p_words.begin(), p_words.end());
	ProcessResult result;
	test_support::run_tool(cmd, std::string(), &result);
	return result == PROCESS_SUCCEEDED;
}

// SDL on X11 takes a key's release followed within 2 ms (server time) by a
// press of the same key for the keyboard's own repeat, and drops both. So
// keys go in runs where no key follows itself; each run is one xdotool,
// whose closing round trip means the server has handled all it sent, and a
// few milliseconds pass before the next run's first press.
inline std::vector<std::vector<std::string> > runs_without_repeats(const std::vector<std::string> &p_keys) {
	std::vector<std::vector<std::string> > runs;
	for (size_t i = 0; i < p_keys.size(); i++) {
		if (runs.empty() || p_keys[i] == p_keys[i - 1]) {
			runs.emplace_back();
		}
		runs.back().push_back(p_keys[i]);
	}
	return runs;
}

// The text in runs for xdotool's type, as runs_without_repeats splits keys;
// a character beyond ASCII goes alone, since xdotool types each of those
// through one spare key code.
inline std::vector<std::string> text_runs(const std::string &p_text) {
	std::vector<std::string> runs;
	std::string last; // the character before, whole
	bool last_alone = false;
	for (size_t i = 0; i < p_text.size();) {
		size_t end = i + 1;
		while (end < p_text.size() && ((unsigned char)p_text[end] & 0xC0) == 0x80) {
			end++;
		}
		std::string c = p_text.substr(i, end - i);
		bool alone = (unsigned char)c[0] >= 0x80;
		if (runs.empty() || c == last || alone || last_alone) {
			runs.emplace_back();
		}
		runs.back() += c;
		last = c;
		last_alone = alone;
		i = end;
	}
	return runs;
}

// Long enough that the server's millisecond clock moves on by 2 between runs.
const useconds_t BETWEEN_RUNS_USEC = 3000;
// xdotool's pause between the events of a run; the order alone keeps them apart.
const char *const KEY_DELAY_MSEC = "4";

// Runs each xdotool command in turn, a pause between them; false at the first that failed.
inline bool xdotool_each(const std::string &p_window, const std::vector<std::vector<std::string> > &p_commands) {
	for (const std::vector<std::string> &words : p_commands) {
		usleep(BETWEEN_RUNS_USEC);
		if (!xdotool(p_window, words)) {
			return false;
		}
	}
	return true;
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
	long long pressed_at = -1; // when the last click was sent
	long long acknowledged_at = -1; // when the last line came that the input sent before it caused

	bool acknowledged(bool p_line_came) {
		if (p_line_came) {
			acknowledged_at = test_support::now_msec();
		}
		return p_line_came;
	}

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

	bool click_at(int p_x, int p_y) {
		bool sent = xdotool(window, click_words(window, p_x, p_y));
		pressed_at = test_support::now_msec();
		return sent;
	}

	// A click on a list's row: one that comes within the double-click time
	// of the click before would also activate the row. It waits until the
	// program's clock has passed that time: counted from the line that showed
	// the click before handled, else from when it was sent, with room for a
	// slow frame.
	bool click_list_at(int p_x, int p_y) {
		long long until = acknowledged_at >= pressed_at ? acknowledged_at + 260 : pressed_at + 500;
		long long left = until - test_support::now_msec();
		if (pressed_at >= 0 && left > 0) {
			usleep((useconds_t)left * 1000);
		}
		return click_at(p_x, p_y);
	}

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
		std::vector<std::vector<std::string> > commands;
		for (const std::vector<std::string> &run : runs_without_repeats(p_keys)) {
			commands.push_back({ "key", "--delay", KEY_DELAY_MSEC });
			commands.back().insert(commands.back().end(), run.begin(), run.end());
		}
		return xdotool_each(window, commands);
	}

	// Types the text as keys of the keyboard.
	bool type(const std::string &p_text) {
		std::vector<std::vector<std::string> > commands;
		for (const std::string &run : text_runs(p_text)) {
			// "--": a text that begins with "-" is typed, not read as an option.
			commands.push_back({ "type", "--delay", KEY_DELAY_MSEC, "--", run });
		}
		return xdotool_each(window, commands);
	}

	// The rest of the next line that begins with the prefix (after the line
	// the previous wait found), or false when none came in time.
	bool wait_line(const std::string &p_prefix, std::string *r_rest) { return program->wait_line(p_prefix, r_rest); }

	// Opens a dialog with its menu button; the rest of the dialog's "shown" line, or false.
	bool open(const std::string &p_button, const std::string &p_dialog, std::string *r_details) {
		return click("menu." + p_button) && acknowledged(program->wait_line("shown " + p_dialog, r_details));
	}

	// The dialog's next answer line, after the dialog's name.
	std::string answer(const std::string &p_dialog) {
		std::string rest;
		if (!acknowledged(program->wait_line(p_dialog + " ", &rest))) {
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
