// The choice widgets' script functions written by hand: a button group's record links refuse assignment.
#include "lua/bindings/gui_choice_wrappers.h"

#include <tolua++.h>

#include "lua/bindings/object_life.h"

int tolua_set_GUI__ButtonGroup__ButtonList_next_ptr(lua_State *L) {
	tolua_kestrin_member_self(L, "GUI::ButtonGroup::ButtonList", "next");
	tolua_error(L, "a button group's record links are kept by the group: 'next' cannot be assigned", nullptr);
	return 0;
}

int tolua_set_GUI__ButtonGroup__ButtonList_button_ptr(lua_State *L) {
	tolua_kestrin_member_self(L, "GUI::ButtonGroup::ButtonList", "button");
	tolua_error(L, "a button group's record links are kept by the group: 'button' cannot be assigned", nullptr);
	return 0;
}
