// The scripting-bridge script functions written by hand: signal handlers from the engine's factory, the manager's arguments and loaders, tostring, registry references and signal disconnection.
#ifndef SCRIPTING_WRAPPERS_H
#define SCRIPTING_WRAPPERS_H

#include <lua.hpp>

// LuaManager:load_args(count, arguments[, state]): the arguments are a Lua
// table of strings (1 to n); the count is cut to the table's length, so no
// argument is read that the script did not give.
#define TOLUA_DISABLE_tolua_kestrin_LuaManager_load_args00
int tolua_kestrin_LuaManager_load_args00(lua_State *tolua_S);

// LuaSignalHandler:create(): a handler through the engine's factory, owned by Lua.
#define TOLUA_DISABLE_tolua_kestrin_LuaSignalHandler_create00
int tolua_kestrin_LuaSignalHandler_create00(lua_State *tolua_S);

// LuaManager:load_file(path, error) and LuaManager:load_buffer(code, name,
// error): (0, chunk) on success, else (code, error text).
#define TOLUA_DISABLE_tolua_kestrin_LuaManager_load_file00
#define TOLUA_DISABLE_tolua_kestrin_LuaManager_load_buffer00
int tolua_kestrin_LuaManager_load_file00(lua_State *L);
int tolua_kestrin_LuaManager_load_buffer00(lua_State *L);

// The globals below are registered by the end of the registration
// (script_api_tail.cpp).

// Global variant_tostring(v): Lua's own error without a value; the Variant text of values that convert (not nil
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
