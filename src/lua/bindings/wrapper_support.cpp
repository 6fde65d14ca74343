// The out-of-line helpers of the hand-written script API functions.
#include "lua/bindings/wrapper_support.h"

namespace wrapper_support {

namespace {

// Registry table: the script object (key, weak) -> the Lua value it points into.
const char *const KEEP_ALIVE = "kestrin_keep_alive";

} // namespace

bool numbers_in(lua_State *L, int p_table, int p_count, tolua_Error *r_error) {
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(L, p_table, i);
		bool number = lua_isnumber(L, -1) != 0;
		lua_pop(L, 1);
		if (!number) {
			set_error(r_error, p_table, 1, "number");
			return false;
		}
	}
	return true;
}

void keep_alive(lua_State *L, int p_holder, int p_target) {
	if (!lua_isuserdata(L, p_holder) || !lua_isuserdata(L, p_target)) {
		return;
	}
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, KEEP_ALIVE);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_newtable(L);
		lua_pushstring(L, "k");
		lua_setfield(L, -2, "__mode");
		lua_setmetatable(L, -2);
		lua_pushvalue(L, -1);
		lua_setfield(L, LUA_REGISTRYINDEX, KEEP_ALIVE);
	}
	lua_pushvalue(L, p_holder);
	lua_pushvalue(L, p_target);
	lua_rawset(L, -3);
	lua_settop(L, top);
}

} // namespace wrapper_support
