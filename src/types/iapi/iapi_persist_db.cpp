// IAPI_Persist: saving and loading through the object database, the instance cache of the shared types, and the loads set aside while the reclaim hook runs.
#include "fileio/deserializer.h"
#include "fileio/variant_serialize.h"
#include "types/iapi/iapi_db.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/slot_reclaim.h"
#include "types/lock_wait.h"
#include "types/reentry_guard.h"
#include "types/save_load_state.h"
#include "types/script_errors.h"
#include "types/scoped_value.h"

namespace {

// The ids being loaded by this thread's load. Reading an object's properties
// loads the objects it references; stored objects that reference each other
// would otherwise load each other again until the stack runs out.
bool is_loading(int p_id) {
	return SaveLoadState::current().loads.has(p_id);
}

static_assert(IAPI_Persist::MAX_LOAD_OBJECTS == 16384, "the refusal's report names the bound");

} // namespace

IAPI_LoadSession::IAPI_LoadSession() :
		outermost(SaveLoadState::current().load_session) {
	if (!outermost) {
		outermost = this;
		IAPI_LoadSession *&session = SaveLoadState::current().load_session;
		session = this;
	}
}

IAPI_LoadSession::~IAPI_LoadSession() {
	if (outermost == this) {
		SaveLoadState::current().load_session = nullptr;
	}
	// The handles the session kept go now: objects that nothing the load
	// returned holds (a refused or failed load) are destroyed with them.
}

void (*SlotReclaim::hook)() = nullptr;

void SlotReclaim::run() {
	if (!hook) {
		return;
	}
	// Code that the hook runs belongs to no load or save of this thread: what
	// it loads is neither shared with nor counted against one, nor refused as
	// a stored object met again inside itself.
	SaveLoadState::Aside aside;
	hook();
}

bool IAPI_LoadSession::admit_object() {
	IAPI_LoadSession *s = SaveLoadState::current().load_session;
	if (!s) {
		return true;
	}
	if (s->refused) {
		return false;
	}
	if (s->created >= IAPI_Persist::MAX_LOAD_OBJECTS) {
		s->refused = true;
		ERR_PRINT("One load may create at most 16384 objects: the rest of it is refused.");
		return false;
	}
	s->created++;
	return true;
}

bool IAPI_LoadSession::is_refused() {
	const IAPI_LoadSession *s = SaveLoadState::current().load_session;
	return s && s->refused;
}

namespace {

// The session's key of a stored object: its id, then its store's key (any text).
String session_key(const String &p_store, int p_id) {
	return String::num(p_id, 0) + ":" + p_store;
}

} // namespace

IAPIRef IAPI_LoadSession::find(const String &p_store, int p_id) {
	IAPI_LoadSession *s = SaveLoadState::current().load_session;
	const IAPIRef *object = s ? s->loaded.getptr(session_key(p_store, p_id)) : nullptr;
	return object ? *object : IAPIRef();
}

IAPIRef IAPI_LoadSession::remember(const String &p_store, int p_id, const IAPIRef &p_object) {
	IAPI_LoadSession *s = SaveLoadState::current().load_session;
	if (!s || p_object.is_null()) {
		return IAPIRef();
	}
	String key = session_key(p_store, p_id);
	const IAPIRef *had = s->loaded.getptr(key);
	IAPIRef previous = had ? *had : IAPIRef();
	s->loaded.set(key, p_object);
	return previous;
}

void IAPI_LoadSession::restore(const String &p_store, int p_id, const IAPIRef &p_previous) {
	IAPI_LoadSession *s = SaveLoadState::current().load_session;
	if (!s) {
		return;
	}
	String key = session_key(p_store, p_id);
	if (p_previous.is_null()) {
		s->loaded.erase(key);
	} else {
		s->loaded.set(key, p_previous);
	}
}

int IAPI_LoadSession::get_lost_count() {
	return SaveLoadState::current().lost_references;
}

void IAPI_LoadSession::set_lost_count(int p_count) {
	SaveLoadState::current().lost_references = p_count;
}

void IAPI_LoadSession::count_lost() {
	SaveLoadState::current().lost_references++;
}

const char *const IAPI_InstancingCheck::INSTANCING_PARAM = "instance_from";

IAPI_InstancingCheck::IAPI_InstancingCheck() :
		set(SaveLoadState::current().instanced, &instanced) {
}

