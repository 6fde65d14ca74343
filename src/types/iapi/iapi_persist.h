// IAPI_Persist: the one object store: the 32768 object slots, the type registry and the front end to the object database.
#ifndef IAPI_PERSIST_H
#define IAPI_PERSIST_H

#include "os/memory.h"
#include "os/mutex.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iobj.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/table.h"
#include "types/scoped_value.h"
#include "types/variant.h"

class IAPI_DB;

// Makes an object of the type named p_type from its creation parameters and
// returns it in a handle; a null handle means nothing was made. A type with
// required parameters checks them here and refuses without them.
typedef IAPIRef (*IAPI_InstanceFunc)(const String &p_type, const Table<String, Variant> &p_params);

// Brackets one load on this thread: the outermost load or stored value read
// opens it and nested ones join it. Within it, every reference to one stored
// id resolves to the instance loaded for it first (while it is loaded into no
// given instance), from the moment that instance is made: a reference back to
// an object whose properties are still being read gives that object. Past
// IAPI_Persist::MAX_LOAD_OBJECTS new objects the rest of the load is refused
// after one report. Script code that the load calls loads on its own
// (SaveLoadState::Aside).
class IAPI_LoadSession {
	Table<String, IAPIRef> loaded; // the stored objects this load has loaded, kept alive to its end
	int created = 0;
	bool refused = false;
	IAPI_LoadSession *outermost;

public:
	IAPI_LoadSession();
	~IAPI_LoadSession();
	// Counts one object the current load is about to create. False, after
	// the report on the first refusal, once the bound is passed. True
	// outside any load.
	static bool admit_object();
	// True once the current load has been refused.
	static bool is_refused();
	// The instance this load already holds for the id in the store
	// (IAPI_Persist::store_key), or a null handle: an id names an object only
	// together with its store, and script code that the load runs may set
	// another database.
	static IAPIRef find(const String &p_store, int p_id);
	// Makes p_object the instance of the store's id for the rest of the
	// load, and gives the one it replaces (null for none).
	static IAPIRef remember(const String &p_store, int p_id, const IAPIRef &p_object);
	// Gives the store's id back the instance it had before remember (none if null).
	static void restore(const String &p_store, int p_id, const IAPIRef &p_previous);

	// How many stored objects that the values read so far on this thread's
	// state refer to could not be loaded (they read as null), counted where
	// the reading of a value meets them: the references inside a stored
	// object that is loaded are that object's own and are not counted. A
	// reader takes the count before and after its values and puts it back.
	static int get_lost_count();
	static void set_lost_count(int p_count);
	// The value reader met a stored reference whose object did not load.
	static void count_lost();
};

// A reader's hold on the count of lost references: the count stands again
// where it stood at the scope's start when the scope ends, also when a Lua
// error unwinds the reader, so that a reader outside answers only for its
// own losses.
class IAPI_LostCountScope {
	int at_start;

	IAPI_LostCountScope(const IAPI_LostCountScope &) = delete;
	IAPI_LostCountScope &operator=(const IAPI_LostCountScope &) = delete;

public:
	IAPI_LostCountScope() :
			at_start(IAPI_LoadSession::get_lost_count()) {}
	~IAPI_LostCountScope() { IAPI_LoadSession::set_lost_count(at_start); }
	// What the reads inside the scope have counted so far.
	int lost() const { return IAPI_LoadSession::get_lost_count() - at_start; }
};

// A stored scene that a block instances, and the nesting at which a load
// reads that scene's block into the instance: the nesting of the value that
// holds the instance.
struct IAPI_InstancedScene {
	int id;
	int depth;
};

// Watches a database save, for the life of the scope, for the stored scenes
// that the object's block instances (inline objects made with the creation
// parameter INSTANCING_PARAM, a scene's instances). A load of the object
// loads each of them into its instance while it runs, and theirs in turn,
// each block read one nesting level below the value that holds its instance;
// a scene met again inside itself that way is refused, and with it the whole
// object, which would never load again. The database asks check before it
// writes anything, and fails the save with its answer.
class IAPI_InstancingCheck {
	List<IAPI_InstancedScene> instanced;
	ScopedValue<List<IAPI_InstancedScene> *> set;

public:
	// The creation parameter that loads a stored object into the new one.
	static const char *const INSTANCING_PARAM;
	enum {
		// Stored scenes one check reads at most; past them it answers OK.
		MAX_SCANNED = 4096,
	};

