// Test helpers for SQLite files: a client that counts its waits on a busy database, and a second connection holding locks.
#ifndef SQLITE_TEST_HELPERS_H
#define SQLITE_TEST_HELPERS_H

#include <sqlite3.h>

#include <functional>
#include <string>

#include "fileio/sql_client_sqlite.h"

namespace sqlite_test {

// Counts the waits between attempts on a busy database; runs an action at
// one of them (to let go of a lock) and does not sleep unless asked to.
class WaitCountingClient : public SQL_Client_SQLite {
public:
	int waits = 0;
	int act_at = -1;
	std::function<void()> action;
	bool really_sleep = false;

	explicit WaitCountingClient(String p_path) :
			SQL_Client_SQLite(p_path) {}

protected:
	void wait_busy() override {
		waits++;
		if (waits == act_at && action) {
			action();
		}
		if (really_sleep) {
			SQL_Client_SQLite::wait_busy();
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

} // namespace sqlite_test

#endif
