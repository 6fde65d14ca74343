// The conversions and object handling the generated wrappers rely on, and the script API functions written by hand.
#include "lua/bindings/binding_support.h"

#include "lua/bindings/hand_written.h"

#include "fileio/md5sum.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "lua/script_api.h"
#include "types/iapi/iapi.h"
#include "types/list.h"

#include <stdio.h>
#include <stdlib.h>

int tolua_kestrin_argument_error(lua_State *L, const char *p_function, tolua_Error *p_error) {
	char text[128];
	snprintf(text, sizeof(text), "#ferror in function '%s'.", p_function);
	tolua_error(L, text, p_error);
	abort(); // tolua_error raises
}

int tolua_kestrin_self_error(lua_State *L, const char *p_function) {
	char text[128];
	snprintf(text, sizeof(text), "invalid 'self' in function '%s'", p_function);
	tolua_error(L, text, nullptr);
	abort();
}

int tolua_isString(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	return tolua_isstring(L, p_index, p_default_allowed, r_error);
}

String tolua_toString(lua_State *L, int p_index, const char *p_default) {
	const char *text = tolua_tostring(L, p_index, p_default);
	return tolua_string_from_utf8(text ? text : "");
}

void tolua_pushString(lua_State *L, const String &p_value) {
	CharString text = p_value.utf8();
	lua_pushstring(L, text.get_data() ? text.get_data() : "");
}

int tolua_isIRef(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	if (!tolua_isiobj(L, p_index, p_default_allowed, r_error)) {
		return 0;
	}
	// (a deleted object raises, as for any other usertype)
	return lua_type(L, p_index) != LUA_TUSERDATA ||
			tolua_kestrin_isusertype(L, p_index, "IObj", 0, r_error) ||
			tolua_kestrin_isusertype(L, p_index, "IRef<IObj>", 0, r_error);
}

ToluaIRefArg tolua_toIRef(lua_State *L, int p_index, IObj *p_default) {
	return ToluaIRefArg(tolua_toiobj(L, p_index, p_default));
}

void *tolua_hook_pointer(lua_State *L, int p_index, const char *p_type) {
	// (tolua's type test pushes values: it needs an absolute index)
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	tolua_Error err;
	if (!lua_isuserdata(L, p_index) || !tolua_isusertype(L, p_index, p_type, 0, &err)) {
		return nullptr;
	}
	return tolua_tousertype(L, p_index, 0);
}

const char *tolua_hook_cstring(lua_State *L, int p_index) {
	if (lua_type(L, p_index) != LUA_TSTRING) {
		return "";
	}
	// Strings are interned: one entry per distinct text, so the table grows
	// only with the texts the overrides answer.
	int index = p_index < 0 ? lua_gettop(L) + p_index + 1 : p_index;
	lua_getfield(L, LUA_REGISTRYINDEX, "kestrin_hook_texts");
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setfield(L, LUA_REGISTRYINDEX, "kestrin_hook_texts");
	}
	lua_pushvalue(L, index);
	lua_pushboolean(L, 1);
	lua_rawset(L, -3);
	lua_pop(L, 1);
	return lua_tostring(L, index);
}

namespace {

// Removes the userdata's entry from the table the registry keeps under p_name
// (keyed by the object's address or by the userdata).
void forget_in(lua_State *L, int p_table, int p_key) {
	if (!lua_istable(L, p_table)) {
		return;
	}
	lua_pushvalue(L, p_key);
	lua_pushnil(L);
	lua_rawset(L, p_table);
}

// The userdata at the index no longer names its object: tolua's table of
// userdata by address and its table of owned objects drop it, and the
// pointer inside becomes null (later calls raise the invalid-self error).
void forget_object(lua_State *L, int p_index) {
	void **box = (void **)lua_touserdata(L, p_index);
	if (!box || !*box) {
		return;
	}
	// Its views go with it, and what it kept is let go.
	tolua_kestrin_forget_life(L, p_index);
	int top = lua_gettop(L);
	lua_pushlightuserdata(L, *box);
	int key = lua_gettop(L);
	// The userdata table of the object's class (or tolua's shared one).
	if (lua_getmetatable(L, p_index)) {
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, -2);
		if (!lua_istable(L, -1)) {
			lua_pop(L, 1);
			lua_pushstring(L, "tolua_ubox");
			lua_rawget(L, LUA_REGISTRYINDEX);
		}
		forget_in(L, lua_gettop(L), key);
	}
	lua_pushstring(L, "tolua_gc");
	lua_rawget(L, LUA_REGISTRYINDEX);
	forget_in(L, lua_gettop(L), key);
	lua_settop(L, top);
	*box = nullptr;
}

} // namespace

