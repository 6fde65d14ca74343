// Destructors' Lua calls where the memory they would need runs out: a stack restore that must grow the stack, the first release of a registry reference. Each runs in a child process, since an error leaving a destructor ends the program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <lua.hpp>

#include "lua/lua_manager.h"
#include "lua/lua_slot.h"

namespace {

// A state whose allocator refuses every growth once told to; frees and
// shrinks still succeed, as Lua's allocator contract asks.
bool refuse_growth = false;

void *refusing_alloc(void *, void *p_block, size_t p_old, size_t p_new) {
	if (p_new == 0) {
		free(p_block);
		return nullptr;
	}
	if (refuse_growth && p_new > (p_block ? p_old : 0)) {
		return nullptr;
	}
	return realloc(p_block, p_new);
}

lua_State *refusing_state() {
	refuse_growth = false;
	return lua_newstate(refusing_alloc, nullptr);
}

// What one case's destructor meets, with the memory it would need refused.
struct DestructorCase {
	const char *name;
	void (*run)();
};

void restore_above_the_top() {
	lua_State *L = refusing_state();
	refuse_growth = true;
	// (far above what the stack has room for: the restore must grow it)
	{ LuaManager::retop restore(L, -1000); }
	refuse_growth = false;
	// A top it cannot give stays where it was.
	exit(lua_gettop(L) == 0 ? 0 : 2);
}

void release_the_first_reference() {
	lua_State *L = refusing_state();
	// The registry's part for named keys full, so that the first release,
	// which adds the list of free references, must make it grow.
	lua_pushboolean(L, 1);
	lua_setfield(L, LUA_REGISTRYINDEX, "a");
	lua_pushboolean(L, 1);
	lua_setfield(L, LUA_REGISTRYINDEX, "b");
	lua_newtable(L);
	{
		LuaSlot slot(L, -1);
		lua_pop(L, 1);
		refuse_growth = true;
	}
	refuse_growth = false;
	exit(lua_gettop(L) == 0 ? 0 : 2);
}

const DestructorCase destructor_cases[] = {
	{ "stack restore above the top", restore_above_the_top },
	{ "first release of a registry reference", release_the_first_reference },
};

TEST(DestructorMemory, ADestructorWhoseLuaCallsFindNoMemoryEndsWhole) {
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	for (const DestructorCase &c : destructor_cases) {
		EXPECT_EXIT(c.run(), testing::ExitedWithCode(0), "") << c.name;
	}
}

} // namespace
