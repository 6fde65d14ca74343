// main:run() called inside the run, from every place of a scene loop and of a plain script loop: it is refused with an error and the run goes on, its init and finish once each; and a run or a frame left by a Lua error that unwinds it leaves no mark behind once the error is caught (a later run is not refused, a quit signal asks again, the loop can be deleted).
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::LiveProgram;
using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

const char *const REFUSAL = "main:run() was called while a run goes on: runs do not nest";

struct NestedRunCase {
	const char *name;
	const char *kind; // of the fixture's loop
	const char *where; // the script code that calls main:run() inside the run
};

const NestedRunCase cases[] = {
	{ "scene_loop_frame_signal_slot", "scene", "slot" },
	{ "scene_loop_iteration_user", "scene", "iteration" },
	{ "scene_loop_init_user", "scene", "init" },
	{ "scene_loop_finish_user", "scene", "finish" },
	{ "script_loop_iteration", "plain", "iteration" },
	{ "script_loop_init", "plain", "init" },
	{ "script_loop_finish", "plain", "finish" },
};

void PrintTo(const NestedRunCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<NestedRunCase> &p_info) {
	return p_info.param.name;
}

size_t count_of(const std::string &p_text, const std::string &p_line) {
	size_t n = 0;
	for (size_t at = p_text.find(p_line); at != std::string::npos; at = p_text.find(p_line, at + 1)) {
		n++;
	}
	return n;
}

// The program run on a folder holding the fixture as its main.lua.
ProgramRun run_fixture(const TempFolder &p_base, const std::string &p_fixture,
		const std::vector<std::pair<std::string, std::string> > &p_values = {}) {
	p_base.write("slip.lua", test_support::lua_fixture("startup/nested_runs/slip.lua"));
	p_base.write("main.lua", p_values.empty() ? test_support::lua_fixture(p_fixture) : test_support::lua_fixture(p_fixture, p_values));
	const std::string exe = KESTRIN_EXECUTABLE;
	test_support::ProgramLimits limits;
	limits.time_msec = 15000;
	return test_support::run_program(exe, { exe, p_base.path() }, p_base.path(), test_support::dummy_sdl_drivers(), limits);
}

class NestedRun : public testing::TestWithParam<NestedRunCase> {};

TEST_P(NestedRun, IsRefusedWithAnErrorAndTheRunGoesOnWhole) {
	const NestedRunCase &c = GetParam();
	TempFolder base;
	ProgramRun r = run_fixture(base, "startup/nested_runs/a_loop_that_calls_run_inside_its_run.lua",
			{ { "kind", c.kind }, { "where", c.where } });
	const std::string out = r.out.substr(0, 4000);
	EXPECT_FALSE(r.timed_out) << out;
	EXPECT_EQ(r.status, 0) << out;
	EXPECT_EQ(count_of(r.out, "init\n"), 1u) << out;
	for (int frame = 1; frame <= 7; frame++) {
		EXPECT_EQ(count_of(r.out, "frame " + std::to_string(frame) + "\n"), frame <= 6 ? 1u : 0u) << "frame " << frame << "\n" << out;
	}
	EXPECT_EQ(count_of(r.out, "finish after"), 1u) << out;
	EXPECT_EQ(count_of(r.out, "finish after 6 frame(s)\n"), 1u) << out;
	EXPECT_EQ(count_of(r.out, "nested run: false "), 1u) << out;
	EXPECT_NE(r.out.find(REFUSAL), std::string::npos) << out;
	EXPECT_EQ(count_of(r.out, "after the run\n"), 1u) << out;
}

INSTANTIATE_TEST_SUITE_P(Scripts, NestedRun, testing::ValuesIn(cases), case_name);

// The error skips a run's frames; the script's pcall gets it, and its next
// run is a whole one, in which a nested run is refused again.
TEST(NestedRuns, ARunLeftByAnUnwindingErrorLetsTheNextRunGoWhole) {
	TempFolder base;
	ProgramRun r = run_fixture(base, "startup/nested_runs/a_run_left_by_an_error_that_unwinds_it.lua");
	const std::string out = r.out.substr(0, 4000);
	EXPECT_FALSE(r.timed_out) << out;
	EXPECT_EQ(r.status, 0) << out;
	EXPECT_NE(test_support::line_after(r.out, "run left by: ").find("finaliser slip"), std::string::npos) << out;
	EXPECT_EQ(count_of(r.out, "init of the next run\n"), 1u) << out;
	for (int frame = 1; frame <= 4; frame++) {
		EXPECT_EQ(count_of(r.out, "frame " + std::to_string(frame) + "\n"), frame <= 3 ? 1u : 0u) << "frame " << frame << "\n" << out;
	}
	EXPECT_EQ(count_of(r.out, "nested run: false "), 1u) << out;
	EXPECT_NE(r.out.find(REFUSAL), std::string::npos) << out;
	EXPECT_EQ(count_of(r.out, "finish of the next run after 3 frame(s)\n"), 1u) << out;
	EXPECT_NE(r.out.find("after the next run\n"), std::string::npos) << out;
}

// A run that heard a quit signal and was then left by the error: a quit
// signal after it asks the next run to quit, as after a run that returned,
// rather than ending the program as a second signal does.
TEST(NestedRuns, AQuitSignalAfterARunLeftByAnUnwindingErrorAsksTheNextRun) {
	TempFolder base;
	base.write("slip.lua", test_support::lua_fixture("startup/nested_runs/slip.lua"));
	base.write("main.lua", test_support::lua_fixture("startup/nested_runs/a_run_asked_to_quit_then_left_by_an_error.lua"));
	// With the signals' default actions, as from a terminal.
	void (*term_before)(int) = signal(SIGTERM, SIG_DFL);
	std::unique_ptr<LiveProgram> program = test_support::start_engine(KESTRIN_EXECUTABLE, base.path(), {}, false);
	signal(SIGTERM, term_before);
	ASSERT_TRUE(program->started());
	// One quit request a run; each try until the error leaves a run.
	bool left = false;
	for (int tries = 0; tries < 60 && !left; tries++) {
		ASSERT_TRUE(program->wait_line("ready", nullptr)) << program->output();
		left = program->output().find("run left by: ") != std::string::npos;
		ASSERT_EQ(kill(program->process_id(), SIGTERM), 0);
	}
	ASSERT_TRUE(left) << program->output();
	ProgramRun r = program->finish();
	EXPECT_FALSE(r.timed_out) << r.out;
	EXPECT_EQ(r.signal, 0) << r.out;
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_NE(test_support::line_after(r.out, "run left by: ").find("finaliser slip"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("quit asked in the next run\nfinish of the next run\nafter the next run\n"), std::string::npos) << r.out;
}

// A scene loop's frame that the error skipped no longer counts as running:
// the loop, not installed, can be deleted.
TEST(NestedRuns, AFrameLeftByAnUnwindingErrorLeavesTheLoopDeletable) {
	TempFolder base;
	ProgramRun r = run_fixture(base, "startup/nested_runs/a_frame_left_by_an_error_that_unwinds_it.lua");
	const std::string out = r.out.substr(0, 4000);
	EXPECT_FALSE(r.timed_out) << out;
	EXPECT_EQ(r.status, 0) << out;
	EXPECT_NE(test_support::line_after(r.out, "frame left by: ").find("finaliser slip"), std::string::npos) << out;
	EXPECT_NE(r.out.find("delete: true\n"), std::string::npos) << out;
}

} // namespace