void IAPI_InstancingCheck::note(const Variant &p_value) {
	SaveLoadState::Walks &state = SaveLoadState::current();
	if (state.instanced) {
		state.instanced->push_back(IAPI_InstancedScene{ p_value.get_int(), state.write_depth });
	}
}

void IAPI_InstancingCheck::found(const Variant &p_value) {
	SaveLoadState::Walks &state = SaveLoadState::current();
	if (state.instancing_scan) {
		state.instancing_scan->push_back(IAPI_InstancedScene{ p_value.get_int(), state.read_depth });
	}
}

namespace {

// Stands for a stored object while its block is scanned: the database reads
// the block into it, and it reads the block without setting anything.
class InstancingScan : public IAPI {
	IOBJ_TYPE(InstancingScan, IAPI);

public:
	List<IAPI_InstancedScene> *instanced = nullptr;
	bool read = false; // the database reached the block
	Error scanned = OK;

	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	Error deserialize(Deserializer *p_deserializer) override {
		ScopedValue<List<IAPI_InstancedScene> *> scanning(SaveLoadState::current().instancing_scan, instanced);
		read = true;
		scanned = IAPI_InstancingCheck::skip_property_block(p_deserializer);
		return scanned;
	}
};

// Whether a database's answer means that what is stored under an id is not
// there or does not read, as opposed to a database that could not be asked
// (busy, held by another program, out of memory). A file database's object
// file removed behind its back does not open.
bool is_unreadable(Error p_err) {
	switch (p_err) {
		case ERR_DOES_NOT_EXIST:
		case ERR_FILE_NOT_FOUND:
		case ERR_FILE_CANT_OPEN:
		case ERR_FILE_CORRUPT:
		case ERR_FILE_EOF:
		case ERR_INVALID_DATA:
			return true;
		default:
			return false;
	}
}

Error scan_answer(Error p_err) {
	return is_unreadable(p_err) ? ERR_LINK_FAILED : p_err;
}

// The depth-first walk of check: p_path holds the scenes whose loads would
// run around the next one. ERR_LINK_FAILED when one of p_scenes is on it.
// p_done holds each scene read, with the nesting it was read at.
Error walk_instancing(const List<IAPI_InstancedScene> &p_scenes, List<int> &p_path, Table<int, int> &p_done, IAPI_DB *p_db, int &r_budget) {
	for (const List<IAPI_InstancedScene>::Iterator *it = p_scenes.begin(); it; it = it->next()) {
		int id = it->get().id;
		for (const List<int>::Iterator *on = p_path.begin(); on; on = on->next()) {
			if (on->get() == id) {
				ERR_PRINT("A scene's instances lead back to a scene that would be loading: the save is refused.");
				return ERR_LINK_FAILED;
			}
		}
		// A scene read once is read again only where it lies deeper.
		int depth = it->get().depth;
		const int *read_at = p_done.getptr(id);
		if ((read_at && *read_at >= depth) || r_budget <= 0) {
			continue;
		}
		r_budget--;
		List<IAPI_InstancedScene> next;
		Error err = IAPI_InstancingCheck::scan(id, depth, p_db, &next);
		if (err == ERR_LINK_FAILED) {
			// The instance's creation would fail, and the whole object with it.
			ERR_PRINT("A scene's instance is of a stored scene that cannot be read whole where its load would read it: the save is refused.");
			return err;
		}
		if (err != OK) {
			ERR_PRINT("The stored scenes that a scene instances could not be read: the save answers the database's failure.");
			return err;
		}
		if (!next.empty()) {
			p_path.push_back(id);
			err = walk_instancing(next, p_path, p_done, p_db, r_budget);
			p_path.erase(p_path.back());
			if (err != OK) {
				return err;
			}
		}
		p_done.set(id, depth);
	}
	return OK;
}

} // namespace

Error IAPI_InstancingCheck::skip_property_block(Deserializer *p_deserializer) {
	// Held to the stream's end where a load of the block would be.
	Deserializer::BlockEnd block_end(p_deserializer);
	p_deserializer->get_string();
	String name = p_deserializer->get_string();
	while (p_deserializer->get_error() == OK && !name.empty()) {
		Variant value;
		p_deserializer->get_variant(value);
		name = p_deserializer->get_string();
	}
	block_end.check();
	return p_deserializer->get_error();
}

