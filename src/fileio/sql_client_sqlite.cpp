// The SQL client over SQLite 3 on one database file, opened for each statement and closed again once it is done.
// Sections, in order:
//   Creation
//   Connection and statement lifetime
//   Statements
//   Cursor
//   Other services (the store's identity among them)
//   Transactions
#include "fileio/sql_client_sqlite.h"

#include <ctype.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <typeinfo>

#include "fileio/sql_statement_end.h"
#include "os/file_access.h"
#include "os/resource_path.h"
#include "types/lock_wait.h"
#include "types/typedefs.h"

namespace {

// The extended codes (busy while recovering, busy on a snapshot) count too.
bool is_busy(int p_rc) {
	return (p_rc & 0xFF) == SQLITE_BUSY;
}

// Case-insensitive test of the statement's first word, white space before it
// skipped, as the client's classification of selects and inserts needs it.
// Only the word's characters are copied: a statement may be megabytes long.
bool begins_with_word(const String &p_text, const char *p_word) {
	const String::CharType *text = p_text.c_str();
	int length = p_text.length();
	int begin = 0;
	while (begin < length && text[begin] <= 32) {
		begin++;
	}
	return p_text.substr(begin, (int)strlen(p_word)).nocasecmp_to(String(p_word)) == 0;
}

// Skips white space and SQL comments ("--" to the line's end, "/* ... */").
const char *skip_blanks(const char *p_at, const char *p_end) {
	while (p_at < p_end) {
		if ((unsigned char)*p_at <= 32) {
			p_at++;
		} else if (p_end - p_at >= 2 && p_at[0] == '-' && p_at[1] == '-') {
			while (p_at < p_end && *p_at != '\n') {
				p_at++;
			}
		} else if (p_end - p_at >= 2 && p_at[0] == '/' && p_at[1] == '*') {
			const char *close = p_at + 2;
			while (close + 1 < p_end && !(close[0] == '*' && close[1] == '/')) {
				close++;
			}
			p_at = close + 1 < p_end ? close + 2 : p_end;
		} else {
			break;
		}
	}
	return p_at;
}

// True when nothing but white space, comments and semicolons is left of the
// text: no statement that SQLite would run.
bool only_separators(const char *p_tail) {
	if (!p_tail) {
		return true;
	}
	const char *end = p_tail + strlen(p_tail);
	for (const char *c = skip_blanks(p_tail, end); c < end; c = skip_blanks(c + 1, end)) {
		if (*c != ';') {
			return false;
		}
	}
	return true;
}

// Takes the word at p_at (blanks and comments before it skipped) when it is
// p_word in any case, moving p_at behind it.
bool take_word(const char *&p_at, const char *p_end, const char *p_word) {
	const char *at = skip_blanks(p_at, p_end);
	size_t len = strlen(p_word);
	if ((size_t)(p_end - at) < len || strncasecmp(at, p_word, len) != 0) {
		return false;
	}
	const char *after = at + len;
	if (after < p_end && (isalnum((unsigned char)*after) || *after == '_' || (unsigned char)*after >= 0x80)) {
		return false; // a longer word ("ENDING", "BEGINS")
	}
	p_at = after;
	return true;
}

// SQLite's grammar begins every transaction statement with one of these
// words, EXPLAIN and EXPLAIN QUERY PLAN before it aside.
bool is_transaction_statement(const char *p_at, const char *p_end) {
	if (take_word(p_at, p_end, "explain")) {
		const char *plan = p_at;
		if (take_word(plan, p_end, "query") && take_word(plan, p_end, "plan")) {
			p_at = plan;
		}
	}
	static const char *const words[] = { "begin", "commit", "end", "rollback", "savepoint", "release" };
	for (const char *word : words) {
		const char *at = p_at;
		if (take_word(at, p_end, word)) {
			return true;
		}
	}
	return false;
}

// True when any statement of the text is a transaction statement. Each
// statement ends where sqlite3_complete would say the text so far is whole
// (a ";" in a string, a comment or a trigger's body ends none), so the whole
// text is judged before any of it runs.
bool holds_transaction_statement(const char *p_sql) {
	for (const char *start = p_sql;;) {
		const char *end = sql_statement_end(start);
		if (is_transaction_statement(start, end)) {
			return true;
		}
		if (!*end) {
			return false;
		}
		start = end + 1;
	}
}

// The waits on a busy database grow from 1 ms, so that a short write of
// another connection costs little, to 50 ms, so that a long hold costs few
// attempts: what the p_wait-th wait lasts, and what those before it came to.
int busy_wait_ms(int p_wait) {
	return p_wait < 6 ? 1 << p_wait : 50;
}
int busy_waited_ms(int p_wait) {
	return p_wait < 6 ? (1 << p_wait) - 1 : 63 + 50 * (p_wait - 6);
}

// A statement that a command prepares, finalised however the command ends.
struct PreparedStatement {
	sqlite3_stmt *statement = nullptr;
	PreparedStatement() = default;
	PreparedStatement(const PreparedStatement &) = delete;
	PreparedStatement &operator=(const PreparedStatement &) = delete;
	~PreparedStatement() { sqlite3_finalize(statement); }
};

// Steps a command's statement to its end, as sqlite3_exec does: a row is no
// error (RETURNING, a pragma's value, a select among the statements) and is
// dropped. SQLITE_OK at the end, else SQLite's code for the failure.
int step_to_end(sqlite3_stmt *p_statement) {
	int rc;
	do {
		rc = sqlite3_step(p_statement);
	} while (rc == SQLITE_ROW);
	return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Variant::Type variant_type_of(int p_sqlite_type) {
	switch (p_sqlite_type) {
		case SQLITE_INTEGER:
			return Variant::INT;
		case SQLITE_FLOAT:
			return Variant::REAL;
		case SQLITE_TEXT:
			return Variant::STRING;
		case SQLITE_BLOB:
			return Variant::BYTE_ARRAY;
		default:
			return Variant::NIL;
	}
}

} // namespace

/* Creation */

SQL_Client_SQLite::SQL_Client_SQLite(String p_path) :
		// The configuration registry's path translation ("res://" and kin).
		path(resource_path_fix(p_path)) {
}

SQL_Client_SQLite::~SQL_Client_SQLite() {
	close_connection();
}

bool SQL_Client_SQLite::test(String p_path) {
	sqlite3 *probe = nullptr;
	int rc = sqlite3_open_v2(p_path.utf8().get_data(), &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
	sqlite3_close(probe);
	return rc == SQLITE_OK;
}

/* Connection and statement lifetime */

Error SQL_Client_SQLite::open_connection() {
	if (db) {
		return OK;
	}
	int rc = sqlite3_open_v2(path.utf8().get_data(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
	if (rc != SQLITE_OK) {
		// SQLite hands out a handle even when it refuses, to carry the message.
		sqlite3_close(db);
		db = nullptr;
	}
	ERR_FAIL_COND_V(rc!=0, ERR_CANT_OPEN);
	// Every statement on this connection waits for another's lock, as SQLite
	// clients do, rather than taking a locked database for an empty one.
	sqlite3_busy_handler(db, on_busy, this);
	sqlite3_set_authorizer(db, on_authorize, this);
	return OK;
}

void SQL_Client_SQLite::end_statement() {
	if (statement) {
		sqlite3_finalize(statement);
		statement = nullptr;
	}
}

void SQL_Client_SQLite::release_connection() {
	end_statement();
	if (!in_transaction && db) {
		sqlite3_close(db);
		db = nullptr;
	}
}

void SQL_Client_SQLite::close_connection() {
	end_statement();
	if (db) {
		// Closing with a transaction open rolls it back.
		sqlite3_close(db);
		db = nullptr;
	}
	in_transaction = false;
}

int SQL_Client_SQLite::on_busy(void *p_client, int p_waits_before) {
	// Inside an operation (a load by path, a save) the time allowed is the
	// operation's, whatever number of statements it makes; else the statement's.
	int *operation = LockWait::operation_waited_ms();
	int waited = operation ? *operation : busy_waited_ms(p_waits_before);
	if (waited >= BUSY_TIMEOUT_MS) {
		LockWait::count_gave_up();
		return 0; // SQLite then answers busy
	}
	int ms = busy_wait_ms(p_waits_before);
	if (ms > BUSY_TIMEOUT_MS - waited) {
		ms = BUSY_TIMEOUT_MS - waited;
	}
	static_cast<SQL_Client_SQLite *>(p_client)->wait_busy(ms);
	if (operation) {
		*operation += ms;
	}
	return 1;
}

int SQL_Client_SQLite::on_authorize(void *p_client, int p_action, const char *, const char *, const char *, const char *) {
	if (p_action != SQLITE_TRANSACTION && p_action != SQLITE_SAVEPOINT) {
		return SQLITE_OK;
	}
	SQL_Client_SQLite *client = static_cast<SQL_Client_SQLite *>(p_client);
	if (!client->preparing_query) {
		// SQLite's own statements inside one of the query's (VACUUM's BEGIN)
		// are prepared while the query's statement runs.
		return SQLITE_OK;
	}
	client->control_refused = true;
	return SQLITE_DENY;
}

void SQL_Client_SQLite::wait_busy(int p_ms) {
	sqlite3_sleep(p_ms);
}

/* Statements */

Error SQL_Client_SQLite::bind_values(sqlite3_stmt *p_statement, const Vector<Variant> &p_values) {
	if (p_values.size() == 0) {
		return OK; // a statement given without values runs as written
	}
	// A value left over, or a parameter without one (which SQLite would take
	// as null), means the statement and its values do not belong together.
	ERR_FAIL_COND_V(p_values.size() != sqlite3_bind_parameter_count(p_statement), ERROR_QUERY_FAILED);
	for (int i = 0; i < p_values.size(); i++) {
		const Variant &value = p_values[i];
		int index = i + 1;
		int rc = SQLITE_OK;
		switch (value.get_type()) {
			case Variant::INT:
				rc = sqlite3_bind_int(p_statement, index, value.get_int());
				break;
			case Variant::REAL:
				rc = sqlite3_bind_double(p_statement, index, value.get_real());
				break;
			case Variant::STRING: {
				CharString utf8 = value.get_string().utf8();
				rc = sqlite3_bind_text(p_statement, index, utf8.get_data(), utf8.length(), SQLITE_TRANSIENT);
			} break;
			case Variant::BYTE_ARRAY: {
				DVector<uint8_t> bytes = value.get_byte_array();
				bytes.read_lock();
				rc = sqlite3_bind_blob(p_statement, index, bytes.read(), bytes.size(), SQLITE_TRANSIENT);
				bytes.read_unlock();
			} break;
			case Variant::NIL:
				rc = sqlite3_bind_null(p_statement, index);
				break;
			default:
				ERR_PRINT("A value of this type cannot be bound to an SQL statement.");
				return ERROR_QUERY_FAILED;
		}
		ERR_FAIL_COND_V(rc!=0, ERROR_QUERY_FAILED);
	}
	return OK;
}

Error SQL_Client_SQLite::query(String p_statement, const Vector<Variant> &p_values) {
	release_connection();
	cursor_error = OK;
	Error err = open_connection();
	if (err != OK) {
		return err;
	}
	// Made once: every pass over the text reads these bytes.
	CharString sql = p_statement.utf8();
	control_refused = holds_transaction_statement(sql.get_data());
	if (control_refused) {
		release_connection();
	} else if (begins_with_word(p_statement, "select")) {
		err = run_select(sql, p_values);
	} else {
		err = run_command(sql, p_values);
		if (err == OK && begins_with_word(p_statement, "insert")) {
			last_insert_id = (int)sqlite3_last_insert_rowid(db);
		}
		release_connection();
	}
	if (control_refused) {
		// The connection ends with the query: a transaction begun here would
		// be rolled back unseen, and one ended here is the client's own.
		ERR_PRINT("A query cannot begin or end a transaction: use transaction_begin, transaction_end and transaction_cancel.");
		return ERR_UNAVAILABLE;
	}
	return err;
}

int SQL_Client_SQLite::prepare(const char *p_sql, sqlite3_stmt **r_statement, const char **r_tail) {
	preparing_query = true;
	int rc = sqlite3_prepare_v2(db, p_sql, -1, r_statement, r_tail);
	preparing_query = false;
	return rc;
}

Error SQL_Client_SQLite::run_command(const CharString &p_sql, const Vector<Variant> &p_values) {
	int rc;
	if (p_values.size() == 0) {
		// Runs every statement of the text in turn, as scripts write them.
		rc = run_each_statement(p_sql.get_data());
	} else {
		// The statement is finalised at the block's end, before its connection may be closed.
		PreparedStatement command;
		const char *tail = nullptr;
		rc = prepare(p_sql.get_data(), &command.statement, &tail);
		if (rc == SQLITE_OK && (!command.statement || !only_separators(tail))) {
			// The values belong to exactly one statement; more text would run unbound or not at all.
			ERR_PRINT("Values are bound to one statement only.");
			return ERROR_QUERY_FAILED;
		}
		if (rc == SQLITE_OK) {
			if (bind_values(command.statement, p_values) != OK) {
				return ERROR_QUERY_FAILED;
			}
			rc = step_to_end(command.statement);
		}
	}
	if (rc != SQLITE_OK) {
		// The message lives in the connection: copy it before the connection goes.
		String message = String::utf8(sqlite3_errmsg(db));
		release_connection();
		ERR_PRINT(message.utf8().get_data());
	}
	ERR_FAIL_COND_V(rc!=0, ERROR_QUERY_FAILED);
	return OK;
}

int SQL_Client_SQLite::run_each_statement(const char *p_sql) {
	int rc = SQLITE_OK;
	for (const char *next = p_sql; rc == SQLITE_OK && next && *next;) {
		PreparedStatement command;
		rc = prepare(next, &command.statement, &next);
		if (rc == SQLITE_OK && command.statement) { // none for a comment or an empty statement
			rc = step_to_end(command.statement);
		}
	}
	return rc;
}

Error SQL_Client_SQLite::run_select(const CharString &p_sql, const Vector<Variant> &p_values) {
	// A fresh connection reads the schema while preparing, so this is where a
	// locked database is usually met and waited out.
	int rc = prepare(p_sql.get_data(), &statement, nullptr);
	if (rc == SQLITE_OK && !statement) {
		rc = SQLITE_MISUSE; // nothing but white space or a comment after all
	}
	if (rc == SQLITE_OK && bind_values(statement, p_values) != OK) {
		rc = SQLITE_MISUSE;
	}
	if (rc != SQLITE_OK) {
		release_connection();
	}
	ERR_FAIL_COND_V(rc!=0, ERROR_QUERY_FAILED);
	// The first row, or the end; a row that cannot be read fails the query,
	// since the caller would otherwise take it for an empty result.
	cursor_next();
	return cursor_error;
}

/* Cursor */

bool SQL_Client_SQLite::cursor_next() {
	ERR_FAIL_COND_V(!db, false);
	if (!statement) {
		return false;
	}
	int rc = sqlite3_step(statement);
	// None left when the database stayed busy past the time allowed.
	int max_attempts = is_busy(rc) ? 0 : 1;
	if (rc == SQLITE_ROW) {
		return true;
	}
	if (rc != SQLITE_DONE) {
		// Busy for too long, or any other failure: the rest of the rows are
		// out of reach, so the cursor ends here and says why.
		cursor_error = ERROR_QUERY_FAILED;
		if (max_attempts != 0) {
			ERR_PRINT(sqlite3_errmsg(db));
		}
	}
	release_connection();
	ERR_FAIL_COND_V(max_attempts==0, false);
	return false;
}

String SQL_Client_SQLite::cursor_get_column_name(int p_column) {
	ERR_FAIL_COND_V(!statement, "");
	ERR_FAIL_INDEX_V(p_column, sqlite3_column_count(statement), "");
	return String::utf8(sqlite3_column_name(statement, p_column));
}

Variant::Type SQL_Client_SQLite::cursor_get_column_type(int p_column) {
	ERR_FAIL_COND_V(!statement, Variant::NIL);
	ERR_FAIL_INDEX_V(p_column, sqlite3_column_count(statement), Variant::NIL);
	return variant_type_of(sqlite3_column_type(statement, p_column));
}

Error SQL_Client_SQLite::cursor_get_column(int p_column, Variant &r_value) {
	r_value = Variant();
	ERR_FAIL_COND_V(!db, ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(!statement, ERR_UNCONFIGURED);
	ERR_FAIL_INDEX_V(p_column, sqlite3_column_count(statement), ERR_INVALID_PARAMETER);
	switch (sqlite3_column_type(statement, p_column)) {
		case SQLITE_INTEGER:
			r_value = Variant(sqlite3_column_int(statement, p_column));
			break;
		case SQLITE_FLOAT:
			r_value = Variant(sqlite3_column_double(statement, p_column));
			break;
		case SQLITE_TEXT: {
			const char *text = (const char *)sqlite3_column_text(statement, p_column);
			// A text holding a 0 byte reads up to it. In a row the object
			// store wrote, it would end there with the rest unread: the row is
			// damaged.
			int length = sqlite3_column_bytes(statement, p_column);
			if (is_reading_stored_rows() && text && length > 0 && memchr(text, 0, (size_t)length)) {
				ERR_PRINT("A stored text holds a 0 byte before its end: the row is damaged.");
				return ERR_FILE_CORRUPT;
			}
			r_value = Variant(text ? String::utf8(text) : String());
		} break;
		case SQLITE_BLOB: {
			const uint8_t *data = (const uint8_t *)sqlite3_column_blob(statement, p_column);
			int length = sqlite3_column_bytes(statement, p_column);
			// A Variant holds no empty array: an empty blob reads as NIL.
			if (data && length > 0) {
				DVector<uint8_t> bytes;
				Error err = bytes.resize(length);
				ERR_FAIL_COND_V(err != OK, err);
				bytes.write_lock();
				uint8_t *dst = bytes.write();
				if (dst) {
					memcpy(dst, data, (size_t)length);
				}
				bytes.write_unlock();
				ERR_FAIL_COND_V(!dst, ERR_OUT_OF_MEMORY);
				r_value.set_byte_array(bytes);
			}
		} break;
		default:
			break;
	}
	return OK;
}

bool SQL_Client_SQLite::cursor_is_at_end() {
	return !statement;
}

void SQL_Client_SQLite::cursor_close() {
	ERR_FAIL_COND(!db);
	end_statement();
}

Error SQL_Client_SQLite::cursor_get_error() const {
	return cursor_error;
}

/* Other services */

int SQL_Client_SQLite::get_last_insert_ID(String p_table, String p_column) const {
	(void)p_table;
	(void)p_column;
	return last_insert_id;
}

String SQL_Client_SQLite::get_custom_string(CustomString p_which) {
	if (p_which == CUSTOM_CURRENT_TIMESTAMP) {
		return "current_timestamp";
	}
	return "";
}

String SQL_Client_SQLite::get_store_identity() const {
	if (typeid(*this) != typeid(SQL_Client_SQLite)) {
		return String();
	}
	// SQLite opens these as a new, private database on every connection.
	if (path.empty() || path == ":memory:") {
		return String();
	}
	// Asked anew each time: every statement opens the file at the path, so
	// the store is the file there now (none while it is missing, another
	// once another file was put there). SQLite writes its own saves into
	// the file in place: the same file keeps its identity. Its birth tells
	// it from a file made later at its inode, once it was deleted.
	uint64_t device, inode;
	String birth;
	if (!FileAccess::identify(path, device, inode, birth)) {
		return String();
	}
	char identity[64];
	snprintf(identity, sizeof(identity), "sqlite:%llu:%llu", (unsigned long long)device, (unsigned long long)inode);
	return birth.empty() ? String(identity) : String(identity) + ":" + birth;
}

String SQL_Client_SQLite::make_blob(const uint8_t *p_data, int p_length) {
	static const char digits[] = "0123456789ABCDEF";
	String blob = "x'";
	for (int i = 0; p_data && i < p_length; i++) {
		blob += (String::CharType)digits[p_data[i] >> 4];
		blob += (String::CharType)digits[p_data[i] & 0xF];
	}
	blob += (String::CharType)'\'';
	return blob;
}

/* Transactions */

Error SQL_Client_SQLite::run_control(const char *p_sql) {
	int rc = sqlite3_exec(db, p_sql, nullptr, nullptr, nullptr);
	if (rc != SQLITE_OK) {
		ERR_PRINT(sqlite3_errmsg(db));
	}
	ERR_FAIL_COND_V(rc!=0, ERROR_QUERY_FAILED);
	return OK;
}

Error SQL_Client_SQLite::transaction_begin() {
	ERR_FAIL_COND_V(in_transaction, ERR_ALREADY_IN_USE);
	release_connection();
	cursor_error = OK;
	Error err = open_connection();
	if (err != OK) {
		return err;
	}
	err = run_control("BEGIN IMMEDIATE");
	if (err != OK) {
		release_connection();
		return err;
	}
	in_transaction = true;
	return OK;
}

Error SQL_Client_SQLite::transaction_end() {
	ERR_FAIL_COND_V(!in_transaction, ERR_UNCONFIGURED);
	// An unfinished select would keep the commit from completing.
	end_statement();
	Error err = run_control("COMMIT");
	// A commit that could not be made leaves the transaction open: closing
	// the connection rolls it back, so nothing of it stays half-written.
	close_connection();
	return err;
}

Error SQL_Client_SQLite::transaction_cancel() {
	ERR_FAIL_COND_V(!in_transaction, ERR_UNCONFIGURED);
	end_statement();
	Error err = run_control("ROLLBACK");
	close_connection();
	return err;
}
