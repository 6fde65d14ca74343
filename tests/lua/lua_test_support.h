// Helpers for the scripting bridge tests: the services a Lua state needs, a fixture with the manager's state, running Lua text and capturing what it prints.
#ifndef LUA_TEST_SUPPORT_H
#define LUA_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "lua/bindings/gui_wrappers.h"
#include "lua/lua_manager.h"
#include "lua/lua_value_bridge.h"
#include "support/engine_state.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace lua_test {

// The fixture (under tests/) that holds the accessors of a script object type
// "Counter" whose two properties, the number "count" and the text "label",
// live in the Lua object; a test adds the class itself and how its objects are
// made.
const char *const COUNTER_ACCESSORS = "lua/lua_test_support/counter_accessors.lua";

// The drivers, installed for the case, and the object store, made once for the
// process as start-up makes it.
inline void ensure_services() {
	test_support::ensure_memory_pools();
	Mutex_SDL::set_as_default();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	static bool made = false;
	if (!made) {
		made = true;
		// The owner of every object slot; lives for the process.
		test_support::keep_for_process(new IAPI_Persist(nullptr));
	}
}

// Runs Lua text in protected mode; "" on success, else the message with its traceback.
inline std::string run(lua_State *L, const std::string &p_code) {
	int top = lua_gettop(L);
	lua_getglobal(L, "debug");
	lua_getfield(L, -1, "traceback");
	lua_remove(L, -2);
	int handler = lua_gettop(L);
	std::string error;
	if (luaL_loadbuffer(L, p_code.data(), p_code.size(), "test") != 0 || lua_pcall(L, 0, 0, handler) != 0) {
		const char *text = lua_tostring(L, -1);
		error = text ? text : "(error that is not a string)";
	}
	lua_settop(L, top);
	return error;
}

// Reads a global (after a script ran) as Lua's own text of it.
inline std::string global_text(lua_State *L, const char *p_name) {
	lua_getglobal(L, "old_tostring");
	lua_getglobal(L, p_name);
	lua_call(L, 1, 1);
	std::string out = lua_tostring(L, -1);
	lua_pop(L, 1);
	return out;
}

// The engine object the Lua global holds; null when it holds none.
inline IObjRef global_iobj(lua_State *L, const char *p_name) {
	lua_getglobal(L, p_name);
	IObjRef ref = tolua_toiobj(L, -1, nullptr);
	lua_pop(L, 1);
	return ref;
}

// What the code printed to the standard output (Lua's print included).
class StdoutCapture {
	bool active = true;

public:
	StdoutCapture() {
		fflush(stdout);
		testing::internal::CaptureStdout();
	}
	std::string text() {
		fflush(stdout);
		active = false;
		return testing::internal::GetCapturedStdout();
	}
	~StdoutCapture() {
		if (active) {
			text();
		}
	}
};

// A manager and its state for a fixture that stands on another area's
// fixture (one that makes its own store), so it cannot be a LuaTest: the
// drivers the scripts read their files through, and the manager.
inline lua_State *open_state(LuaManager *&r_manager) {
	test_support::ensure_memory_pools();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	r_manager = new LuaManager;
	return r_manager->get_lua_state();
}

// Closes what open_state made, in the fixture's TearDown before its base's:
// the globals that hold engine objects (p_release, a Lua statement that sets
// them to nil) go in the collections before the state closes, and the state
// before the store its objects live in.
inline void close_state(LuaManager *&r_manager, lua_State *&r_L, const std::string &p_release) {
	if (!r_L) {
		return;
	}
	run(r_L, p_release);
	for (int i = 0; i < 4; i++) {
		lua_gc(r_L, LUA_GCCOLLECT, 0);
	}
	tolua_kestrin_gui_close(r_L);
	delete r_manager;
	r_manager = nullptr;
	lua_close(r_L);
	r_L = nullptr;
}

// A manager with its state made, and the services it relies on.
// A script call with bad arguments, and the error text it raises.
struct ArgumentCase {
	const char *call;
	const char *error;
};

class LuaTest : public testing::Test {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;

	void SetUp() override {
		ensure_services();
		manager = new LuaManager;
		L = manager->get_lua_state();
		ASSERT_NE(L, nullptr);
	}
	// The GUI's script values are let go at the end of the case, so that
	// frames later cases delete are not looked up in its state.
	void TearDown() override {
		if (L) {
			tolua_kestrin_gui_close(L);
		}
	}
	// The state is closed once the case's own members and the manager's
	// (engine objects that call into it as they go) are gone: its finalizers
	// run on what the case left, and a program of hundreds of cases does not
	// keep hundreds of states.
	~LuaTest() override {
		delete manager;
		if (L) {
			lua_close(L);
		}
	}

	// Registers the type with the store, which outlives the case, unless an
	// earlier case did.
	static void register_once(const char *p_type, IAPI_InstanceFunc p_func) {
		IAPI_Persist *store = IAPI_Persist::get_singleton();
		if (!store->is_type_registered(p_type)) {
			store->register_type(p_type, p_func);
		}
	}

	// Hands the engine object to the script under the global name, as the
	// class named (the class the engine's creation functions give it as).
	template <class T>
	void give(const char *p_name, const IRef<T> &p_object, const char *p_class) {
		tolua_pushiobj(L, p_object, p_class);
		lua_setglobal(L, p_name);
	}

	// Runs Lua text and fails the test with its error.
	void lua(const std::string &p_code) { ASSERT_EQ(run(L, p_code), "") << p_code; }

	// The global as text (all its bytes, zeros included); "(nil)" when it is
	// neither a string nor a number.
	std::string global(const char *p_name) {
		lua_getglobal(L, p_name);
		const char *s = lua_tostring(L, -1);
		std::string r = s ? std::string(s, lua_objlen(L, -1)) : "(nil)";
		lua_pop(L, 1);
		return r;
	}

	// Runs the call under pcall: it must raise, with the case's error text in
	// its message.
	void expect_raises(const ArgumentCase &p_case) {
		EXPECT_EQ(run(L, std::string("local ok, err = pcall(function() ") + p_case.call + " end)\nresult = err"), "");
		EXPECT_NE(global("result").find(p_case.error), std::string::npos) << p_case.call << "\n" << global("result");
	}

	// Runs Lua text that returns one value and gives it as text (tostring).
	std::string eval(const std::string &p_expression) {
		std::string code = "__result = old_tostring((" + p_expression + "))";
		std::string error = run(L, code);
		if (!error.empty()) {
			return "error: " + error;
		}
		lua_getglobal(L, "__result");
		std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
		lua_pop(L, 1);
		return value;
	}

	// Enough full collections for a dropped object to go: its keep-alive box
	// becomes garbage only in the collection after its userdata's.
	void collect() {
		for (int i = 0; i < 4; i++) {
			lua_gc(L, LUA_GCCOLLECT, 0);
		}
	}
};

} // namespace lua_test

#endif