	IAPI_InstancingCheck();
	IAPI_InstancingCheck(const IAPI_InstancingCheck &) = delete;
	IAPI_InstancingCheck &operator=(const IAPI_InstancingCheck &) = delete;
	// Called by IAPI::serialize_creation_params for each value of the
	// parameter that the running save writes.
	static void note(const Variant &p_value);
	// Called by the scan's read of a stored block for each value of the
	// parameter that it meets.
	static void found(const Variant &p_value);
	// OK, or an error after a report, when the object that the block written
	// is stored as (p_id, -1 for a new one) would not load again through the
	// stored scenes it instances: ERR_LINK_FAILED when it would instance a
	// scene inside itself, or one that is no longer stored or whose stored
	// form does not read whole, or when the loads of the scenes inside each
	// other would nest past the load's bound (VariantSerialize::MAX_NESTING);
	// the database's own error when it could not be read (busy, held by
	// another program).
	Error check(int p_id, IAPI_DB *p_db);
	// The scenes that the stored block of p_id instances, read through the
	// database without making or loading any object, as a load reads the
	// block at nesting p_depth. ERR_LINK_FAILED when nothing is stored under
	// p_id or what is stored there does not read whole at that nesting (as
	// the load of the instance would fail); the database's error when it
	// failed otherwise.
	static Error scan(int p_id, int p_depth, IAPI_DB *p_db, List<IAPI_InstancedScene> *r_instanced);
	// Reads over a property block as IAPI::deserialize reads it, making no
	// object; the deserializer's error.
	static Error skip_property_block(Deserializer *p_deserializer);
};

// Created once at start-up, before any object gets a handle; every IAPI object
// lives in one of its slots while it has handles. Registration, creation and
// loading hold the store's lock, which the same thread may take again (a
// creation function or a load may create and load further objects).
class IAPI_Persist : public IObjOwner {
public:
	enum {
		MAX_IAPIREFS = 32768,
		// Objects one load may create, following stored references and making
		// inline objects: half the slots, so that hostile stored data cannot
		// take every slot from the rest of the program.
		MAX_LOAD_OBJECTS = MAX_IAPIREFS / 2,
	};

	struct TypeInfo {
		String supplies; // another type this one can stand for, "" for none
		bool cached = false; // stored objects are shared while alive
		IAPI::MethodInfo creation_params;
		IAPI_InstanceFunc instance_func = nullptr;
	};

private:
	static IAPI_Persist *singleton;
	static int last_allocated; // the slot handed out last; the search starts there

	// Holds the store's lock for one operation; every way out releases it.
	class StoreLock {
		IAPI_Persist *store;

	public:
		explicit StoreLock(IAPI_Persist *p_store) :
				store(p_store) { store->_lock(); }
		~StoreLock() { store->_unlock(); }
	};

	// load's steps, without its watch of script errors.
	IAPIRef load_stored(int p_id, IAPIRef p_instance);

	Mutex *mutex = nullptr;
	// MAX_IAPIREFS slots, zeroed (a zeroed slot is a free one) and mapped as
	// they are first used.
	IObjShared *iapi_refs;
	int used_slots = 0;
	unsigned long long released_slots = 0;
	Table<String, TypeInfo> type_info_table;
	// The creation functions that a save of an object of the type asks to
	// make it again (set_creation_check).
	Table<String, IAPI_InstanceFunc> creation_checks;
	IAPI_DB *db = nullptr; // not owned
	IAPI_DB *made_db = nullptr; // what load_db made, while it is db: let go when load_db replaces it
	Error load_error = OK; // the answer of the last load, for get_load_error

	// The key that each slot with an entry in singleton_cache has it under,
	// by slot index: the entry goes with its object, whatever id or database
	// the object has come to since.
	Table<int, String> cache_keys;

protected:
	// Live objects of cached types by cache_str(store_key(database), type,
	// id); entries hold no count. Filled by the loads, emptied as the
	// objects' slots are released.
	Table<String, IObjShared *> singleton_cache;

	static String cache_str(const String &p_store, const String &p_type, int p_id);
	// Makes the slot the entry under p_key (the slot's own entry under
	// another key goes).
	void cache_enter(const String &p_key, IObjShared *p_slot);
	// Drops the slot's entry, if it has one.
	void cache_drop(IObjShared *p_slot);

public:
	// What the objects a database stores are known by in this run, with
	// their ids: the store it keeps them in (IAPI_DB::get_store_identity),
	// so that every database on one store shares them, or where it names
	// none, the database object itself (its serial), so that no other one
	// shares them.
	static String store_key(const IAPI_DB *p_db);

	static IAPI_Persist *get_singleton() { return singleton; }

	void _lock() override;
	void _unlock() override;
	// A free slot for an IAPI object, searched from the slot handed out last.
	// Null, after a report, for other objects or when every slot is taken.
	IObjShared *allocate_ishared(IObj *p_iobj) override;
	// Frees a slot whose count is 0, and drops the object's instance-cache entry
	// when that entry names this slot.
	void deallocate_ishared(IObjShared *p_iobj) override;
	// How many objects could get a slot now.
	int get_free_slot_count() const { return MAX_IAPIREFS - used_slots; }
	// How many times a slot has been freed: a change shows that a slot may
	// have come free since an earlier look, however it came.
	unsigned long long get_release_count() const { return released_slots; }

