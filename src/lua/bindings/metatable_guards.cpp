// The guards that keep an engine object's class (its metatable) as registered: debug.setmetatable's, and those of the class events and collectors in every class's metatable.
#include "lua/bindings/object_life_private.h"

#include <string.h>

#include <initializer_list>

using namespace object_life_detail;

namespace object_life_detail {

// The original of debug.setmetatable, under this key in the registry (an
// upvalue of the guard would hand it to debug.getupvalue).
char original_setmetatable_key;

namespace {

// The originals that are C functions without upvalues, by their keys: one
// is called as C code in the guard's own call, as the library calls its
// functions, so that its argument errors name the function the script
// called, at the script's line, and it takes no C level of its own.
struct PlainOriginal {
	const char *key;
	lua_CFunction function;
};
PlainOriginal plain_originals[8];
int plain_original_count = 0;

lua_CFunction plain_original(const char *p_key) {
	for (int i = 0; i < plain_original_count; i++) {
		if (plain_originals[i].key == p_key) {
			return plain_originals[i].function;
		}
	}
	return nullptr;
}

// Notes the original on top of the stack under its key when it is a C
// function without upvalues.
void note_original(lua_State *L, const char *p_key) {
	lua_CFunction f = lua_tocfunction(L, -1);
	if (!f || plain_original(p_key)) {
		return;
	}
	lua_Debug ar;
	lua_pushvalue(L, -1);
	if (lua_getinfo(L, ">u", &ar) && ar.nups == 0 &&
			plain_original_count < (int)(sizeof(plain_originals) / sizeof(plain_originals[0]))) {
		plain_originals[plain_original_count++] = { p_key, f };
	}
}

} // namespace

int call_original(lua_State *L, char *p_key) {
	lua_CFunction plain = plain_original(p_key);
	if (plain) {
		return plain(L);
	}
	lua_pushlightuserdata(L, p_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// debug.setmetatable. The class of an engine object is its metatable: every
// type test, tolua++'s own events and collector included, reads it. So an
// engine object keeps its metatable, and no value but a table (which no type
// test takes for an object) gets a class's metatable.
int guarded_setmetatable(lua_State *L) {
	if (!lua_istable(L, 1)) {
		if (has_engine_metatable(L, 1)) {
			luaL_error(L, "debug.setmetatable: the metatable of an engine object cannot be changed");
		}
		if (is_engine_metatable(L, 2)) {
			luaL_error(L, "debug.setmetatable: the metatable of an engine class can only be given to a table");
		}
	}
	return call_original(L, &original_setmetatable_key);
}

void guard(lua_State *L, const char *p_library, const char *p_name, lua_CFunction p_guard, char *p_key) {
	int top = lua_gettop(L);
	lua_getglobal(L, p_library);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, p_name);
		if (lua_isfunction(L, -1)) {
			note_original(L, p_key);
			lua_pushlightuserdata(L, p_key);
			lua_insert(L, -2);
			lua_rawset(L, LUA_REGISTRYINDEX);
			lua_pushcfunction(L, p_guard);
			lua_setfield(L, -2, p_name);
		}
	}
	lua_settop(L, top);
}

} // namespace object_life_detail

