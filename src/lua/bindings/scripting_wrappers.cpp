// The scripting-bridge script functions written by hand. None of them raises a Lua error while it holds an engine object that needs destruction.
#include "lua/bindings/scripting_wrappers.h"

#include <stdio.h>
#include <string.h>

#include "lua/bindings/binding_support.h"
#include "lua/bindings/wrapper_support.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "os/memory.h"
#include "types/signals/signals.h"

using wrapper_support::number_to_int;

namespace {

// The process-wide reference of take_ref, and the registry it lives in (its state).
int stored_ref = LUA_NOREF;
const void *stored_registry = nullptr;

// Pushes (code, chunk) or (code, error text). The engine objects live only in
// this frame, which raises nothing.
int push_load_file_results(lua_State *L, LuaManager *p_manager, const char *p_path, const char *p_error) {
	String path = tolua_string_from_utf8(p_path ? p_path : "");
	String error = tolua_string_from_utf8(p_error ? p_error : "");
	Error code = p_manager->load_file(L, path, error);
	lua_pushnumber(L, (lua_Number)code);
	if (code != OK) {
		CharString text = error.utf8();
		lua_pushlstring(L, text.get_data(), (size_t)text.length());
		return 2;
	}
	lua_insert(L, -2); // the code below the chunk
	return 2;
}

int push_load_buffer_results(lua_State *L, LuaManager *p_manager, const DVector<Uint8> *p_code, const char *p_name,
		const char *p_error) {
	String name = tolua_string_from_utf8(p_name ? p_name : "");
	String error = tolua_string_from_utf8(p_error ? p_error : "");
	int code = p_manager->load_buffer(L, *p_code, name, error);
	lua_pushnumber(L, (lua_Number)code);
	if (code != 0) {
		CharString text = error.utf8();
		lua_pushlstring(L, text.get_data(), (size_t)text.length());
		return 2;
	}
	lua_insert(L, -2);
	return 2;
}

void push_variant_text(lua_State *L, int p_index) {
	CharString text = tolua_toVariant(L, p_index).get_string().utf8();
	lua_pushlstring(L, text.get_data(), (size_t)text.length());
}

} // namespace

int tolua_kestrin_LuaSignalHandler_create00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertable(tolua_S, 1, "LuaSignalHandler", 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err)) {
		return tolua_kestrin_argument_error(tolua_S, "create", &tolua_err);
	}
	LuaSignalHandler *handler = LuaSignalHandler::create_handler();
	if (!handler) {
		lua_pushnil(tolua_S);
		return 1;
	}
	tolua_kestrin_push_owned(tolua_S, handler, "LuaSignalHandler", true);
	return 1;
}

int tolua_kestrin_LuaManager_load_args00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_kestrin_isobject(tolua_S, 1, "LuaManager", TOLUA_KESTRIN_NIL_OK, &tolua_err) ||
			!tolua_isnumber(tolua_S, 2, 0, &tolua_err) || !tolua_istable(tolua_S, 3, 0, &tolua_err) ||
			!tolua_kestrin_isobject(tolua_S, 4, "lua_State", TOLUA_KESTRIN_OPTIONAL, &tolua_err) ||
			!tolua_isnoobj(tolua_S, 5, &tolua_err)) {
		return tolua_kestrin_argument_error(tolua_S, "load_args", &tolua_err);
	}
	LuaManager *self = tolua_kestrin_self<LuaManager>(tolua_S, "load_args");
	double wanted = tolua_tonumber(tolua_S, 2, 0);
	int given = (int)lua_objlen(tolua_S, 3);
	int count = wanted > 0 ? (wanted < given ? (int)wanted : given) : 0;
	lua_State *state = tolua_kestrin_toobject<lua_State>(tolua_S, 4);
	// The strings stay on the stack, and so alive, while the table is made.
	lua_settop(tolua_S, 4);
	if (!lua_checkstack(tolua_S, count + 1)) {
		return 0;
	}
	char **argv = (char **)Memory::alloc_static(sizeof(char *) * (uint32_t)(count + 1), "load_args");
	if (!argv) {
		return 0;
	}
	for (int i = 0; i < count; i++) {
		lua_rawgeti(tolua_S, 3, i + 1);
		const char *text = lua_isstring(tolua_S, -1) ? lua_tostring(tolua_S, -1) : "";
		argv[i] = (char *)text;
	}
	argv[count] = nullptr;
	self->load_args(count, argv, state);
	Memory::free_static(argv);
	lua_settop(tolua_S, 4);
	return tolua_kestrin_return(tolua_S, 0);
}

