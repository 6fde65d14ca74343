// What engine objects keep: the sets of what each object keeps, let go once it is freed, and the states that hear of frees.
#include "lua/bindings/object_life_private.h"

#include "lua/lua_manager.h"
#include "lua/lua_running_thread.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

using namespace object_life_detail;

namespace {

// The main states whose records hear of freed objects: each one opened here,
// until tolua_kestrin_close_life. States are otherwise never closed.
std::vector<lua_State *> &life_states() {
	// (never destroyed: objects freed as the program exits may still ask)
	static std::vector<lua_State *> &states = *new std::vector<lua_State *>();
	return states;
}

// True on the thread the states run on.
thread_local bool on_life_thread = false;

// The addresses that have a kept set, with the main state they have it in.
// Most objects freed keep nothing: a count per few bits of the address
// answers most of them before the table is asked.
struct Keeper {
	const void *object;
	lua_State *state;
	bool operator==(const Keeper &p_other) const { return object == p_other.object && state == p_other.state; }
};
struct KeeperHash {
	size_t operator()(const Keeper &p_keeper) const {
		return (size_t)(((uintptr_t)p_keeper.object ^ ((uintptr_t)p_keeper.state << 1)) * UINT64_C(0x9E3779B97F4A7C15) >> 16);
	}
};
// (never destroyed: objects freed as the program exits may still ask)
std::unordered_set<Keeper, KeeperHash> &keepers = *new std::unordered_set<Keeper, KeeperHash>();
uint32_t keeper_filter[64];

unsigned filter_bucket(const void *p_object) {
	return (unsigned)(((uintptr_t)p_object * UINT64_C(0x9E3779B97F4A7C15)) >> 58);
}

// Whether the object has a set in the main state now, as the records
// answered. Noting the same twice changes nothing: a record call that an
// error stopped after its end is made again, and answers again.
void note_keeper(lua_State *p_main, const void *p_object, bool p_has_set) {
	Keeper keeper{ p_object, p_main };
	if (p_has_set) {
		if (keepers.insert(keeper).second) {
			keeper_filter[filter_bucket(p_object)]++;
		}
		return;
	}
	if (keepers.erase(keeper) > 0) {
		keeper_filter[filter_bucket(p_object)]--;
	}
}

bool noted_keeper(lua_State *p_main, const void *p_object) {
	return keeper_filter[filter_bucket(p_object)] != 0 && keepers.count(Keeper{ p_object, p_main }) > 0;
}

// Lets go of what the object at the address kept in the state (its main thread).
void release_kept(lua_State *L, const void *p_object) {
	int top = lua_gettop(L);
	lua_pushlightuserdata(L, (void *)p_object);
	// (run as the object is freed, where no error may leave: dropped)
	if (call_life_done(L, "release", 1, 0)) {
		note_keeper(L, p_object, false);
	}
	lua_settop(L, top);
}

// Lets go of every set of the state.
void release_all_kept(lua_State *L) {
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "kept_sets");
	}
	if (!lua_istable(L, -1)) {
		lua_settop(L, top);
		return;
	}
	int sets = lua_gettop(L);
	lua_newtable(L);
	int addresses = lua_gettop(L);
	int count = 0;
	lua_pushnil(L);
	while (lua_next(L, sets)) {
		lua_pop(L, 1);
		lua_pushvalue(L, -1);
		lua_rawseti(L, addresses, ++count);
	}
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, addresses, i);
		release_kept(L, lua_touserdata(L, -1));
		lua_pop(L, 1);
	}
	lua_settop(L, top);
}

} // namespace

namespace object_life_detail {

void watch_freed_objects(lua_State *L) {
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = life_states();
	if (std::find(states.begin(), states.end(), main) == states.end()) {
		states.push_back(main);
	}
	on_life_thread = true;
	// Objects freed once the program exits (static references, as exit()
	// runs their destructors) call into no state: the states may be half
	// gone with the program's other statics.
	static bool stops_at_exit = atexit([]() { on_life_thread = false; }) == 0;
	(void)stops_at_exit;
	// (a counted object is freed by its last reference, wherever that is)
	IRefBase::freed_hook = &tolua_kestrin_object_freed;
}

} // namespace object_life_detail