namespace {

// tolua++'s collector event, the function it keeps in the registry.
lua_CFunction tolua_gc_event = nullptr;
// The registry key of the table of each class's collector at registration.
char collectors_key;

// True when the value at the index is an engine object: a pointer box whose
// metatable is an engine class's.
bool is_engine_object(lua_State *L, int p_index) {
	return box_of(L, p_index) && has_engine_metatable(L, p_index);
}

// The checks of a guard for a first argument of any metatable; then the
// original, in this frame (p_in_frame: the frame holds the original's upvalues)
// or called with its own.
int guarded_call(lua_State *L, const EventGuard *p_guard, bool p_in_frame) {
	if (p_guard->kind != GUARD_EVENT) {
		return 0; // (every collection guard is made for its metatable: see push_guard)
	}
	if (lua_isuserdata(L, 1) && !is_engine_object(L, 1)) {
		luaL_error(L, "%s: argument #1 is not an engine object", p_guard->name);
	}
	if (p_in_frame) {
		return p_guard->original(L);
	}
	lua_pushlightuserdata(L, (void *)p_guard);
	lua_rawget(L, LUA_REGISTRYINDEX);
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// The guard of a function that several metatables share; upvalue: the record.
// (The registry keeps the original under the record.)
int guarded_event(lua_State *L) {
	return guarded_call(L, (const EventGuard *)lua_touserdata(L, lua_upvalueindex(1)), false);
}

// The guard made for one metatable of an original with N upvalues; upvalues:
// the original's, then those of GuardUpvalue.
template <int N>
int guarded_in_metatable(lua_State *L) {
	const EventGuard *guard = (const EventGuard *)lua_touserdata(L, lua_upvalueindex(N + UPVALUE_RECORD));
	if (guard->kind != GUARD_EVENT) {
		return guarded_collection(L, guard, N);
	}
	if (lua_getmetatable(L, 1)) {
		bool own = lua_rawequal(L, -1, lua_upvalueindex(N + UPVALUE_METATABLE)) != 0;
		lua_settop(L, -2);
		if (own) {
			return guard->original(L);
		}
	}
	return guarded_call(L, guard, true);
}

// tolua++'s member events, the same C functions in every class's metatable:
// their guards call them without reading the record.
enum MemberEvent {
	MEMBER_INDEX,
	MEMBER_NEWINDEX,
};
lua_CFunction member_originals[2] = {};

// The guard of a member event made for one metatable, whose original is the
// member event's (member_originals); upvalues as guarded_in_metatable<0>'s.
template <int EVENT>
int guarded_member(lua_State *L) {
	if (lua_getmetatable(L, 1)) {
		bool own = lua_rawequal(L, -1, lua_upvalueindex(UPVALUE_METATABLE)) != 0;
		lua_settop(L, -2);
		if (own) {
			return member_originals[EVENT](L);
		}
	}
	return guarded_call(L, (const EventGuard *)lua_touserdata(L, lua_upvalueindex(UPVALUE_RECORD)), true);
}

// The guard for one metatable of the field's original without upvalues: a
// member event's own where the original is the one every class has.
lua_CFunction member_guard(const char *p_field, lua_CFunction p_original) {
	int event = strcmp(p_field, "__index") == 0 ? MEMBER_INDEX : strcmp(p_field, "__newindex") == 0 ? MEMBER_NEWINDEX : -1;
	if (event < 0) {
		return nullptr;
	}
	if (!member_originals[event]) {
		member_originals[event] = p_original;
	}
	if (member_originals[event] != p_original) {
		return nullptr;
	}
	return event == MEMBER_INDEX ? guarded_member<MEMBER_INDEX> : guarded_member<MEMBER_NEWINDEX>;
}

const lua_CFunction IN_METATABLE[] = { guarded_in_metatable<0>, guarded_in_metatable<1>, guarded_in_metatable<2>,
	guarded_in_metatable<3> };
const int MOST_UPVALUES = 3;

bool is_guard(lua_CFunction p_function) {
	for (lua_CFunction f : IN_METATABLE) {
		if (p_function == f) {
			return true;
		}
	}
	return p_function == guarded_event || p_function == guarded_member<MEMBER_INDEX> ||
			p_function == guarded_member<MEMBER_NEWINDEX>;
}

// True for a field of a class metatable whose C function is guarded: the
// events ("__index", "__gc" ...) and the collector.
bool guarded_field(const char *p_key) {
	return (p_key[0] == '_' && p_key[1] == '_') || strcmp(p_key, ".collector") == 0;
}

// True for the fields whose guards are made per metatable.
bool guarded_per_metatable(const char *p_key) {
	return strcmp(p_key, "__index") == 0 || strcmp(p_key, "__newindex") == 0 || strcmp(p_key, "__gc") == 0 ||
			strcmp(p_key, ".collector") == 0;
}

// Pushes the inner table memo[the field named at p_field] (made when missing),
// the key of the function at p_function and the inner table's value for it.
// tolua++ pushes each class's events anew, so a C function without upvalues is
// known by its address.
void push_memo_entry(lua_State *L, int p_memo, int p_field, int p_function, bool p_by_address) {
	lua_pushvalue(L, p_field);
	lua_rawget(L, p_memo);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, p_field);
		lua_pushvalue(L, -2);
		lua_rawset(L, p_memo);
	}
	if (p_by_address) {
		lua_pushlightuserdata(L, (void *)lua_tocfunction(L, p_function));
	} else {
		lua_pushvalue(L, p_function);
	}
	lua_pushvalue(L, -1);
	lua_rawget(L, -3);
}

