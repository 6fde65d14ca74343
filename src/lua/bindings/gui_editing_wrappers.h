// The editing widgets' script functions written by hand: handing a range to a range owner.
#ifndef GUI_EDITING_WRAPPERS_H
#define GUI_EDITING_WRAPPERS_H

#include <lua.hpp>

// RangeOwner:set_range(range, own): the owner follows the range and keeps its
// script value alive while it does. A range the script made is handed over by
// that alone (the script's collector still deletes it, once no owner keeps it);
// giving "own" for a range that belongs to the engine (another owner's, a
// scroll container's) is refused with a script error, so that no range is
// deleted by two owners.
// Whether Lua's collector deletes the object: the script made it and still owns it.
bool tolua_kestrin_owned_by_script(lua_State *L, void *p_object);

#define TOLUA_DISABLE_tolua_kestrin_GUI_RangeOwner_set_range00
int tolua_kestrin_GUI_RangeOwner_set_range00(lua_State *L);

#endif
