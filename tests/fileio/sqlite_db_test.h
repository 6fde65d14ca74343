// The object-database tests' store over an SQLite database of the test's own file, installed as the store's database for the case.
#ifndef SQLITE_DB_TEST_H
#define SQLITE_DB_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "os/memory.h"
#include "support/object_tables.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace iapi_db_test {

// The file, made with the two empty object tables, goes with the case's folder.
class SQLiteDBTest : public DBTest {
protected:
	test_support::TempFolder folder;
	std::string db_file;
	SQL_Client_SQLite *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		DBTest::SetUp();
		db_file = folder / "objects.db";
		ASSERT_TRUE(test_support::make_object_database(db_file));
		open_db();
	}
	void TearDown() override {
		close_db();
		DBTest::TearDown();
	}
	// A client and database of their own over the file, installed in the
	// store; a fixture that registers types with the store first extends it.
	virtual void open_db() {
		client = memnew(SQL_Client_SQLite(ustr(db_file)));
		db = memnew(IAPI_DB_SQL(client));
		store->set_db(db);
	}
	void close_db() {
		store->set_db(nullptr);
		memdelete(db);
		memdelete(client);
		db = nullptr;
		client = nullptr;
	}
	// What the sqlite3 shell prints for the statement run on the file.
	std::string tool(const std::string &p_sql) const { return test_support::sqlite3_tool(db_file, p_sql); }
	// The store and database of the next run of the program over the same file.
	void next_run() {
		close_db();
		new_store();
		open_db();
	}
};

} // namespace iapi_db_test

#endif
