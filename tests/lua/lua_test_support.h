// Helpers for the scripting bridge tests: the services a Lua state needs, a fixture with the manager's state, running Lua text and capturing what it prints.
#ifndef LUA_TEST_SUPPORT_H
#define LUA_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "lua/lua_manager.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace lua_test {

// The drivers and the object store, once per process, as start-up makes them.
inline void ensure_services() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	test_support::ensure_memory_pools();
	Mutex_SDL::set_as_default();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	new IAPI_Persist(nullptr); // the owner of every object slot; lives for the process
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

// A manager with its state made, and the services it relies on.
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
	// The state stays open, as in the program.
	void TearDown() override { delete manager; }

	// Runs Lua text and fails the test with its error.
	void lua(const std::string &p_code) { ASSERT_EQ(run(L, p_code), "") << p_code; }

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
