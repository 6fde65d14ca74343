// The editing widgets' script functions written by hand: handing a range to a range owner, and script values of ranges that the engine deletes.
#include "lua/bindings/gui_editing_wrappers.h"

#include <vector>

#include "gui/widgets/range_owner.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/object_life.h"
#include "lua/lua_manager.h"

namespace {

std::vector<lua_State *> &range_states() {
	static std::vector<lua_State *> states;
	return states;
}

const char *const range_types[] = { "GUI::RangeBase", "GUI::Range", "GUI::Lua__RangeBase" };

void forget_range(lua_State *L, void *p_range, const char *p_type) {
	int top = lua_gettop(L);
	luaL_getmetatable(L, p_type);
	if (lua_istable(L, -1)) {
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, -2);
		if (lua_istable(L, -1)) {
			lua_pushlightuserdata(L, p_range);
			lua_rawget(L, -2);
			if (lua_isuserdata(L, -1)) {
				tolua_kestrin_detach(L, lua_gettop(L));
			}
		}
	}
	lua_settop(L, top);
}

void range_destroyed(GUI::RangeBase *p_range) {
	for (lua_State *L : range_states()) {
		for (const char *type : range_types) {
			forget_range(L, (void *)p_range, type);
		}
	}
}

// Whether Lua's collector deletes the object: the script made it and still owns it.
bool owned_by_script(lua_State *L, void *p_object) {
	int top = lua_gettop(L);
	lua_pushstring(L, "tolua_gc");
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool owned = false;
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, p_object);
		lua_rawget(L, -2);
		owned = !lua_isnil(L, -1);
	}
	lua_settop(L, top);
	return owned;
}

} // namespace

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
	if (own && range && !owned_by_script(L, (void *)range)) {
		luaL_error(L, "set_range: only a range the script made can be handed over");
		return 0;
	}
	tolua_kestrin_changing(L, 1);
	self->set_range(range, false);
	tolua_kestrin_keep(L, 1, 2, "set_range:p_range");
	return tolua_kestrin_return(L, 0);
}

void tolua_kestrin_gui_editing_open(lua_State *L) {
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = range_states();
	bool known = false;
	for (lua_State *s : states) {
		known = known || s == main;
	}
	if (!known) {
		states.push_back(main);
	}
	GUI::RangeOwner::range_destroy_hook = &range_destroyed;
}