int tolua_kestrin_LuaManager_load_file00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "LuaManager", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isstring(L, 2, 0, &err) ||
			!tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "load_file", &err);
	}
	LuaManager *self = tolua_kestrin_self<LuaManager>(L, "load_file");
	const char *path = tolua_tostring(L, 2, nullptr);
	const char *error = tolua_tostring(L, 3, nullptr);
	return push_load_file_results(L, self, path, error);
}

int tolua_kestrin_LuaManager_load_buffer00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "LuaManager", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "const DVector<Uint8>", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_isstring(L, 3, 0, &err) || !tolua_isstring(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err)) {
		return tolua_kestrin_argument_error(L, "load_buffer", &err);
	}
	LuaManager *self = tolua_kestrin_self<LuaManager>(L, "load_buffer");
	const DVector<Uint8> *code = tolua_kestrin_toobject<const DVector<Uint8> >(L, 2);
	const char *name = tolua_tostring(L, 3, nullptr);
	const char *error = tolua_tostring(L, 4, nullptr);
	return push_load_buffer_results(L, self, code, name, error);
}

int tolua_kestrin_variant_tostring00(lua_State *L) {
	// As Lua's own: no value is no nil (nothing here needs destruction yet).
	luaL_checkany(L, 1);
	int type = lua_type(L, 1);
	tolua_Error err;
	// (a userdata whose object is gone has only Lua's own text)
	if (type != LUA_TNIL && type != LUA_TTABLE && !tolua_kestrin_gone_reason(L, 1) &&
			tolua_isVariant(L, 1, 0, &err)) {
		push_variant_text(L, 1);
		return 1;
	}
	// Lua's own text. Nothing in this frame needs destruction, so an error
	// raised by the call (a failing __tostring) passes through unharmed.
	lua_getglobal(L, "old_tostring");
	lua_pushvalue(L, 1);
	lua_call(L, 1, 1);
	return 1;
}

int tolua_kestrin_get_registry00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isnoobj(L, 1, &err)) {
		return tolua_kestrin_argument_error(L, "get_registry", &err);
	}
	lua_pushvalue(L, LUA_REGISTRYINDEX);
	return 1;
}

int tolua_kestrin_take_ref00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "take_ref", &err);
	}
	const void *registry = lua_topointer(L, LUA_REGISTRYINDEX);
	if (stored_ref != LUA_NOREF) {
		printf("unref %i\n", stored_ref);
		// A reference of another state is not this registry's to release.
		if (stored_registry == registry) {
			luaL_unref(L, LUA_REGISTRYINDEX, stored_ref);
		}
	}
	lua_pushvalue(L, 1); // nil when no value is given
	stored_ref = luaL_ref(L, LUA_REGISTRYINDEX);
	stored_registry = registry;
	return 0;
}

int tolua_kestrin_use_ref00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isnoobj(L, 1, &err)) {
		return tolua_kestrin_argument_error(L, "use_ref", &err);
	}
	if (stored_ref == LUA_NOREF || stored_registry != lua_topointer(L, LUA_REGISTRYINDEX)) {
		lua_pushnil(L);
		return 1;
	}
	lua_rawgeti(L, LUA_REGISTRYINDEX, stored_ref);
	return 1;
}

int global_disconnect_signal(lua_State *L) {
	int id = number_to_int(tolua_tonumber(L, 2, -1));
	SignalBase *signal = nullptr;
	if (lua_type(L, 1) == LUA_TUSERDATA) {
		// Signal objects are the usertypes named "Signal<...>"; their const
		// views ("const Signal<...>") are not.
		const char *name = tolua_typename(L, 1);
		if (strncmp(name, "Signal<", 7) == 0) {
			signal = (SignalBase *)tolua_kestrin_tousertype(L, 1, nullptr);
		}
		lua_pop(L, 1);
	}
	if (!signal || id < 0) {
		lua_pushstring(L, "Invalid parameters to SignalBase::disconnect");
		return lua_error(L);
	}
	signal->disconnect(id);
	return 0;
}
