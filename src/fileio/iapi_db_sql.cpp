// IAPI_DB_SQL: objects and their dependencies as rows of an SQL database: path normal form, transactional saves, reads and listings.
#include "fileio/iapi_db_sql.h"

#include <typeinfo>

#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "fileio/sql_client.h"
#include "fileio/variant_serialize.h"
#include "types/iapi/iapi_persist.h"
#include "types/lock_wait.h"
#include "types/no_raise_scope.h"
#include "types/running_operation.h"
#include "types/script_errors.h"
#include "types/vector.h"

namespace {

template <class... A>
Vector<Variant> bound(const A &...p_values) {
	Vector<Variant> values;
	(values.push_back(Variant(p_values)), ...);
	return values;
}

Variant blob(const DVector<uint8_t> &p_bytes) {
	Variant v;
	v.set_byte_array(p_bytes);
	return v;
}

// For a LIKE prefix: the filter's own "%", "_" and "\" stand for themselves.
// The statement names "\" as its escape character.
String escape_like(String p_filter) {
	p_filter.replace("\\", "\\\\");
	p_filter.replace("%", "\\%");
	p_filter.replace("_", "\\_");
	return p_filter;
}

// Reads a blob column's bytes through a memory-form reader. An empty or null
// blob (which reads as NIL) is a block with nothing in it, so its reader
// fails at once. The blob holds one block: bytes after its end marker are
// damage.
class BlobReader {
	DVector<uint8_t> bytes;
	DeserializerBuffer *reader = nullptr;
	uint8_t none = 0;

public:
	explicit BlobReader(const Variant &p_value) {
		if (p_value.get_type() == Variant::BYTE_ARRAY) {
			bytes = p_value.get_byte_array();
		}
		bytes.read_lock();
		const uint8_t *data = bytes.read();
		reader = memnew(DeserializerBuffer(data ? data : &none, data ? bytes.size() : 0));
		if (reader) {
			reader->expect_block_end();
		}
	}
	~BlobReader() {
		if (reader) {
			memdelete(reader);
		}
		bytes.read_unlock();
	}
	Deserializer *get() const { return reader; }
	// A blob that does not read whole (cut, a text that is no UTF-8, bytes
	// after its end marker) is a damaged row, answered as the file database
	// answers a damaged object file.
	Error answer(Error p_err) const {
		if (p_err != OK && reader && reader->get_error() == ERR_INVALID_DATA) {
			return ERR_FILE_CORRUPT;
		}
		return p_err;
	}
};

// The client's transaction from a begin that succeeded to its end or
// cancel. A Lua error that unwinds the save in between (a script client's
// hook, a finaliser's error where the save or a getter allocates) cancels it
// as it passes: the client would refuse every later begin, and another
// connection would wait on its lock for good.
class Transaction {
	SQL_Client *client;
	bool open = false;

public:
	explicit Transaction(SQL_Client *p_client) :
			client(p_client) {}
	~Transaction() {
		if (open) {
			NoRaiseScope no_raise; // (a script client's cancel is script code)
			client->transaction_cancel();
		}
	}
	Error begin() {
		Error err = client->transaction_begin();
		open = err == OK;
		return err;
	}
	// (Left open while the client's call runs: an error that unwinds it
	// cancels.)
	Error end() {
		Error err = client->transaction_end();
		open = false;
		return err;
	}
	Error cancel() {
		Error err = client->transaction_cancel();
		open = false;
		return err;
	}
	Transaction(const Transaction &) = delete;
	Transaction &operator=(const Transaction &) = delete;
};

// The cursor of a select while its rows are read: a Lua error that unwinds
// the reading (a script client's hook) closes it as it passes, so its
// statement does not hold the file's read lock until the client's next query.
class OpenCursor {
	SQL_Client *client;
	bool open = true;

public:
	explicit OpenCursor(SQL_Client *p_client) :
			client(p_client) {}
	~OpenCursor() {
		if (open) {
			NoRaiseScope no_raise; // (a script client's hooks are script code)
			if (!client->cursor_is_at_end()) {
				client->cursor_close();
			}
		}
	}
	void close() {
		client->cursor_close();
		open = false;
	}
	// The cursor ended by itself (it ran out of rows, or the reading closed it).
	void ended() { open = false; }
	OpenCursor(const OpenCursor &) = delete;
	OpenCursor &operator=(const OpenCursor &) = delete;
};

// Runs a select of one column and takes the value of its first row.
// r_found tells whether there was a row.
Error select_one(SQL_Client *p_client, const char *p_statement, const Vector<Variant> &p_values, Variant &r_value, bool &r_found) {
	r_value = Variant();
	r_found = false;
	ERR_FAIL_COND_V(!p_client, ERR_UNCONFIGURED);
	Error err = p_client->query(p_statement, p_values);
	if (err != OK) {
		return err;
	}
	OpenCursor cursor(p_client);
	if (p_client->cursor_is_at_end()) {
		cursor.ended();
		return OK;
	}
	{
		SQL_Client::StoredRowRead own_row(p_client);
		err = p_client->cursor_get_column(0, r_value);
	}
	cursor.close();
	if (err != OK) {
		return err;
	}
	r_found = true;
	return OK;
}

} // namespace

