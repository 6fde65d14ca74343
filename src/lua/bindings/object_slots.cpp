// Pacing Lua's collector by the native size of script-made objects, and reclaiming slots before a creation is refused (see object_slots.h).
#include "lua/bindings/object_slots.h"

#include "lua/lua_value_bridge.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/iref.h"

namespace {

// Free slots below which a constructor first collects: the object and what
// its construction registers.
const int ROOM = 16;
// Lua heap growth after which a collection that could not make room is tried
// again although no slot was released: at least this, or a quarter of the
// heap it left, so that forced collections stay a share of what the script
// allocates however big its heap.
const int RETRY_GROWTH_KILOBYTES = 1024;
// Native bytes made since the collector was last stepped for them; it is
// stepped in whole kilobytes, as lua_gc counts.
size_t pending_bytes = 0;

// Once half the store is taken, each new object also steps the collector by
// a share of the Lua heap that grows as the free slots shrink: a dropped
// object's slot comes back only some cycles after its userdata is dropped
// (up to three), and a cycle works through the whole heap,
// so a big heap would otherwise let the slots run out between cycles.
int pressure_kilobytes(lua_State *L) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store) {
		return 0;
	}
	int free_slots = store->get_free_slot_count();
	if (free_slots * 2 >= IAPI_Persist::MAX_IAPIREFS) {
		return 0;
	}
	long long heap_kilobytes = lua_gc(L, LUA_GCCOUNT, 0);
	long long share = heap_kilobytes * 4 / (free_slots > 0 ? free_slots : 1) + 1;
	return (int)(share < (1 << 20) ? share : (1 << 20));
}

void pace_collector(lua_State *L, size_t p_size) {
	pending_bytes += p_size;
	int kilobytes = (int)(pending_bytes >> 10) + pressure_kilobytes(L);
	pending_bytes &= 1023;
	if (kilobytes > 0) {
		lua_gc(L, LUA_GCSTEP, kilobytes);
	}
}

// What the last forced collections left when they could not make room. Until
// a slot is released (by the collector's own running, a delete or the engine
// letting go) or the heap has grown, another would find the same garbage: a
// creation then costs a check, not a collection of the whole heap.
struct FruitlessCollection {
	const void *state = nullptr; // the registry of the state it ran in; null when none stands
	unsigned long long releases = 0; // the store's release count after it
	int heap_kilobytes = 0; // the Lua heap it left
};
FruitlessCollection fruitless;

bool nothing_changed_since_fruitless(lua_State *L, const IAPI_Persist *p_store) {
	if (fruitless.state != lua_topointer(L, LUA_REGISTRYINDEX) || fruitless.releases != p_store->get_release_count()) {
		return false;
	}
	int growth = lua_gc(L, LUA_GCCOUNT, 0) - fruitless.heap_kilobytes;
	return growth < RETRY_GROWTH_KILOBYTES || growth < fruitless.heap_kilobytes / 4;
}

} // namespace

void tolua_kestrin_room_for_object(lua_State *L) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store || store->get_free_slot_count() >= ROOM) {
		return;
	}
	if (nothing_changed_since_fruitless(L, store)) {
		if (store->get_free_slot_count() == 0) {
			// This creation is refused: the collector still takes its usual
			// step, so that objects the script drops while it only meets
			// refusals come back as slots (and their release re-arms the
			// collection).
			lua_gc(L, LUA_GCSTEP, 0);
		}
		return;
	}
	for (int pass = 0; pass < 3 && store->get_free_slot_count() < ROOM; pass++) {
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
	if (store->get_free_slot_count() < ROOM) {
		fruitless.state = lua_topointer(L, LUA_REGISTRYINDEX);
		fruitless.releases = store->get_release_count();
		fruitless.heap_kilobytes = lua_gc(L, LUA_GCCOUNT, 0);
	} else {
		fruitless.state = nullptr;
	}
}

void tolua_kestrin_push_made(lua_State *L, IObj *p_object, size_t p_size, const char *p_type) {
	IObjRef held = iref_from_new(p_object);
	if (held.is_null()) {
		lua_pushnil(L);
		return;
	}
	tolua_pushiobj(L, held, p_type);
	pace_collector(L, p_size);
}
