// The menu example's dialogs answered by their buttons (the message box, the question, the colour picker's sliders) through the real program under Xvfb: each opened from the menu by a click, driven by xdotool (keys on the colour sliders, OK, Cancel, Escape, a click outside, the close button), and what the script receives read from its output lines; the file dialog and the dialogs that take an entry have programs of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lua/dialog_program_support.h"
#include "lua/gui_program_support.h"
#include "support/run_program.h"

namespace {

using dialog_program::CLICK_BUTTON;
using dialog_program::CLICK_CLOSE;
using dialog_program::CLICK_OUTSIDE;
using dialog_program::KEYS_ONLY;
using dialog_program::PRESS_ESCAPE;
using dialog_program::Finish;
using dialog_program::expect_clean_end;
using dialog_program::finish;
using gui_program::MenuRun;

struct MessageCase {
	const char *name;
	Finish how;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheMessageBoxAnswersOkCancelOrClosed) {
	const std::vector<MessageCase> cases = {
		{ "OK button", CLICK_BUTTON, "ok" },
		{ "Escape", PRESS_ESCAPE, "cancel" },
		{ "click outside", CLICK_OUTSIDE, "cancel" },
		{ "close button", CLICK_CLOSE, "closed" },
		{ "OK again after closing", CLICK_BUTTON, "ok" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const MessageCase &c : cases) {
		std::string details;
		ASSERT_TRUE(run.open("Message", "message", &details)) << c.name << "\n" << run.output();
		ASSERT_TRUE(finish(run, "message", c.how, "OK")) << c.name;
		EXPECT_EQ(run.answer("message"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "message", (int)cases.size());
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
	const char *button;
	bool keeps; // the answer is "ok" with the colour chosen
	const char *answer; // otherwise
};

std::string colour_text(const int p_rgb[3]) {
	return std::to_string(p_rgb[0]) + " " + std::to_string(p_rgb[1]) + " " + std::to_string(p_rgb[2]) + " 255";
}

TEST(GuiDialogsProgramWindow, TheColourDialogReturnsTheChosenColourOnOkOnly) {
	const std::vector<ColourCase> cases = {
		{ "arrows, End and Home, then OK", { "Right", "Right", "Right", "Tab", "End", "Tab", "Home" }, CLICK_BUTTON, "OK", true, "" },
		{ "changes then Cancel", { "Left", "Left", "Left", "Left", "Left", "Tab", "Home" }, CLICK_BUTTON, "Cancel", false, "cancel" },
		{ "changes then Escape", { "End", "Tab", "Tab", "End" }, PRESS_ESCAPE, "", false, "cancel" },
		{ "changes then a click outside", { "Home" }, CLICK_OUTSIDE, "", false, "cancel" },
		{ "changes then the close button", { "Tab", "Home" }, CLICK_CLOSE, "", false, "closed" },
		{ "keys only, Return on OK", { "Left", "Left", "Tab", "Right", "Tab", "End", "Tab", "Return" }, KEYS_ONLY, "", true, "" },
		{ "keys only, Return on Cancel", { "Home", "Tab", "Tab", "Tab", "Tab", "Return" }, KEYS_ONLY, "", false, "cancel" },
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
		ASSERT_TRUE(finish(run, "colour", c.how, c.button)) << c.name;
		std::string want = c.keeps ? "ok " + colour_text(m.rgb) : c.answer;
		EXPECT_EQ(run.answer("colour"), want) << c.name << "\n" << run.output();
		if (c.keeps) {
			kept = m;
		}
	}
	expect_clean_end(run, "colour", (int)cases.size());
}

struct QuestionCase {
	const char *name;
	Finish how;
	const char *button;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheQuestionDialogReturnsThePressedButtonsId) {
	// The example's buttons: Yes has the id 1, No the id 2.
	const std::vector<QuestionCase> cases = {
		{ "Yes", CLICK_BUTTON, "Yes", "ok 1" },
		{ "No", CLICK_BUTTON, "No", "ok 2" },
		{ "Escape", PRESS_ESCAPE, "", "cancel" },
		{ "close button", CLICK_CLOSE, "", "closed" },
		{ "Yes again", CLICK_BUTTON, "Yes", "ok 1" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const QuestionCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Ask", "question", &shown)) << c.name << "\n" << run.output();
		ASSERT_TRUE(finish(run, "question", c.how, c.button)) << c.name;
		EXPECT_EQ(run.answer("question"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "question", (int)cases.size());
}

} // namespace
