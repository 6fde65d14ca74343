// The script API's entry points: the registration of the package "kestrin" and the hand-written tail every registration ends with.
#ifndef SCRIPT_API_H
#define SCRIPT_API_H

#include <lua.hpp>

// Registers the script API into the state and runs the embedded chunks.
// Called once for every new state by LuaManager::create_lua_state; returns 1.
int tolua_kestrin_open(lua_State *L);
// The package's open function in the usual Lua form; forwards to
// tolua_kestrin_open. Nothing in the program calls it.
extern "C" int luaopen_kestrin(lua_State *L);

// The end of every registration, inside the global table's module block and
// after every class: the hand-written functions, the two embedded chunks,
// connect and disconnect on the signal types, and the keep-alive table.
void tolua_kestrin_open_tail(lua_State *L);

#endif
