// An abstract operation that a script object leaves without an override, called while a main loop runs: its error goes to the script code that made the call, and the loop ends only where no script code of its own would get it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"

namespace {

using test_support::ProgramLimits;
using test_support::ProgramRun;

const char *const CAUGHT = "local ok, err = pcall(function() return api:save() end) print('caught: ' .. tostring(err))";
const char *const UNCAUGHT = "api:save()";
const char *const ERROR_TEXT = "pure-virtual method ConfigApi::save not implemented.";

// Where the call runs at frame 2 of 6, the call, and how the run ends.
struct AbstractCallCase {
	const char *name;
	const char *where;
	const char *call;
	int status;
	int frames;
	bool finished;
	bool caught;
};

const AbstractCallCase cases[] = {
	// Script code that a slot, an override or a collection
	// started inside the loop gets the error as its engine call returns.
	{ "caught_in_a_slot", "slot", CAUGHT, 0, 6, true, true },
	{ "caught_in_an_override_called_from_a_slot", "override_in_slot", CAUGHT, 0, 6, true, true },
	{ "caught_in_a_slot_of_a_signal_emitted_in_a_slot", "slot_in_slot", CAUGHT, 0, 6, true, true },
	{ "caught_in_a_finaliser_run_in_a_slot", "collection_in_slot", CAUGHT, 0, 6, true, true },
	{ "caught_in_the_loops_override", "iteration_user", CAUGHT, 0, 6, true, true },
	// Raised in the slot, the error ends the slot; the loop goes on.
	{ "raised_in_a_slot", "slot", UNCAUGHT, 0, 6, true, false },
	// Raised in the loop's own override, it ends the run with finish, and
	// main:run raises it in the main script.
	{ "raised_in_the_loops_override", "iteration_user", UNCAUGHT, 1, 2, true, false },
};

void PrintTo(const AbstractCallCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<AbstractCallCase> &p_info) {
	return p_info.param.name;
}

class AbstractCall : public testing::TestWithParam<AbstractCallCase> {};

TEST_P(AbstractCall, EndsTheLoopOnlyWhereNoScriptGetsTheError) {
	const AbstractCallCase &c = GetParam();
	TempFolder base;
	base.write("main.lua", test_support::lua_fixture("lua/bindings/abstract_operation_errors/a_loop_whose_script_code_meets_an_abstract_operation.lua",
										   { { "where", c.where }, { "call", c.call } }));
	std::string exe = KESTRIN_EXECUTABLE;
	ProgramLimits limits;
	limits.time_msec = 20000;
	ProgramRun r = test_support::run_program(exe, { exe, base.path() }, base.path(), test_support::dummy_sdl_drivers(), limits);
	const std::string out = r.out.substr(0, 4000);
	EXPECT_FALSE(r.timed_out) << out;
	EXPECT_EQ(r.status, c.status) << out;
	for (int frame = 1; frame <= 6; frame++) {
		bool printed = r.out.find("frame " + std::to_string(frame) + "\n") != std::string::npos;
		EXPECT_EQ(printed, frame <= c.frames) << "frame " << frame << "\n" << out;
	}
	std::string finish = "finish ran after " + std::to_string(c.frames) + " frame(s)\n";
	EXPECT_EQ(r.out.find(finish) != std::string::npos, c.finished) << out;
	EXPECT_EQ(r.out.find(std::string("caught: ") + ERROR_TEXT + "\n") != std::string::npos, c.caught) << out;
	if (!c.caught) {
		EXPECT_NE(r.out.find(ERROR_TEXT), std::string::npos) << out;
	}
	EXPECT_EQ(r.out.find("after the run\n") != std::string::npos, c.status == 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Scripts, AbstractCall, testing::ValuesIn(cases), case_name);

} // namespace
