// The script API functions written by hand: their generated wrappers are switched off here and the registration uses these.
#ifndef HAND_WRITTEN_H
#define HAND_WRITTEN_H

#include <lua.hpp>

// IAPI:call(method, ...): the method's arguments written out after its name.
// Registered as overload 00 of "call", below the declared form with a List<Variant>.
#define TOLUA_DISABLE_tolua_kestrin_IAPI_call00
int tolua_kestrin_IAPI_call00(lua_State *tolua_S);

// IAPI:call_changed_signal([path]): emits the object's property_changed_signal
// with the path ("" when none is given); the engine class has no such method.
#define TOLUA_DISABLE_tolua_kestrin_IAPI_call_changed_signal00
int tolua_kestrin_IAPI_call_changed_signal00(lua_State *tolua_S);

// LuaManager:load_args(count, arguments[, state]): the arguments are a Lua
// table of strings (1 to n); the count is cut to the table's length, so no
// argument is read that the script did not give.
#define TOLUA_DISABLE_tolua_kestrin_LuaManager_load_args00
int tolua_kestrin_LuaManager_load_args00(lua_State *tolua_S);

// MD5Checksum: compute(data, length) reads the bytes of a Lua string, the
// length cut to the string's (the declared pointer form would read past a
// single number); a digest's "digest" is its 16 bytes as a string, assigned
// from a string of exactly 16 bytes; ".const _userdata" gives the bytes'
// address as a light userdata.
#define TOLUA_DISABLE_tolua_kestrin_MD5Checksum_compute01
#define TOLUA_DISABLE_tolua_get_MD5Checksum__Digest_digest
#define TOLUA_DISABLE_tolua_set_MD5Checksum__Digest_digest
#define TOLUA_DISABLE_tolua_kestrin_MD5Checksum_Digest__const__userdata00
int tolua_kestrin_MD5Checksum_compute01(lua_State *tolua_S);
int tolua_get_MD5Checksum__Digest_digest(lua_State *tolua_S);
int tolua_set_MD5Checksum__Digest_digest(lua_State *tolua_S);
int tolua_kestrin_MD5Checksum_Digest__const__userdata00(lua_State *tolua_S);

// LuaSignalHandler:create(): a handler through the engine's factory, owned by Lua.
#define TOLUA_DISABLE_tolua_kestrin_LuaSignalHandler_create00
int tolua_kestrin_LuaSignalHandler_create00(lua_State *tolua_S);

// The package functions written with the bridge: LuaManager:load_file and
// LuaManager:load_buffer (they return the compiled chunk after the code),
// bw_and and bw_or, HTTPClient:read.
#define TOLUA_DISABLE_tolua_kestrin_LuaManager_load_file00
#define TOLUA_DISABLE_tolua_kestrin_LuaManager_load_buffer00
#define TOLUA_DISABLE_tolua_kestrin_bw_and00
#define TOLUA_DISABLE_tolua_kestrin_bw_or00
#define TOLUA_DISABLE_tolua_kestrin_HTTPClient_read00
#include "lua/lua_package_functions.h"

#endif
