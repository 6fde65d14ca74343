// The choice widgets' script functions written by hand: the links of a button group's records.
#ifndef GUI_CHOICE_WRAPPERS_H
#define GUI_CHOICE_WRAPPERS_H

#include <lua.hpp>

// A record's next and button are kept by its group: a script that set them
// could link a record the group frees, or name a button after it is gone.
// Reading works; assigning either raises a Lua error.
#define TOLUA_DISABLE_tolua_set_GUI__ButtonGroup__ButtonList_next_ptr
#define TOLUA_DISABLE_tolua_set_GUI__ButtonGroup__ButtonList_button_ptr
int tolua_set_GUI__ButtonGroup__ButtonList_next_ptr(lua_State *L);
int tolua_set_GUI__ButtonGroup__ButtonList_button_ptr(lua_State *L);

#endif
