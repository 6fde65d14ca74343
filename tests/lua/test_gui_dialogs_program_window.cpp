// The menu example's dialogs through the real program under Xvfb: each opened from the menu by a click, driven by xdotool (keys on the colour sliders, OK, Cancel, Escape, a click outside, the close button), and what the script receives read from its output lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lua/gui_program_support.h"
#include "support/run_program.h"

namespace {

using gui_program::Place;

const char *const MENU_TITLE = "kestrin menu example";

// Lines of the output that begin with the prefix.
int count_lines(const std::string &p_out, const std::string &p_prefix) {
	std::istringstream in(p_out);
	std::string line;
	int n = 0;
	while (std::getline(in, line)) {
		n += line.compare(0, p_prefix.size(), p_prefix) == 0;
	}
	return n;
}

// One run of the menu example, read line by line: input is sent only after the
// script has said that what it goes to is drawn.
class MenuRun {
	std::unique_ptr<test_support::LiveProgram> program;
	std::string window;

public:
	bool ready = false;

	explicit MenuRun(const std::vector<std::string> &p_args = {}) {
		program = test_support::start_engine(KESTRIN_EXECUTABLE, std::string(KESTRIN_SOURCE_DIR) + "/examples/menu", p_args, true);
		ready = program->started() && program->wait_line("menu ready", nullptr, 60000);
		if (ready) {
			window = gui_program::window_id(MENU_TITLE);
			ready = !window.empty();
		}
	}

	const std::string &output() const { return program->output(); }

	bool click_at(int p_x, int p_y) { return gui_program::xdotool(window, gui_program::click_words(window, p_x, p_y)); }

	// Clicks the middle of a part the script printed the place of.
	bool click(const std::string &p_part) {
		Place p = gui_program::place_of(output(), p_part);
		if (!p.found || p.w <= 0 || p.h <= 0) {
			ADD_FAILURE() << "no place printed for " << p_part << "\n" << output();
			return false;
		}
		return click_at(p.centre_x(), p.centre_y());
	}

	bool keys(const std::vector<std::string> &p_keys) {
		if (p_keys.empty()) {
			return true;
		}
		std::vector<std::string> words = { "key", "--delay", "60" };
		words.insert(words.end(), p_keys.begin(), p_keys.end());
		return gui_program::xdotool(window, words);
	}

