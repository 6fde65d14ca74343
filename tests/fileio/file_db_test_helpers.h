// A test helper for file object databases: the flock tool holding a database's folder from a process of its own, as another copy of the program does.
#ifndef FILE_DB_TEST_HELPERS_H
#define FILE_DB_TEST_HELPERS_H

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char **environ;

namespace file_db_test {

// The util-linux flock tool in a process of its own, holding the folder as
// another copy of the program does, until release ends it.
class ToolHoldingFolder {
	pid_t pid = -1;
	int to_tool = -1;

	// True while a lock on the folder cannot be had.
	static bool held_elsewhere(const std::string &p_folder) {
		int fd = open(p_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
		close(fd);
		return held;
	}

public:
	explicit ToolHoldingFolder(const std::string &p_folder) {
		int in[2];
		if (pipe2(in, O_CLOEXEC) != 0) {
			return;
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, in[0], 0);
		std::string folder = p_folder;
		char tool[] = "flock", exclusive[] = "-x", cat[] = "cat";
		char *argv[] = { tool, exclusive, &folder[0], cat, nullptr };
		if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) != 0) {
			pid = -1;
		}
		posix_spawn_file_actions_destroy(&actions);
		close(in[0]);
		to_tool = in[1];
		for (int i = 0; i < 500 && pid > 0 && !held_elsewhere(p_folder); i++) {
			usleep(10000);
		}
	}
	~ToolHoldingFolder() { release(); }
	bool is_holding(const std::string &p_folder) const { return pid > 0 && held_elsewhere(p_folder); }
	void release() {
		if (to_tool >= 0) {
			close(to_tool); // cat ends, and the tool with it
			to_tool = -1;
		}
		if (pid > 0) {
			int status;
			waitpid(pid, &status, 0);
			pid = -1;
		}
	}
};

} // namespace file_db_test

#endif
