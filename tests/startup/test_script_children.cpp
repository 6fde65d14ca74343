// Programs that a script starts from the real program (io.popen, os.execute, the shell service): each starts with SIGPIPE at its default, so it ends as in a shell when its reader goes, while the program itself outlives every write to a reader that has gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

const char *const FIXTURES = "startup/script_children/";

// A limit well past what each script needs, so a program that hangs fails the test.
ProgramRun run_script(const TempFolder &p_base, const std::string &p_fixture,
		const std::vector<std::pair<std::string, std::string> > &p_env = {}) {
	p_base.write("main.lua", test_support::lua_fixture(FIXTURES + p_fixture));
	std::vector<std::pair<std::string, std::string> > env = test_support::engine_environment(false);
	env.insert(env.end(), p_env.begin(), p_env.end());
	test_support::ProgramLimits limits;
	limits.time_msec = 20000;
	const std::string exe = KESTRIN_EXECUTABLE;
	return test_support::run_program(exe, test_support::engine_arguments(exe, p_base.path(), {}), p_base.path(), env,
			limits);
}

// Whether the process still runs (a zombie has ended).
bool process_runs(pid_t p_pid) {
	std::string status = test_support::read_file("/proc/" + std::to_string(p_pid) + "/status");
	return !status.empty() && test_support::line_after(status, "State:").find('Z') == std::string::npos;
}

// The mask of the line "label:\t<hex>" of a /proc status text; nothing when the line is missing.
bool mask_of(const std::string &p_status, const char *p_label, unsigned long long *r_mask) {
	std::string rest = test_support::line_after(p_status, std::string(p_label) + ":");
	if (rest.empty()) {
		return false;
	}
	*r_mask = strtoull(rest.c_str(), nullptr, 16);
	return true;
}

TEST(ScriptChildren, APopenReaderThatStopsEarlyEndsItsProgramAndGoesOn) {
	TempFolder base;
	ProgramRun r = run_script(base, "popen_reader_that_stops_early.lua");
	pid_t child = (pid_t)atol(test_support::read_file(base.path() + "/child.pid").c_str());
	bool child_ran_on = child > 0 && process_runs(child);
	if (child_ran_on) {
		kill(child, SIGKILL); // (an endless loop must not outlive the test)
	}
	EXPECT_FALSE(r.timed_out) << "the close never returned";
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, 0);
	EXPECT_GT(child, 0);
	EXPECT_FALSE(child_ran_on);
	EXPECT_EQ(test_support::read_file(base.path() + "/closed.txt"), "line");
	EXPECT_TRUE(test_support::path_exists(base.path() + "/went_on.txt"));
}

TEST(ScriptChildren, APipelineWriterEndsBySigpipeAsInAShell) {
	TempFolder base;
	ProgramRun r = run_script(base, "execute_writer_to_a_reader_that_stops.lua");
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.status, 0);
	// A shell reports a command ended by a signal as 128 plus its number.
	EXPECT_EQ(test_support::read_file(base.path() + "/status.txt"), std::to_string(128 + SIGPIPE) + "\n");
}

// SIGALRM too, which SDL ignores as it starts: no signal the program's own
// libraries ignore reaches the programs it starts.
TEST(ScriptChildren, EveryWayOfStartingAProgramGivesItSigpipeAtItsDefault) {
	TempFolder base;
	TempFolder tools;
	std::string opener = tools.write("xdg-open", "#!/bin/sh\nexec grep -E '^Sig(Ign|Blk):' /proc/self/status > \"$1\"\n");
	chmod(opener.c_str(), 0755);
	const char *path = getenv("PATH");
	ProgramRun r = run_script(base, "children_report_their_signals.lua",
			{ { "PATH", tools.path() + ":" + (path ? path : "/usr/bin:/bin") } });
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.status, 0);
	const unsigned long long pipe_bit = 1ull << (SIGPIPE - 1);
	const unsigned long long alarm_bit = 1ull << (SIGALRM - 1);
	for (const char *started : { "popen.txt", "execute.txt", "shell.txt" }) {
		std::string status = test_support::read_file(base.path() + "/" + started);
		unsigned long long ignored = 0, blocked = 0;
		ASSERT_TRUE(mask_of(status, "SigIgn", &ignored)) << started << ": " << status;
		ASSERT_TRUE(mask_of(status, "SigBlk", &blocked)) << started << ": " << status;
		EXPECT_EQ(ignored & pipe_bit, 0u) << started << " ignores SIGPIPE: " << status;
		EXPECT_EQ(blocked & pipe_bit, 0u) << started << " blocks SIGPIPE: " << status;
		EXPECT_EQ(ignored & alarm_bit, 0u) << started << " ignores SIGALRM: " << status;
	}
}

// A signal the program's own caller ignored (as nohup does SIGHUP) is the
// caller's choice, and stays ignored for the programs a script starts.
TEST(ScriptChildren, ASignalTheCallerIgnoredStaysIgnoredForThePrograms) {
	TempFolder base;
	TempFolder tools;
	std::string opener = tools.write("xdg-open", "#!/bin/sh\nexec grep -E '^Sig(Ign|Blk):' /proc/self/status > \"$1\"\n");
	chmod(opener.c_str(), 0755);
	const char *path = getenv("PATH");
	struct sigaction ignore, before;
	memset(&ignore, 0, sizeof(ignore));
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGHUP, &ignore, &before);
	ProgramRun r = run_script(base, "children_report_their_signals.lua",
			{ { "PATH", tools.path() + ":" + (path ? path : "/usr/bin:/bin") } });
	sigaction(SIGHUP, &before, nullptr);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.status, 0);
	for (const char *started : { "popen.txt", "execute.txt" }) {
		std::string status = test_support::read_file(base.path() + "/" + started);
		unsigned long long ignored = 0;
		ASSERT_TRUE(mask_of(status, "SigIgn", &ignored)) << started << ": " << status;
		EXPECT_NE(ignored & (1ull << (SIGHUP - 1)), 0u) << started << " lost the caller's SIGHUP: " << status;
	}
}

} // namespace
