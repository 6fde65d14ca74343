// The application script functions written by hand: a run nested in a running one raises its refusal, an installed main loop is kept alive by the state, and the application's own loop cannot be deleted.
#include "lua/bindings/application_wrappers.h"

#include "hook_classes.h"
#include "lua/bindings/wrapper_support.h"
#include "main/main.h"
#include "scene/main/scene_main_loop.h"

using wrapper_support::delete_object;

namespace {

// The registry table of every loop a script installed: loop userdata -> true.
const char *const INSTALLED_LOOPS = "kestrin_installed_loops";

void keep_loop(lua_State *L, int p_index) {
	lua_getfield(L, LUA_REGISTRYINDEX, INSTALLED_LOOPS);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setfield(L, LUA_REGISTRYINDEX, INSTALLED_LOOPS);
	}
	lua_pushvalue(L, p_index);
	lua_pushboolean(L, 1);
	lua_rawset(L, -3);
	lua_pop(L, 1);
}

int delete_loop(lua_State *L, const char *p_type) {
	return delete_object<MainLoop>(
			L, p_type,
			[](MainLoop *p_loop) {
				Main *main = Main::get_singleton();
				return main && main->get_main_loop() == p_loop;
			},
			"the application object's main loop cannot be deleted");
}

} // namespace

int tolua_kestrin_Main_run00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "Main", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "run", &err);
	}
	Main *self = tolua_kestrin_self<Main>(L, "run");
	tolua_kestrin_changing(L, 1);
	// Refused when a run went on already and this object's run is the one
	// refused since (a nested run refused inside a script's own run of a
	// Lua__Main is that run's, not this call's).
	bool going_on = Main::is_run_going_on();
	unsigned int refusals = Main::get_refused_run_count();
	self->run();
	if (going_on && Main::get_refused_run_count() != refusals && Main::get_last_refused_run() == self) {
		tolua_error(L, "main:run() was called while a run goes on: runs do not nest", nullptr);
		return 0;
	}
	return tolua_kestrin_return(L, 0);
}

int tolua_kestrin_Main_set_main_loop00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "Main", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "MainLoop", TOLUA_KESTRIN_NOT_NIL, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "set_main_loop", &err);
	}
	Main *self = tolua_kestrin_self<Main>(L, "set_main_loop");
	MainLoop *loop = tolua_kestrin_toobject<MainLoop>(L, 2);
	keep_loop(L, 2);
	self->set_main_loop(loop);
	return tolua_kestrin_return(L, 0);
}

int tolua_kestrin_MainLoop_delete00(lua_State *L) {
	return delete_loop(L, "MainLoop");
}

int tolua_kestrin_Lua__MainLoop_delete00(lua_State *L) {
	return delete_loop(L, "Lua__MainLoop");
}

namespace {

// A scene loop in the middle of its own frame (a handler of its signals asking)
// is refused as the installed one is.
int delete_scene_loop(lua_State *L, const char *p_type) {
	return delete_object<SceneMainLoop>(
			L, p_type,
			[](SceneMainLoop *p_loop) {
				Main *main = Main::get_singleton();
				return p_loop->is_running() || (main && main->get_main_loop() == p_loop);
			},
			"a running or installed main loop cannot be deleted");
}

} // namespace

int tolua_kestrin_SceneMainLoop_delete00(lua_State *L) {
	return delete_scene_loop(L, "SceneMainLoop");
}

int tolua_kestrin_Lua__SceneMainLoop_delete00(lua_State *L) {
	return delete_scene_loop(L, "Lua__SceneMainLoop");
}
