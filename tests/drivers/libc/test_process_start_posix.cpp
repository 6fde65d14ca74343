// The process's first settings, each tried in a child process of its own: closed standard descriptors held on /dev/null with the right access, open ones left alone, and a broken pipe that fails the write and leaves programs started later at SIGPIPE's default.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/libc/process_start_posix.h"

namespace {

// Runs p_body in a child process and gives its exit status (-1 when a signal
// ended it); the child's status is what p_body returns.
template <typename Body>
int in_child(Body p_body) {
	pid_t pid = fork();
	if (pid == 0) {
		_exit(p_body());
	}
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid) {
		return -2;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where the descriptor leads, as the system tells; "" when it is closed.
std::string target_of(int p_fd) {
	char link[PATH_MAX];
	std::string path = "/proc/self/fd/" + std::to_string(p_fd);
	ssize_t len = readlink(path.c_str(), link, sizeof(link) - 1);
	return len > 0 ? std::string(link, (size_t)len) : std::string();
}

struct ClosedCase {
	const char *name;
	std::vector<int> closed;
};

const ClosedCase closed_cases[] = {
	{ "input", { 0 } },
	{ "output", { 1 } },
	{ "error", { 2 } },
	{ "output_and_error", { 1, 2 } },
	{ "input_and_error", { 0, 2 } },
	{ "all_three", { 0, 1, 2 } },
};

// Child status codes, so the failure names what went wrong.
enum {
	HELD = 0,
	NOT_DEV_NULL = 10, // (+ the descriptor)
	WRONG_ACCESS = 20, // (+ the descriptor)
	CLOSE_ON_EXEC = 30, // (+ the descriptor)
	OPEN_ONE_MOVED = 40, // (+ the descriptor)
	NEW_FILE_TOOK_ONE = 50,
};

TEST(ProcessStartPosix, ClosedStandardDescriptorsAreHeldOnDevNullAndOpenOnesLeftAlone) {
	for (const ClosedCase &c : closed_cases) {
		int status = in_child([&c]() -> int {
			// The open ones lead to a pipe of this test, which must stay theirs.
			int fds[2];
			if (pipe(fds) != 0) {
				return 99;
			}
			std::string pipe_target = target_of(fds[1]);
			for (int fd = 0; fd <= 2; fd++) {
				dup2(fd == 0 ? fds[0] : fds[1], fd);
			}
			close(fds[0]);
			close(fds[1]);
			for (int fd : c.closed) {
				close(fd);
			}
			hold_standard_descriptors();
			for (int fd = 0; fd <= 2; fd++) {
				bool was_closed = false;
				for (int closed : c.closed) {
					was_closed = was_closed || closed == fd;
				}
				if (!was_closed) {
					if (target_of(fd) != pipe_target) {
						return OPEN_ONE_MOVED + fd;
					}
					continue;
				}
				if (target_of(fd) != "/dev/null") {
					return NOT_DEV_NULL + fd;
				}
				int access = fcntl(fd, F_GETFL) & O_ACCMODE;
				if (access != (fd == 0 ? O_RDONLY : O_WRONLY)) {
					return WRONG_ACCESS + fd;
				}
				if (fcntl(fd, F_GETFD) & FD_CLOEXEC) {
					return CLOSE_ON_EXEC + fd;
				}
			}
			int file = open("/dev/zero", O_RDONLY);
			return file > 2 ? HELD : NEW_FILE_TOOK_ONE;
		});
		EXPECT_EQ(status, HELD) << c.name;
	}
}

// Runs p_body in a child process; unless it returns first (with its own
// status), the child then executes a program that reports its ignored-signal
// mask. The child's status, and the mask the program reported.
template <typename Body>
int then_executed_ignores(Body p_body, unsigned long long *r_ignored, std::string *r_text) {
	char out_name[] = "/tmp/kestrin_sigign_XXXXXX";
	int out = mkstemp(out_name);
	if (out < 0) {
		return -2;
	}
	int status = in_child([&p_body, out]() -> int {
		int early = p_body();
		if (early != 0) {
			return early;
		}
		dup2(out, 1);
		execlp("grep", "grep", "^SigIgn:", "/proc/self/status", (char *)nullptr);
		return 127;
	});
	char text[256] = { 0 };
	ssize_t len = pread(out, text, sizeof(text) - 1, 0);
	close(out);
	unlink(out_name);
	*r_text = text;
	if (status == 0 && len <= (ssize_t)strlen("SigIgn:")) {
		return -3;
	}
	*r_ignored = status == 0 ? strtoull(text + strlen("SigIgn:"), nullptr, 16) : 0;
	return status;
}

// The write fails and the process goes on; then, since an ignored signal
// stays ignored across exec and a caught one is set back to its default, the
// program it executes starts with SIGPIPE at its default.
TEST(ProcessStartPosix, ABrokenPipeFailsTheWriteAndAProgramExecutedAfterwardsHasSigpipeAtItsDefault) {
	unsigned long long ignored = 0;
	std::string text;
	int status = then_executed_ignores([]() -> int {
		signal(SIGPIPE, SIG_IGN); // as a parent that ignores it would leave it
		make_broken_pipes_fail_writes();
		int fds[2];
		if (pipe(fds) != 0) {
			return 99;
		}
		close(fds[0]);
		errno = 0;
		if (write(fds[1], "x", 1) != -1 || errno != EPIPE) {
			return 1;
		}
		return 0;
	}, &ignored, &text);
	ASSERT_EQ(status, 0) << "-1: a signal ended it; 1: the write did not fail with EPIPE";
	EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << text;
}

// A signal a library set to ignored after the start (SDL's SIGALRM) is
// caught instead, so the process outlives it and a program it executes has it
// at its default; one the caller gave ignored (nohup's SIGHUP) stays ignored
// for both.
TEST(ProcessStartPosix, ASignalIgnoredSinceTheStartIsCaughtAndOneTheCallerIgnoredStaysIgnored) {
	unsigned long long ignored = 0;
	std::string text;
	int status = then_executed_ignores([]() -> int {
		signal(SIGHUP, SIG_IGN); // the caller's
		signal(SIGALRM, SIG_DFL);
		note_start_signals();
		signal(SIGALRM, SIG_IGN); // a library's
		catch_signals_ignored_since_start();
		raise(SIGALRM); // must not end the process
		raise(SIGHUP);
		return 0;
	}, &ignored, &text);
	ASSERT_EQ(status, 0) << "-1: a signal ended it";
	EXPECT_EQ(ignored & (1ull << (SIGALRM - 1)), 0u) << text;
	EXPECT_NE(ignored & (1ull << (SIGHUP - 1)), 0u) << text;
}

// Without the start's reading nothing is changed: a library's ignored signal stays.
TEST(ProcessStartPosix, WithoutTheStartsReadingNoSignalIsChanged) {
	int status = in_child([]() -> int {
		signal(SIGALRM, SIG_IGN);
		catch_signals_ignored_since_start();
		struct sigaction now;
		sigaction(SIGALRM, nullptr, &now);
		return now.sa_handler == SIG_IGN ? 0 : 1;
	});
	EXPECT_EQ(status, 0);
}

} // namespace
