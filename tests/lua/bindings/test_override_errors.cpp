// An error in a script override, run by the real program: it reaches the script that called into the engine once, a main loop it stops runs its finish, and a healthy loop still quits when asked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"

namespace {

using test_support::ProgramLimits;
using test_support::ProgramRun;

// One script (override_errors/<file>.lua, then the lines of tail) and how its
// run must end.
struct OverrideErrorCase {
	const char *name;
	const char *file;
	const char *tail;
	int status;
	int tracebacks; // each override error's traceback, printed once
	std::vector<std::string> printed;
	std::vector<std::string> not_printed;
};

const char *const NIL_INDEX = "attempt to index local 'missing' (a nil value)";

const OverrideErrorCase cases[] = {
	// The run ends at the first frame instead of failing every frame for ever,
	// and the unhandled error ends the program with status 1.
	{ "scene_loop_whose_iteration_raises", "scene_loop_whose_iteration_raises", "main:run()\nprint(\"after run\")\n", 1, 1,
			{ std::string("main.lua:9: ") + NIL_INDEX, "finish ran after 1 frame(s)" }, { "after run" } },
	// Caught, the error leaves nothing behind: a second run fails (and
	// reports) again, and a later engine call answers.
	{ "scene_loop_whose_iteration_raises_run_under_pcall", "scene_loop_whose_iteration_raises",
			"for i = 1, 2 do\n"
			"\tlocal ok, err = pcall(main.run, main)\n"
			"\tprint(\"run \" .. i .. \" answered \" .. tostring(ok) .. \": \" .. tostring(err))\n"
			"end\n"
			"print(\"later \" .. Vector3(1, 2, 3).x)\n",
			0, 2,
			{ std::string("run 1 answered false: main.lua:9: ") + NIL_INDEX, "finish ran after 1 frame(s)",
					std::string("run 2 answered false: main.lua:9: ") + NIL_INDEX, "finish ran after 2 frame(s)", "later 1" },
			{} },
	{ "override_raises_in_the_bound_call", "override_raises_in_the_bound_call", "", 1, 2,
			{ "caught: main.lua:3: no hint for x", "later 1", "main.lua:3: no hint for y" }, { "not reached" } },
	// Raised in the outer override, which catches it once and passes it on the
	// second time; the outer call's answer is the neutral one.
	{ "override_error_through_another_override", "override_error_through_another_override", "", 1, 2,
			{ std::string("outer caught: main.lua:3: ") + NIL_INDEX, "hint 0" }, { "not reached" } },
	// A slot's protected call reports the error it meets and goes on.
	{ "slot_whose_engine_call_fails", "slot_whose_engine_call_fails", "", 0, 1, { "main.lua:4: hint failed", "second slot ran", "emitter went on" },
			{ "first slot went on" } },
	// A collection is an entry of its own: the error is printed there and
	// dropped, and the next engine call answers.
	{ "collection_whose_override_raises", "collection_whose_override_raises", "", 0, 1,
			{ "main.lua:3: predelete failed", "went on 1" }, {} },
};

int count_of(const std::string &p_text, const std::string &p_part) {
	int count = 0;
	for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + 1)) {
		count++;
	}
	return count;
}

void PrintTo(const OverrideErrorCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<OverrideErrorCase> &p_info) {
	return p_info.param.name;
}

std::string fixture(const std::string &p_name) {
	return test_support::lua_fixture("lua/bindings/override_errors/" + p_name + ".lua");
}

class OverrideError : public testing::TestWithParam<OverrideErrorCase> {};

TEST_P(OverrideError, ReachesTheCallingScriptOnce) {
	const OverrideErrorCase &c = GetParam();
	TempFolder base;
	base.write("main.lua", fixture(c.file) + c.tail);
	std::string exe = KESTRIN_EXECUTABLE;
	ProgramLimits limits;
	limits.time_msec = 20000; // a run that never ends is ended here
	ProgramRun r = test_support::run_program(exe, { exe, base.path() }, base.path(), test_support::dummy_sdl_drivers(), limits);
	EXPECT_FALSE(r.timed_out) << r.out.substr(0, 4000);
	EXPECT_EQ(r.status, c.status) << r.out.substr(0, 4000);
	EXPECT_EQ(count_of(r.out, "stack traceback:"), c.tracebacks) << r.out.substr(0, 4000);
	for (const std::string &text : c.printed) {
		EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out.substr(0, 4000);
	}
	for (const std::string &text : c.not_printed) {
		EXPECT_EQ(r.out.find(text), std::string::npos) << "printed: " << text << "\n" << r.out.substr(0, 4000);
	}
}

