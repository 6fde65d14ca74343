// The collectors of engine objects: collections that wait while an object is in use, and the guard of the collector event and of each class's collector.
#include "lua/bindings/object_life_private.h"

#include "lua/lua_pending_error.h"
#include "types/scoped_value.h"

#include <string.h>

using namespace object_life_detail;

namespace {

// The holder of an object whose collection waits (tolua_kestrin_collect_later).
// The object comes first, so that its collector reads the holder as it reads
// a pointer box.
struct DeferredCollection {
	void *object;
	lua_CFunction collector;
};

// The registry key of the holders' metatable.
char deferred_metatable_key;

// The collector of a holder: the object's own collector is run again on it,
// protected (the object's destruction may call scripts), as an entry of its
// own: an override's error in it belongs to no script call. Afterwards the
// holder names nothing: a collector that waits again made a new holder.
int collect_deferred(lua_State *L) {
	if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(DeferredCollection)) {
		return 0;
	}
	DeferredCollection *held = (DeferredCollection *)lua_touserdata(L, 1);
	if (!held->object || !held->collector) {
		return 0;
	}
	lua_settop(L, 1);
	lua_pushcfunction(L, held->collector);
	lua_pushvalue(L, 1);
	{
		LuaPendingError::Collection collection;
		if (lua_pcall(L, 1, 0, 0) != 0) {
			lua_pop(L, 1);
		}
	}
	held->object = nullptr;
	return 0;
}

// The userdata whose collection the guard of tolua++'s collector event runs
// now, having found Lua collecting it and owning it as a class it is of: the
// collector's guard need not look that up again in the large tables of every
// object (which the event's guard also clears of it afterwards).
const void *collecting_now = nullptr;

// The registry holds true under this key once the state is closing.
char state_closing_key;

// True once tolua_kestrin_close_life told the state's close.
bool state_closing(lua_State *L) {
	lua_pushlightuserdata(L, &state_closing_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool closing = lua_toboolean(L, -1) != 0;
	lua_settop(L, -2);
	return closing;
}

// True when the pointer box at the index names an object but is not listed in
// the table of userdata by address at p_ubox: Lua takes a userdata it collects
// out of that weak table before its collector runs, and every live one is there.
// Closing the state, Lua runs every collector with no collection before: the
// weak tables still list them all, and each is collected all the same.
bool unlisted(lua_State *L, int p_index, int p_ubox) {
	void **box = box_of(L, p_index);
	if (!box || !*box || !lua_istable(L, p_ubox)) {
		return false;
	}
	lua_pushlightuserdata(L, *box);
	lua_rawget(L, p_ubox);
	bool listed = lua_rawequal(L, -1, p_index) != 0;
	lua_settop(L, -2);
	return !listed || state_closing(L);
}

// True when the class of the metatable at p_a is the one at p_b or derives
// from it (tolua++'s table of bases says so). Both are absolute or upvalue
// indices.
bool is_a(lua_State *L, int p_a, int p_b) {
	if (lua_rawequal(L, p_a, p_b)) {
		return true;
	}
	int top = lua_gettop(L);
	bool related = false;
	lua_pushvalue(L, p_b);
	lua_rawget(L, LUA_REGISTRYINDEX); // the name of b's class
	lua_pushstring(L, "tolua_super");
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_type(L, top + 1) == LUA_TSTRING && lua_istable(L, top + 2)) {
		lua_pushvalue(L, p_a);
		lua_rawget(L, top + 2);
		if (lua_istable(L, -1)) {
			lua_pushvalue(L, top + 1);
			lua_rawget(L, -2);
			related = lua_toboolean(L, -1) != 0;
		}
	}
	lua_settop(L, top);
	return related;
}

// The type name tolua++ gives the metatable at the index (kept by the
// registry), or null.
const char *metatable_name(lua_State *L, int p_metatable) {
	lua_pushvalue(L, p_metatable);
	lua_rawget(L, LUA_REGISTRYINDEX);
	const char *name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
	lua_pop(L, 1);
	return name;
}

