// Script errors swept over every point of a GUI frame that calls slots (an allocation failing, a finaliser raising): after each caught error the frame's flags and counts are back, and the next round gives the control's result.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>

#include <ostream>
#include <string>

#include "lua/bindings/script_gui_test.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using test_support::LuaCountdown;

struct SweepCase {
	const char *name;
	const char *fixture; // under lua/bindings/gui_error_sweeps/
	const char *globals; // the fixture's globals, cleared before the window goes
	const char *control; // what a round gives with no error
};

const SweepCase SWEEPS[] = {
	{ "an editor's row set while its range reports", "text_edit_set_row.lua", "t = nil range = nil column = nil editor_window = nil receiver = nil",
			"50 50" }, // the row, and the range at it
	{ "a question dialog's row replaced while its button reports", "question_dialog_press.lua", "q = nil B = nil receiver = nil",
			"1 alive, true" }, // the current row's button alone, the dialog shown
};

void PrintTo(const SweepCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class GuiErrorSweeps : public ScriptGuiTest, public testing::WithParamInterface<SweepCase> {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		publish_window();
		clear_globals = std::string(GetParam().globals) + " result = nil CONTROL = nil ARM = nil";
	}
};

TEST_P(GuiErrorSweeps, EachCaughtErrorLeavesTheNextRoundAsTheControls) {
	LuaCountdown countdown(L);
	lua(lua_fixture("lua/bindings/gui_error_sweeps/sweep.lua"));
	// The slots' own caught errors print their tracebacks.
	lua_test::StdoutCapture quiet;
	std::string error = lua_test::run(L, lua_fixture(std::string("lua/bindings/gui_error_sweeps/") + GetParam().fixture));
	std::string printed = quiet.text();
	ASSERT_EQ(error, "");
	std::string result = global("result");
	RecordProperty("sweep", result);
	EXPECT_EQ(global("CONTROL"), GetParam().control);
	// Both kinds of error fired, some of them reached the script, and every
	// next round matched the control.
	int fired_allocation = 0, caught_allocation = 0, fired_finaliser = 0, caught_finaliser = 0;
	ASSERT_EQ(sscanf(result.c_str(), "arm_allocation_failure fired %d caught %d, arm_countdown fired %d caught %d",
					  &fired_allocation, &caught_allocation, &fired_finaliser, &caught_finaliser),
			4)
			<< result << "\n" << printed.substr(0, 2000);
	EXPECT_GT(fired_allocation, 0) << result;
	EXPECT_GT(fired_finaliser, 0) << result;
	EXPECT_GT(caught_allocation + caught_finaliser, 0) << result;
}

INSTANTIATE_TEST_SUITE_P(Frames, GuiErrorSweeps, testing::ValuesIn(SWEEPS),
		[](const testing::TestParamInfo<SweepCase> &p_info) {
			// text_edit_set_row.lua names the case TextEditSetRow.
			std::string name;
			bool word_start = true;
			for (const char *c = p_info.param.fixture; *c && *c != '.'; c++) {
				if (*c == '_') {
					word_start = true;
					continue;
				}
				name += word_start ? (char)toupper((unsigned char)*c) : *c;
				word_start = false;
			}
			return name;
		});

} // namespace
