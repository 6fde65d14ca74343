// The math script functions written by hand: arrays of points and planes as Lua tables, the faces of a split and the support points as tables, the bit operations.
#ifndef MATH_WRAPPERS_H
#define MATH_WRAPPERS_H

#include <lua.hpp>

// ConvexGroup:intersects(points [, count]) and Rect3:intersects_convex_poly(
// planes [, count]): a table of Vector3 (Plane) values; the count, when given,
// is limited to the table's length.
#define TOLUA_DISABLE_tolua_kestrin_ConvexGroup_intersects00
#define TOLUA_DISABLE_tolua_kestrin_Rect3_intersects_convex_poly00
int tolua_kestrin_ConvexGroup_intersects00(lua_State *L);
int tolua_kestrin_Rect3_intersects_convex_poly00(lua_State *L);

// Face3:split_by_plane(plane [, epsilon]) -> count, faces, over: the new
// faces (at most four, Lua-owned copies) and for each whether it lies over
// the plane. Face3:get_support(direction, transform [, max]) -> count,
// points: at most three points.
#define TOLUA_DISABLE_tolua_kestrin_Face3_split_by_plane00
#define TOLUA_DISABLE_tolua_kestrin_Face3_get_support00
int tolua_kestrin_Face3_split_by_plane00(lua_State *L);
int tolua_kestrin_Face3_get_support00(lua_State *L);

// Globals bw_and and bw_or: any number of numbers (or numeric strings), each
// truncated to 32 bits, combined; -1 and 0 without arguments.
#define TOLUA_DISABLE_tolua_kestrin_bw_and00
#define TOLUA_DISABLE_tolua_kestrin_bw_or00
int tolua_kestrin_bw_and00(lua_State *L);
int tolua_kestrin_bw_or00(lua_State *L);

#endif