	// The first registration of a name stays; a second one, or one without a
	// creation function, is reported and changes nothing.
	void register_type(String p_type, IAPI_InstanceFunc p_func, bool p_cached = false,
			const IAPI::MethodInfo &p_creation_params = IAPI::MethodInfo(), String p_supplies = "");
	// The creation function's result for a registered type (it receives the
	// name as asked for); a null handle, after a report, for other names.
	IAPIRef instance_type(String p_type, const Table<String, Variant> &p_params = Table<String, Variant>());
	// A copy of the registered description of the creation parameters.
	IAPI::MethodInfo get_creation_param_hints(String p_type);
	// Replaces the list with every registered type that is p_type or supplies
	// it, in the registry's own order.
	void get_suppliers(String p_type, List<String> *p_list);
	// Replaces the list with every registered name, sorted ascending.
	void get_registered_types(List<String> *p_list);
	bool is_type_registered(String p_type) const { return type_info_table.has(p_type); }
	// Whether the store can make an object stored as p_type again: an object
	// of any other type (a map, a script's own class that names itself in
	// get_type) loads only into an object made beforehand, so it is stored
	// only by itself under its own id. False without a store.
	static bool can_make(const String &p_type) { return singleton && singleton->type_info_table.has(p_type); }
	// Saves of objects stored as p_type make one again with p_func from the
	// creation parameters they write, and are refused when it makes none, as
	// the load's creation would be: for types whose creation function checks
	// its parameters and does nothing else (no file read, no load). The
	// first check of a name stays.
	void set_creation_check(const String &p_type, IAPI_InstanceFunc p_func);
	// Whether a load can make p_object again from what a database saves of
	// it under its own id: ERR_INVALID_PARAMETER, after a report, when its
	// type is not one the store can make and the object either does not
	// answer is_type for it or has creation parameters (a load into an object
	// made beforehand needs the one and loses the others), or when its
	// type's creation check refuses the parameters it writes.
	static Error check_stored_object(const IAPI *p_object);
	// OK, or ERR_INVALID_PARAMETER after the creation function's reports when
	// the creation check (set_creation_check) of p_type, the type p_object
	// persists as, makes nothing from the creation parameters that p_object
	// writes. OK for types without one.
	static Error check_creation_params(const IAPI *p_object, const String &p_type);
	bool is_type_cached(String p_type) const;

	// The object database. The store never destroys one given here; one that
	// load_db made and set_db replaces becomes the caller's.
	void set_db(IAPI_DB *p_db) {
		if (p_db != made_db) {
			made_db = nullptr;
		}
		db = p_db;
	}
	IAPI_DB *get_db() const { return db; }
	// Gives the store the database the configuration names: "iapi_db_type"
	// "sqlite" opens the SQL database on "res://" + "sqlite_db_file",
	// "local" the file database on "res://" + "local_db_path"; any other value
	// changes nothing, silently. A database that an earlier load_db made and
	// that this one replaces is let go: destroyed at once when nothing holds
	// it, else by replaced_db_hook once nothing does (a file database's folder
	// is then free for another program). One given by set_db stays the
	// caller's. Defined with the start-up (main/), which links the databases it builds.
	void load_db();
	// Takes over a database that load_db replaced (p_in_use: an operation of it
	// runs, its caller among them) and frees it once nothing holds it: true.
	// The script API's frees it with Lua's collector where a script holds it.
	// Without one, or on false, the store destroys it at once when it is not
	// in use, and leaves it otherwise.
	static inline bool (*replaced_db_hook)(IAPI_DB *p_db, bool p_in_use) = nullptr;
	// Saves the object under a path through the database. Once it is saved,
	// no other live object is shared as the one stored there.
	Error save(IAPIRef p_obj, String p_path);
	// Loads by path or id, into p_instance when given; shares live objects of
	// cached types that a database on the same store loaded (store_key),
	// and only those: any other database reads its own. A given instance is
	// no longer shared as what it held before, unless it is loaded again from
	// the same store and id. A given instance that answers is_type for the
	// stored type is filled even when the store cannot make that type (a
	// map, an item scene, a script's own class saved under its own id);
	// without one the type must be registered. A null handle means failure, and takes back
	// the errors of the script code it ran (ScriptErrors::Load).
	IAPIRef load(String p_path, IAPIRef p_instance = IAPIRef());
	IAPIRef load(int p_id, IAPIRef p_instance = IAPIRef());
	// Why the last load answered a null handle: ERR_DOES_NOT_EXIST when
	// nothing is stored under the path or id; any other error when the load
	// failed (the database busy past its wait or held by another program, a
	// stored form that does not read), so that something may be stored there
	// still. OK after a load that gave its object.
	Error get_load_error() const { return load_error; }

	// A creation function for classes that need no creation parameters. An
	// object that gets no slot is destroyed again: a null handle leaks nothing.
	template <class T>
	static IAPIRef instance_default(const String &p_type, const Table<String, Variant> &p_params) {
		(void)p_type;
		(void)p_params;
		return iref_from_new<IAPI>(memnew(T));
	}

	// With a null database at start-up. A second store is refused and unused.
	IAPI_Persist(IAPI_DB *p_db = nullptr);
	// The store owns its slots, which handles point at: it is never copied.
	IAPI_Persist(const IAPI_Persist &) = delete;
	IAPI_Persist &operator=(const IAPI_Persist &) = delete;
	// Reports the objects still alive (they are not destroyed) and unregisters.
	// The slots stay while any is occupied: the live objects' handles point at them.
	~IAPI_Persist() override;
};

#endif