INSTANTIATE_TEST_SUITE_P(Scripts, OverrideError, testing::ValuesIn(cases), case_name);

// A run of the program with the script and its argument, and its peak memory
// (its largest resident set) in kilobytes, from its own usage record.
ProgramRun run_measured(const std::string &p_script, const std::string &p_argument, long *r_peak_kb) {
	TempFolder base;
	base.write("main.lua", p_script);
	std::string exe = KESTRIN_EXECUTABLE;
	ProgramLimits limits;
	limits.time_msec = 60000;
	ProgramRun r;
	int out = -1;
	pid_t pid = test_support::start_program(exe, { exe, base.path(), p_argument }, base.path(),
			test_support::dummy_sdl_drivers(), limits, &out);
	if (pid < 0) {
		return r;
	}
	r.timed_out = !test_support::read_program_output(out, test_support::now_msec() + test_support::clock_limit_msec(limits), &r.out);
	close(out);
	if (r.timed_out) {
		kill(pid, SIGKILL);
	}
	int status = 0;
	struct rusage usage = {};
	wait4(pid, &status, 0, &usage);
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	*r_peak_kb = usage.ru_maxrss;
	return r;
}

// An error text of 32 MiB raised by an override and by a slot costs the
// program less memory than a copy of it: only its first part is printed,
// marked as cut, and the script that catches it gets it whole.
TEST(OverrideErrorText, AHugeErrorIsPrintedCutAndCaughtWhole) {
	const long TEXT_KB = 32 * 1024;
	std::string script = fixture("error_of_32_mib");
	long made_kb = 0;
	long raised_kb = 0;
	ProgramRun made = run_measured(script, "make", &made_kb);
	ProgramRun raised = run_measured(script, "raise", &raised_kb);
	ASSERT_EQ(made.status, 0) << made.out.substr(0, 4000);
	ASSERT_EQ(raised.status, 0) << raised.out.substr(0, 4000);
	EXPECT_NE(raised.out.find("raised whole: true\n"), std::string::npos) << raised.out.substr(0, 4000);
	EXPECT_NE(raised.out.find("done\n"), std::string::npos) << raised.out.substr(0, 4000);
	// Printed twice (the override's, the slot's), each time its start only.
	EXPECT_EQ(count_of(raised.out, "... (cut: the text is 33554432 bytes long)"), 2) << raised.out.substr(0, 4000);
	EXPECT_EQ(count_of(raised.out, "stack traceback:"), 2) << raised.out.substr(0, 4000);
	EXPECT_LT(raised.out.size(), 64u * 1024u);
	EXPECT_LT(raised_kb - made_kb, TEXT_KB / 2) << "made: " << made_kb << " kB, raised: " << raised_kb << " kB";
}

// SIGTERM becomes the loop's quit request, which a healthy script answers.
TEST(OverrideErrorLoop, HealthyLoopStillEndsAtSigterm) {
	TempFolder base;
	base.write("main.lua", fixture("healthy_loop_ended_by_sigterm"));
	std::string exe = KESTRIN_EXECUTABLE;
	std::unique_ptr<test_support::LiveProgram> program = test_support::start_engine(exe, base.path(), {}, false);
	ASSERT_TRUE(program->started());
	ASSERT_TRUE(program->wait_line("ready", nullptr)) << program->output();
	ASSERT_EQ(kill(program->process_id(), SIGTERM), 0);
	ProgramRun r = program->finish();
	EXPECT_FALSE(r.timed_out) << r.out;
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_NE(r.out.find("finished\nrun returned"), std::string::npos) << r.out;
}

} // namespace
