// IAPI_DB: the interface of the object databases, where stored objects are found by id and by path.
#ifndef IAPI_DB_H
#define IAPI_DB_H

#include "types/error_list.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

// A back end keeps, per stored object, its id (0 or more), its path, the type
// name it persists as, its creation parameters (IAPI::serialize_creation_params),
// the ids it depends on (IAPI::get_dependency_list) and its property block
// (IAPI::serialize with the usage mask the back end chooses). The object store
// routes every save and load through one; the back end constructed last is
// also the process-wide singleton. Used from the main thread; no locks.
class IAPI_DB {
	static IAPI_DB *singleton;
	static unsigned long long last_serial;
	IAPI_DB *previous = nullptr; // the singleton again when this one goes
	unsigned long long serial; // this database's own, never 0

protected:
	Error lookup_error = OK; // set by the back ends' get_ID and get_path

public:
	// One entry of a listing.
	struct ListingElement {
		int id = OBJ_INVALID_ID;
		String path;
		String type; // the stored type name
	};

	enum ListingMode {
		LISTING_PATH = 0, // filter and sort by path
		LISTING_TYPE = 1, // filter by type
	};

	// Stores the object under the path; an object without an id gets one, set
	// on it with iapi_set_objid.
	virtual Error save(IRef<IAPI> p_object, String p_path) = 0;
	// Fills an already created instance with the stored properties of the id
	// (through IAPI::deserialize) and gives it that id.
	virtual Error load(IRef<IAPI> p_object, int p_id) = 0;
	// The stored type name of the id.
	virtual Error get_type(int p_id, String &r_type) = 0;
	// The id stored under the path, OBJ_INVALID_ID when there is none.
	virtual int get_ID(String p_path) = 0;
	// The path of the id, "" when there is none.
	virtual String get_path(int p_id) = 0;
	virtual Error set_path(int p_id, String p_path) = 0;
	// Fills the table with the stored creation parameters (name to value).
	virtual Error get_creation_params(int p_id, Table<String, Variant> &r_params) = 0;
	// Replaces the list's contents with the stored objects that match.
	virtual Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter = "", bool p_exact = true) = 0;

	// Why the last get_ID or get_path of this database answered -1 or "":
	// ERR_DOES_NOT_EXIST when nothing is stored under the path or id; any
	// other error when the database could not answer (busy past its wait,
	// held by another program), so that the answer tells nothing. OK after
	// a lookup that found its object, and always in a back end that does not
	// say (one written in script code).
	Error get_lookup_error() const { return lookup_error; }

	// A number that no other database made in this run has had: a stored id
	// names an object only together with the database that gave it, and a
	// database made where a destroyed one was is another.
	unsigned long long get_serial() const { return serial; }
	// Whether the database of that serial still exists (0: never).
	static bool is_serial_live(unsigned long long p_serial);
	// A text that names the store this database keeps its objects in, so
	// that a stored id names the same object through every database of this
	// program open on that store: two opened on it agree, however its name
	// was spelled, and databases on different stores differ (a store made
	// anew where a deleted one was among them, whatever it holds). "" when the
	// database cannot vouch for one (a back end written in script code, a
	// store it could not open): its ids then name objects only together
	// with this database itself (get_serial).
	virtual String get_store_identity() const { return String(); }

	// The back end constructed last that still lives (when it goes, the one
	// it took over from is again); null before the first and after the last.
	static IAPI_DB *get_singleton() { return singleton; }
	// For the back ends: gives the handle's object the id. An empty handle is
	// reported and nothing is set.
	static void iapi_set_objid(IRef<IAPI> p_object, int p_id);
	// How many ids iapi_set_objid has given in this run: an index of objects
	// by their stored ids is stale once this has moved.
	static uint64_t get_ids_given();

	// Becomes the singleton.
	IAPI_DB();
	// Leaves the singletons' chain: only a destroyed back end stops answering.
	virtual ~IAPI_DB();
};

#endif