Error IAPI_InstancingCheck::scan(int p_id, int p_depth, IAPI_DB *p_db, List<IAPI_InstancedScene> *r_instanced) {
	ERR_FAIL_COND_V(!p_db, ERR_UNCONFIGURED);
	// Read on a state of its own: the scan is no part of the save around it.
	SaveLoadState::Aside aside;
	// The block is read at the nesting the load would read it at, so that
	// it meets the load's bound where the load would.
	SaveLoadState::Walks &state = SaveLoadState::current();
	state.read_depth = p_depth;
	state.total_depth += p_depth;
	String type;
	Error err = p_db->get_type(p_id, type);
	if (err != OK) {
		return scan_answer(err);
	}
	Table<String, Variant> params;
	err = p_db->get_creation_params(p_id, params);
	if (err != OK) {
		return scan_answer(err);
	}
	const Variant *from = params.getptr(INSTANCING_PARAM);
	if (from) {
		r_instanced->push_back(IAPI_InstancedScene{ from->get_int(), p_depth });
	}
	IRef<InstancingScan> scanner = iref_from_new<InstancingScan>(memnew(InstancingScan));
	ERR_FAIL_COND_V(scanner.is_null(), ERR_OUT_OF_MEMORY);
	scanner->instanced = r_instanced;
	err = p_db->load(IAPIRef(scanner), p_id);
	if (scanner->read && scanner->scanned != OK) {
		return ERR_LINK_FAILED; // the block does not read whole: nor would the instance's
	}
	return scan_answer(err);
}

Error IAPI_InstancingCheck::check(int p_id, IAPI_DB *p_db) {
	if (instanced.empty() || !p_db) {
		return OK;
	}
	List<int> path;
	if (p_id != OBJ_INVALID_ID) {
		path.push_back(p_id);
	}
	Table<int, int> done;
	int budget = MAX_SCANNED;
	return walk_instancing(instanced, path, done, p_db, budget);
}

Error IAPI_Persist::save(IAPIRef p_obj, String p_path) {
	ERR_FAIL_COND_V(!db, ERR_UNCONFIGURED);
	// Every database reads the object at once: an empty handle would be used.
	ERR_FAIL_COND_V(p_obj.is_null(), ERR_INVALID_PARAMETER);
	LockWait wait; // with the saves of what it refers to
	// Known before the save: script code that it runs may set another database.
	String store = store_key(db);
	Error err = db->save(p_obj, p_path);
	if (err == OK) {
		// What the store holds under the id is this object's now: another live
		// object of its type shared as that stored object no longer is.
		String type = p_obj->persist_as();
		if (is_type_cached(type)) {
			StoreLock lock(this);
			IObjShared **entry = singleton_cache.getptr(cache_str(store, type, p_obj->get_ID()));
			if (entry && *entry != p_obj.get_ishared()) {
				cache_drop(*entry);
			}
		}
	}
	return err;
}

IAPIRef IAPI_Persist::load(String p_path, IAPIRef p_instance) {
	load_error = ERR_UNCONFIGURED;
	ERR_FAIL_COND_V(!db, IAPIRef());
	// The lookup and the load wait for another program's lock once, together.
	LockWait wait;
	// A script's database client may run already.
	ScriptErrors::Load script_errors;
	StoreLock lock(this);
	int id = db->get_ID(p_path);
	Error lookup = id == OBJ_INVALID_ID ? db->get_lookup_error() : OK;
	if (lookup != OK && lookup != ERR_DOES_NOT_EXIST) {
		// The database could not tell: nothing is known of the path.
		load_error = lookup;
		script_errors.answer(FAILED);
		return IAPIRef();
	}
	IAPIRef res = load(id, p_instance);
	if (id == OBJ_INVALID_ID) {
		load_error = ERR_DOES_NOT_EXIST;
	}
	script_errors.answer(res.is_null() ? FAILED : OK);
	return res;
}

IAPIRef IAPI_Persist::load(int p_id, IAPIRef p_instance) {
	LockWait wait;
	// Creation functions and setters may be script code.
	ScriptErrors::Load script_errors;
	load_error = OK;
	IAPIRef res = load_stored(p_id, p_instance);
	// The failure noted last is this load's own (those of the loads inside
	// it come before); one that noted none failed in the store.
	load_error = !res.is_null() ? OK : (load_error != OK ? load_error : FAILED);
	script_errors.answer(res.is_null() ? FAILED : OK);
	return res;
}

