// Command-line tools run from tests (netpbm, md5sum, sqlite3, xdotool): an argument vector, never a shell, and what the tool printed or how it ended.
#ifndef TEST_SUPPORT_RUN_TOOL_H
#define TEST_SUPPORT_RUN_TOOL_H

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "drivers/libc/process_posix.h"

extern char **environ;

namespace test_support {

// Runs p_args[0] (searched in PATH) with p_input as its standard input and
// gives what it wrote to its standard output, whatever its exit status. Its
// error output goes nowhere.
inline std::string run_tool(const std::vector<std::string> &p_args, const std::string &p_input = std::string(),
		ProcessResult *r_result = nullptr) {
	std::vector<const char *> argv;
	for (const std::string &a : p_args) {
		argv.push_back(a.c_str());
	}
	argv.push_back(nullptr);
	std::string out;
	ProcessResult result = run_process(argv.data(), p_input.data(), p_input.size(), &out, true);
	if (r_result) {
		*r_result = result;
	}
	return out;
}

// For a tool the test depends on: as run_tool, but where the tool did not
// succeed, a test failure naming it and an empty string.
inline std::string run_tool_checked(const std::vector<std::string> &p_args, const std::string &p_input = std::string()) {
	ProcessResult result;
	std::string out = run_tool(p_args, p_input, &result);
	EXPECT_EQ(result, PROCESS_SUCCEEDED) << "running " << p_args[0];
	return result == PROCESS_SUCCEEDED ? out : std::string();
}

// What the sqlite3 tool prints for the statement on the database file: rows
// on lines, columns separated by "|".
inline std::string sqlite3_tool(const std::string &p_db, const std::string &p_sql) {
	return run_tool({ "sqlite3", "-batch", "-noheader", p_db, p_sql });
}

// Starts p_args[0] (searched in PATH) and leaves it running, for a tool that
// must act while the test goes on (xdotool on a window the test is showing);
// its process id, or -1 when it could not be started.
inline pid_t spawn_tool(std::vector<std::string> p_args) {
	std::vector<char *> argv;
	for (std::string &a : p_args) {
		argv.push_back(&a[0]);
	}
	argv.push_back(nullptr);
	pid_t pid = -1;
	if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
		return -1;
	}
	return pid;
}

// Waits until the spawned tool has ended: its exit status, or -1 when it did
// not exit normally.
inline int wait_for_tool(pid_t p_pid) {
	int status = 0;
	if (waitpid(p_pid, &status, 0) != p_pid) {
		return -1;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The id of the first visible window of that title, waiting until one is mapped
// (xdotool's search); empty when xdotool found none.
inline std::string visible_window_id(const std::string &p_title) {
	std::string out = run_tool({ "xdotool", "search", "--sync", "--onlyvisible", "--name", p_title });
	std::istringstream in(out);
	std::string first;
	in >> first;
	return first;
}

} // namespace test_support

#endif
