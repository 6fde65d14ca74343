// The hand-written script functions. None of them raises a Lua error while it holds an engine object that needs destruction.
#include "lua/lua_package_functions.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <tolua++.h>

#include "lua/lua_manager.h"
#include "lua/lua_value_bridge.h"
#include "os/http_client.h"
#include "types/signals/signals.h"

namespace {

enum {
	HTTP_READ_MAX = 256,
};

// The process-wide reference of take_ref, and the registry it lives in (its state).
int stored_ref = LUA_NOREF;
const void *stored_registry = nullptr;

// Toward zero, clamped to the int range (NaN gives 0).
int number_to_int(lua_Number p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value >= 2147483647.0) {
		return INT32_MAX;
	}
	if (p_value <= -2147483648.0) {
		return INT32_MIN;
	}
	return (int)p_value;
}

// Toward zero, then the low 32 bits, so that 4294967295 is all bits set;
// values that are not finite give 0.
int32_t number_to_bits(lua_Number p_value) {
	if (!isfinite(p_value)) {
		return 0;
	}
	const double limit = 9223372036854775807.0;
	if (p_value >= limit || p_value <= -limit) {
		return 0; // no low bits are left at this size
	}
	return (int32_t)(uint32_t)(uint64_t)(int64_t)p_value;
}

int combine_bits(lua_State *L, int32_t p_start, bool p_and) {
	int32_t result = p_start;
	int count = lua_gettop(L);
	for (int i = 1; i <= count; i++) {
		if (!lua_isnumber(L, i)) {
			return luaL_typerror(L, i, "number");
		}
		int32_t bits = number_to_bits(lua_tonumber(L, i));
		result = p_and ? (result & bits) : (result | bits);
	}
	lua_pushnumber(L, (lua_Number)result);
	return 1;
}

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

int tolua_kestrin_bw_and00(lua_State *L) {
	return combine_bits(L, -1, true);
}

int tolua_kestrin_bw_or00(lua_State *L) {
	return combine_bits(L, 0, false);
}

int tolua_kestrin_HTTPClient_read00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "HTTPClient", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		tolua_error(L, "#ferror in function 'read'.", &err);
		return 0;
	}
	HTTPClient *self = (HTTPClient *)tolua_tousertype(L, 1, nullptr);
	int count = number_to_int(tolua_tonumber(L, 2, 0));
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'read'", nullptr);
		return 0;
	}
	if (count > HTTP_READ_MAX) {
		count = HTTP_READ_MAX;
	}
	if (count < 0) {
		count = 0;
	}
	uint8_t buffer[HTTP_READ_MAX];
	int got = self->get_data(buffer, count);
	if (got < 0) {
		lua_pushnil(L);
	} else {
		lua_pushlstring(L, (const char *)buffer, (size_t)got);
	}
	return 1;
}

int tolua_kestrin_LuaManager_load_file00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "LuaManager", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
			!tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		tolua_error(L, "#ferror in function 'load_file'.", &err);
		return 0;
	}
	LuaManager *self = (LuaManager *)tolua_tousertype(L, 1, nullptr);
	const char *path = tolua_tostring(L, 2, nullptr);
	const char *error = tolua_tostring(L, 3, nullptr);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'load_file'", nullptr);
		return 0;
	}
	return push_load_file_results(L, self, path, error);
}

int tolua_kestrin_LuaManager_load_buffer00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "LuaManager", 0, &err) || tolua_isvaluenil(L, 2, &err) ||
			!tolua_isusertype(L, 2, "const DVector<Uint8>", 0, &err) || !tolua_isstring(L, 3, 0, &err) ||
			!tolua_isstring(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err)) {
		tolua_error(L, "#ferror in function 'load_buffer'.", &err);
		return 0;
	}
	LuaManager *self = (LuaManager *)tolua_tousertype(L, 1, nullptr);
	const DVector<Uint8> *code = (const DVector<Uint8> *)tolua_tousertype(L, 2, nullptr);
	const char *name = tolua_tostring(L, 3, nullptr);
	const char *error = tolua_tostring(L, 4, nullptr);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'load_buffer'", nullptr);
		return 0;
	}
	if (!code) {
		tolua_error(L, "#ferror in function 'load_buffer'.", &err);
		return 0;
	}
	return push_load_buffer_results(L, self, code, name, error);
}

int tolua_kestrin_variant_tostring00(lua_State *L) {
	int type = lua_type(L, 1);
	tolua_Error err;
	if (type != LUA_TNONE && type != LUA_TNIL && type != LUA_TTABLE && tolua_isVariant(L, 1, 0, &err)) {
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
		tolua_error(L, "#ferror in function 'get_registry'.", &err);
		return 0;
	}
	lua_pushvalue(L, LUA_REGISTRYINDEX);
	return 1;
}

int tolua_kestrin_take_ref00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isnoobj(L, 2, &err)) {
		tolua_error(L, "#ferror in function 'take_ref'.", &err);
		return 0;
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
		tolua_error(L, "#ferror in function 'use_ref'.", &err);
		return 0;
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
			signal = (SignalBase *)tolua_tousertype(L, 1, nullptr);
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
