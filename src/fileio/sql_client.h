// The abstract connection to an SQL database: one statement at a time, the rows of a select through one cursor.
#ifndef SQL_CLIENT_H
#define SQL_CLIENT_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/string/rstring.h"
#include "types/variant.h"
#include "types/vector.h"

// Values cross as Variant: INT, REAL, STRING, BYTE_ARRAY or NIL. Only one
// cursor exists at a time: every query ends the previous one.
class SQL_Client {
public:
	enum CustomString {
		CUSTOM_CURRENT_TIMESTAMP = 0,
	};

	// Runs one statement. A select opens the cursor on its first row. The
	// values are bound in order to the statement's "?" parameters; values are
	// never pasted into the text. A statement given without values runs as
	// written. A select whose first row cannot be read fails: its cursor is
	// then at its end.
	virtual Error query(String p_statement, const Vector<Variant> &p_values = Vector<Variant>()) = 0;
	// The row id of the row this client inserted last; -1 before any insert.
	virtual int get_last_insert_ID(String p_table, String p_column) const = 0;
	// Moves to the next row; false at the end and when the row cannot be read
	// (cursor_get_error tells them apart). After false the cursor is at its end.
	virtual bool cursor_next() = 0;
	virtual String cursor_get_column_name(int p_column) = 0;
	// The Variant type of the column's value in the current row.
	virtual Variant::Type cursor_get_column_type(int p_column) = 0;
	// The column's value in the current row; NIL on failure.
	virtual Error cursor_get_column(int p_column, Variant &r_value) = 0;
	// True when no row is available.
	virtual bool cursor_is_at_end() = 0;
	virtual void cursor_close() = 0;
	virtual String get_custom_string(CustomString p_which) = 0;
	// The bytes as an SQL blob literal, for statements that scripts write themselves.
	virtual String make_blob(const uint8_t *p_data, int p_length) = 0;
	// Statements between begin and end take effect together at end, or not at
	// all after cancel. Only one transaction at a time.
	virtual Error transaction_begin() = 0;
	virtual Error transaction_end() = 0;
	virtual Error transaction_cancel() = 0;
	// Why the last cursor ended: OK while it has rows and after it ran out of
	// them normally; an error when a row could not be read, so that a caller
	// that read until the end can tell a complete result from a cut one.
	virtual Error cursor_get_error() const { return OK; }
	// A text that names the database this client reaches, the same for every
	// client on it however its name was spelled, another for a database made
	// anew where a deleted one was; "" when the client cannot
	// vouch for one (one written in script code, a database of its own for
	// each connection).
	virtual String get_store_identity() const { return String(); }

	// For the object store's reads of the rows it wrote itself, for its
	// scope: a text there that holds a 0 can only be damage, and the client
	// answers ERR_FILE_CORRUPT for it. Any other read of a text gives it up to
	// its first 0, as SQLite's own text functions read it.
	class StoredRowRead {
		SQL_Client *client;

	public:
		explicit StoredRowRead(SQL_Client *p_client) :
				client(p_client) {
			client->stored_row_reads++;
		}
		~StoredRowRead() { client->stored_row_reads--; }
		StoredRowRead(const StoredRowRead &) = delete;
		StoredRowRead &operator=(const StoredRowRead &) = delete;
	};
	bool is_reading_stored_rows() const { return stored_row_reads > 0; }

	virtual ~SQL_Client() {}

private:
	int stored_row_reads = 0;
};

#endif
