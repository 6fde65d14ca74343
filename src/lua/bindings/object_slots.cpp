// Pacing Lua's collector by the native size of script-made objects, and reclaiming slots before a creation or any other allocation is refused (see object_slots.h).
#include "lua/bindings/object_slots.h"
#include "lua/bindings/store_reclaim.h"

#include <thread>

#include "lua/lua_error_text.h"
#include "lua/lua_pending_error.h"
#include "lua/lua_value_bridge.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/iref.h"
#include "types/iapi/slot_reclaim.h"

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

// The state whose garbage the object store may collect when it runs low,
// and the one thread that may run it; null when none stands.
lua_State *store_state = nullptr;
std::thread::id store_thread;
// True while a collection for room runs: an allocation by what it runs (a
// finaliser that makes an object) takes a slot of the reserve instead of
// collecting again inside it.
bool collecting_for_room = false;

int collect_fully(lua_State *L) {
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}

int collect_step(lua_State *L) {
	lua_gc(L, LUA_GCSTEP, 0);
	return 0;
}

// The store's collections run inside engine code: a finaliser that raises
// ends the collection, never unwinds the engine's frames. No script code
// started it, so its error reaches none: it is printed and dropped.
// True when it ran to its end.
bool protected_collection(lua_State *L, lua_CFunction p_collection) {
	if (lua_cpcall(L, p_collection, nullptr) != 0) {
		String text = "A finaliser failed in a collection for object slots: " + LuaErrorText::message_on_top(L);
		ERR_PRINT(text.utf8().get_data());
		lua_pop(L, 1);
		return false;
	}
	return true;
}

bool unprotected_collection(lua_State *L, lua_CFunction p_collection) {
	p_collection(L);
	return true;
}

// Full collections until ROOM slots are free, up to three: a dropped
// userdata goes in the first, its keep-alive box only in a later one. At a
// full store that a collection could not make room in before, while nothing
// changed since, only the collector's usual step when p_step_when_full.
void collect_for_room(lua_State *L, IAPI_Persist *p_store, bool (*p_run)(lua_State *, lua_CFunction),
		bool p_step_when_full) {
	if (nothing_changed_since_fruitless(L, p_store)) {
		if (p_step_when_full && p_store->get_free_slot_count() == 0) {
			// This allocation is refused: the step lets objects that the
			// script drops while it only meets refusals come back as slots
			// (and their release re-arms the collection).
			p_run(L, collect_step);
		}
		return;
	}
	// A finaliser that raises ends a collection early: that one does not
	// count, up to three more.
	for (int pass = 0, runs = 0; pass < 3 && runs < 6 && p_store->get_free_slot_count() < ROOM; runs++) {
		if (p_run(L, collect_fully)) {
			pass++;
		}
	}
	if (p_store->get_free_slot_count() < ROOM) {
		fruitless.state = lua_topointer(L, LUA_REGISTRYINDEX);
		fruitless.releases = p_store->get_release_count();
		fruitless.heap_kilobytes = lua_gc(L, LUA_GCCOUNT, 0);
	} else {
		fruitless.state = nullptr;
	}
}

// The object store's hook: it runs low on the state's own thread, outside
// any collection (the engine's collectors, or one for room, run meanwhile).
// The collection is a call into Lua that no script call or operation made.
void reclaim_store_slots() {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	lua_State *L = store_state;
	if (!store || !L || collecting_for_room || LuaPendingError::Collection::is_running() ||
			std::this_thread::get_id() != store_thread || store->get_free_slot_count() >= ROOM) {
		return;
	}
	collecting_for_room = true;
	{
		LuaPendingError::Collection collection;
		collect_for_room(L, store, protected_collection, true);
	}
	collecting_for_room = false;
}

// The registry key of the userdata whose collector lets the store go when
// its state closes.
char state_end_key;

int state_end_collected(lua_State *L) {
	tolua_kestrin_unhook_store(L);
	return 0;
}

bool is_hooked_state(lua_State *L) {
	return store_state && lua_topointer(store_state, LUA_REGISTRYINDEX) == lua_topointer(L, LUA_REGISTRYINDEX);
}

} // namespace

// (Nothing while a collection for room runs: the creation is a finaliser's,
// and takes a slot of the reserve.)
void tolua_kestrin_room_for_object(lua_State *L) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store || collecting_for_room || store->get_free_slot_count() >= ROOM) {
		return;
	}
	// Where the store's hook collects for this state, the allocation that
	// follows takes the step of a refusal there.
	collect_for_room(L, store, unprotected_collection, !is_hooked_state(L));
}

void tolua_kestrin_hook_store(lua_State *L) {
	lua_pushlightuserdata(L, &state_end_key);
	lua_newuserdata(L, 1);
	lua_newtable(L);
	lua_pushcfunction(L, state_end_collected);
	lua_setfield(L, -2, "__gc");
	lua_setmetatable(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
	lua_pushthread(L);
	store_state = lua_tothread(L, -1);
	lua_pop(L, 1);
	store_thread = std::this_thread::get_id();
	fruitless.state = nullptr;
	SlotReclaim::hook = reclaim_store_slots;
}

void tolua_kestrin_unhook_store(lua_State *L) {
	if (!is_hooked_state(L)) {
		return;
	}
	SlotReclaim::hook = nullptr;
	store_state = nullptr;
	fruitless.state = nullptr;
}

void tolua_kestrin_push_made(lua_State *L, IObj *p_object, size_t p_size, const char *p_type) {
	IObjRef held = iref_from_new(p_object);
	if (held.is_null()) {
		lua_pushnil(L);
		return;
	}
	tolua_pushiobj(L, held, p_type);
	// A finaliser's object, made while a collection for room runs, steps no
	// collector inside it.
	if (!collecting_for_room) {
		pace_collector(L, p_size);
	}
}
