// lua_run_protected: the work of engine code that must not raise, run in lua_cpcall.
#include "lua/lua_protected_run.h"

#include "lua/lua_pending_error.h"

namespace {

// The work of a protected run, named by a light userdata.
struct Work {
	void (*work)(lua_State *, void *);
	void *data;
};

int run_work(lua_State *L) {
	const Work *w = static_cast<const Work *>(lua_touserdata(L, 1));
	lua_settop(L, 0);
	NoRaiseScope::Caught caught; // (this call catches what the work raises)
	w->work(L, w->data);
	return 0;
}

// Runs the work as its caller would have, and hands back what it leaves.
int run_unraised(lua_State *L) {
	const Work *u = static_cast<const Work *>(lua_touserdata(L, -1));
	lua_pop(L, 1);
	// (This call catches what the work raises: the code it calls may raise.)
	NoRaiseScope::Caught caught;
	u->work(L, u->data);
	return lua_gettop(L);
}

// The registry key of the state's run_unraised function.
char unraised_key;

struct KeptFunction {
	const void *key;
	lua_CFunction function;
};

int make_kept(lua_State *L) {
	const KeptFunction *kept = static_cast<const KeptFunction *>(lua_touserdata(L, 1));
	lua_pushlightuserdata(L, const_cast<void *>(kept->key));
	lua_pushcfunction(L, kept->function);
	lua_rawset(L, LUA_REGISTRYINDEX);
	return 0;
}

bool push_unraised(lua_State *L) {
	return lua_push_kept_function(L, &unraised_key, run_unraised);
}

// The slot of luaL_ref's list of free references in the table.
const int FREE_LIST_SLOT = 0;

} // namespace

int lua_run_unraised_protected(lua_State *L, int p_nargs, void (*p_work)(lua_State *, void *), void *p_data) {
	int base = lua_gettop(L) - p_nargs;
	if (!lua_checkstack(L, 2) || !push_unraised(L)) {
		lua_settop(L, base);
		lua_pushnil(L); // (the arguments' room holds it: nothing is allocated)
		return LUA_ERRMEM;
	}
	lua_insert(L, base + 1);
	Work work = { p_work, p_data };
	lua_pushlightuserdata(L, &work);
	return lua_pcall(L, p_nargs + 1, LUA_MULTRET, 0);
}

void lua_keep_unraised_error(lua_State *L, int p_status) {
	LuaPendingError::note_cut_short(L, p_status);
	// (Only a string is read: converting another value would allocate.)
	const char *text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
	if (!text) {
		text = p_status == LUA_ERRMEM ? "not enough memory" : "error in a script";
	}
	LuaPendingError::record_text(L, text);
}

void lua_unref_unraised(lua_State *L, int p_ref) {
	if (p_ref < 0) {
		return; // LUA_NOREF, LUA_REFNIL: nothing was taken
	}
	lua_rawgeti(L, LUA_REGISTRYINDEX, FREE_LIST_SLOT);
	bool listed = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (listed) {
		// Both slots it writes exist: nothing is allocated.
		luaL_unref(L, LUA_REGISTRYINDEX, p_ref);
		return;
	}
	lua_run_protected(
			L, [](lua_State *p_state, void *p_data) { luaL_unref(p_state, LUA_REGISTRYINDEX, *static_cast<int *>(p_data)); },
			&p_ref);
}

LuaProtectedRun lua_run_protected(lua_State *L, void (*p_work)(lua_State *, void *), void *p_data) {
	int top = lua_gettop(L);
	Work work = { p_work, p_data };
	// (lua_cpcall makes its closure inside the protected call: nothing before
	// the work can raise either.)
	int status = lua_cpcall(L, run_work, &work);
	LuaProtectedRun run = LUA_RUN_DONE;
	if (status != 0) {
		run = LuaPendingError::is_cut_short(L, status) ? LUA_RUN_TOO_DEEP : LUA_RUN_FAILED;
	}
	lua_settop(L, top);
	return run;
}

bool lua_grow_stack_protected(lua_State *L, int p_room) {
	LuaProtectedRun grown = lua_run_protected(
			L, [](lua_State *p_state, void *p_need) { lua_checkstack(p_state, *static_cast<int *>(p_need)); }, &p_room);
	// (nothing collects between the two: the room made stays)
	return grown == LUA_RUN_DONE && lua_checkstack(L, p_room) != 0;
}

bool lua_push_kept_function(lua_State *L, const void *p_key, lua_CFunction p_function) {
	KeptFunction kept = { p_key, p_function };
	for (int attempt = 0; attempt < 2; attempt++) {
		lua_pushlightuserdata(L, const_cast<void *>(p_key));
		lua_rawget(L, LUA_REGISTRYINDEX);
		if (lua_iscfunction(L, -1)) {
			return true;
		}
		lua_pop(L, 1);
		if (attempt == 0 && lua_cpcall(L, make_kept, &kept) != 0) {
			lua_pop(L, 1);
			return false;
		}
	}
	return false;
}