	// Opens the dialog with its menu button; the rest of the dialog's "shown" line, or false.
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
};

// How a dialog is left.
enum Finish {
	CLICK_OK, // its OK button
	CLICK_CANCEL, // its Cancel button
	CLICK_CLOSE, // the close button of its title row
	CLICK_OUTSIDE, // a click on the menu's backdrop, outside the dialog
	PRESS_ESCAPE,
	PRESS_KEYS_ONLY, // the keys themselves end it
};

bool finish(MenuRun &p_run, const std::string &p_dialog, Finish p_finish) {
	switch (p_finish) {
		case CLICK_OK:
			return p_run.click(p_dialog + ".ok");
		case CLICK_CANCEL:
			return p_run.click(p_dialog + ".cancel");
		case CLICK_CLOSE:
			return p_run.click(p_dialog + ".close");
		case CLICK_OUTSIDE:
			// The corner of the menu window: its backdrop, away from the centred dialog and the menu.
			return p_run.click_at(3, 3);
		case PRESS_ESCAPE:
			return p_run.keys({ "Escape" });
		case PRESS_KEYS_ONLY:
			return true;
	}
	return false;
}

struct MessageCase {
	const char *name;
	Finish how;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheMessageBoxAnswersOkCancelOrClosed) {
	const MessageCase cases[] = {
		{ "OK button", CLICK_OK, "ok" },
		{ "Escape", PRESS_ESCAPE, "cancel" },
		{ "click outside", CLICK_OUTSIDE, "cancel" },
		{ "close button", CLICK_CLOSE, "closed" },
		{ "OK again after closing", CLICK_OK, "ok" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const MessageCase &c : cases) {
		std::string details;
		ASSERT_TRUE(run.open("Message", "message", &details)) << c.name << "\n" << run.output();
		ASSERT_TRUE(finish(run, "message", c.how)) << c.name;
		EXPECT_EQ(run.answer("message"), c.answer) << c.name << "\n" << run.output();
	}
	test_support::ProgramRun end = run.quit();
	EXPECT_EQ(end.status, 0) << end.out;
	// One answer per showing, and the Escapes that closed the box did not end the program.
	EXPECT_EQ(count_lines(end.out, "message "), (int)(sizeof(cases) / sizeof(cases[0]))) << end.out;
	EXPECT_EQ(count_lines(end.out, "Escape"), 1) << end.out;
}

// The colour picker dialog as a user meets it: the focus starts on the red
// slider; Tab moves on to green, blue, OK and Cancel; arrows step the focused
// slider by one, Home and End jump to 0 and 255; Return presses a focused
// button. OK keeps the colour, any other way out keeps the one before.
struct ColourModel {
	int rgb[3];
	int focus = 0; // 0 to 2: a slider; 3: OK; 4: Cancel

	void press(const std::string &p_key) {
		if (p_key == "Tab") {
			focus++;
			return;
		}
		if (focus > 2) {
			return;
		}
		int &v = rgb[focus];
		if (p_key == "Right") {
			v = std::min(255, v + 1);
		} else if (p_key == "Left") {
			v = std::max(0, v - 1);
		} else if (p_key == "Home") {
			v = 0;
		} else if (p_key == "End") {
			v = 255;
		}
	}
};

struct ColourCase {
	const char *name;
	std::vector<std::string> keys;
	Finish how;
	bool keeps; // the answer is "ok" with the colour chosen
	const char *answer; // otherwise
};

std::string colour_text(const int p_rgb[3]) {
	return std::to_string(p_rgb[0]) + " " + std::to_string(p_rgb[1]) + " " + std::to_string(p_rgb[2]) + " 255";
}

TEST(GuiDialogsProgramWindow, TheColourDialogReturnsTheChosenColourOnOkOnly) {
	const std::vector<ColourCase> cases = {
		{ "arrows, End and Home, then OK", { "Right", "Right", "Right", "Tab", "End", "Tab", "Home" }, CLICK_OK, true, "" },
		{ "changes then Cancel", { "Left", "Left", "Left", "Left", "Left", "Tab", "Home" }, CLICK_CANCEL, false, "cancel" },
		{ "changes then Escape", { "End", "Tab", "Tab", "End" }, PRESS_ESCAPE, false, "cancel" },
		{ "changes then a click outside", { "Home" }, CLICK_OUTSIDE, false, "cancel" },
		{ "changes then the close button", { "Tab", "Home" }, CLICK_CLOSE, false, "closed" },
		{ "keys only, Return on OK", { "Left", "Left", "Tab", "Right", "Tab", "End", "Tab", "Return" }, PRESS_KEYS_ONLY, true, "" },
		{ "keys only, Return on Cancel", { "Home", "Tab", "Tab", "Tab", "Tab", "Return" }, PRESS_KEYS_ONLY, false, "cancel" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	ColourModel kept{ { -1, -1, -1 } };
	for (const ColourCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Colour", "colour", &shown)) << c.name << "\n" << run.output();
		if (kept.rgb[0] < 0) {
			// The first showing gives the example's starting colour.
			std::istringstream in(shown);
			int a = 0;
			ASSERT_TRUE(in >> kept.rgb[0] >> kept.rgb[1] >> kept.rgb[2] >> a) << shown;
			EXPECT_EQ(a, 255);
		}
		EXPECT_EQ(shown, " " + colour_text(kept.rgb)) << c.name << ": the dialog starts from the last colour kept";
		ColourModel m = kept;
		m.focus = 0;
		for (const std::string &k : c.keys) {
			m.press(k);
		}
		ASSERT_TRUE(run.keys(c.keys)) << c.name;
		ASSERT_TRUE(finish(run, "colour", c.how)) << c.name;
		std::string want = c.keeps ? "ok " + colour_text(m.rgb) : c.answer;
		EXPECT_EQ(run.answer("colour"), want) << c.name << "\n" << run.output();
		if (c.keeps) {
			kept = m;
		}
	}
	test_support::ProgramRun end = run.quit();
	EXPECT_EQ(end.status, 0) << end.out;
	EXPECT_EQ(count_lines(end.out, "colour "), (int)cases.size()) << end.out;
	EXPECT_EQ(count_lines(end.out, "Escape"), 1) << end.out;
}

} // namespace
