// lua_run_protected: Lua API calls made by engine code that must not raise (a destructor, a noexcept function), inside a protected call of their own.
#ifndef LUA_PROTECTED_RUN_H
#define LUA_PROTECTED_RUN_H

#include <lua.hpp>

// Runs p_work(L, p_data) inside a protected call on L. A Lua error that one
// of its API calls raises (a finaliser's while the collector steps, out of
// memory, the nesting limit) ends the work there and is dropped: it never
// leaves, and the stack is as it was. The work starts on a frame of its own
// (values below it are not reachable by index).
enum LuaProtectedRun {
	LUA_RUN_DONE, // the work ran to its end
	LUA_RUN_FAILED, // an error ended it
	// Lua's limit of nested C calls refused the protected call itself (or
	// what it ran): API calls that call nothing would still have run here.
	LUA_RUN_TOO_DEEP,
};
LuaProtectedRun lua_run_protected(lua_State *L, void (*p_work)(lua_State *L, void *p_data), void *p_data);

#endif
