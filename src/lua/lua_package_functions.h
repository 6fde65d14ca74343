// The script functions written by hand: bit operations, HTTP byte reads, the script forms of the loaders, tostring, registry references, signal disconnection.
#ifndef LUA_PACKAGE_FUNCTIONS_H
#define LUA_PACKAGE_FUNCTIONS_H

#include <lua.hpp>

// Globals bw_and and bw_or: any number of numbers (or numeric strings), each
// truncated to 32 bits, combined; -1 and 0 without arguments.
int tolua_kestrin_bw_and00(lua_State *L);
int tolua_kestrin_bw_or00(lua_State *L);

// HTTPClient:read(count): at most 256 body bytes as a string, nil when the
// client has no data ready.
int tolua_kestrin_HTTPClient_read00(lua_State *L);

// LuaManager:load_file(path, error) and LuaManager:load_buffer(code, name,
// error): (0, chunk) on success, else (code, error text).
int tolua_kestrin_LuaManager_load_file00(lua_State *L);
int tolua_kestrin_LuaManager_load_buffer00(lua_State *L);

// Global variant_tostring(v): the Variant text of values that convert (not nil
// and not tables), else the result of the global old_tostring.
int tolua_kestrin_variant_tostring00(lua_State *L);

// Globals get_registry(), take_ref(v) and use_ref(): the registry table, and
// one stored registry reference.
int tolua_kestrin_get_registry00(lua_State *L);
int tolua_kestrin_take_ref00(lua_State *L);
int tolua_kestrin_use_ref00(lua_State *L);

// Global global_disconnect_signal(signal, id): the disconnect method of every
// signal type.
int global_disconnect_signal(lua_State *L);

#endif
