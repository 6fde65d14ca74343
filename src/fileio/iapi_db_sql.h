// IAPI_DB_SQL: the object database kept in the tables "objects" and "dependencies" of an SQL database.
#ifndef IAPI_DB_SQL_H
#define IAPI_DB_SQL_H

#include "types/iapi/iapi_db.h"

class SQL_Client;

// The database file must hold the two tables; they are never created or
// altered here. "objects" has the columns "id" (the row id), "path" (unique
// normalised path), "type", "creation_params" and "data" (blobs in the
// memory form; the property block written with USAGE_DATABASE);
// "dependencies" one row ("id", "depends_id") per dependency of an object.
// Every value reaches the client as a bound parameter. Paths are only keys:
// no file is ever named after one. While an operation runs, a script (the
// client's or an object's) cannot delete the database. Main thread only; no locks.
class IAPI_DB_SQL : public IAPI_DB {
	SQL_Client *sql_client; // not owned

	// The id whose row holds exactly this (already normalised) path, -1 for
	// none; a failed query is an error, never a free path.
	Error find_path(const String &p_path, int &r_id);
	// validate_insert_path, telling a failed query (r_err) from a taken path.
	String find_insert_path(int p_id, const String &p_path, Error &r_err);
	// The statements of one save, inside its transaction; r_id is the row's id.
	// A new object's row takes p_new_id when it is not -1 (its block refers
	// to it by that id), or fails when that id is taken meanwhile.
	Error save_rows(int p_id, String p_path, const String &p_type, const Variant &p_params,
			const Variant &p_data, const List<int> &p_dependencies, int p_new_id, int &r_id);
	// An id a running save has given its new object before its row is
	// written, -1 for none: rows that saves made meanwhile (by script code
	// the save called) take ids past it.
	int reserved_row = -1;
	// The id the next new row takes, past reserved_row, which it becomes;
	// -1 when the query fails.
	int next_row_id();

public:
	// Keeps the client, which must outlive the database. Reads nothing.
	// Becomes the IAPI_DB singleton.
	explicit IAPI_DB_SQL(SQL_Client *p_client);

	// The normal form: no white space at the ends, "/" in front, no "/" at
	// the end (one removed), no "//" (merged after that removal): "a//b/"
	// becomes "/a/b", a lone "/" the empty path.
	static String validate_path_syntax(String p_path);
	// The normalised path, or "/object_<id>" for an empty one, when it is free
	// or the object's own; else the first of it followed by "-2", "-3", and so
	// on up to "-10002" that is free or the object's own. "" when none is
	// free or the database fails.
	String validate_insert_path(int p_id, String p_path);

	// Stores the object in one transaction: its row (a new object gets the
	// row id as its id, once the transaction is committed) and its
	// dependency rows. An empty path keeps an object's stored path. A
	// failure anywhere undoes the whole save, reports and returns the error;
	// script code that the save called and that failed fails it with
	// ERR_FILE_CANT_WRITE.
	Error save(IRef<IAPI> p_iapi, String p_path) override;
	// ERR_DOES_NOT_EXIST without a report for an id without a row; a block
	// that cannot be read to its end is an error.
	Error load(IRef<IAPI> p_object, int p_id) override;
	Error get_type(int p_id, String &r_type) override;
	// The id of the normalised path, -1 if none (and after a failed query).
	int get_ID(String p_path) override;
	// "" for an id without a row (and after a failed query).
	String get_path(int p_id) override;
	// Renames the object to the normalised path. Its own path again is OK
	// with no change; a path another object holds is refused with
	// ERR_ALREADY_EXISTS; an id without a row changes nothing.
	Error set_path(int p_id, String p_path) override;
	// Replaces the table's contents with the stored pairs; an id without a
	// row gives OK and an empty table.
	Error get_creation_params(int p_id, Table<String, Variant> &r_params) override;
	// Replaces the list's contents with the matching objects (the filter as
	// given, not normalised). A prefix filter (p_exact false) is matched with
	// SQL's LIKE, so ASCII letters match either case, while "%", "_" and "\\"
	// in it match only themselves. A mode of neither kind gives OK and an
	// empty list; a failed query or a result cut short is an error and leaves
	// the list empty.
	Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter = "", bool p_exact = true) override;
	// The client's (SQL_Client::get_store_identity): two databases over
	// clients on one SQLite file agree. "" in a subclass (a script's), whose
	// operations may answer for another store.
	String get_store_identity() const override;
};

#endif
