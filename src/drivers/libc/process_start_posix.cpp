// What the process sets up first: its standard descriptors held on /dev/null when closed, and SIGPIPE caught by a handler that does nothing.
#include "drivers/libc/process_start_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

namespace {

bool is_closed(int p_fd) {
	return fcntl(p_fd, F_GETFD) == -1 && errno == EBADF;
}

// Nothing to do: the write that raised the signal fails with EPIPE on its own.
void on_broken_pipe(int) {
}

// Nothing to do: the signal only must not end the process.
void on_ignored_signal(int) {
}

// Bit N-1 for signal N: the signals ignored when the process started.
uint64_t ignored_at_start = 0;
bool start_signals_noted = false;

bool is_ignored(int p_signal) {
	struct sigaction current;
	return sigaction(p_signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
			current.sa_handler == SIG_IGN;
}

// SIGKILL and SIGSTOP have no disposition to read or set.
bool has_disposition(int p_signal) {
	return p_signal != SIGKILL && p_signal != SIGSTOP;
}

} // namespace

void hold_standard_descriptors() {
	for (int fd = 0; fd <= 2; fd++) {
		if (!is_closed(fd)) {
			continue;
		}
		// Not close-on-exec: the programs started later get the same streams.
		int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
		if (opened < 0) {
			continue; // without /dev/null nothing can hold it
		}
		// The lowest free descriptor, which is this one while the lower ones are open.
		if (opened != fd) {
			dup2(opened, fd);
			close(opened);
		}
	}
}

void make_broken_pipes_fail_writes() {
	// A handler rather than SIG_IGN: exec resets a caught signal to its
	// default but keeps an ignored one ignored, and a program that inherits an
	// ignored SIGPIPE never ends when its own reader goes. A write's SIGPIPE
	// goes to the writing thread alone; SA_RESTART restarts what one sent from
	// outside interrupts, as the quit signals' handler does.
	struct sigaction caught;
	memset(&caught, 0, sizeof(caught));
	caught.sa_handler = on_broken_pipe;
	caught.sa_flags = SA_RESTART;
	sigemptyset(&caught.sa_mask);
	sigaction(SIGPIPE, &caught, nullptr);
}

void note_start_signals() {
	ignored_at_start = 0;
	for (int sig = 1; sig < SIGRTMIN && sig <= 64; sig++) {
		if (has_disposition(sig) && is_ignored(sig)) {
			ignored_at_start |= uint64_t(1) << (sig - 1);
		}
	}
	start_signals_noted = true;
}

void catch_signals_ignored_since_start() {
	if (!start_signals_noted) {
		return;
	}
	struct sigaction caught;
	memset(&caught, 0, sizeof(caught));
	caught.sa_handler = on_ignored_signal;
	caught.sa_flags = SA_RESTART;
	sigemptyset(&caught.sa_mask);
	for (int sig = 1; sig < SIGRTMIN && sig <= 64; sig++) {
		if (has_disposition(sig) && !(ignored_at_start & (uint64_t(1) << (sig - 1))) && is_ignored(sig)) {
			sigaction(sig, &caught, nullptr);
		}
	}
}