IAPI_DB_SQL::IAPI_DB_SQL(SQL_Client *p_client) :
		sql_client(p_client) {
}

String IAPI_DB_SQL::validate_path_syntax(String p_path) {
	p_path = p_path.strip_edges();
	if (!p_path.empty() && p_path[0] != '/') {
		p_path = "/" + p_path;
	}
	if (!p_path.empty() && p_path[p_path.length() - 1] == '/') {
		p_path = p_path.left(p_path.length() - 1);
	}
	while (p_path.find("//") >= 0) {
		p_path.replace("//", "/");
	}
	return p_path;
}

Error IAPI_DB_SQL::find_path(const String &p_path, int &r_id) {
	r_id = OBJ_INVALID_ID;
	Variant id;
	bool found;
	Error err = select_one(sql_client, "SELECT id FROM objects WHERE path=?", bound(p_path), id, found);
	if (err == OK && found) {
		r_id = id.get_int();
	}
	return err;
}

String IAPI_DB_SQL::find_insert_path(int p_id, const String &p_path, Error &r_err) {
	String path = validate_path_syntax(p_path);
	if (path.empty()) {
		path = validate_path_syntax("object_" + String::num(p_id, 0));
	}
	int holder;
	Error err = find_path(path, holder);
	r_err = err;
	ERR_FAIL_COND_V(err!=OK, "");
	if (holder == OBJ_INVALID_ID || holder == p_id) {
		return path;
	}
	int retry = 1;
	for (; retry <= 10001; retry++) {
		String candidate = path + "-" + String::num(retry + 1, 0);
		err = find_path(candidate, holder);
		r_err = err;
		ERR_FAIL_COND_V(err!=OK, "");
		// The object's own "-2" is not taken: saved again, it stays there.
		if (holder == OBJ_INVALID_ID || holder == p_id) {
			return candidate;
		}
	}
	ERR_FAIL_COND_V(retry>10000, "");
	return "";
}

String IAPI_DB_SQL::validate_insert_path(int p_id, String p_path) {
	// Every operation calls the client, and a save or a load the object too, any
	// of them a script perhaps: none may delete the database under the operation.
	RunningOperation running(this);
	LockWait wait; // the operation's statements wait for another's lock once, together
	Error err;
	return find_insert_path(p_id, p_path, err);
}

/* Saving */