void tolua_kestrin_detach(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	forget_object(L, p_index);
}

void tolua_kestrin_release_iobj(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	int top = lua_gettop(L);
	// Take the box out of the keep-alive table; its reference is let go now
	// rather than when Lua collects the box.
	IObjRef *held = nullptr;
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, p_index);
		lua_rawget(L, -2);
		if (lua_isuserdata(L, -1)) {
			held = (IObjRef *)tolua_tousertype(L, -1, 0);
		}
		lua_pop(L, 1);
		lua_pushvalue(L, p_index);
		lua_pushnil(L);
		lua_rawset(L, -3);
	}
	lua_settop(L, top);
	forget_object(L, p_index);
	if (held) {
		held->clear(); // the box's collector later destroys an empty handle
	}
}

void tolua_kestrin_set_collector(lua_State *L, const char *p_type, lua_CFunction p_collector) {
	for (int i = 0; i < 2; i++) {
		if (i == 0) {
			luaL_getmetatable(L, p_type);
		} else {
			lua_pushstring(L, "const ");
			lua_pushstring(L, p_type);
			lua_concat(L, 2);
			lua_rawget(L, LUA_REGISTRYINDEX);
		}
		if (lua_istable(L, -1)) {
			lua_pushstring(L, ".collector");
			lua_pushcfunction(L, p_collector);
			lua_rawset(L, -3);
		}
		lua_pop(L, 1);
	}
}

void tolua_kestrin_register_tail(lua_State *L) {
	// Every handler made from now on, by a script object or by a script's
	// LuaSignalHandler:create(), knows the engine's signal types.
	LuaSignalHandler::create = &LuaSignalHandler__kestrin::create;
	tolua_kestrin_open_life(L);
	tolua_kestrin_open_tail(L);
}

// Hand-written functions ----------------------------------------------------------

int tolua_kestrin_IAPI_call00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertype(tolua_S, 1, "IAPI", 0, &tolua_err) || !tolua_isstring(tolua_S, 2, 0, &tolua_err)) {
		tolua_error(tolua_S, "#ferror in function 'call'.", &tolua_err);
		return 0;
	}
	IAPI *self = (IAPI *)tolua_tousertype(tolua_S, 1, 0);
	if (!self) {
		tolua_error(tolua_S, "invalid 'self' in function 'call'", NULL);
		return 0;
	}
	// Every argument is checked before anything is converted, so that raising
	// the error leaves no list behind.
	int top = lua_gettop(tolua_S);
	for (int i = 3; i <= top; i++) {
		if (!tolua_isVariant(tolua_S, i, 0, &tolua_err)) {
			tolua_error(tolua_S, "#ferror in function 'call'.", &tolua_err);
			return 0;
		}
	}
	{
		String method = tolua_toString(tolua_S, 2, "");
		List<Variant> args;
		for (int i = 3; i <= top; i++) {
			args.push_back(tolua_toVariant(tolua_S, i));
		}
		Variant result = self->call(method, args);
		tolua_pushVariant(tolua_S, result);
	}
	return tolua_kestrin_return(tolua_S, 1);
}

int tolua_kestrin_LuaSignalHandler_create00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertable(tolua_S, 1, "LuaSignalHandler", 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err)) {
		tolua_error(tolua_S, "#ferror in function 'create'.", &tolua_err);
		return 0;
	}
	LuaSignalHandler *handler = LuaSignalHandler::create_handler();
	if (!handler) {
		lua_pushnil(tolua_S);
		return 1;
	}
	tolua_pushusertype_and_takeownership(tolua_S, handler, "LuaSignalHandler");
	return 1;
}

int tolua_kestrin_IAPI_call_changed_signal00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertype(tolua_S, 1, "IAPI", 0, &tolua_err) || !tolua_isstring(tolua_S, 2, 1, &tolua_err) ||
			!tolua_isnoobj(tolua_S, 3, &tolua_err)) {
		tolua_error(tolua_S, "#ferror in function 'call_changed_signal'.", &tolua_err);
		return 0;
	}
	IAPI *self = (IAPI *)tolua_tousertype(tolua_S, 1, 0);
	if (!self) {
		tolua_error(tolua_S, "invalid 'self' in function 'call_changed_signal'", NULL);
		return 0;
	}
	{
		String path = tolua_toString(tolua_S, 2, "");
		self->property_changed_signal.call(path);
	}
	return tolua_kestrin_return(tolua_S, 0);
}

