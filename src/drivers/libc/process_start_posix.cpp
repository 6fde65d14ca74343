// What the process sets up first: its standard descriptors held on /dev/null when closed, and SIGPIPE caught by a handler that does nothing.
#include "drivers/libc/process_start_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace {

bool is_closed(int p_fd) {
	return fcntl(p_fd, F_GETFD) == -1 && errno == EBADF;
}

// Nothing to do: the write that raised the signal fails with EPIPE on its own.
void on_broken_pipe(int) {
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
