// A piece of a test run in a child process whose files may not grow past a limit, as on a full disk, and the folder's names to see what it left.
#ifndef TEST_SUPPORT_FILE_SIZE_LIMIT_H
#define TEST_SUPPORT_FILE_SIZE_LIMIT_H

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// What the child gives back when it could not set its limit, or ended by a signal.
const int LIMIT_NOT_SET = 250;
const int CHILD_DID_NOT_EXIT = -1;

// Runs p_body in a forked child whose files may not grow past p_bytes
// (RLIMIT_FSIZE), with SIGXFSZ ignored, so that a write past the limit fails
// with EFBIG as a full disk fails with ENOSPC. The child's answer (0 to 255,
// an Error code for a save) is its exit status; nothing else comes back, so
// the body checks nothing itself: the parent looks at the files afterwards.
inline int run_with_file_size_limit(unsigned long p_bytes, const std::function<int()> &p_body) {
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid < 0) {
		return CHILD_DID_NOT_EXIT;
	}
	if (pid == 0) {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { (rlim_t)p_bytes, (rlim_t)p_bytes };
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
			_exit(LIMIT_NOT_SET);
		}
		_exit(p_body() & 0xFF); // no exit handlers of the test program in the child
	}
	int status = 0;
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
		return CHILD_DID_NOT_EXIT;
	}
	return WEXITSTATUS(status);
}

// A save's size over a limit. The first is cut by the writes themselves; the
// second fits the stream's buffer, so only the flush at the end or the close
// meets the limit.
struct SaveLimit {
	const char *what;
	unsigned long limit_bytes;
	int value_bytes; // the size of the large value the new save holds
};
const SaveLimit SAVE_LIMITS[] = {
	{ "200 KB under a 50 KB limit", 50 * 1000, 200 * 1000 },
	{ "3 KB under a 2 KB limit", 2 * 1000, 3 * 1000 },
};

// The names in the folder, "." and ".." left out, sorted.
inline std::vector<std::string> names_in_folder(const std::string &p_dir) {
	std::vector<std::string> names;
	if (DIR *d = opendir(p_dir.c_str())) {
		while (struct dirent *e = readdir(d)) {
			std::string name = e->d_name;
			if (name != "." && name != "..") {
				names.push_back(name);
			}
		}
		closedir(d);
	}
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace test_support

#endif
