// The hand-written end of the script API registration: package functions, the embedded chunks, signal methods and the keep-alive table.
#include "lua/script_api.h"

#include <stdio.h>

#include <tolua++.h>

#include "lua/lua_embedded_chunks.h"
#include "lua/lua_error_text.h"
#include "lua/lua_pending_error.h"
#include "lua/bindings/scripting_wrappers.h"
#include "lua/lua_value_bridge.h"
#include "main/main.h"
#include "os/resource_path.h"

namespace {

// The chunk's status is not looked at; whatever it leaves on the stack goes.
// Given functions are the chunk's arguments (its "..."), so that they reach
// the chunk without a global name.
void run_embedded_chunk(lua_State *L, const unsigned char *p_bytes, unsigned int p_size, const char *p_name,
		lua_CFunction p_first = nullptr, lua_CFunction p_second = nullptr, lua_CFunction p_third = nullptr) {
	int top = lua_gettop(L);
	if (luaL_loadbuffer(L, (const char *)p_bytes, p_size, p_name) == 0) {
		int arguments = 0;
		const lua_CFunction given[] = { p_first, p_second, p_third };
		for (lua_CFunction argument : given) {
			if (argument) {
				lua_pushcfunction(L, argument);
				arguments++;
			}
		}
		lua_pcall(L, arguments, 0, 0);
	}
	lua_settop(L, top);
}

// The engine's rule for a script name used as given, for the chunk's require:
// the name is read as load_file reads it (UTF-8).
int script_path_is_rooted(lua_State *L) {
	const char *name = lua_tostring(L, 1);
	lua_pushboolean(L, name && resource_path_is_rooted(tolua_string_from_utf8(name)));
	return 1;
}

} // namespace

void tolua_kestrin_open_tail(lua_State *L) {
	tolua_constant(L, "QUOR_BINARY_VERSION", 1);
	// The signal handler factory is set here (LuaSignalHandler::create) once
	// the engine's signal handler exists.

	tolua_function(L, "variant_tostring", tolua_kestrin_variant_tostring00);
	lua_pushstring(L, "global_disconnect_signal");
	lua_pushcfunction(L, global_disconnect_signal);
	lua_rawset(L, LUA_GLOBALSINDEX);

	// Every class exists by now: the global functions use them while they run.
	run_embedded_chunk(L, lua_chunk_class, lua_chunk_class_size, "tolua embedded: lua/class.lua");
	run_embedded_chunk(L, lua_chunk_globals, lua_chunk_globals_size, "tolua embedded: lua/globals.lua", script_path_is_rooted,
			LuaPendingError::lua_is_reported, LuaErrorText::lua_error_text);
	// A run of the main loop ends at an override's error (Main::run).
	Main::set_script_error_check(LuaPendingError::waits);
	Main::set_script_entry_query(LuaPendingError::running);

	lua_getglobal(L, "add_connect");
	if (lua_isnil(L, -1)) {
		printf("add_connect not found\n");
		lua_pop(L, 1);
	} else {
		// Protected, so that a failure cannot end the process; it is not looked at.
		int top = lua_gettop(L) - 1;
		lua_pushvalue(L, LUA_REGISTRYINDEX);
		lua_pcall(L, 1, 0, 0);
		lua_settop(L, top);
	}

	// An object pushed while the chunks ran has made the keep-alive table
	// already: its boxes stay.
	tolua_push_irefbox(L);
	lua_pop(L, 1);

	tolua_function(L, "get_registry", tolua_kestrin_get_registry00);
	tolua_function(L, "take_ref", tolua_kestrin_take_ref00);
	tolua_function(L, "use_ref", tolua_kestrin_use_ref00);
}