IAPIRef IAPI_Persist::load_stored(int p_id, IAPIRef p_instance) {
	ERR_FAIL_COND_V(!db, IAPIRef());
	IAPI_LoadSession session;
	StoreLock lock(this);
	IAPIRef res;

	if (IAPI_LoadSession::is_refused()) {
		return IAPIRef(); // reported once, where the load passed its bound
	}
	// The id names an object of this database's store only.
	IAPI_DB *asked = db;
	unsigned long long asked_serial = db->get_serial();
	String store = store_key(db);
	if (p_instance.is_null()) {
		// A second reference within one load, or one back to an object whose
		// properties are being read: the object it already made.
		IAPIRef shared = IAPI_LoadSession::find(store, p_id);
		if (!shared.is_null()) {
			return shared;
		}
	}
	// Loads of one id inside each other that no instance of the load can
	// answer (each into an instance of its own) would recur without end.
	ERR_FAIL_COND_V(is_loading(p_id), IAPIRef());
	ReentryGuard<int> scope(SaveLoadState::current().loads, p_id);

	String type;
	Error err = db->get_type(p_id, type);
	load_error = err != OK ? err : load_error;
	ERR_FAIL_COND_V(err!=OK, res);
	// Copied out: a creation function may register further types.
	const TypeInfo *info = type_info_table.getptr(type);
	bool cached = info && info->cached;
	IAPI_InstanceFunc instance_func = info ? info->instance_func : nullptr;

	if (!p_instance.is_null()) {
		// A given instance is the caller's: the cache neither lends nor takes
		// it. Nothing is made, so the type need not be one the store can make
		// (a map, an item scene).
		ERR_FAIL_COND_V(!p_instance->is_type(type), IAPIRef());
		res = p_instance;
	} else {
		ERR_FAIL_COND_V(!type_info_table.has(type), res);
		if (cached) {
			IObjShared **entry = singleton_cache.getptr(cache_str(store, type, p_id));
			if (entry && (*entry)->obj) {
				return IAPIRef(static_cast<IAPI *>((*entry)->obj));
			}
		}
		Table<String, Variant> params;
		err = db->get_creation_params(p_id, params);
		load_error = err != OK ? err : load_error;
		ERR_FAIL_COND_V(err!=OK, res);
		if (!IAPI_LoadSession::admit_object()) {
			return IAPIRef();
		}
		res = instance_func(type, params);
		ERR_FAIL_COND_V(res.is_null(), IAPIRef());
	}

	// A creation function may be script code that set another database:
	// the object is read from the one the load goes on with, and known by
	// its store.
	ERR_FAIL_COND_V(!db, IAPIRef());
	if (db != asked || db->get_serial() != asked_serial) {
		store = store_key(db);
	}
	// Entered before its properties are read, so that stored objects which
	// refer to each other come back linked: a reference back to this one,
	// met while they are read, gives this object. A given instance is this
	// load's only while it runs.
	IAPIRef previous = IAPI_LoadSession::remember(store, p_id, res);
	bool enters_cache = cached && p_instance.is_null();
	String key = cached ? IAPI_Persist::cache_str(store, type, p_id) : String();
	if (enters_cache) {
		cache_enter(key, res.get_ishared());
	} else if (!p_instance.is_null()) {
		// Filled from another stored object, the instance is no longer the
		// one shared as what it held before; loaded again from that same
		// one, it stays.
		const String *had = cache_keys.getptr((int)(res.get_ishared() - iapi_refs));
		if (had && *had != key) {
			cache_drop(res.get_ishared());
		}
	}
	// What the object's own references lose is its own: the value that
	// referred to it lost nothing.
	{
		IAPI_LostCountScope own_losses;
		err = db->load(res, p_id);
	}
	load_error = err != OK ? err : load_error;

	if (err != OK || !p_instance.is_null()) {
		IAPI_LoadSession::restore(store, p_id, previous);
	}
	if (err != OK) {
		// A half-read object that something took meanwhile is no stored
		// object, a given instance no more than a new one.
		cache_drop(res.get_ishared());
	}
	ERR_FAIL_COND_V(err!=OK, IAPIRef());
	return res;
}
