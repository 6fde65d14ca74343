// A program started from a test in a working directory of its choice: its exit status and standard output, with a time limit.
#ifndef TEST_SUPPORT_RUN_PROGRAM_H
#define TEST_SUPPORT_RUN_PROGRAM_H

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/clock.h"

namespace test_support {

struct ProgramRun {
	int status = -1; // the exit status, or -1 when the program did not exit normally
	std::string out; // its standard output
	int signal = 0; // the signal that ended it, 0 when none did
	bool timed_out = false; // ended because it ran past the time limit
};

// What a started program may use.
struct ProgramLimits {
	long long time_msec = 30000; // ended (SIGKILL) past this
	unsigned long long address_space = 0; // bytes of address space (RLIMIT_AS); 0: no limit
	bool error_output_too = false; // its error output is read with its standard output
};

// The rest of the first output line holding the label, after it; "" when no line holds it.
inline std::string line_after(const std::string &p_out, const std::string &p_label) {
	size_t at = p_out.find(p_label);
	if (at == std::string::npos) {
		return "";
	}
	at += p_label.size();
	return p_out.substr(at, p_out.find('\n', at) - at);
}

// Environment settings that keep a started program off the display and the sound device.
inline std::vector<std::pair<std::string, std::string> > dummy_sdl_drivers() {
	return { { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "dummy" } };
}

// Starts the program file with the argument vector (entry 0 included) in the
// working directory, with the environment settings added to this process's
// own; ends it when it runs longer than the limit (half a minute unless
// given). Its error output stays this process's unless the limits say.
inline ProgramRun run_program(const std::string &p_file, const std::vector<std::string> &p_args, const std::string &p_cwd,
		const std::vector<std::pair<std::string, std::string> > &p_env = {}, const ProgramLimits &p_limits = ProgramLimits()) {
	std::vector<char *> argv;
	for (const std::string &a : p_args) {
		argv.push_back(const_cast<char *>(a.c_str()));
	}
	argv.push_back(nullptr);
	int fds[2];
	ProgramRun result;
	if (pipe(fds) != 0) {
		return result;
	}
	pid_t pid = fork();
	if (pid < 0) {
		close(fds[0]);
		close(fds[1]);
		return result;
	}
	if (pid == 0) {
		dup2(fds[1], 1);
		if (p_limits.error_output_too) {
			dup2(fds[1], 2);
		}
		if (p_limits.address_space > 0) {
			struct rlimit limit = { (rlim_t)p_limits.address_space, (rlim_t)p_limits.address_space };
			setrlimit(RLIMIT_AS, &limit);
		}
		close(fds[0]);
		close(fds[1]);
		if (chdir(p_cwd.c_str()) != 0) {
			_exit(126);
		}
		for (const std::pair<std::string, std::string> &e : p_env) {
			setenv(e.first.c_str(), e.second.c_str(), 1);
		}
		execv(p_file.c_str(), argv.data());
		_exit(127);
	}
	close(fds[1]);
	long long deadline = now_msec() + p_limits.time_msec;
	char buffer[4096];
	for (;;) {
		struct pollfd pfd = { fds[0], POLLIN, 0 };
		int left = (int)(deadline - now_msec());
		if (left <= 0) {
			kill(pid, SIGKILL);
			result.timed_out = true;
			break;
		}
		if (poll(&pfd, 1, left) <= 0) {
			continue;
		}
		ssize_t got = read(fds[0], buffer, sizeof(buffer));
		if (got <= 0) {
			break;
		}
		result.out.append(buffer, (size_t)got);
	}
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	return result;
}

// The engine program file on the base folder, with the script's arguments
// after it, in the base folder: on this process's display (a window test's own
// X server) without sound when p_window, else off the display. A minute's
// limit: the first window on a loaded machine can take long.
inline ProgramRun run_engine(const std::string &p_exe, const std::string &p_base, const std::vector<std::string> &p_args,
		bool p_window) {
	std::vector<std::string> argv = { p_exe, p_base };
	argv.insert(argv.end(), p_args.begin(), p_args.end());
	ProgramLimits limits;
	limits.time_msec = 60000;
	std::vector<std::pair<std::string, std::string> > env = dummy_sdl_drivers();
	if (p_window) {
		env[0].second = "x11";
	}
	return run_program(p_exe, argv, p_base, env, limits);
}

} // namespace test_support

#endif
