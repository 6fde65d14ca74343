// Destructors' Lua calls where the memory they would need runs out: a stack restore that must grow the stack, a hook's stack check with Lua code below, the first release of a registry reference. Each runs in a child process, since an error leaving a destructor ends the program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <lua.hpp>

#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"
#include "lua/lua_slot.h"
#include "types/no_raise_scope.h"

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

// A destructor that checks the stack for a hook's call, as an engine
// object's destructor does where it calls a script override: Lua code runs
// below it (a protected call), so an error would leave the destructor.
struct CheckingStackOnDestruction {
	lua_State *L;
	bool *room;
	~CheckingStackOnDestruction() {
		NoRaiseScope no_raise;
		*room = lua_checkstack_unraised(L, 1000);
	}
};

int destroy_while_checking(lua_State *L) {
	bool *room = static_cast<bool *>(lua_touserdata(L, 1));
	refuse_growth = true;
	{ CheckingStackOnDestruction check{ L, room }; }
	refuse_growth = false;
	return 0;
}

void check_the_stack_below_lua_code() {
	lua_State *L = refusing_state();
	bool room = true;
	int status = lua_cpcall(L, destroy_while_checking, &room);
	// No room is given, and nothing leaves the destructor.
	exit(status == 0 && !room ? 0 : 2);
}

const DestructorCase destructor_cases[] = {
	{ "hook's stack check below Lua code", check_the_stack_below_lua_code },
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
