// The real program with a standard stream that nobody reads any more (a game piped into another program, both ended by Ctrl+C): what it prints there is dropped, its finish runs to its end, and its save is written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::TempFolder;

namespace {

struct ClosedStreamCase {
	const char *name;
	bool output_closed; // standard output a pipe whose reader has gone (else /dev/null)
	bool error_closed; // the same for standard error
};

const ClosedStreamCase cases[] = {
	{ "standard_output", true, false },
	{ "standard_error", false, true },
	{ "both", true, true },
};

void PrintTo(const ClosedStreamCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<ClosedStreamCase> &p_info) {
	return p_info.param.name;
}

// The write end of a pipe whose reading end is closed already: the first
// write to it fails (EPIPE, or SIGPIPE for a program that does not ignore it).
int pipe_without_reader() {
	int fds[2];
	if (pipe(fds) != 0) {
		return -1;
	}
	close(fds[0]);
	return fds[1];
}

// Starts the program on the base folder with the two streams given, its
// signals at their defaults, as from a terminal; -1 when it cannot start.
pid_t start_with_streams(const std::string &p_base, int p_out, int p_err) {
	const std::string exe = KESTRIN_EXECUTABLE;
	const auto drivers = test_support::dummy_sdl_drivers();
	pid_t pid = fork();
	if (pid != 0) {
		return pid;
	}
	for (int signal_number : { SIGINT, SIGTERM, SIGPIPE }) {
		signal(signal_number, SIG_DFL);
	}
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	int null_in = open("/dev/null", O_RDONLY);
	dup2(null_in, 0);
	dup2(p_out, 1);
	dup2(p_err, 2);
	if (chdir(p_base.c_str()) != 0) {
		_exit(126);
	}
	for (const auto &setting : drivers) {
		setenv(setting.first.c_str(), setting.second.c_str(), 1);
	}
	execl(exe.c_str(), exe.c_str(), p_base.c_str(), (char *)nullptr);
	_exit(127);
}

// Waits (half a minute at most) until the file exists or the program has ended.
bool wait_for_file(const std::string &p_path, pid_t p_pid) {
	for (int i = 0; i < 1500; i++) {
		if (test_support::path_exists(p_path)) {
			return true;
		}
		siginfo_t info;
		memset(&info, 0, sizeof(info));
		if (waitid(P_PID, (id_t)p_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == p_pid) {
			return false;
		}
		usleep(20000);
	}
	return false;
}

class ClosedStream : public testing::TestWithParam<ClosedStreamCase> {};

TEST_P(ClosedStream, WhatCannotBeWrittenIsDroppedAndFinishSaves) {
	const ClosedStreamCase &c = GetParam();
	TempFolder base;
	base.write("main.lua", test_support::lua_fixture("startup/closed_output/game_that_saves_in_finish.lua"));
	int null_out = open("/dev/null", O_WRONLY);
	int out = c.output_closed ? pipe_without_reader() : dup(null_out);
	int err = c.error_closed ? pipe_without_reader() : dup(null_out);
	ASSERT_GE(out, 0);
	ASSERT_GE(err, 0);
	pid_t pid = start_with_streams(base.path(), out, err);
	close(out);
	close(err);
	close(null_out);
	ASSERT_GT(pid, 0);
	bool ready = wait_for_file(base.path() + "/ready", pid);
	if (ready) {
		kill(pid, SIGINT);
	}
	test_support::ProgramRun r = test_support::wait_for_end(pid);
	ASSERT_TRUE(ready) << "ended before its first frame: status " << r.status << ", signal " << r.signal;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
	EXPECT_EQ(r.status, 0);
	std::string saved = test_support::read_file(base.path() + "/save.cfg");
	EXPECT_NE(saved.find("[game]"), std::string::npos) << saved;
	EXPECT_NE(saved.find("score=42"), std::string::npos) << saved;
	EXPECT_TRUE(test_support::path_exists(base.path() + "/ended"));
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedStream, testing::ValuesIn(cases), case_name);

} // namespace
