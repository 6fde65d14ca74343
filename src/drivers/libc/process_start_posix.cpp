// What the process sets up first: its standard descriptors held on /dev/null when closed.
#include "drivers/libc/process_start_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool is_closed(int p_fd) {
	return fcntl(p_fd, F_GETFD) == -1 && errno == EBADF;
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
