// A program started from a test in a working directory of its choice: its exit status and standard output, with a time limit.
#ifndef TEST_SUPPORT_RUN_PROGRAM_H
#define TEST_SUPPORT_RUN_PROGRAM_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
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
	// Processor time it may use, ended past it; one that waits instead of
	// running is ended past four times as long by the clock. (A limit by the
	// clock alone counts the load of the machine as the program's.)
	long long time_msec = 30000;
	unsigned long long address_space = 0; // bytes of address space (RLIMIT_AS); 0: no limit
	bool error_output_too = false; // its error output is read with its standard output
	std::string input_path; // a file its standard input reads; "" for this process's own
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

// The lines of a program's output (or any text), without their ends.
inline std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

// How long by the clock a started program may take: see ProgramLimits.
inline long long clock_limit_msec(const ProgramLimits &p_limits) {
	return p_limits.time_msec * 4;
}

// Environment settings that keep a started program off the display and the sound device.
inline std::vector<std::pair<std::string, std::string> > dummy_sdl_drivers() {
	return { { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "dummy" } };
}

// Starts the program file with the argument vector (entry 0 included) in the
// working directory, with the environment settings added to this process's
// own; ends it when it runs longer than the limit (half a minute unless
// given). Its error output stays this process's unless the limits say.
// Starts the program as run_program describes; its process id (-1 when it
// could not be started) and, in r_out, the reading end of its output.
inline pid_t start_program(const std::string &p_file, const std::vector<std::string> &p_args, const std::string &p_cwd,
		const std::vector<std::pair<std::string, std::string> > &p_env, const ProgramLimits &p_limits, int *r_out) {
	std::vector<char *> argv;
	for (const std::string &a : p_args) {
		argv.push_back(const_cast<char *>(a.c_str()));
	}
	argv.push_back(nullptr);
	int fds[2];
	if (pipe(fds) != 0) {
		return -1;
	}
	pid_t pid = fork();
	if (pid < 0) {
		close(fds[0]);
		close(fds[1]);
		return -1;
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
		if (p_limits.time_msec > 0) {
			// SIGXCPU at the limit; SIGKILL soon after for one that catches it.
			rlim_t seconds = (rlim_t)((p_limits.time_msec + 999) / 1000);
			struct rlimit limit = { seconds, seconds + 2 };
			setrlimit(RLIMIT_CPU, &limit);
		}
		close(fds[0]);
		close(fds[1]);
		if (!p_limits.input_path.empty()) {
			int in = open(p_limits.input_path.c_str(), O_RDONLY);
			if (in < 0 || dup2(in, 0) < 0) {
				_exit(126);
			}
			close(in);
		}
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
	*r_out = fds[0];
	return pid;
}

// Reads the started program's output into r_out until it ends it or the
// deadline passes; false when the deadline passed first.
inline bool read_program_output(int p_fd, long long p_deadline, std::string *r_out) {
	char buffer[4096];
	for (;;) {
		struct pollfd pfd = { p_fd, POLLIN, 0 };
		int left = (int)(p_deadline - now_msec());
		if (left <= 0) {
			return false;
		}
		if (poll(&pfd, 1, left) <= 0) {
			continue;
		}
		ssize_t got = read(p_fd, buffer, sizeof(buffer));
		if (got <= 0) {
			return true;
		}
		r_out->append(buffer, (size_t)got);
	}
}

// Waits for the started program to end (killing it first when p_kill) and fills in how it ended.
inline void reap_program(pid_t p_pid, bool p_kill, ProgramRun *r_run) {
	if (p_kill) {
		kill(p_pid, SIGKILL);
		r_run->timed_out = true;
	}
	int status = 0;
	waitpid(p_pid, &status, 0);
	r_run->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	r_run->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	if (r_run->signal == SIGXCPU) {
		r_run->timed_out = true;
	}
}

// How a program started without an output pipe ended, within p_msec (killed after that).
inline ProgramRun wait_for_end(pid_t p_pid, long long p_msec = 30000) {
	ProgramRun run;
	long long deadline = now_msec() + p_msec;
	while (now_msec() < deadline) {
		siginfo_t info;
		memset(&info, 0, sizeof(info));
		// WNOWAIT: reap_program collects the status.
		if (waitid(P_PID, (id_t)p_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == p_pid) {
			reap_program(p_pid, false, &run);
			return run;
		}
		usleep(20000);
	}
	reap_program(p_pid, true, &run);
	return run;
}

inline ProgramRun run_program(const std::string &p_file, const std::vector<std::string> &p_args, const std::string &p_cwd,
		const std::vector<std::pair<std::string, std::string> > &p_env = {}, const ProgramLimits &p_limits = ProgramLimits()) {
	ProgramRun result;
	int out = -1;
	pid_t pid = start_program(p_file, p_args, p_cwd, p_env, p_limits, &out);
	if (pid < 0) {
		return result;
	}
	bool ended = read_program_output(out, now_msec() + clock_limit_msec(p_limits), &result.out);
	close(out);
	reap_program(pid, !ended, &result);
	return result;
}

// One program run of a batch: what run_program takes.
struct ProgramJob {
	std::string file;
	std::vector<std::string> args;
	std::string cwd;
	std::vector<std::pair<std::string, std::string> > env;
	ProgramLimits limits;
};

// Runs the jobs as run_program runs each, p_at_once of them at the same time
// (each one's time limit counted from its own start); their results in the
// jobs' order. For programs that share nothing, such as one per folder.
inline std::vector<ProgramRun> run_programs(const std::vector<ProgramJob> &p_jobs, size_t p_at_once) {
	struct Running {
		size_t job;
		pid_t pid;
		int out;
		long long deadline;
	};
	std::vector<ProgramRun> results(p_jobs.size());
	std::vector<Running> running;
	size_t next = 0;
	while (next < p_jobs.size() || !running.empty()) {
		while (next < p_jobs.size() && running.size() < (p_at_once > 0 ? p_at_once : 1)) {
			const ProgramJob &j = p_jobs[next];
			int out = -1;
			pid_t pid = start_program(j.file, j.args, j.cwd, j.env, j.limits, &out);
			if (pid >= 0) {
				fcntl(out, F_SETFD, FD_CLOEXEC); // (the jobs started later do not hold it)
				running.push_back({ next, pid, out, now_msec() + clock_limit_msec(j.limits) });
			}
			next++;
		}
		if (running.empty()) {
			continue;
		}
		std::vector<struct pollfd> fds;
		long long soonest = running[0].deadline;
		for (const Running &r : running) {
			fds.push_back({ r.out, POLLIN, 0 });
			soonest = r.deadline < soonest ? r.deadline : soonest;
		}
		long long left = soonest - now_msec();
		poll(fds.data(), fds.size(), left > 0 ? (int)left : 0);
		for (size_t i = running.size(); i-- > 0;) {
			Running &r = running[i];
			bool ended = false;
			bool late = now_msec() >= r.deadline;
			if (fds[i].revents != 0) {
				char buffer[4096];
				ssize_t got = read(r.out, buffer, sizeof(buffer));
				if (got > 0) {
					results[r.job].out.append(buffer, (size_t)got);
				} else {
					ended = true;
				}
			}
			if (ended || late) {
				close(r.out);
				reap_program(r.pid, !ended, &results[r.job]);
				running.erase(running.begin() + (long)i);
			}
		}
	}
	return results;
}

// A started program whose output lines the test reads while it runs, so that
// input is sent only once the program has said it is ready for it. The
// program must flush each line it prints. Ended (killed) when dropped before
// finish.
class LiveProgram {
	pid_t pid = -1;
	int out = -1;
	long long deadline = 0;
	std::string text; // everything read so far
	size_t next = 0; // where the next wait starts looking: the line after the last one found
	bool ended = false;

public:
	LiveProgram(const std::string &p_file, const std::vector<std::string> &p_args, const std::string &p_cwd,
			const std::vector<std::pair<std::string, std::string> > &p_env, const ProgramLimits &p_limits) {
		pid = start_program(p_file, p_args, p_cwd, p_env, p_limits, &out);
		deadline = now_msec() + clock_limit_msec(p_limits);
		ended = pid < 0;
	}
	LiveProgram(const LiveProgram &) = delete;
	LiveProgram &operator=(const LiveProgram &) = delete;
	~LiveProgram() {
		if (pid >= 0) {
			ProgramRun ignored;
			finish_within(0, &ignored);
		}
	}

	bool started() const { return pid >= 0; }
	// Its process id, for a signal the test sends it; -1 once it has been reaped.
	pid_t process_id() const { return pid; }
	// Everything the program printed so far.
	const std::string &output() const { return text; }

	// Waits (at most p_msec, and never past the program's own limit) for a
	// whole line beginning with p_prefix after the line the previous wait
	// found; the rest of that line, or false when the program ended or the time
	// ran out first.
	bool wait_line(const std::string &p_prefix, std::string *r_rest, long long p_msec = 30000) {
		long long until = now_msec() + p_msec;
		if (until > deadline) {
			until = deadline;
		}
		for (;;) {
			size_t at = next;
			size_t end;
			while ((end = text.find('\n', at)) != std::string::npos) {
				if (text.compare(at, p_prefix.size(), p_prefix) == 0 && end - at >= p_prefix.size()) {
					if (r_rest) {
						*r_rest = text.substr(at + p_prefix.size(), end - at - p_prefix.size());
					}
					next = end + 1;
					return true;
				}
				at = end + 1;
			}
			if (ended || !read_some(until)) {
				return false;
			}
		}
	}

	// Reads the rest of the output, waits for the program to end (killed when
	// it is still running p_msec from now) and tells how it ended; the whole
	// output is in the result.
	ProgramRun finish(long long p_msec = 30000) {
		ProgramRun run;
		finish_within(p_msec, &run);
		return run;
	}

private:
	// One read of what has arrived, waiting until p_until at most; false when nothing more will come in time.
	bool read_some(long long p_until) {
		int left = (int)(p_until - now_msec());
		if (left <= 0) {
			return false;
		}
		struct pollfd pfd = { out, POLLIN, 0 };
		if (poll(&pfd, 1, left) <= 0) {
			return now_msec() < p_until;
		}
		char buffer[4096];
		ssize_t got = read(out, buffer, sizeof(buffer));
		if (got <= 0) {
			ended = true;
			return false;
		}
		text.append(buffer, (size_t)got);
		return true;
	}

	void finish_within(long long p_msec, ProgramRun *r_run) {
		if (pid < 0) {
			return;
		}
		long long until = now_msec() + p_msec;
		bool done = ended || read_program_output(out, until < deadline ? until : deadline, &text);
		close(out);
		reap_program(pid, !done, r_run);
		r_run->out = text;
		pid = -1;
	}
};

// The engine program file on the base folder, with the script's arguments
// after it, in the base folder: on this process's display (a window test's own
// X server) without sound when p_window, else off the display. A minute's
// limit: the first window on a loaded machine can take long.
inline std::vector<std::pair<std::string, std::string> > engine_environment(bool p_window) {
	std::vector<std::pair<std::string, std::string> > env = dummy_sdl_drivers();
	if (p_window) {
		env[0].second = "x11";
	}
	return env;
}

inline std::vector<std::string> engine_arguments(const std::string &p_exe, const std::string &p_base,
		const std::vector<std::string> &p_args) {
	std::vector<std::string> argv = { p_exe, p_base };
	argv.insert(argv.end(), p_args.begin(), p_args.end());
	return argv;
}

inline ProgramLimits engine_limits() {
	ProgramLimits limits;
	limits.time_msec = 60000;
	return limits;
}

inline ProgramRun run_engine(const std::string &p_exe, const std::string &p_base, const std::vector<std::string> &p_args,
		bool p_window) {
	return run_program(p_exe, engine_arguments(p_exe, p_base, p_args), p_base, engine_environment(p_window), engine_limits());
}

// The engine started as run_engine starts it, read while it runs.
// p_env: settings added to the environment.
inline std::unique_ptr<LiveProgram> start_engine(const std::string &p_exe, const std::string &p_base,
		const std::vector<std::string> &p_args, bool p_window,
		const std::vector<std::pair<std::string, std::string> > &p_env = {}) {
	std::vector<std::pair<std::string, std::string> > env = engine_environment(p_window);
	env.insert(env.end(), p_env.begin(), p_env.end());
	return std::make_unique<LiveProgram>(p_exe, engine_arguments(p_exe, p_base, p_args), p_base, env, engine_limits());
}

} // namespace test_support

#endif