// The tables a guard made for one metatable keeps besides its metatable's own:
// tolua++'s table of owned objects, the life records and the classes' collectors.
struct GuardTables {
	int owned;
	int life;
	int collectors;
};

// Pushes the guard of the function at p_function, stored under the field named
// at p_field of the metatable at p_metatable (whose userdata table is at
// p_ubox). Records are shared through the
// memo table at p_records (one per original and field), and so are the guards
// not made per metatable, through the one at p_shared.
void push_guard(lua_State *L, int p_function, int p_field, int p_metatable, int p_ubox, int p_records, int p_shared,
		const GuardTables &p_tables) {
	int top = lua_gettop(L);
	const char *field = lua_tostring(L, p_field);
	lua_Debug ar;
	lua_pushvalue(L, p_function);
	lua_getinfo(L, ">u", &ar);
	int upvalues = ar.nups;
	bool by_address = upvalues == 0;
	bool per_metatable = upvalues <= MOST_UPVALUES && guarded_per_metatable(field) && lua_istable(L, p_ubox);
	if (!per_metatable) {
		push_memo_entry(L, p_shared, p_field, p_function, by_address);
		if (lua_isfunction(L, -1)) {
			lua_replace(L, top + 1);
			lua_settop(L, top + 1);
			return;
		}
		lua_settop(L, top);
	}
	push_memo_entry(L, p_records, p_field, p_function, by_address); // inner key record
	if (!lua_isuserdata(L, -1)) {
		lua_pop(L, 1);
		EventGuard *guard = (EventGuard *)lua_newuserdata(L, sizeof(EventGuard));
		guard->original = lua_tocfunction(L, p_function);
		guard->tolua_event = lua_tocfunction(L, p_function) == tolua_gc_event;
		guard->kind = strcmp(field, "__gc") == 0 ? GUARD_COLLECTION_EVENT
				: strcmp(field, ".collector") == 0 ? GUARD_COLLECTOR
												   : GUARD_EVENT;
		size_t n = strlen(field) < sizeof(guard->name) - 1 ? strlen(field) : sizeof(guard->name) - 1;
		memcpy(guard->name, field, n);
		guard->name[n] = 0;
		// (the closures keep the record; the registry keeps the original, for
		// the shared guards that call it)
		lua_pushlightuserdata(L, guard);
		lua_pushvalue(L, p_function);
		lua_rawset(L, LUA_REGISTRYINDEX);
		lua_pushvalue(L, -2);
		lua_pushvalue(L, -2);
		lua_rawset(L, -5);
	}
	int record = lua_gettop(L);
	if (per_metatable) {
		for (int i = 1; i <= upvalues; i++) {
			lua_getupvalue(L, p_function, i);
		}
		lua_pushvalue(L, record);
		lua_pushvalue(L, p_metatable);
		lua_pushvalue(L, p_ubox);
		lua_pushvalue(L, p_tables.owned);
		lua_pushvalue(L, p_tables.life);
		lua_pushvalue(L, p_tables.collectors);
		lua_CFunction member = upvalues == 0 ? member_guard(field, lua_tocfunction(L, p_function)) : nullptr;
		lua_pushcclosure(L, member ? member : IN_METATABLE[upvalues], upvalues + GUARD_UPVALUES);
	} else {
		lua_pushvalue(L, record);
		lua_pushcclosure(L, guarded_event, 1);
		push_memo_entry(L, p_shared, p_field, p_function, by_address);
		lua_pop(L, 1);
		lua_pushvalue(L, -3);
		lua_rawset(L, -3);
		lua_pop(L, 1);
	}
	lua_replace(L, top + 1);
	lua_settop(L, top + 1);
}

