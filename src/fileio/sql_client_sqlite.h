// The SQL client over SQLite 3 on one database file, opened for each statement and closed again once it is done.
#ifndef SQL_CLIENT_SQLITE_H
#define SQL_CLIENT_SQLITE_H

#include "fileio/sql_client.h"

struct sqlite3;
struct sqlite3_stmt;

// No connection stays open between statements, except inside a transaction,
// which keeps its connection from begin to end or cancel. Another process
// may use the same file (another copy of the game, a backup tool): every
// statement, and the begin and commit of a transaction, waits out a busy
// database for up to BUSY_TIMEOUT_MS, and fails with ERROR_QUERY_FAILED
// (never as an empty result) when it is held longer. Within an operation
// (LockWait) the statements share that time: the operation waits it once. Used from one thread.
// A query cannot begin, end or cancel a transaction (its connection would end
// with it): transaction_begin, transaction_end and transaction_cancel do.
class SQL_Client_SQLite : public SQL_Client {
public:
	// How long a statement, or an operation (LockWait) with all its
	// statements, waits for another connection's lock, in all.
	static constexpr int BUSY_TIMEOUT_MS = 5000;

private:
	sqlite3_stmt *statement = nullptr; // the open cursor; null at its end
	String path; // already translated
	sqlite3 *db = nullptr;
	int last_insert_id = -1;
	bool in_transaction = false;
	Error cursor_error = OK;
	// Transaction statements are the client's own: a query that holds one
	// is refused (control_refused tells it). The authorizer denies them while
	// a query's own statements are prepared, and only then.
	bool preparing_query = false;
	bool control_refused = false;

	Error open_connection();
	void end_statement();
	// Ends the statement and, outside a transaction, closes the connection.
	void release_connection();
	// Ends the statement and closes the connection, abandoning a transaction.
	void close_connection();
	// SQLite's busy handler: waits once more while the time allowed lasts.
	static int on_busy(void *p_client, int p_waits_before);
	// SQLite's authorizer: denies BEGIN, COMMIT, ROLLBACK, SAVEPOINT and
	// RELEASE in the statements a query prepares.
	static int on_authorize(void *p_client, int p_action, const char *, const char *, const char *, const char *);
	// sqlite3_prepare_v2 of a query's statement, under the authorizer's denial.
	int prepare(const char *p_sql, sqlite3_stmt **r_statement, const char **r_tail);
	Error run_command(const CharString &p_sql, const Vector<Variant> &p_values);
	// Runs the statements of the text in turn, each to its end, until one
	// fails: SQLITE_OK, or the failed statement's code.
	int run_each_statement(const char *p_sql);
	Error run_select(const CharString &p_sql, const Vector<Variant> &p_values);
	Error bind_values(sqlite3_stmt *p_statement, const Vector<Variant> &p_values);
	// Runs a transaction control statement, waiting out a busy database.
	Error run_control(const char *p_sql);

protected:
	// Called between two attempts on a busy database; sleeps p_ms.
	virtual void wait_busy(int p_ms);

public:
	// Keeps the translated path; opens nothing.
	explicit SQL_Client_SQLite(String p_path);
	// Ends the cursor and closes the connection; an open transaction is rolled back.
	~SQL_Client_SQLite();

	// True when the file at exactly this path (not translated) opens as a
	// database. SQLite creates a missing file where it can.
	static bool test(String p_path);

	// A statement text holding a transaction statement (BEGIN, COMMIT, END,
	// ROLLBACK, SAVEPOINT, RELEASE) anywhere is refused with ERR_UNAVAILABLE
	// after a report, and none of it runs. VACUUM, whose transaction is
	// SQLite's own, runs. A command runs each statement of its text to its
	// end, dropping the rows they give, until one fails (ERROR_QUERY_FAILED,
	// what ran before it stays); values belong to a text of one statement.
	Error query(String p_statement, const Vector<Variant> &p_values = Vector<Variant>()) override;
	int get_last_insert_ID(String p_table, String p_column) const override;
	bool cursor_next() override;
	String cursor_get_column_name(int p_column) override;
	Variant::Type cursor_get_column_type(int p_column) override;
	Error cursor_get_column(int p_column, Variant &r_value) override;
	bool cursor_is_at_end() override;
	// Ends the cursor; the connection stays open until the next query.
	void cursor_close() override;
	String get_custom_string(CustomString p_which) override;
	String make_blob(const uint8_t *p_data, int p_length) override;
	// BEGIN IMMEDIATE: the write lock is taken here, so the statements of the
	// transaction do not meet a busy database halfway.
	Error transaction_begin() override;
	// COMMIT; when it cannot be made the transaction is rolled back and the error returned.
	Error transaction_end() override;
	// ROLLBACK: nothing done since begin stays.
	Error transaction_cancel() override;
	Error cursor_get_error() const override;
	// "sqlite:" and the device and inode of the file at the path, then ":"
	// and its birth where the file system records one, as the file system
	// knows it now (FileAccess::get_file_identity): every name of the file
	// ("res://a.db", the path it stands for, a link, a hard link) agrees, and
	// so does the file across its own saves; a file made anew at the path, at
	// the same inode, is another. "" while no file is there
	// (before SQLite made it), for "" and ":memory:" (a database of each
	// connection's own), without a file driver that tells, and in a subclass (a
	// script's), whose queries may go anywhere.
	String get_store_identity() const override;
};

#endif
