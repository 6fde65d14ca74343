// Pushing engine objects to scripts (results, members, loans) and reading them back from a userdata or the script instance that wraps one.
#include "lua/bindings/object_life_private.h"

using namespace object_life_detail;

namespace {

const char *const NOT_AN_OBJECT = "not an engine object";

// Pushes the userdata table (ubox) of the class named p_type, or nil.
void push_ubox(lua_State *L, const char *p_type) {
	luaL_getmetatable(L, p_type);
	if (lua_istable(L, -1)) {
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, -2);
		lua_remove(L, -2);
		if (lua_istable(L, -1)) {
			return;
		}
	}
	lua_pop(L, 1);
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, LUA_REGISTRYINDEX);
}

// True when the value at the index has the metatable at p_metatable.
bool has_metatable(lua_State *L, int p_index, int p_metatable) {
	if (!lua_getmetatable(L, p_index)) {
		return false;
	}
	bool same = lua_rawequal(L, -1, p_metatable) != 0;
	lua_pop(L, 1);
	return same;
}

// True when the userdata at the absolute index is of the type by tolua++'s
// table of bases (its metatable's entry names the type), as tolua++ decides
// whether a userdata it already has keeps its class.
bool is_of_type_name(lua_State *L, int p_index, const char *p_type) {
	int top = lua_gettop(L);
	bool is = false;
	if (lua_getmetatable(L, p_index)) {
		lua_pushstring(L, "tolua_super");
		lua_rawget(L, LUA_REGISTRYINDEX);
		if (lua_istable(L, -1)) {
			lua_pushvalue(L, top + 1);
			lua_rawget(L, -2);
			if (lua_istable(L, -1)) {
				lua_pushstring(L, p_type);
				lua_rawget(L, -2);
				is = lua_toboolean(L, -1) != 0;
			}
		}
	}
	lua_settop(L, top);
	return is;
}

} // namespace

namespace object_life_detail {

void push_ubox_of(lua_State *L, int p_index) {
	if (!lua_getmetatable(L, p_index)) {
		lua_pushnil(L);
		return;
	}
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, -2);
	lua_remove(L, -2);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, LUA_REGISTRYINDEX);
	}
}

void push_known(lua_State *L, void *p_object, const char *p_type) {
	push_ubox(L, p_type);
	if (!lua_istable(L, -1)) {
		return;
	}
	lua_pushlightuserdata(L, p_object);
	lua_rawget(L, -2);
	lua_remove(L, -2);
	void **box = box_of(L, -1);
	if (!box || *box != p_object) {
		lua_pop(L, 1);
		lua_pushnil(L);
	}
}

} // namespace object_life_detail

namespace {

// Pushes the object's userdata (nil for no object); true when the userdata
// is made now, so that no record speaks of it yet, for an object that no
// script made (a new userdata of one a script made is the script's, as its
// first was).
bool push_new_box(lua_State *L, void *p_object, const char *p_type) {
	if (!p_object) {
		lua_pushnil(L);
		return false;
	}
	push_known(L, p_object, p_type);
	bool known = !lua_isnil(L, -1);
	lua_pop(L, 1);
	tolua_kestrin_pushusertype(L, p_object, p_type);
	return !known && lua_type(L, -1) == LUA_TUSERDATA && !take_as_made(L, p_object, p_type);
}

// Marks the userdata on top as the engine's; with an owner (a userdata, or an
// array accessor's table) it is a view of the given kind into that owner.
void mark_top(lua_State *L, int p_owner, const char *p_kind) {
	int result = lua_gettop(L);
	// Unmarked, a view would outlive its owner and the engine's object be
	// deletable: an error of the record goes on to the script, and the
	// userdata it leaves names nothing.
	CutOffUnlessRecorded cut(box_of(L, result));
	lua_pushvalue(L, result);
	if (p_owner > 0) {
		lua_pushvalue(L, p_owner);
		lua_pushstring(L, p_kind);
		call_life_raising(L, "mark", 3);
	} else {
		call_life_raising(L, "mark", 1);
	}
	// (a state that keeps no records has nothing to speak of it)
	cut.recorded = true;
	lua_settop(L, result);
}

// No script wraps an object in this many instances: a longer chain names none.
const int MOST_WRAPPERS = 32;

// True when the value at the absolute index p_value is the same as one of
// those from p_first up to it.
bool is_one_of(lua_State *L, int p_value, int p_first) {
	for (int i = p_first; i < p_value; i++) {
		if (lua_rawequal(L, i, p_value)) {
			return true;
		}
	}
	return false;
}

} // namespace

