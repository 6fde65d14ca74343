// The application script functions written by hand: a nested run refused with an error, main loops kept while installed, the installed one never deleted.
#ifndef APPLICATION_WRAPPERS_H
#define APPLICATION_WRAPPERS_H

#include <lua.hpp>

// Main:run(): a run called while a run goes on is refused by the
// application object (runs do not nest); the call then raises the refusal, so
// that the script code that made it learns that no run took place.
#define TOLUA_DISABLE_tolua_kestrin_Main_run00
int tolua_kestrin_Main_run00(lua_State *L);

// Main:set_main_loop(loop): the loop must be given (nil is refused, as for
// any pointer the engine reads). The application object keeps a plain pointer
// to the loop, so the loop's userdata is kept alive by the state from then on
// (Lua does not collect an installed loop). Deleting the installed loop of
// the application object is refused.
#define TOLUA_DISABLE_tolua_kestrin_Main_set_main_loop00
#define TOLUA_DISABLE_tolua_kestrin_MainLoop_delete00
#define TOLUA_DISABLE_tolua_kestrin_Lua__MainLoop_delete00
#define TOLUA_DISABLE_tolua_kestrin_SceneMainLoop_delete00
#define TOLUA_DISABLE_tolua_kestrin_Lua__SceneMainLoop_delete00
int tolua_kestrin_Main_set_main_loop00(lua_State *L);
int tolua_kestrin_MainLoop_delete00(lua_State *L);
int tolua_kestrin_Lua__MainLoop_delete00(lua_State *L);
int tolua_kestrin_SceneMainLoop_delete00(lua_State *L);
int tolua_kestrin_Lua__SceneMainLoop_delete00(lua_State *L);

#endif