// A counted object's userdata needs no collector: Lua holds the object
// through its keep-alive box, which lets go when the userdata goes. Without
// the collector event the userdata goes in the cycle that finds it
// unreachable; with it, Lua would finalise it first and free it a cycle
// later, its box's entry with it (a hook class's instances that bind their
// own userdata get their collector back when one binds).
void drop_collection_event_of_counted(lua_State *L, int p_metatable) {
	lua_pushvalue(L, p_metatable);
	lua_rawget(L, LUA_REGISTRYINDEX);
	const ToluaKestrinClass *c = lua_type(L, -1) == LUA_TSTRING ? class_named(plain_type(lua_tostring(L, -1))) : nullptr;
	lua_pop(L, 1);
	if (c && c->is_from_iobj) {
		lua_pushstring(L, "__gc");
		lua_pushnil(L);
		lua_rawset(L, p_metatable);
	}
}

} // namespace

void tolua_kestrin_guard_events(lua_State *L) {
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc_event");
	tolua_gc_event = lua_tocfunction(L, -1);
	lua_pop(L, 1);
	lua_newtable(L);
	int records = lua_gettop(L);
	lua_newtable(L);
	int shared = lua_gettop(L);
	GuardTables tables;
	for (const char *name : { "tolua_gc", LIFE }) {
		lua_getfield(L, LUA_REGISTRYINDEX, name);
		if (!lua_istable(L, -1)) {
			lua_pop(L, 1);
			lua_newtable(L); // (one that names nothing: no collector frees then)
		}
	}
	tables.owned = lua_gettop(L) - 1;
	tables.life = lua_gettop(L);
	lua_newtable(L);
	tables.collectors = lua_gettop(L);
	lua_pushlightuserdata(L, &collectors_key);
	lua_pushvalue(L, tables.collectors);
	lua_rawset(L, LUA_REGISTRYINDEX);
	// Each engine class's metatable is in the registry under its type name (and
	// names it there).
	lua_newtable(L);
	int metatables = lua_gettop(L);
	lua_pushnil(L);
	while (lua_next(L, LUA_REGISTRYINDEX)) {
		if (lua_type(L, -2) == LUA_TSTRING && is_engine_metatable(L, -1)) {
			lua_pushvalue(L, -1);
			lua_pushboolean(L, 1);
			lua_rawset(L, metatables);
		}
		lua_pop(L, 1);
	}
	lua_pushnil(L);
	while (lua_next(L, metatables)) {
		lua_pop(L, 1);
		int mt = lua_gettop(L);
		push_ubox_of_metatable(L, mt);
		lua_pushnil(L);
		while (lua_next(L, mt)) {
			// (only existing fields change: the traversal goes on)
			if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) && !is_guard(lua_tocfunction(L, -1)) &&
					guarded_field(lua_tostring(L, -2))) {
				int function = lua_gettop(L);
				lua_pushvalue(L, function - 1);
				push_guard(L, function, function - 1, mt, mt + 1, records, shared, tables);
				lua_rawset(L, mt);
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 1); // the userdata table: the metatable is the key again
		// (the record of a collector without upvalues, which its metatable's
		// collector event runs itself; any other collector as it is)
		lua_pushvalue(L, mt);
		lua_pushstring(L, ".collector");
		lua_rawget(L, mt);
		if (lua_tocfunction(L, -1) == IN_METATABLE[0]) {
			lua_getupvalue(L, -1, UPVALUE_RECORD);
			lua_remove(L, -2);
		}
		lua_rawset(L, tables.collectors);
		drop_collection_event_of_counted(L, mt);
	}
	lua_settop(L, top);
}
