// The object store's reclaim hook for one Lua state: its garbage collected when the store runs low (defined in object_slots.cpp, beside the constructors' collections it shares its record with).
#ifndef STORE_RECLAIM_H
#define STORE_RECLAIM_H

#include <lua.hpp>

// Has the object store collect this state's garbage (on the calling thread
// only) when an allocation finds it running low, outside any collection,
// before it refuses an object: objects that only garbage holds never make an
// allocation fail. Lasts until the state closes or is unhooked; the state
// hooked before is let go. Called with the state's main thread.
void tolua_kestrin_hook_store(lua_State *L);
// Lets the store go when this state is the one hooked; nothing otherwise.
void tolua_kestrin_unhook_store(lua_State *L);

#endif
