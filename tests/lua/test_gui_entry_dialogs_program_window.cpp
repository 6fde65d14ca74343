// The menu example's dialogs that take an entry through the real program under Xvfb: each opened from the menu by a click, driven by xdotool (typed names and numbers, a combo box's list, OK, Cancel, Escape), and what the script receives read from its output lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/dialog_program_support.h"
#include "lua/gui_program_support.h"
#include "support/run_program.h"

namespace {

using dialog_program::CLICK_BUTTON;
using dialog_program::CLICK_OUTSIDE;
using dialog_program::PRESS_ESCAPE;
using dialog_program::PRESS_RETURN;
using dialog_program::Finish;
using dialog_program::expect_clean_end;
using dialog_program::finish;
using gui_program::MenuRun;

// The name dialog shows the last name kept, all of it selected, so typing
// replaces it; End first keeps it and types after it.
struct InputCase {
	const char *name;
	std::vector<std::string> keys_first;
	const char *typed;
	Finish how;
	bool keeps; // the answer is "ok" with the text in the field
	const char *answer; // otherwise
};

TEST(GuiDialogsProgramWindow, TheNameDialogReturnsTheTypedName) {
	const std::vector<InputCase> cases = {
		{ "typed over the offered name, Return", {}, "Ada Lovelace", PRESS_RETURN, true, "" },
		{ "typed after it, the Ok button", { "End" }, " II", CLICK_BUTTON, true, "" },
		{ "typed, then Escape", {}, "Nobody", PRESS_ESCAPE, false, "cancel" },
		{ "typed, then a click outside", {}, "Nobody", CLICK_OUTSIDE, false, "cancel" },
		{ "emptied, Return", { "BackSpace" }, "", PRESS_RETURN, true, "" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	std::string kept;
	bool first = true;
	for (const InputCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Name", "input", &shown)) << c.name << "\n" << run.output();
		if (first) {
			ASSERT_FALSE(shown.empty());
			kept = shown.substr(1);
			first = false;
		}
		EXPECT_EQ(shown, " " + kept) << c.name << ": the dialog offers the last name kept";
		bool after = !c.keys_first.empty() && c.keys_first[0] == "End";
		std::string field = after ? kept + c.typed : c.typed;
		ASSERT_TRUE(run.keys(c.keys_first)) << c.name;
		ASSERT_TRUE(run.type(c.typed)) << c.name;
		ASSERT_TRUE(finish(run, "input", c.how, "Ok")) << c.name;
		std::string want = c.keeps ? "ok " + field : c.answer;
		std::string got = run.answer("input");
		// An empty name leaves the line "input ok" with no blank after it.
		if (c.keeps && field.empty()) {
			want = "ok ";
			got += got == "ok" ? " " : "";
		}
		EXPECT_EQ(got, want) << c.name << "\n" << run.output();
		if (c.keeps) {
			kept = field;
		}
	}
	expect_clean_end(run, "input", (int)cases.size());
}

struct NumberCase {
	const char *name;
	const char *typed; // replaces the offered value, all of it selected
	Finish how;
	bool refused; // the dialog stays open and Escape then cancels it
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheNumberDialogReturnsTheTypedNumber) {
	// The example asks for 0 to 10 in steps of 1.
	const std::vector<NumberCase> cases = {
		{ "typed, Return", "7", PRESS_RETURN, false, "ok 7" },
		{ "above the range: clamped", "42", PRESS_RETURN, false, "ok 10" },
		{ "below the range, the Ok button: clamped", "-1", CLICK_BUTTON, false, "ok 0" },
		{ "typed, the Ok button", "3", CLICK_BUTTON, false, "ok 3" },
		{ "typed, then Escape", "9", PRESS_ESCAPE, false, "cancel" },
		{ "not a number", "seven", PRESS_RETURN, true, "cancel" },
		// The example offers the last number it was given.
		{ "the offered value, Return", "", PRESS_RETURN, false, "ok 3" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const NumberCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Number", "number", &shown)) << c.name << "\n" << run.output();
		ASSERT_TRUE(run.type(c.typed)) << c.name;
		ASSERT_TRUE(finish(run, "number", c.how, "Ok")) << c.name;
		if (c.refused) {
			ASSERT_TRUE(run.keys({ "Escape" })) << c.name;
		}
		EXPECT_EQ(run.answer("number"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "number", (int)cases.size());
}

// The level dialog offers Easy, Normal and Hard in a combo box and keeps the
// last pick, also when the dialog is cancelled after it. The arrow opens the
// combo's list; Down, Home and End there pick and close it; Escape there
// closes only the list.
struct OptionCase {
	const char *name;
	std::vector<std::string> keys; // after a click on the arrow; none: the arrow is not touched
	Finish how;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheLevelDialogReturnsThePickedOption) {
	const std::vector<OptionCase> cases = {
		{ "untouched", {}, CLICK_BUTTON, "ok 0 Easy" },
		{ "Down in the list", { "Down" }, CLICK_BUTTON, "ok 1 Normal" },
		{ "untouched keeps the last pick", {}, CLICK_BUTTON, "ok 1 Normal" },
		{ "End in the list", { "End" }, CLICK_BUTTON, "ok 2 Hard" },
		{ "Escape in the list closes only the list", { "Escape" }, CLICK_BUTTON, "ok 2 Hard" },
		{ "Home in the list, then Escape", { "Home" }, PRESS_ESCAPE, "cancel" },
		{ "the pick before cancelling stays", {}, CLICK_BUTTON, "ok 0 Easy" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const OptionCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Pick", "option", &shown)) << c.name << "\n" << run.output();
		if (!c.keys.empty()) {
			ASSERT_TRUE(run.click("option.arrow")) << c.name;
			ASSERT_TRUE(run.keys(c.keys)) << c.name;
		}
		ASSERT_TRUE(finish(run, "option", c.how, "Ok")) << c.name;
		EXPECT_EQ(run.answer("option"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "option", (int)cases.size());
}

} // namespace
