// The editing widgets' script functions written by hand: handing a range to a range owner.
#include "lua/bindings/gui_editing_wrappers.h"

#include "gui/widgets/range_owner.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/object_life.h"

// Looks the object's address up in the registry's tolua_gc table, where tolua++ lists what the
// collector deletes; set_range relies on the answer to refuse own for an unlisted range, and
// otherwise sets the range and ties its script value to the owner's.
bool tolua_kestrin_owned_by_script(lua_State *L, void *p_object) {
	int top = lua_gettop(L);
	lua_pushstring(L, "tolua_gc");
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool owned = false;
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, p_object);
		lua_rawget(L, -2);
		owned = !lua_isnil(L, -1);
	}
	// Drops whatever the lookup pushed, so the caller's argument indices stay as they were.
	lua_settop(L, top);
	return owned;
}

int tolua_kestrin_GUI_RangeOwner_set_range00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "GUI::RangeOwner", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "GUI::RangeBase", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_isboolean(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "set_range", &err);
	}
	GUI::RangeOwner *self = tolua_kestrin_self<GUI::RangeOwner>(L, "set_range");
	GUI::RangeBase *range = tolua_kestrin_toobject<GUI::RangeBase>(L, 2);
	bool own = lua_toboolean(L, 3) != 0;
	// A null range skips the refusal even with own and is passed on to the owner.
	if (own && range && !tolua_kestrin_owned_by_script(L, (void *)range)) {
		luaL_error(L, "set_range: only a range the script made can be handed over");
		return 0;
	}
	tolua_kestrin_changing(L, 1);
	self->set_range(range, false);
	tolua_kestrin_keep(L, 1, 2, "set_range:p_range");
	return tolua_kestrin_return(L, 0);
}
