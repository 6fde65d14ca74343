// SIGINT and SIGTERM sent to the real program: the first asks the running game to quit, and a second one ends a game that never answers, even while script code runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::LiveProgram;
using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

struct QuitSignalCase {
	const char *name;
	const char *script; // the fixture under tests/
	int first; // sent once the script is ready
	const char *heard; // the line that shows the first was heard, or null when nothing can show it
	int second; // sent then, again and again until the program ends; 0: none
	int ended_by; // the signal that must end the program, 0: it must end by itself with status 0
};

const char *const NEVER_RETURNS = "startup/quit_signals/script_that_never_returns";
const char *const MISSPELLED = "startup/quit_signals/scene_loop_whose_override_is_misspelled";
const char *const ANSWERS = "lua/bindings/override_errors/healthy_loop_ended_by_sigterm";

const QuitSignalCase cases[] = {
	{ "script_code_that_never_returns_sigint", NEVER_RETURNS, SIGINT, nullptr, SIGINT, SIGINT },
	{ "script_code_that_never_returns_sigterm", NEVER_RETURNS, SIGTERM, nullptr, SIGTERM, SIGTERM },
	{ "misspelled_override_sigint", MISSPELLED, SIGINT, "quit asked", SIGINT, SIGINT },
	{ "misspelled_override_sigterm", MISSPELLED, SIGTERM, "quit asked", SIGTERM, SIGTERM },
	// The second signal need not be the first's kind: it ends the program with its own status.
	{ "misspelled_override_sigterm_then_sigint", MISSPELLED, SIGTERM, "quit asked", SIGINT, SIGINT },
	// A loop that answers the first request ends as it always did, its finish run.
	{ "loop_that_quits_when_asked_sigint", ANSWERS, SIGINT, nullptr, 0, 0 },
};

void PrintTo(const QuitSignalCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<QuitSignalCase> &p_info) {
	return p_info.param.name;
}

// True once the child has ended; it is left to be reaped.
bool has_ended(pid_t p_pid) {
	siginfo_t info;
	memset(&info, 0, sizeof(info));
	return waitid(P_PID, (id_t)p_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == p_pid;
}

// Sends the signal until the program ends (a signal that arrives while the
// one before it is still pending would be merged with it), for ten seconds at
// most; true when it ended.
bool signal_until_ended(pid_t p_pid, int p_signal) {
	for (int i = 0; i < 500; i++) {
		if (has_ended(p_pid)) {
			return true;
		}
		kill(p_pid, p_signal);
		usleep(20000);
	}
	return has_ended(p_pid);
}

// The program started with the two signals' default actions, as from a
// terminal: a shell that starts a command in the background has it ignore
// SIGINT, and an ignored signal stays ignored across exec.
std::unique_ptr<LiveProgram> start_with_default_signals(const std::string &p_exe, const std::string &p_base) {
	void (*int_before)(int) = signal(SIGINT, SIG_DFL);
	void (*term_before)(int) = signal(SIGTERM, SIG_DFL);
	std::unique_ptr<LiveProgram> program = test_support::start_engine(p_exe, p_base, {}, false);
	signal(SIGINT, int_before);
	signal(SIGTERM, term_before);
	return program;
}

class QuitSignal : public testing::TestWithParam<QuitSignalCase> {};

TEST_P(QuitSignal, TheFirstAsksToQuitASecondEndsTheProgram) {
	const QuitSignalCase &c = GetParam();
	TempFolder base;
	base.write("main.lua", test_support::lua_fixture(std::string(c.script) + ".lua"));
	std::string exe = KESTRIN_EXECUTABLE;
	std::unique_ptr<LiveProgram> program = start_with_default_signals(exe, base.path());
	ASSERT_TRUE(program->started());
	ASSERT_TRUE(program->wait_line("ready", nullptr)) << program->output();
	ASSERT_EQ(kill(program->process_id(), c.first), 0);
	if (c.heard) {
		// Heard as a request, which the program outlives.
		ASSERT_TRUE(program->wait_line(c.heard, nullptr)) << program->output();
		EXPECT_FALSE(has_ended(program->process_id()));
	}
	if (c.second) {
		EXPECT_TRUE(signal_until_ended(program->process_id(), c.second)) << program->output();
	}
	ProgramRun r = program->finish();
	EXPECT_FALSE(r.timed_out) << r.out;
	if (c.ended_by) {
		EXPECT_EQ(r.signal, c.ended_by) << r.out;
	} else {
		EXPECT_EQ(r.signal, 0) << r.out;
		EXPECT_EQ(r.status, 0) << r.out;
		EXPECT_NE(r.out.find("finished\nrun returned\n"), std::string::npos) << r.out;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, QuitSignal, testing::ValuesIn(cases), case_name);

} // namespace
