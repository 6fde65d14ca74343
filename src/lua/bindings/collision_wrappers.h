// The collision script functions written by hand: a volume's support points as a Lua table, for the classes and their hook classes' base calls.
#ifndef COLLISION_WRAPPERS_H
#define COLLISION_WRAPPERS_H

#include <lua.hpp>

// VOLUME:get_support(direction, transform [, max]) -> count, points: at most
// max points (32 when left out, never more), as Lua-owned copies. The base
// calls Lua__X:X__get_support take the same arguments.
#define TOLUA_DISABLE_tolua_kestrin_Volume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_SphereVolume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_PlaneVolume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__SphereVolume_SphereVolume__get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__PlaneVolume_PlaneVolume__get_support00
int tolua_kestrin_Volume_get_support00(lua_State *L);
int tolua_kestrin_SphereVolume_get_support00(lua_State *L);
int tolua_kestrin_PlaneVolume_get_support00(lua_State *L);
int tolua_kestrin_Lua__SphereVolume_SphereVolume__get_support00(lua_State *L);
int tolua_kestrin_Lua__PlaneVolume_PlaneVolume__get_support00(lua_State *L);

#endif
