// IAPI_Persist: construction and tear-down, the object slots and the type registry.
#include "types/iapi/iapi_persist.h"

#include "types/iapi/iapi_db.h"
#include "types/iapi/slot_reclaim.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <type_traits>

IAPI_Persist *IAPI_Persist::singleton = nullptr;
int IAPI_Persist::last_allocated = 0;

static_assert(std::is_trivially_copyable<IObjShared>::value, "a zeroed block is a table of free slots");

// The slots come zeroed from calloc rather than constructed one by one: the
// 768 KiB are then mapped page by page as slots are first used, not written
// whole at start-up.
IAPI_Persist::IAPI_Persist(IAPI_DB *p_db) :
		iapi_refs(static_cast<IObjShared *>(calloc(MAX_IAPIREFS, sizeof(IObjShared)))) {
	if (!iapi_refs) {
		throw std::bad_alloc(); // the store cannot work without its slots
	}
	mutex = Mutex::create();
	if (!mutex) {
		ERR_PRINT("THREAD_SAFE defined, but no default mutex type");
	}
	ERR_FAIL_COND(IAPI_Persist::singleton && IAPI_Persist::singleton!=this);
	db = p_db;
	singleton = this;
}

IAPI_Persist::~IAPI_Persist() {
	bool alive = false;
	for (int i = 0; i < MAX_IAPIREFS; i++) {
		IObj *obj = iapi_refs[i].obj;
		if (!obj) {
			continue;
		}
		String text = "IAPIRef still alive: " + obj->get_type() + ":" + String::num(obj->get_ID(), 0) + "\n";
		ERR_PRINT(text.utf8().get_data());
		alive = true;
	}
	if (alive) {
		ERR_PRINT("*CRITICAL* IAPI_Persist uninitialized before all IAPIRefs were destroyed! *CRITICAL*");
	} else {
		free(iapi_refs);
	}
	type_info_table.clear();
	singleton_cache.clear();
	cache_keys.clear();
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void IAPI_Persist::_lock() {
	if (mutex) {
		mutex->lock();
	}
}

void IAPI_Persist::_unlock() {
	if (mutex) {
		mutex->unlock();
	}
}

String IAPI_Persist::store_key(const IAPI_DB *p_db) {
	String identity = p_db->get_store_identity();
	if (!identity.empty()) {
		return "=" + identity;
	}
	// Marked apart, so that no identity a store names can be a serial's key.
	char serial[24];
	snprintf(serial, sizeof(serial), "#%llu", p_db->get_serial());
	return String(serial);
}

String IAPI_Persist::cache_str(const String &p_store, const String &p_type, int p_id) {
	// The store's length first: any text may follow in either name.
	return String::num(p_store.length(), 0) + ":" + p_store + p_type + ":" + String::num(p_id, 0);
}

void IAPI_Persist::cache_enter(const String &p_key, IObjShared *p_slot) {
	cache_drop(p_slot);
	singleton_cache.set(p_key, p_slot);
	cache_keys.set((int)(p_slot - iapi_refs), p_key);
}

void IAPI_Persist::cache_drop(IObjShared *p_slot) {
	int index = (int)(p_slot - iapi_refs);
	const String *key = cache_keys.getptr(index);
	if (!key) {
		return;
	}
	// Only this slot's own entry goes: another live object may have been
	// cached under the same key since (this one loaded into as a given
	// instance meanwhile).
	IObjShared **entry = singleton_cache.getptr(*key);
	if (entry && *entry == p_slot) {
		singleton_cache.erase(*key);
	}
	cache_keys.erase(index);
}

IObjShared *IAPI_Persist::allocate_ishared(IObj *p_iobj) {
	ERR_FAIL_COND_V(!p_iobj->is_type("IAPI"), __null);
	if (SlotReclaim::hook && MAX_IAPIREFS - used_slots < SlotReclaim::RESERVE_SLOTS) {
		SlotReclaim::run();
	}
	// Starting at the slot handed out last itself: a slot released right after
	// it was taken is the first one taken again. (A full store is not searched.)
	for (int i = 0; i < MAX_IAPIREFS && used_slots < MAX_IAPIREFS; i++) {
		int index = (last_allocated + i) % MAX_IAPIREFS;
		IObjShared &slot = iapi_refs[index];
		if (slot.obj) {
			continue;
		}
		slot.serial++;
		slot.obj = p_iobj;
		slot.refcount = 0;
		slot.needs_lock = false;
		slot.releasing = false;
		last_allocated = index;
		used_slots++;
		return &slot;
	}
	ERR_PRINT("No more iapi slots left.");
	return nullptr;
}

void IAPI_Persist::deallocate_ishared(IObjShared *p_iobj) {
	ERR_FAIL_COND(p_iobj<&iapi_refs[0] || p_iobj>&iapi_refs[MAX_IAPIREFS-1]);
	ERR_FAIL_COND(p_iobj->refcount != 0);
	if (!cache_keys.empty()) {
		cache_drop(p_iobj);
	}
	p_iobj->serial++;
	if (p_iobj->obj) {
		used_slots--;
		released_slots++;
	}
	p_iobj->obj = nullptr;
}

void IAPI_Persist::register_type(String p_type, IAPI_InstanceFunc p_func, bool p_cached,
		const IAPI::MethodInfo &p_creation_params, String p_supplies) {
	StoreLock lock(this);
	ERR_FAIL_COND(type_info_table.has(p_type));
	ERR_FAIL_COND(!p_func);
	TypeInfo info;
	info.supplies = p_supplies;
	info.cached = p_cached;
	info.creation_params = p_creation_params;
	info.instance_func = p_func;
	type_info_table.set(p_type, info);
}

void IAPI_Persist::set_creation_check(const String &p_type, IAPI_InstanceFunc p_func) {
	StoreLock lock(this);
	if (p_func && !creation_checks.has(p_type)) {
		creation_checks.set(p_type, p_func);
	}
}

namespace {

// The paths of the object's creation parameters: what only its making reads.
void list_creation_params(const IAPI *p_object, List<String> *r_paths) {
	List<IAPI::PropertyInfo> properties;
	p_object->get_property_list(&properties);
	for (const List<IAPI::PropertyInfo>::Iterator *it = properties.begin(); it; it = it->next()) {
		if (it->get().usage_flags & IAPI::PropertyInfo::USAGE_CREATION_PARAM) {
			r_paths->push_back(it->get().path);
		}
	}
}

} // namespace

Error IAPI_Persist::check_creation_params(const IAPI *p_object, const String &p_type) {
	const IAPI_InstanceFunc *check = singleton ? singleton->creation_checks.getptr(p_type) : nullptr;
	if (!check) {
		return OK;
	}
	IAPI_InstanceFunc make = *check; // (copied: the made object may register types)
	List<String> paths;
	list_creation_params(p_object, &paths);
	Table<String, Variant> params;
	for (const List<String>::Iterator *it = paths.begin(); it; it = it->next()) {
		params.set(it->get(), p_object->get(it->get()));
	}
	// The object made here is dropped at once: it stands for the load's.
	if (make(p_type, params).is_null()) {
		ERR_PRINT("Creation parameters that the type's creation function refuses: the object would not load again.");
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Error IAPI_Persist::check_stored_object(const IAPI *p_object) {
	String type = p_object->persist_as();
	if (!can_make(type)) {
		// Only a load into an object made beforehand that answers is_type for
		// the stored type reads it, and that load reads the block alone: the
		// creation parameters (an ellipsoid's radius, an instance's scene)
		// would be lost.
		if (!p_object->is_type(type)) {
			ERR_PRINT("Object of a type the store cannot make, which it does not answer is_type for: no load could read it.");
			return ERR_INVALID_PARAMETER;
		}
		List<String> paths;
		list_creation_params(p_object, &paths);
		if (!paths.empty()) {
			ERR_PRINT("Object of a type the store cannot make, with creation parameters that only its making reads: no load could read it whole.");
			return ERR_INVALID_PARAMETER;
		}
	}
	return check_creation_params(p_object, type);
}

IAPIRef IAPI_Persist::instance_type(String p_type, const Table<String, Variant> &p_params) {
	StoreLock lock(this);
	ERR_FAIL_COND_V(!type_info_table.has(p_type), IAPIRef());
	IAPI_InstanceFunc func = type_info_table.get(p_type).instance_func;
	return func(p_type, p_params);
}

IAPI::MethodInfo IAPI_Persist::get_creation_param_hints(String p_type) {
	StoreLock lock(this);
	ERR_FAIL_COND_V(!type_info_table.has(p_type), IAPI::MethodInfo());
	return type_info_table.get(p_type).creation_params;
}

bool IAPI_Persist::is_type_cached(String p_type) const {
	const TypeInfo *info = type_info_table.getptr(p_type);
	return info && info->cached;
}

void IAPI_Persist::get_suppliers(String p_type, List<String> *p_list) {
	p_list->clear();
	for (const String *name = type_info_table.next(nullptr); name; name = type_info_table.next(name)) {
		if (*name == p_type || type_info_table.get(*name).supplies == p_type) {
			p_list->push_back(*name);
		}
	}
}

void IAPI_Persist::get_registered_types(List<String> *p_list) {
	p_list->clear();
	for (const String *name = type_info_table.next(nullptr); name; name = type_info_table.next(name)) {
		p_list->push_back(*name);
	}
	p_list->sort();
}
