// The tree's script functions written by hand: items stay the tree's, a script deletes them only while the tree is not walking them, and the selection iterator answers three values.
#ifndef GUI_TREE_WRAPPERS_H
#define GUI_TREE_WRAPPERS_H

#include <lua.hpp>

// Tree:create_item(parent): the new item belongs to the tree, never to the
// script's collector.
#define TOLUA_DISABLE_tolua_kestrin_GUI_Tree_create_item00
int tolua_kestrin_GUI_Tree_create_item00(lua_State *L);

// Tree:get_selected(item, column): the result, the item and the column.
// Other arguments go on to the generated get_selected() overload.
int tolua_kestrin_GUI_Tree_get_selected00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_GUI_Tree_get_selected01
int tolua_kestrin_GUI_Tree_get_selected01(lua_State *L);

// Tree:delete() and Lua__Tree:delete(): refused while the tree is walking its items (from a slot of one of them).
#define TOLUA_DISABLE_tolua_kestrin_GUI_Tree_delete00
int tolua_kestrin_GUI_Tree_delete00(lua_State *L);

#define TOLUA_DISABLE_tolua_kestrin_GUI_Lua__Tree_delete00
int tolua_kestrin_GUI_Lua__Tree_delete00(lua_State *L);

// TreeItem:delete(): deletes the item and its subtree; refused while the tree walks them.
#define TOLUA_DISABLE_tolua_kestrin_GUI_TreeItem_delete00
int tolua_kestrin_GUI_TreeItem_delete00(lua_State *L);

// TreeItem:set_range(column, range, own): a range the script made, kept
// alive by the item; the script's collector stays its only owner, so "own"
// changes nothing. A range of the engine's (another widget's) is refused:
// its owner could delete it under the cell.
#define TOLUA_DISABLE_tolua_kestrin_GUI_TreeItem_set_range00
int tolua_kestrin_GUI_TreeItem_set_range00(lua_State *L);

// Forgets script values of deleted items (set at registration).
void tolua_kestrin_gui_tree_open(lua_State *L);

#endif
