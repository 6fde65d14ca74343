// The SQLite object database's two tables as a test makes and reads them with the sqlite3 library itself, beside the engine's client.
#ifndef TEST_SUPPORT_OBJECT_TABLES_H
#define TEST_SUPPORT_OBJECT_TABLES_H

#include <sqlite3.h>

#include <string>

namespace test_support {

// The two tables as the database's maker creates them.
const char *const OBJECT_TABLES =
		"CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB);"
		"CREATE TABLE dependencies (id INTEGER, depends_id INTEGER);";

// A database file holding the two empty tables; false when it cannot be made.
inline bool make_object_database(const std::string &p_file) {
	sqlite3 *db = nullptr;
	bool made = sqlite3_open(p_file.c_str(), &db) == SQLITE_OK &&
			sqlite3_exec(db, OBJECT_TABLES, nullptr, nullptr, nullptr) == SQLITE_OK;
	sqlite3_close(db);
	return made;
}

// The first column of the first row of the statement, its one parameter bound
// to p_param, as text: "(null)" for NULL, p_missing when no row comes.
inline std::string query_text(const std::string &p_file, const std::string &p_sql, const std::string &p_param,
		const std::string &p_missing = "(no row)") {
	sqlite3 *db = nullptr;
	std::string value = p_missing;
	if (sqlite3_open(p_file.c_str(), &db) != SQLITE_OK) {
		sqlite3_close(db);
		return value;
	}
	sqlite3_stmt *statement = nullptr;
	if (sqlite3_prepare_v2(db, p_sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
		sqlite3_bind_text(statement, 1, p_param.c_str(), -1, SQLITE_TRANSIENT);
		if (sqlite3_step(statement) == SQLITE_ROW) {
			const unsigned char *text = sqlite3_column_text(statement, 0);
			value = text ? (const char *)text : "(null)";
		}
	}
	sqlite3_finalize(statement);
	sqlite3_close(db);
	return value;
}

// The stored type of the object at the path.
inline std::string stored_type(const std::string &p_file, const std::string &p_path) {
	return query_text(p_file, "SELECT type FROM objects WHERE path=?", p_path);
}

} // namespace test_support

#endif