void tolua_kestrin_keep(lua_State *L, int p_keeper, int p_kept, const char *p_slot) {
	int top = lua_gettop(L);
	p_kept = absolute(L, p_kept);
	const void *object = nullptr;
	if (p_keeper > 0 && lua_type(L, p_keeper) == LUA_TUSERDATA) {
		void **box = box_of(L, p_keeper);
		if (!box || !*box) {
			return; // (no object to keep anything)
		}
		object = *box;
	} else if (p_keeper > 0 && !lua_istable(L, p_keeper)) {
		return; // no keeper was made (a constructor answered nil): nothing is kept
	}
	// (no keeper, or a class table for a static function's: the engine for good)
	if (object) {
		lua_pushlightuserdata(L, (void *)object);
	} else {
		lua_pushnil(L);
	}
	if (lua_type(L, p_kept) == LUA_TUSERDATA) {
		lua_pushvalue(L, p_kept);
	} else {
		lua_pushnil(L);
	}
	lua_pushstring(L, p_slot);
	// The engine holds the object already: the record is made whole, and an
	// error that stopped a try goes on to the script.
	if (call_life_done(L, "keep", 3, 1) && object && lua_isboolean(L, -1)) {
		note_keeper(LuaManager::get_main_thread(L), object, lua_toboolean(L, -1) != 0);
	}
	if (!lua_isnil(L, -2)) {
		lua_pushvalue(L, -2);
		lua_error(L);
	}
	lua_settop(L, top);
}

void tolua_kestrin_object_freed(const void *p_object) {
	// (An object freed on another thread leaves its set, which the next
	// object at its address takes over and lets go with it: the states are
	// the main thread's. The engine's keepers are all freed there, and so
	// are the objects a script made that are recorded.)
	if (!on_life_thread || !p_object) {
		return;
	}
	forget_made(p_object);
	if (keeper_filter[filter_bucket(p_object)] == 0) {
		return;
	}
	for (lua_State *L : life_states()) {
		if (noted_keeper(L, p_object)) {
			release_kept(L, p_object);
		}
	}
}

bool tolua_kestrin_hand_to_collector(void *p_object, const char *p_type, bool p_in_use) {
	if (!on_life_thread || !p_object) {
		return false;
	}
	for (lua_State *main : life_states()) {
		// (The running thread's stack: the main thread's may be resuming a coroutine.)
		lua_State *L = LuaRunningThread::of(main);
		if (!lua_checkstack(L, 4)) {
			continue;
		}
		int top = lua_gettop(L);
		push_known(L, p_object, p_type);
		bool held = lua_type(L, -1) == LUA_TUSERDATA;
		if (!held && p_in_use) {
			// A userdata that nothing reaches: its collector waits until the object is not in use.
			lua_settop(L, top);
			tolua_kestrin_pushusertype(L, p_object, p_type);
			held = lua_type(L, -1) == LUA_TUSERDATA;
		}
		if (held) {
			tolua_register_gc(L, lua_gettop(L));
		}
		lua_settop(L, top);
		if (held) {
			return true;
		}
	}
	return false;
}

void tolua_kestrin_close_life(lua_State *L) {
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = life_states();
	if (std::find(states.begin(), states.end(), main) == states.end()) {
		return;
	}
	states.erase(std::remove(states.begin(), states.end(), main), states.end());
	forget_loans_of(main);
	forget_made_of(main);
	mark_state_closing(main);
	// Every set is let go: closing the state then frees what the script made,
	// as its keepers go with it.
	release_all_kept(main);
	// (a set whose every try failed: the state goes, and its notes with it)
	for (auto it = keepers.begin(); it != keepers.end();) {
		if (it->state == main) {
			keeper_filter[filter_bucket(it->object)]--;
			it = keepers.erase(it);
		} else {
			++it;
		}
	}
}