// True when the collector of the class whose metatable is at p_collector may
// destroy an object of the class whose metatable is at p_object: the class
// itself (either form), or a subclass that deleting through the collector's
// class destroys whole.
bool collects_as(lua_State *L, int p_object, int p_collector) {
	if (!is_a(L, p_object, p_collector)) {
		return false;
	}
	const char *object = metatable_name(L, p_object);
	const char *collector = metatable_name(L, p_collector);
	if (!object || !collector) {
		return false;
	}
	if (strcmp(plain_type(object), plain_type(collector)) == 0) {
		return true;
	}
	const ToluaKestrinClass *c = class_named(plain_type(collector));
	return c && c->destroys_derived;
}

// True when the engine keeps the object whose life record is at p_record
// (nil for none): a script gave it to the engine, which holds it while its
// keeper lives, or for good. (A keeper's count of 0 is a place a keep made
// ready and did not fill: no keep.)
bool kept_by_engine(lua_State *L, int p_record) {
	if (!lua_istable(L, p_record)) {
		return false;
	}
	int top = lua_gettop(L);
	lua_getfield(L, p_record, "for_good");
	bool kept = lua_toboolean(L, -1) != 0;
	lua_getfield(L, p_record, "kept_by");
	if (!kept && lua_istable(L, -1)) {
		int by = lua_gettop(L);
		lua_pushnil(L);
		while (!kept && lua_next(L, by) != 0) {
			kept = lua_tonumber(L, -1) > 0;
			lua_pop(L, 1);
		}
	}
	lua_settop(L, top);
	return kept;
}

// Runs the collector of the object at index 1 (the life record known: true
// when it has one), as an entry of its own; then the userdata names nothing
// and the object's views end.
void run_collector(lua_State *L, lua_CFunction p_collector, void **p_box, bool p_recorded) {
	lua_settop(L, 1);
	{
		// (Given back also when an error unwinds the collector.)
		ScopedValue<const void *> none(collecting_now, nullptr);
		LuaPendingError::Collection collection;
		p_collector(L);
	}
	lua_settop(L, 1);
	*p_box = nullptr;
	if (p_recorded) {
		tolua_kestrin_forget_life(L, 1);
	}
}

// What tolua++'s collector event does for the engine object at index 1 (its
// metatable at p_metatable) that Lua is collecting, under the guard of a
// metatable (upvalues after the original's p_upvalues): when Lua owns it as a
// class it is of, the collector its class had at registration runs (a script
// may have put another class's collector, or none, into the metatable since:
// tolua++ would run that, or free() the object), and Lua owns nothing at that
// address afterwards. A collector without upvalues (every class's) runs right
// here, as its guard would run it on the object handed over.
int collect_owned(lua_State *L, void **p_box, int p_metatable, int p_upvalues) {
	void *object = *p_box;
	lua_pushlightuserdata(L, object);
	lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
	if (!lua_istable(L, -1) || !is_a(L, p_metatable, lua_gettop(L))) {
		return 0;
	}
	lua_pushvalue(L, p_metatable);
	lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_COLLECTORS));
	int collector = lua_gettop(L);
	{
		// Given back also when an error unwinds the collector.
		ScopedValue<const void *> handing(collecting_now, p_box);
		if (lua_type(L, collector) == LUA_TUSERDATA) {
			const EventGuard *record = (const EventGuard *)lua_touserdata(L, collector);
			lua_pushvalue(L, 1);
			lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_LIFE));
			int life = lua_gettop(L);
			if (!kept_by_engine(L, life)) {
				run_collector(L, record->original, p_box, lua_istable(L, life));
			}
		} else {
			if (!lua_isfunction(L, collector)) {
				lua_pop(L, 1);
				lua_pushcfunction(L, tolua_default_collect); // (a class without a collector, as tolua++ does)
			}
			lua_pushvalue(L, 1);
			LuaPendingError::Collection collection;
			if (lua_pcall(L, 1, 0, 0) != 0) {
				lua_pop(L, 1);
			}
		}
	}
	*p_box = nullptr; // (whatever the collector did: Lua lets go of the userdata)
	lua_pushlightuserdata(L, object);
	lua_pushnil(L);
	lua_rawset(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
	return 0;
}

} // namespace

