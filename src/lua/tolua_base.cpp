// The hook dispatch shared by every Lua__ hook class: lookup, protected call of the override, deferred errors of abstract operations.
#include "lua/tolua_base.h"

#include <stdio.h>
#include <string.h>

#include "lua/lua_manager.h"

int ToluaBase::override_depth = 0;
char ToluaBase::deferred_error[256] = "";
int ToluaBase::deferred_depth = 0;

namespace {

// instance[name], run protected: the instance's metatables (the script class
// chain, then the engine class's bound functions) may raise while indexing.
int lookup_field(lua_State *L) {
	lua_gettable(L, 1);
	return 1;
}

void defer_error(const char *p_text, int p_depth, char *r_buffer, int *r_depth) {
	if (r_buffer[0]) {
		return; // the first error stands until it is raised
	}
	snprintf(r_buffer, 256, "%s", p_text);
	*r_depth = p_depth;
}

} // namespace

void ToluaBase::tolua__set_instance(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	lua_State *main = LuaManager::get_main_thread(L);
	if (lua_state && instance_ref != LUA_NOREF) {
		luaL_unref(lua_state, LUA_REGISTRYINDEX, instance_ref);
	}
	lua_pushvalue(L, p_index);
	if (main != L) {
		lua_xmove(L, main, 1);
	}
	instance_ref = luaL_ref(main, LUA_REGISTRYINDEX);
	lua_state = main;
}

bool ToluaBase::push_method(const char *p_name, int *r_top) const {
	if (!lua_state) {
		return false;
	}
	lua_State *L = lua_state;
	*r_top = lua_gettop(L);
	if (!lua_checkstack(L, 8)) {
		return false;
	}
	lua_pushcfunction(L, lookup_field);
	lua_rawgeti(L, LUA_REGISTRYINDEX, instance_ref);
	lua_pushstring(L, p_name);
	if (lua_pcall(L, 2, 1, 0) != 0) {
		lua_settop(L, *r_top);
		return false;
	}
	// Nil, or a native function (the binding of the engine's own operation):
	// no override.
	if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) {
		lua_settop(L, *r_top);
		return false;
	}
	lua_rawgeti(L, LUA_REGISTRYINDEX, instance_ref);
	return true;
}

bool ToluaBase::call_method(int p_top, int p_nargs, int p_nresults) const {
	lua_State *L = lua_state;
	override_depth++;
	in_use++;
	int status = lua_dbcall(L, p_nargs + 1, p_nresults, "print_traceback");
	in_use--;
	override_depth--;
	if (status != 0) {
		lua_settop(L, p_top);
		return false;
	}
	return true;
}

void ToluaBase::end_method(int p_top) const {
	lua_settop(lua_state, p_top);
}

void ToluaBase::pure_method(const char *p_class, const char *p_method) const {
	char text[256];
	if (lua_state) {
		snprintf(text, sizeof(text), "pure-virtual method %s::%s not implemented.", p_class, p_method);
	} else {
		snprintf(text, sizeof(text), "pure-virtual method %s::%s called with no lua_state.", p_class, p_method);
	}
	defer_error(text, override_depth, deferred_error, &deferred_depth);
}

void ToluaBase::tolua_release_instance() {
	if (!lua_state) {
		return;
	}
	lua_State *L = lua_state;
	int top = lua_gettop(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, instance_ref);
	LuaManager::finalize(L, -1); // protected: a failing finaliser cannot unwind the destructor
	lua_settop(L, top);
	luaL_unref(L, LUA_REGISTRYINDEX, instance_ref);
	instance_ref = LUA_NOREF;
	lua_state = nullptr;
}

bool ToluaBase::has_deferred_error() {
	return deferred_error[0] != 0;
}

int ToluaBase::raise_deferred(lua_State *L, int p_results) {
	if (!deferred_error[0] || deferred_depth != override_depth) {
		return p_results;
	}
	lua_pushstring(L, deferred_error);
	deferred_error[0] = 0;
	return lua_error(L);
}

ToluaBase::~ToluaBase() {
	if (lua_state && instance_ref != LUA_NOREF) {
		luaL_unref(lua_state, LUA_REGISTRYINDEX, instance_ref);
	}
}
