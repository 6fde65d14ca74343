// The spatial indexer's script functions written by hand: callbacks given as Lua functions, and objects that leave their indexer when a script removes or deletes them.
#ifndef SPATIAL_WRAPPERS_H
#define SPATIAL_WRAPPERS_H

#include <lua.hpp>

// SpatialObject:set_visible_callback(f) and set_draw_callback(f): f is a Lua
// function (called with the render data, lent for the call, in protected mode
// with print_traceback), a Method1<const SpatialRenderData&>, or nil for none.
// SpatialObject:delete(): an object of a live indexer is removed through it,
// so its octree never keeps freed memory.
// SpatialIndexer:remove_spatial_object(o): the userdata of an object the
// indexer takes away forgets it, so no later use reaches freed memory.
int tolua_kestrin_SpatialObject_set_visible_callback00(lua_State *tolua_S);
int tolua_kestrin_SpatialObject_set_draw_callback00(lua_State *tolua_S);
int tolua_kestrin_SpatialObject_delete00(lua_State *tolua_S);
int tolua_kestrin_SpatialIndexer_remove_spatial_object00(lua_State *tolua_S);

#define TOLUA_DISABLE_tolua_kestrin_SpatialObject_set_visible_callback00
#define TOLUA_DISABLE_tolua_kestrin_SpatialObject_set_draw_callback00
#define TOLUA_DISABLE_tolua_kestrin_SpatialObject_delete00
#define TOLUA_DISABLE_tolua_kestrin_SpatialIndexer_remove_spatial_object00

#endif
