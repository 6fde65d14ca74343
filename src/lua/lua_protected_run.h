// lua_run_protected: Lua API calls made by engine code that must not raise (a destructor, a noexcept function), inside a protected call of their own.
#ifndef LUA_PROTECTED_RUN_H
#define LUA_PROTECTED_RUN_H

#include <lua.hpp>

#include "types/no_raise_scope.h"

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

// Runs p_work(L, p_data) as if called here, with the top p_nargs values as
// the first of its frame; what it leaves there stands in their place. While a
// NoRaiseScope is open (code no Lua error may leave), inside a protected call
// of a function kept once per state, so that nothing before it allocates:
// 0, or the Lua status of an error that ended the work, its value on top in
// place of the arguments. Outside a scope the work runs as it is: its error
// reaches the running code's own pcall, as every error of it did.
int lua_run_unraised_protected(lua_State *L, int p_nargs, void (*p_work)(lua_State *L, void *p_data), void *p_data);
inline int lua_run_unraised(lua_State *L, int p_nargs, void (*p_work)(lua_State *L, void *p_data), void *p_data) {
	if (!NoRaiseScope::is_open()) {
		p_work(L, p_data);
		return 0;
	}
	return lua_run_unraised_protected(L, p_nargs, p_work, p_data);
}
// An error that ended the work of lua_run_unraised, its value on top (left
// there): waits for the running script as an override's error does
// (LuaPendingError), counted as that one is.
void lua_keep_unraised_error(lua_State *L, int p_status);
// luaL_unref, in a destructor: the first release of a state's registry makes
// its list of free references, which needs memory; that release runs in a
// protected call (a reference it cannot release stays taken).
void lua_unref_unraised(lua_State *L, int p_ref);
// Pushes p_function, kept once per state under p_key in the registry: made
// in a protected call of its own the first time, so that pushing it later
// allocates nothing. False (nothing pushed) when it could not be made.
bool lua_push_kept_function(lua_State *L, const void *p_key, lua_CFunction p_function);
// lua_checkstack where no Lua error may leave (a destructor; p_always, or an
// open NoRaiseScope): growing the stack needs memory, so it is grown in a
// protected call first and the check then allocates nothing. False where
// there is no room, or no memory for it.
bool lua_grow_stack_protected(lua_State *L, int p_room);
inline bool lua_checkstack_unraised(lua_State *L, int p_room, bool p_always = false) {
	if (!p_always && !NoRaiseScope::is_open()) {
		return lua_checkstack(L, p_room) != 0;
	}
	return lua_grow_stack_protected(L, p_room);
}

#endif
