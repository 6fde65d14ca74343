// Running a program as a child process with an argument vector, never through a command interpreter.
#include "drivers/libc/process_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

void close_fd(int &r_fd) {
	if (r_fd >= 0) {
		::close(r_fd);
		r_fd = -1;
	}
}

// Writes everything unless the reader goes away. SIGPIPE is held back on this
// thread for the length of the write and a SIGPIPE it caused is taken back, so
// a program that ends without reading cannot end this process.
void write_all(int p_fd, const char *p_data, size_t p_len) {
	sigset_t pipe_set, old_set, pending;
	sigemptyset(&pipe_set);
	sigaddset(&pipe_set, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
	sigpending(&pending);
	bool was_pending = sigismember(&pending, SIGPIPE);

	bool broken = false;
	while (p_len > 0) {
		ssize_t n = ::write(p_fd, p_data, p_len);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			broken = (errno == EPIPE);
			break;
		}
		p_data += n;
		p_len -= (size_t)n;
	}

	if (broken && !was_pending) {
		struct timespec no_wait = { 0, 0 };
		while (sigtimedwait(&pipe_set, nullptr, &no_wait) == -1 && errno == EINTR) {
		}
	}
	pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
}

void read_all(int p_fd, std::string *r_output) {
	char buffer[4096];
	while (true) {
		ssize_t n = ::read(p_fd, buffer, sizeof(buffer));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		r_output->append(buffer, (size_t)n);
	}
}

int wait_for(pid_t p_pid) {
	int status = 0;
	while (waitpid(p_pid, &status, 0) == -1) {
		if (errno != EINTR) {
			return -1;
		}
	}
	return status;
}

// Both pipes the call needs, close-on-exec so that other children never
// inherit these ends and keep a pipe open. False, with none left open, when
// one cannot be had.
bool open_pipes(bool p_input, bool p_output, int r_in_pipe[2], int r_out_pipe[2]) {
	if (p_input && pipe2(r_in_pipe, O_CLOEXEC) != 0) {
		return false;
	}
	if (p_output && pipe2(r_out_pipe, O_CLOEXEC) != 0) {
		close_fd(r_in_pipe[0]);
		close_fd(r_in_pipe[1]);
		return false;
	}
	return true;
}

// The child's standard streams: the pipes where the caller gives input or
// takes output, /dev/null for input otherwise, and for output and errors
// when quiet.
void set_child_streams(posix_spawn_file_actions_t *r_actions, int p_in_fd, int p_out_fd, bool p_quiet) {
	if (p_in_fd >= 0) {
		posix_spawn_file_actions_adddup2(r_actions, p_in_fd, 0);
	} else {
		posix_spawn_file_actions_addopen(r_actions, 0, "/dev/null", O_RDONLY, 0);
	}
	if (p_out_fd >= 0) {
		posix_spawn_file_actions_adddup2(r_actions, p_out_fd, 1);
	} else if (p_quiet) {
		posix_spawn_file_actions_addopen(r_actions, 1, "/dev/null", O_WRONLY, 0);
	}
	if (p_quiet) {
		posix_spawn_file_actions_addopen(r_actions, 2, "/dev/null", O_WRONLY, 0);
	}
}

// The child starts with no blocked signals and SIGPIPE at its default,
// whatever this thread had at the time.
void set_child_signals(posix_spawnattr_t *r_attr) {
	sigset_t none, defaults;
	sigemptyset(&none);
	sigemptyset(&defaults);
	sigaddset(&defaults, SIGPIPE);
	posix_spawnattr_setsigmask(r_attr, &none);
	posix_spawnattr_setsigdefault(r_attr, &defaults);
	posix_spawnattr_setflags(r_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts the program with its streams on the given child ends (-1: none);
// 0, or the error of posix_spawnp.
int spawn_child(const char *const *p_argv, int p_in_fd, int p_out_fd, bool p_quiet, pid_t *r_pid) {
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	set_child_streams(&actions, p_in_fd, p_out_fd, p_quiet);
	posix_spawnattr_t attr;
	posix_spawnattr_init(&attr);
	set_child_signals(&attr);

	int err = posix_spawnp(r_pid, p_argv[0], &actions, &attr, (char *const *)p_argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attr);
	return err;
}

} // namespace

ProcessResult run_process(const char *const *p_argv, const char *p_input, size_t p_input_len, std::string *r_output,
		bool p_quiet) {
	if (!p_argv || !p_argv[0]) {
		return PROCESS_NOT_STARTED;
	}
	int in_pipe[2] = { -1, -1 };
	int out_pipe[2] = { -1, -1 };
	if (!open_pipes(p_input != nullptr, r_output != nullptr, in_pipe, out_pipe)) {
		return PROCESS_NOT_STARTED;
	}

	pid_t pid = -1;
	int err = spawn_child(p_argv, in_pipe[0], out_pipe[1], p_quiet, &pid);
	// This process keeps only its own ends.
	close_fd(in_pipe[0]);
	close_fd(out_pipe[1]);
	if (err != 0) {
		close_fd(in_pipe[1]);
		close_fd(out_pipe[0]);
		return PROCESS_NOT_STARTED;
	}

	if (p_input) {
		write_all(in_pipe[1], p_input, p_input_len);
		close_fd(in_pipe[1]);
	}
	if (r_output) {
		read_all(out_pipe[0], r_output);
		close_fd(out_pipe[0]);
	}
	int status = wait_for(pid);
	if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
		return PROCESS_SUCCEEDED;
	}
	return PROCESS_FAILED;
}
