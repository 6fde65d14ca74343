// Leaving the menu example's dialogs as a user does (a button, the close button, a click outside, Escape, Return) and ending a run of it, for the dialog tests.
#ifndef TESTS_LUA_DIALOG_PROGRAM_SUPPORT_H
#define TESTS_LUA_DIALOG_PROGRAM_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "lua/gui_program_support.h"

namespace dialog_program {

using gui_program::MenuRun;
using gui_program::count_lines;

// How a dialog is left.
enum Finish {
	CLICK_BUTTON, // one of its buttons, by text
	CLICK_CLOSE, // the close button of its title row
	CLICK_OUTSIDE, // a click on the menu's backdrop, outside the dialog
	PRESS_ESCAPE,
	PRESS_RETURN,
	KEYS_ONLY, // the keys of the case end it
};

inline bool finish(MenuRun &p_run, const std::string &p_dialog, Finish p_finish, const std::string &p_button = std::string()) {
	switch (p_finish) {
		case CLICK_BUTTON:
			return p_run.click(p_dialog + ".button." + p_button);
		case CLICK_CLOSE:
			return p_run.click(p_dialog + ".close");
		case CLICK_OUTSIDE:
			// The corner of the menu window: its backdrop, away from the centred dialogs and the menu.
			return p_run.click_at(3, 3);
		case PRESS_ESCAPE:
			return p_run.keys({ "Escape" });
		case PRESS_RETURN:
			return p_run.keys({ "Return" });
		case KEYS_ONLY:
			return true;
	}
	return false;
}

// Ends the run with Escape: the example ended well, each showing gave one
// answer, and the Escapes that closed dialogs did not end the program.
inline void expect_clean_end(MenuRun &p_run, const std::string &p_dialog, int p_showings) {
	test_support::ProgramRun end = p_run.quit();
	EXPECT_EQ(end.status, 0) << end.out;
	EXPECT_EQ(count_lines(end.out, p_dialog + " "), p_showings) << end.out;
	EXPECT_EQ(count_lines(end.out, "Escape"), 1) << end.out;
}

} // namespace dialog_program

#endif
