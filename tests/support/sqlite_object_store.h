// An SQLite object database over a file of the test's own, installed as the object store's database while it lives.
#ifndef TEST_SUPPORT_SQLITE_OBJECT_STORE_H
#define TEST_SUPPORT_SQLITE_OBJECT_STORE_H

#include <string>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"

namespace test_support {

// Makes the two object tables in the file when they are not there yet.
class SQLiteStore {
	SQL_Client_SQLite *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

public:
	explicit SQLiteStore(const std::string &p_file) {
		client = memnew(SQL_Client_SQLite(String(p_file.c_str())));
		// Refused, harmlessly, where the tables exist already.
		client->query("CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, "
					  "creation_params BLOB, data BLOB)");
		client->query("CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)");
		db = memnew(IAPI_DB_SQL(client));
		IAPI_Persist::get_singleton()->set_db(db);
	}
	~SQLiteStore() {
		IAPI_Persist::get_singleton()->set_db(nullptr);
		memdelete(db);
		memdelete(client);
	}
	SQLiteStore(const SQLiteStore &) = delete;
	SQLiteStore &operator=(const SQLiteStore &) = delete;

	// The first column of the query's first row, as text ("" for none).
	std::string first_value(const char *p_sql) {
		std::string result;
		// A select stands on its first row.
		if (client->query(p_sql) == OK && !client->cursor_is_at_end()) {
			Variant value;
			client->cursor_get_column(0, value);
			result = value.get_string().utf8().get_data();
		}
		client->cursor_close();
		return result;
	}
};

} // namespace test_support

#endif
