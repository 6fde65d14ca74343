// The game table's script functions written by hand: a map's floor and editor state, and a floor's row, answered as views that keep their holder alive.
#ifndef GAME_WRAPPERS_H
#define GAME_WRAPPERS_H

#include <lua.hpp>

// Map:get_floor(floor) -> Floor or nil; Map:get_edit_data() -> Edit;
// Floor:get_row(row) -> Row or nil. What they answer lives inside the map (or
// the floor) and stays at its address while it lives: the view keeps the map
// (or floor) alive and stops working when a script deletes it.
#define TOLUA_DISABLE_tolua_kestrin_Quorvel_Map_get_floor00
#define TOLUA_DISABLE_tolua_kestrin_Quorvel_Map_get_edit_data00
#define TOLUA_DISABLE_tolua_kestrin_Quorvel_Floor_get_row00
int tolua_kestrin_Quorvel_Map_get_floor00(lua_State *L);
int tolua_kestrin_Quorvel_Map_get_edit_data00(lua_State *L);
int tolua_kestrin_Quorvel_Floor_get_row00(lua_State *L);

#endif
