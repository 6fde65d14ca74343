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
#define TOLUA_DISABLE_tolua_kestrin_EllipsoidVolume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__SphereVolume_SphereVolume__get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__PlaneVolume_PlaneVolume__get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__EllipsoidVolume_EllipsoidVolume__get_support00
#define TOLUA_DISABLE_tolua_kestrin_ConvexPolygonVolume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__ConvexPolygonVolume_ConvexPolygonVolume__get_support00
int tolua_kestrin_Volume_get_support00(lua_State *L);
int tolua_kestrin_SphereVolume_get_support00(lua_State *L);
int tolua_kestrin_PlaneVolume_get_support00(lua_State *L);
int tolua_kestrin_EllipsoidVolume_get_support00(lua_State *L);
int tolua_kestrin_Lua__SphereVolume_SphereVolume__get_support00(lua_State *L);
int tolua_kestrin_Lua__PlaneVolume_PlaneVolume__get_support00(lua_State *L);
int tolua_kestrin_Lua__EllipsoidVolume_EllipsoidVolume__get_support00(lua_State *L);
int tolua_kestrin_ConvexPolygonVolume_get_support00(lua_State *L);
int tolua_kestrin_Lua__ConvexPolygonVolume_ConvexPolygonVolume__get_support00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_TriangleMeshVolume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__TriangleMeshVolume_TriangleMeshVolume__get_support00
int tolua_kestrin_TriangleMeshVolume_get_support00(lua_State *L);
int tolua_kestrin_Lua__TriangleMeshVolume_TriangleMeshVolume__get_support00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_PillVolume_get_support00
#define TOLUA_DISABLE_tolua_kestrin_Lua__PillVolume_PillVolume__get_support00
int tolua_kestrin_PillVolume_get_support00(lua_State *L);
int tolua_kestrin_Lua__PillVolume_PillVolume__get_support00(lua_State *L);

// ConvexPolygonVolume:new(face_count, index_counts, edge_count, vertex_count)
// and ConvexPolygonVolume:new(planes, count), with the arrays as tables: a
// count beyond what the table holds, or an element of another kind, is the
// argument error. Only counts the constructor accepts are read from the table.
// The same for the hook class. The second form falls back to the first.
#define TOLUA_DISABLE_tolua_kestrin_ConvexPolygonVolume_new00
#define TOLUA_DISABLE_tolua_kestrin_ConvexPolygonVolume_new00_local
#define TOLUA_DISABLE_tolua_kestrin_ConvexPolygonVolume_new01
#define TOLUA_DISABLE_tolua_kestrin_ConvexPolygonVolume_new01_local
#define TOLUA_DISABLE_tolua_kestrin_Lua__ConvexPolygonVolume_new00
#define TOLUA_DISABLE_tolua_kestrin_Lua__ConvexPolygonVolume_new00_local
#define TOLUA_DISABLE_tolua_kestrin_Lua__ConvexPolygonVolume_new01
#define TOLUA_DISABLE_tolua_kestrin_Lua__ConvexPolygonVolume_new01_local
int tolua_kestrin_ConvexPolygonVolume_new00(lua_State *L);
int tolua_kestrin_ConvexPolygonVolume_new00_local(lua_State *L);
int tolua_kestrin_ConvexPolygonVolume_new01(lua_State *L);
int tolua_kestrin_ConvexPolygonVolume_new01_local(lua_State *L);
int tolua_kestrin_Lua__ConvexPolygonVolume_new00(lua_State *L);
int tolua_kestrin_Lua__ConvexPolygonVolume_new00_local(lua_State *L);
int tolua_kestrin_Lua__ConvexPolygonVolume_new01(lua_State *L);
int tolua_kestrin_Lua__ConvexPolygonVolume_new01_local(lua_State *L);

// ConvexPolygonVolume:call(method, ...): the variadic call of every IAPI object.
#define TOLUA_DISABLE_tolua_kestrin_ConvexPolygonVolume_call00
int tolua_kestrin_ConvexPolygonVolume_call00(lua_State *L);

#endif