Error IAPI_DB_SQL::save(IRef<IAPI> p_iapi, String p_path) {
	RunningOperation running(this);
	LockWait wait;
	ERR_FAIL_COND_V(p_iapi.is_null(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!sql_client, ERR_UNCONFIGURED);
	// Script code that the save calls (the object's hooks, a script's client)
	// and that fails leaves the rows without what it did not give: nothing
	// of such a save is written.
	ScriptErrors::Save script_errors;
	int id = p_iapi->get_ID();

	// Everything that can fail without the database is done before the
	// transaction begins.
	String type = p_iapi->persist_as();
	ERR_FAIL_COND_V(!p_iapi->is_type( type ), ERR_INVALID_PARAMETER);
	// An object that no load could make again is not stored.
	Error stored_form = IAPI_Persist::check_stored_object(p_iapi.ptr());
	if (stored_form != OK) {
		return stored_form;
	}
	// A reference back to a new object met inside its own block is the id its
	// row will take; the scenes the block instances are checked before the
	// rows are written.
	VariantSerialize::SavedObject saved(p_iapi.ptr(), OBJ_INVALID_ID,
			[](void *p_db) { return static_cast<IAPI_DB_SQL *>(p_db)->next_row_id(); }, this);
	// (An error that skips the save leaves a later id reserved: a gap, no more.)
	struct KeepReserved {
		int &row;
		int outer;
		~KeepReserved() { row = outer; }
	} keep_reserved{ reserved_row, reserved_row };
	IAPI_InstancingCheck instancing;
	SerializerArray out;
	Error err = p_iapi->serialize_creation_params(&out);
	ERR_FAIL_COND_V(err!=OK, err);
	Variant params = blob(out.get_array());
	out.clear();
	// A value the writer had to leave out would be lost with the save.
	err = p_iapi->serialize(&out, IAPI::PropertyInfo::USAGE_DATABASE);
	ERR_FAIL_COND_V(err!=OK, err);
	Variant data = blob(out.get_array());
	List<int> dependencies;
	p_iapi->get_dependency_list(&dependencies);
	ERR_FAIL_COND_V(script_errors.seen(), ERR_FILE_CANT_WRITE);
	err = instancing.check(id, this);
	if (err != OK) {
		return err;
	}

	Transaction transaction(sql_client);
	err = transaction.begin();
	ERR_FAIL_COND_V(err!=OK, err);
	int saved_id = id;
	err = save_rows(id, p_path, type, params, data, dependencies, saved.is_used() ? saved.get_id() : OBJ_INVALID_ID, saved_id);
	if (err == OK && script_errors.seen()) {
		err = ERR_FILE_CANT_WRITE; // a script's client failed in a statement
	}
	if (err != OK) {
		// Nothing of a failed save stays: no row, no half of its dependencies.
		transaction.cancel();
		return err;
	}
	err = transaction.end();
	ERR_FAIL_COND_V(err!=OK, err);
	// Only now: a new object must not carry the id of a row that was rolled back.
	if (id == OBJ_INVALID_ID) {
		IAPI_DB::iapi_set_objid(p_iapi, saved_id);
	}
	return script_errors.answer(OK);
}

int IAPI_DB_SQL::next_row_id() {
	Variant largest;
	bool found;
	Error err = select_one(sql_client, "SELECT MAX(id) FROM objects", Vector<Variant>(), largest, found);
	ERR_FAIL_COND_V(err!=OK, OBJ_INVALID_ID);
	// (An empty table answers NULL, which reads as 0.)
	int id = found ? largest.get_int() : 0;
	if (id < reserved_row) {
		id = reserved_row;
	}
	ERR_FAIL_COND_V(id<0 || id>=0x7FFFFFFF, OBJ_INVALID_ID);
	reserved_row = id + 1;
	return reserved_row;
}

Error IAPI_DB_SQL::save_rows(int p_id, String p_path, const String &p_type, const Variant &p_params,
		const Variant &p_data, const List<int> &p_dependencies, int p_new_id, int &r_id) {
	Error err;
	if (p_id != OBJ_INVALID_ID) {
		err = sql_client->query("SELECT id FROM objects WHERE id=?", bound(p_id));
		ERR_FAIL_COND_V(err!=OK, err);
		OpenCursor cursor(sql_client);
		ERR_FAIL_COND_V(sql_client->cursor_is_at_end(), ERR_BUG);
		cursor.close();
		if (p_path == "") {
			Variant stored;
			bool found;
			err = select_one(sql_client, "SELECT path FROM objects WHERE id=?", bound(p_id), stored, found);
			ERR_FAIL_COND_V(err!=OK, err);
			p_path = stored.get_string();
		}
	}

	p_path = find_insert_path(p_id, p_path, err);
	if (err != OK) {
		return err;
	}
	ERR_FAIL_COND_V(p_path=="", ERR_BUG);

	if (p_id != OBJ_INVALID_ID) {
		err = sql_client->query("UPDATE objects SET path=?, type=?, creation_params=?, data=? WHERE id=?",
				bound(p_path, p_type, p_params, p_data, p_id));
		ERR_FAIL_COND_V(err!=OK, err);
		err = sql_client->query("DELETE FROM dependencies WHERE id=?", bound(p_id));
		ERR_FAIL_COND_V(err!=OK, err);
		r_id = p_id;
	} else if (p_new_id != OBJ_INVALID_ID) {
		// Another writer may have taken the id since the block was written.
		Variant holder;
		bool taken;
		err = select_one(sql_client, "SELECT id FROM objects WHERE id=?", bound(p_new_id), holder, taken);
		ERR_FAIL_COND_V(err!=OK, err);
		ERR_FAIL_COND_V(taken, ERR_ALREADY_IN_USE);
		err = sql_client->query("INSERT INTO objects (id, path, type, creation_params, data) VALUES (?, ?, ?, ?, ?)",
				bound(p_new_id, p_path, p_type, p_params, p_data));
		ERR_FAIL_COND_V(err!=OK, err);
		r_id = p_new_id;
	} else if (reserved_row != OBJ_INVALID_ID) {
		// A save around this one holds an id for its row: this row goes past it.
		int id = next_row_id();
		ERR_FAIL_COND_V(id==OBJ_INVALID_ID, ERR_DATABASE_CANT_READ);
		err = sql_client->query("INSERT INTO objects (id, path, type, creation_params, data) VALUES (?, ?, ?, ?, ?)",
				bound(id, p_path, p_type, p_params, p_data));
		ERR_FAIL_COND_V(err!=OK, err);
		r_id = id;
	} else {
		err = sql_client->query("INSERT INTO objects (path, type, creation_params, data) VALUES (?, ?, ?, ?)",
				bound(p_path, p_type, p_params, p_data));
		ERR_FAIL_COND_V(err!=OK, err);
		r_id = sql_client->get_last_insert_ID("objects", "ID");
	}

	for (const List<int>::Iterator *it = p_dependencies.begin(); it; it = it->next()) {
		err = sql_client->query("INSERT INTO dependencies (id, depends_id) VALUES (?, ?)", bound(r_id, it->get()));
		ERR_FAIL_COND_V(err!=OK, err);
	}
	return OK;
}

/* Reading */

Error IAPI_DB_SQL::load(IRef<IAPI> p_object, int p_id) {
	RunningOperation running(this);
	LockWait wait;
	ERR_FAIL_COND_V(p_object.is_null(), ERR_INVALID_PARAMETER);
	// A script's client and the object's setters may be script code.
	ScriptErrors::Load script_errors;
	Variant data;
	bool found;
	Error err = select_one(sql_client, "SELECT data FROM objects WHERE id=?", bound(p_id), data, found);
	ERR_FAIL_COND_V(err!=OK, err);
	if (!found) {
		return ERR_DOES_NOT_EXIST;
	}
	{
		BlobReader reader(data);
		err = reader.answer(p_object->deserialize(reader.get()));
	}
	ERR_FAIL_COND_V(err!=OK, err);
	IAPI_DB::iapi_set_objid(p_object, p_id);
	return script_errors.answer(OK);
}

Error IAPI_DB_SQL::get_type(int p_id, String &r_type) {
	RunningOperation running(this);
	LockWait wait;
	Variant type;
	bool found;
	Error err = select_one(sql_client, "SELECT type FROM objects WHERE id=?", bound(p_id), type, found);
	ERR_FAIL_COND_V(err!=OK, err);
	if (!found) {
		return ERR_DOES_NOT_EXIST;
	}
	r_type = type.get_string();
	return OK;
}

String IAPI_DB_SQL::get_path(int p_id) {
	RunningOperation running(this);
	LockWait wait;
	Variant path;
	bool found;
	Error err = select_one(sql_client, "SELECT path FROM objects WHERE id=?", bound(p_id), path, found);
	lookup_error = err != OK ? err : (found ? OK : ERR_DOES_NOT_EXIST);
	ERR_FAIL_COND_V(err!=OK, "");
	return found ? path.get_string() : String();
}

int IAPI_DB_SQL::get_ID(String p_path) {
	RunningOperation running(this);
	LockWait wait;
	int id;
	Error err = find_path(validate_path_syntax(p_path), id);
	// A failed query answers -1 too: the lookup's error tells it from a free path.
	lookup_error = err != OK ? err : (id == OBJ_INVALID_ID ? ERR_DOES_NOT_EXIST : OK);
	ERR_FAIL_COND_V(err!=OK, -1);
	return id;
}

Error IAPI_DB_SQL::set_path(int p_id, String p_path) {
	RunningOperation running(this);
	LockWait wait;
	String path = validate_path_syntax(p_path);
	int holder;
	Error err = find_path(path, holder);
	ERR_FAIL_COND_V(err!=OK, err);
	if (holder == p_id) {
		return OK;
	}
	// One path never names two objects.
	ERR_FAIL_COND_V(holder != -1, ERR_ALREADY_EXISTS);
	err = sql_client->query("UPDATE objects SET path=? WHERE id=?", bound(path, p_id));
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

Error IAPI_DB_SQL::get_creation_params(int p_id, Table<String, Variant> &r_params) {
	RunningOperation running(this);
	LockWait wait;
	r_params.clear();
	Variant params;
	bool found;
	Error err = select_one(sql_client, "SELECT creation_params FROM objects WHERE id=?", bound(p_id), params, found);
	ERR_FAIL_COND_V(err!=OK, err);
	if (!found) {
		return OK;
	}
	{
		BlobReader reader(params);
		err = IAPI::deserialize_creation_params(reader.get(), r_params);
		if (err == OK) {
			// A cut block reads as an empty name, which would end the pairs quietly.
			err = reader.get()->get_error();
		}
		err = reader.answer(err);
	}
	ERR_FAIL_COND_V(err!=OK, err);
	return OK;
}

namespace {

// The statement that lists the mode's objects in their promised order, and
// its bound values; null for a mode that lists nothing.
const char *listing_statement(IAPI_DB::ListingMode p_mode, const String &p_filter, bool p_exact, Vector<Variant> &r_values) {
	switch (p_mode) {
		case IAPI_DB::LISTING_PATH:
			if (p_filter.empty()) {
				return "SELECT id, path, type FROM objects ORDER BY path";
			}
			if (p_exact) {
				r_values = bound(p_filter);
				return "SELECT id, path, type FROM objects WHERE path=? ORDER BY path";
			}
			r_values = bound(escape_like(p_filter) + "%");
			return "SELECT id, path, type FROM objects WHERE path LIKE ? ESCAPE '\\' ORDER BY path";
		case IAPI_DB::LISTING_TYPE:
			if (p_filter.empty()) {
				// Objects of one type come in path order, on every machine.
				return "SELECT id, path, type FROM objects ORDER BY type, path";
			}
			if (p_exact) {
				r_values = bound(p_filter);
				return "SELECT id, path, type FROM objects WHERE type=? ORDER BY path";
			}
			r_values = bound(escape_like(p_filter) + "%");
			return "SELECT id, path, type FROM objects WHERE type LIKE ? ESCAPE '\\' ORDER BY path";
		default:
			return nullptr;
	}
}

// Appends the id, path and type of every row of the open query; OK, or the
// first error with the cursor closed.
Error read_listing_rows(SQL_Client *p_client, List<IAPI_DB::ListingElement> *p_list) {
	Error err = OK;
	OpenCursor cursor(p_client);
	while (err == OK && !p_client->cursor_is_at_end()) {
		Variant id, path, type;
		SQL_Client::StoredRowRead own_row(p_client);
		err = p_client->cursor_get_column(0, id);
		if (err == OK) {
			err = p_client->cursor_get_column(1, path);
		}
		if (err == OK) {
			err = p_client->cursor_get_column(2, type);
		}
		if (err != OK) {
			p_client->cursor_close();
			break;
		}
		IAPI_DB::ListingElement e;
		e.id = id.get_int();
		e.path = path.get_string();
		e.type = type.get_string();
		p_list->push_back(e);
		if (!p_client->cursor_next()) {
			// The end, or rows out of reach: the client tells which.
			err = p_client->cursor_get_error();
		}
	}
	cursor.ended(); // at its end, or closed above
	return err;
}

} // namespace

Error IAPI_DB_SQL::get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) {
	RunningOperation running(this);
	LockWait wait;
	ERR_FAIL_COND_V(!p_list, ERR_INVALID_PARAMETER);
	p_list->clear();
	ERR_FAIL_COND_V(!sql_client, ERR_UNCONFIGURED);

	Vector<Variant> values;
	const char *statement = listing_statement(p_mode, p_filter, p_exact, values);
	if (!statement) {
		return OK;
	}
	Error err = sql_client->query(statement, values);
	ERR_FAIL_COND_V(err!=OK, err);
	err = read_listing_rows(sql_client, p_list);
	if (err != OK) {
		p_list->clear(); // a listing cut short would pass for the whole one
	}
	ERR_FAIL_COND_V(err!=OK, err);
	return OK;
}

String IAPI_DB_SQL::get_store_identity() const {
	// A subclass's overrides may answer from anywhere: only this class vouches
	// that its ids are the client's database's.
	if (typeid(*this) != typeid(IAPI_DB_SQL) || !sql_client) {
		return String();
	}
	return sql_client->get_store_identity();
}