namespace object_life_detail {

// The guard of the collector event or a collector made for one metatable
// (upvalues after the original's p_upvalues: see GuardUpvalue). A collector
// runs on the object only when Lua is collecting it (it left its table of
// userdata by address), owns it as an object of a class it is of, the object
// is of the collector's class, and the engine does not keep it;
// then the userdata names nothing, Lua owns nothing at that address any more,
// and the object's views end. Each runs as an entry of its own.
int guarded_collection(lua_State *L, const EventGuard *p_guard, int p_upvalues) {
	void **box = box_of(L, 1);
	if (!box || !*box) {
		return 0; // (no pointer box, or an object freed already)
	}
	lua_settop(L, 1);
	if (!lua_getmetatable(L, 1)) {
		return 0;
	}
	const int metatable = 2, ubox = 3, owned_as = 4, record = 5;
	bool own = lua_rawequal(L, metatable, lua_upvalueindex(p_upvalues + UPVALUE_METATABLE)) != 0;
	if (own) {
		lua_pushvalue(L, lua_upvalueindex(p_upvalues + UPVALUE_UBOX));
	} else if (is_engine_metatable(L, metatable)) {
		push_ubox_of_metatable(L, metatable);
	} else {
		return 0;
	}
	void *object = *box;
	bool handed = p_guard->kind == GUARD_COLLECTOR && collecting_now == (const void *)box;
	if (!handed && !unlisted(L, 1, ubox)) {
		return 0; // (alive: a script calling it)
	}
	if (p_guard->kind == GUARD_COLLECTION_EVENT && p_guard->tolua_event) {
		return collect_owned(L, box, metatable, p_upvalues);
	}
	if (p_guard->kind == GUARD_COLLECTOR) {
		if (handed) {
			lua_pushnil(L); // (owned as its class: the collector event's guard checked)
		} else {
			lua_pushlightuserdata(L, object);
			lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
		}
		lua_pushvalue(L, 1);
		lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_LIFE));
		if ((!handed && (!lua_istable(L, owned_as) || !is_a(L, metatable, owned_as))) ||
				(!own && !collects_as(L, metatable, lua_upvalueindex(p_upvalues + UPVALUE_METATABLE))) ||
				kept_by_engine(L, record)) {
			return 0;
		}
	}
	if (p_guard->kind != GUARD_COLLECTOR) {
		lua_settop(L, 1);
		LuaPendingError::Collection collection;
		return p_guard->original(L);
	}
	run_collector(L, p_guard->original, box, lua_istable(L, record));
	if (!handed) {
		lua_pushlightuserdata(L, object);
		lua_pushnil(L);
		lua_rawset(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
	}
	return 0;
}

void mark_state_closing(lua_State *L) {
	lua_pushlightuserdata(L, &state_closing_key);
	lua_pushboolean(L, 1);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

void open_deferred_collections(lua_State *L) {
	lua_pushlightuserdata(L, &deferred_metatable_key);
	lua_newtable(L);
	lua_pushcfunction(L, collect_deferred);
	lua_setfield(L, -2, "__gc");
	lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace object_life_detail

bool tolua_kestrin_collect_later(lua_State *L, bool p_in_use, lua_CFunction p_collector) {
	if (!p_in_use) {
		return false;
	}
	void **box = box_of(L, 1);
	if (!box || !*box || !lua_checkstack(L, 3)) {
		return true; // (nothing that can wait: the object is left rather than freed in use)
	}
	lua_pushlightuserdata(L, &deferred_metatable_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		return true;
	}
	DeferredCollection *held = (DeferredCollection *)lua_newuserdata(L, sizeof(DeferredCollection));
	held->object = *box;
	held->collector = p_collector;
	lua_insert(L, -2);
	lua_setmetatable(L, -2);
	lua_pop(L, 1); // unreferenced: the holder goes in a later cycle
	*box = nullptr;
	return true;
}

bool tolua_kestrin_being_collected(lua_State *L, int p_index) {
	p_index = absolute(L, p_index);
	if (!box_of(L, p_index) || !has_engine_metatable(L, p_index)) {
		return false;
	}
	int top = lua_gettop(L);
	push_ubox_of(L, p_index);
	bool collected = unlisted(L, p_index, top + 1);
	lua_settop(L, top);
	return collected;
}
