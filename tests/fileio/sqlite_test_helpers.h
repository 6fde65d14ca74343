// Test helpers for SQLite files: a client that counts its waits on a busy database, a second connection holding locks, and the sqlite3 tool holding one from a process of its own.
#ifndef SQLITE_TEST_HELPERS_H
#define SQLITE_TEST_HELPERS_H

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fileio/sql_client_sqlite.h"

extern char **environ;

namespace sqlite_test {

// Counts the waits between attempts on a busy database and adds up the time
// they were given; runs an action at one of them (to let go of a lock) and
// does not sleep unless asked to.
class WaitCountingClient : public SQL_Client_SQLite {
public:
	int waits = 0;
	int waited_ms = 0;
	int act_at = -1;
	std::function<void()> action;
	bool really_sleep = false;

	explicit WaitCountingClient(String p_path) :
			SQL_Client_SQLite(p_path) {}

protected:
	void wait_busy(int p_ms) override {
		waits++;
		waited_ms += p_ms;
		if (waits == act_at && action) {
			action();
		}
		if (really_sleep) {
			SQL_Client_SQLite::wait_busy(p_ms);
		}
	}
};

// A second connection to the same file, holding the locks a test needs.
class OtherConnection {
	sqlite3 *db = nullptr;
	sqlite3_stmt *reader = nullptr;

public:
	explicit OtherConnection(const std::string &p_path) { sqlite3_open(p_path.c_str(), &db); }
	~OtherConnection() {
		release();
		sqlite3_close(db);
	}
	int exec(const char *p_sql) { return sqlite3_exec(db, p_sql, nullptr, nullptr, nullptr); }
	// No other connection can read or write until release; the write, when
	// given, is made inside the lock.
	bool lock_exclusive(const char *p_write = nullptr) {
		return exec("BEGIN EXCLUSIVE") == SQLITE_OK && (!p_write || exec(p_write) == SQLITE_OK);
	}
	// A read in progress: others may read and prepare writes, but not commit them.
	bool hold_read_lock(const char *p_select) {
		if (sqlite3_prepare_v2(db, p_select, -1, &reader, nullptr) != SQLITE_OK) {
			return false;
		}
		return sqlite3_step(reader) == SQLITE_ROW;
	}
	void commit() { exec("COMMIT"); }
	void release() {
		if (reader) {
			sqlite3_finalize(reader);
			reader = nullptr;
		}
		if (!sqlite3_get_autocommit(db)) {
			exec("ROLLBACK");
		}
	}
};

// The sqlite3 tool in a process of its own, as another copy of the game or a
// backup tool would be: from construction it holds the database with BEGIN
// EXCLUSIVE, until release (which ends its session, and so the lock).
class ToolHoldingLock {
	pid_t pid = -1;
	int to_tool = -1;
	int from_tool = -1;
	bool held = false;
	std::thread releaser;

public:
	explicit ToolHoldingLock(const std::string &p_db) {
		int in[2], out[2];
		if (pipe2(in, O_CLOEXEC) != 0) {
			return;
		}
		if (pipe2(out, O_CLOEXEC) != 0) {
			close(in[0]);
			close(in[1]);
			return;
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, in[0], 0);
		posix_spawn_file_actions_adddup2(&actions, out[1], 1);
		std::string db = p_db;
		char tool[] = "sqlite3", batch[] = "-batch";
		char *argv[] = { tool, batch, &db[0], nullptr };
		int spawned = posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
		posix_spawn_file_actions_destroy(&actions);
		close(in[0]);
		close(out[1]);
		to_tool = in[1];
		from_tool = out[0];
		if (spawned != 0) {
			pid = -1;
			return;
		}
		// The tool answers the select only once it holds the lock.
		const std::string ask = "BEGIN EXCLUSIVE;\nSELECT 'held';\n";
		if (write(to_tool, ask.data(), ask.size()) != (ssize_t)ask.size()) {
			return;
		}
		std::string answer;
		char c;
		while (answer.find('\n') == std::string::npos && read(from_tool, &c, 1) == 1) {
			answer += c;
		}
		held = answer == "held\n";
	}
	~ToolHoldingLock() {
		release();
	}
	ToolHoldingLock(const ToolHoldingLock &) = delete;
	ToolHoldingLock &operator=(const ToolHoldingLock &) = delete;

	bool is_holding() const { return held; }
	// The end of its input ends the tool's session: the lock goes with it.
	void release() {
		if (releaser.joinable()) {
			releaser.join();
		}
		if (to_tool >= 0) {
			close(to_tool);
			to_tool = -1;
		}
		if (pid > 0) {
			int status;
			waitpid(pid, &status, 0);
			pid = -1;
		}
		if (from_tool >= 0) {
			close(from_tool);
			from_tool = -1;
		}
	}
	// Lets go of the lock p_ms from now, while the test's own thread waits for it.
	void release_after(int p_ms) {
		int fd = to_tool;
		to_tool = -1;
		releaser = std::thread([fd, p_ms]() {
			std::this_thread::sleep_for(std::chrono::milliseconds(p_ms));
			close(fd);
		});
	}
};

} // namespace sqlite_test

#endif
