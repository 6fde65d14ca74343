// LockWait: nested scopes share one operation's wait, and a scope that a Lua error unwinds leaves no operation open.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "types/lock_wait.h"

namespace {

// Opens an operation, waits in it, and leaves by a Lua error.
int wait_then_raise(lua_State *L) {
	LockWait wait;
	*LockWait::operation_waited_ms() += (int)(intptr_t)lua_touserdata(L, 1);
	return luaL_error(L, "left");
}

// The same, one protected call deeper: a script's pcall catches it.
int wait_in_pcall(lua_State *L) {
	lua_getglobal(L, "pcall");
	lua_pushcfunction(L, wait_then_raise);
	lua_pushvalue(L, 1);
	lua_call(L, 2, 1);
	return 1;
}

struct State {
	lua_State *L = luaL_newstate();
	State() { luaL_openlibs(L); }
	~State() { lua_close(L); }
};

} // namespace

TEST(LockWait, NestedScopesShareTheOutermostsWait) {
	EXPECT_EQ(LockWait::operation_waited_ms(), nullptr) << "outside every operation";
	{
		LockWait outer;
		ASSERT_NE(LockWait::operation_waited_ms(), nullptr);
		*LockWait::operation_waited_ms() += 30;
		{
			LockWait inner;
			EXPECT_EQ(*LockWait::operation_waited_ms(), 30) << "the inner scope joins";
			*LockWait::operation_waited_ms() += 20;
		}
		EXPECT_EQ(*LockWait::operation_waited_ms(), 50);
	}
	EXPECT_EQ(LockWait::operation_waited_ms(), nullptr);
	LockWait next;
	EXPECT_EQ(*LockWait::operation_waited_ms(), 0) << "a new operation starts from nothing";
}

// Caught by the engine's kind of protected call and by a script's pcall:
// the operation is over, and a new one starts from nothing.
TEST(LockWait, AScopeThatALuaErrorUnwindsLeavesNoOperation) {
	State state;
	for (int round = 0; round < 2; round++) {
		EXPECT_NE(lua_cpcall(state.L, wait_then_raise, (void *)(intptr_t)5000), 0) << "round " << round;
		lua_settop(state.L, 0);
		EXPECT_EQ(LockWait::operation_waited_ms(), nullptr) << "round " << round;
		ASSERT_EQ(lua_cpcall(state.L, wait_in_pcall, (void *)(intptr_t)5000), 0) << "round " << round;
		EXPECT_EQ(LockWait::operation_waited_ms(), nullptr) << "round " << round;
		LockWait fresh;
		ASSERT_NE(LockWait::operation_waited_ms(), nullptr) << "round " << round;
		EXPECT_EQ(*LockWait::operation_waited_ms(), 0) << "round " << round << ": the unwound wait is not this one's";
	}
}

// An error caught inside a running operation leaves that operation running,
// with what it and the unwound scope waited.
TEST(LockWait, AnErrorCaughtInsideAnOperationLeavesItRunning) {
	State state;
	LockWait outer;
	*LockWait::operation_waited_ms() += 30;
	EXPECT_NE(lua_cpcall(state.L, wait_then_raise, (void *)(intptr_t)20), 0);
	ASSERT_NE(LockWait::operation_waited_ms(), nullptr);
	EXPECT_EQ(*LockWait::operation_waited_ms(), 50);
}
