// lua_run_protected: the work of engine code that must not raise, run in lua_cpcall.
#include "lua/lua_protected_run.h"

#include <string.h>

namespace {

struct Work {
	void (*work)(lua_State *, void *);
	void *data;
};

int run_work(lua_State *L) {
	const Work *w = static_cast<const Work *>(lua_touserdata(L, 1));
	lua_settop(L, 0);
	w->work(L, w->data);
	return 0;
}

} // namespace

LuaProtectedRun lua_run_protected(lua_State *L, void (*p_work)(lua_State *, void *), void *p_data) {
	int top = lua_gettop(L);
	Work work = { p_work, p_data };
	// (lua_cpcall makes its closure inside the protected call: nothing before
	// the work can raise either.)
	int status = lua_cpcall(L, run_work, &work);
	LuaProtectedRun run = LUA_RUN_DONE;
	if (status != 0) {
		// (Lua 5.1 gives the limit no status of its own: its message tells.)
		const char *text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
		bool too_deep = status == LUA_ERRERR || (text && strstr(text, "C stack overflow"));
		run = too_deep ? LUA_RUN_TOO_DEEP : LUA_RUN_FAILED;
	}
	lua_settop(L, top);
	return run;
}