void tolua_kestrin_pushusertype(lua_State *L, void *p_object, const char *p_type) {
	if (!p_object) {
		lua_pushnil(L);
		return;
	}
	luaL_getmetatable(L, p_type);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_pushnil(L);
		return;
	}
	int type_metatable = lua_gettop(L);
	push_ubox_of_metatable(L, type_metatable);
	int ubox = type_metatable + 1;
	lua_pushlightuserdata(L, p_object);
	lua_rawget(L, ubox);
	void **listed = box_of(L, -1);
	if (!listed || *listed != p_object) {
		// No userdata yet (or what a script put in the table, which names
		// nothing): a new one, made as tolua++ makes it (listed by address,
		// the type's metatable, no peer), without tolua++'s second lookup.
		lua_pop(L, 1);
		*(void **)lua_newuserdata(L, sizeof(void *)) = p_object;
		lua_pushlightuserdata(L, p_object);
		lua_pushvalue(L, -2);
		lua_rawset(L, ubox);
		lua_pushvalue(L, type_metatable);
		lua_setmetatable(L, -2);
		lua_pushvalue(L, TOLUA_NOPEER);
		lua_setfenv(L, -2);
	} else if (!has_metatable(L, lua_gettop(L), type_metatable) && !is_of_type_name(L, lua_gettop(L), p_type)) {
		// The userdata the object has is of a class that is not the asked
		// type or derived from it: it is given the asked type, as tolua++
		// gives it (a more derived class the engine knows the object as;
		// also a type tolua++ cannot relate to others).
		lua_pushvalue(L, type_metatable);
		lua_setmetatable(L, -2);
	}
	lua_replace(L, type_metatable);
	lua_settop(L, type_metatable);
}

bool tolua_kestrin_wrapped_object(lua_State *L, int p_index, bool p_raw) {
	p_index = absolute(L, p_index);
	if (!lua_istable(L, p_index)) {
		return lua_isuserdata(L, p_index) != 0;
	}
	// The tables read so far stay on the stack, for the test of a loop.
	if (!lua_checkstack(L, MOST_WRAPPERS + 2)) {
		return false;
	}
	int top = lua_gettop(L);
	lua_pushvalue(L, p_index);
	bool found = false;
	for (int depth = 0; depth < MOST_WRAPPERS; depth++) {
		lua_pushliteral(L, ".c_instance");
		if (p_raw) {
			lua_rawget(L, -2);
		} else {
			lua_gettable(L, -2);
		}
		if (lua_isuserdata(L, -1)) {
			found = true;
			break;
		}
		if (!lua_istable(L, -1) || is_one_of(L, lua_gettop(L), top + 1)) {
			break;
		}
	}
	if (found) {
		lua_replace(L, p_index);
	}
	lua_settop(L, top);
	return found;
}

void *tolua_kestrin_tousertype(lua_State *L, int p_index, void *p_default) {
	void **box = box_of(L, p_index);
	if (box && *box) {
		return *box; // (what tolua_tousertype reads)
	}
	p_index = absolute(L, p_index);
	// A script instance stands for its engine object, as in tolua++'s own
	// type test, which puts the object in its place.
	if (lua_istable(L, p_index) && !tolua_kestrin_wrapped_object(L, p_index, false)) {
		return nullptr;
	}
	if (lua_isuserdata(L, p_index) && !box_of(L, p_index)) {
		// (tolua++ would read a pointer out of it)
		raise_gone(L, p_index, NOT_AN_OBJECT);
	}
	tolua_kestrin_check_alive(L, p_index, p_index);
	return tolua_tousertype(L, p_index, p_default);
}

void tolua_kestrin_push_result(lua_State *L, void *p_object, const char *p_type, int p_mode) {
	if (p_mode == TOLUA_KESTRIN_GIVEN) {
		tolua_kestrin_pushusertype(L, p_object, p_type);
		return;
	}
	if (push_new_box(L, p_object, p_type)) {
		bool view = p_mode == TOLUA_KESTRIN_ELEMENT_VIEW && lua_type(L, 1) == LUA_TUSERDATA;
		mark_top(L, view ? 1 : 0, "element");
	}
}

void tolua_kestrin_push_member(lua_State *L, void *p_object, const char *p_type, int p_owner) {
	if (push_new_box(L, p_object, p_type)) {
		mark_top(L, p_owner, "member");
	}
}

void tolua_kestrin_push_lent(lua_State *L, void *p_object, const char *p_type) {
	if (push_new_box(L, p_object, p_type)) {
		lend_top(L);
	}
}