int tolua_kestrin_LuaManager_load_args00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertype(tolua_S, 1, "LuaManager", 0, &tolua_err) || !tolua_isnumber(tolua_S, 2, 0, &tolua_err) ||
			!tolua_istable(tolua_S, 3, 0, &tolua_err) || !tolua_isusertype(tolua_S, 4, "lua_State", 1, &tolua_err) ||
			!tolua_isnoobj(tolua_S, 5, &tolua_err)) {
		tolua_error(tolua_S, "#ferror in function 'load_args'.", &tolua_err);
		return 0;
	}
	LuaManager *self = (LuaManager *)tolua_tousertype(tolua_S, 1, 0);
	if (!self) {
		tolua_error(tolua_S, "invalid 'self' in function 'load_args'", NULL);
		return 0;
	}
	double wanted = tolua_tonumber(tolua_S, 2, 0);
	int given = (int)lua_objlen(tolua_S, 3);
	int count = wanted > 0 ? (wanted < given ? (int)wanted : given) : 0;
	lua_State *state = (lua_State *)tolua_tousertype(tolua_S, 4, 0);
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

// Generated: the overload compute01 falls back to.
int tolua_kestrin_MD5Checksum_compute00(lua_State *tolua_S);

int tolua_kestrin_MD5Checksum_compute01(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertable(tolua_S, 1, "MD5Checksum", 0, &tolua_err) || !tolua_isstring(tolua_S, 2, 0, &tolua_err) ||
			!tolua_isnumber(tolua_S, 3, 0, &tolua_err) || !tolua_isnoobj(tolua_S, 4, &tolua_err)) {
		return tolua_kestrin_MD5Checksum_compute00(tolua_S);
	}
	size_t size = 0;
	const char *data = lua_tolstring(tolua_S, 2, &size);
	double wanted = tolua_tonumber(tolua_S, 3, 0);
	int length = wanted > 0 ? (wanted < (double)size ? (int)wanted : (int)size) : 0;
	MD5Checksum::Digest *digest = memnew(MD5Checksum::Digest(MD5Checksum::compute((const uint8_t *)data, length)));
	if (!digest) {
		lua_pushnil(tolua_S);
		return 1;
	}
	tolua_pushusertype(tolua_S, digest, "MD5Checksum::Digest");
	tolua_kestrin_register_gc(tolua_S, lua_gettop(tolua_S));
	return 1;
}

int tolua_get_MD5Checksum__Digest_digest(lua_State *tolua_S) {
	MD5Checksum::Digest *self = (MD5Checksum::Digest *)tolua_tousertype(tolua_S, 1, 0);
	if (!self) {
		tolua_error(tolua_S, "invalid 'self' in accessing variable 'digest'", NULL);
		return 0;
	}
	lua_pushlstring(tolua_S, (const char *)self->digest, sizeof(self->digest));
	return 1;
}

int tolua_set_MD5Checksum__Digest_digest(lua_State *tolua_S) {
	MD5Checksum::Digest *self = (MD5Checksum::Digest *)tolua_tousertype(tolua_S, 1, 0);
	if (!self) {
		tolua_error(tolua_S, "invalid 'self' in accessing variable 'digest'", NULL);
		return 0;
	}
	tolua_Error tolua_err;
	size_t size = 0;
	if (!tolua_isstring(tolua_S, 2, 0, &tolua_err)) {
		tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
		return 0;
	}
	lua_tolstring(tolua_S, 2, &size);
	if (size != sizeof(self->digest)) {
		tolua_err.index = 2;
		tolua_err.array = 0;
		tolua_err.type = "string of 16 bytes";
		tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
		return 0;
	}
	memcpy(self->digest, lua_tostring(tolua_S, 2), sizeof(self->digest));
	return 0;
}

int tolua_kestrin_MD5Checksum_Digest__const__userdata00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_isusertype(tolua_S, 1, "const MD5Checksum::Digest", 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err)) {
		tolua_error(tolua_S, "#ferror in function '.const _userdata'.", &tolua_err);
		return 0;
	}
	const MD5Checksum::Digest *self = (const MD5Checksum::Digest *)tolua_tousertype(tolua_S, 1, 0);
	if (!self) {
		tolua_error(tolua_S, "invalid 'self' in function 'operatorconst _userdata'", NULL);
		return 0;
	}
	lua_pushlightuserdata(tolua_S, (void *)self->digest);
	return 1;
}
