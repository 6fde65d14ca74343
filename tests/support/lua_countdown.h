// A script error swept over every point of a scenario in turn, as SQLite's failure loops sweep a failing allocation: the n-th growing allocation, or the n-th finaliser, after arming raises once.
#ifndef TEST_SUPPORT_LUA_COUNTDOWN_H
#define TEST_SUPPORT_LUA_COUNTDOWN_H

#include <lua.hpp>

namespace test_support {

// Installed on a state for the life of the object, it gives scripts:
//   arm_allocation_failure(n)  the n-th growing allocation from now fails once
//                              (Lua raises "not enough memory" there);
//   arm_countdown(n)           the n-th finaliser run from now raises
//                              "countdown slip" once; the collector is left
//                              finalising with every allocation check stepping
//                              it, one finaliser a step;
//   disarm_countdown()         ends both, collects, and answers whether the
//                              armed error was raised since arming.
// A sweep arms n = 1, 2, ... around one round of its scenario, catches the
// error in the script, checks that the next round matches the control, and
// ends at the first n whose error was never raised.
class LuaCountdown {
	struct Counts {
		lua_Alloc next = nullptr;
		void *next_data = nullptr;
		long allocations_left = -1; // -1: none fails
		long finalisers_left = -1;  // -1: none raises
		long finalisers_run = 0;
		bool fired = false;
	};
	lua_State *L;
	Counts counts;

	static void *alloc(void *p_data, void *p_block, size_t p_old, size_t p_new) {
		Counts *c = (Counts *)p_data;
		// (Lua never lets a free or a shrink fail)
		if (p_new > p_old && c->allocations_left > 0 && --c->allocations_left == 0) {
			c->allocations_left = -1;
			c->fired = true;
			return nullptr;
		}
		return c->next(c->next_data, p_block, p_old, p_new);
	}
	static Counts *counts_of(lua_State *L) {
		return (Counts *)lua_touserdata(L, lua_upvalueindex(1));
	}
	static int finalise(lua_State *L) {
		Counts *c = counts_of(L);
		c->finalisers_run++;
		if (c->finalisers_left > 0 && --c->finalisers_left == 0) {
			c->finalisers_left = -1;
			c->fired = true;
			lua_pushstring(L, "countdown slip");
			return lua_error(L);
		}
		return 0;
	}
	static int arm_allocation_failure(lua_State *L) {
		Counts *c = counts_of(L);
		c->fired = false;
		c->allocations_left = (long)luaL_checkinteger(L, 1);
		return 0;
	}
	static int arm_countdown(lua_State *L) {
		Counts *c = counts_of(L);
		long n = (long)luaL_checkinteger(L, 1);
		c->finalisers_left = -1;
		c->fired = false;
		// Litter enough finalisers for the count and the scenario's own steps.
		lua_newtable(L);
		lua_pushlightuserdata(L, c);
		lua_pushcclosure(L, finalise, 1);
		lua_setfield(L, -2, "__gc");
		int meta = lua_gettop(L);
		for (long i = 0; i < n + 1000; i++) {
			lua_newuserdata(L, 1);
			lua_pushvalue(L, meta);
			lua_setmetatable(L, -2);
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
		// Into the finalising phase: the first of them has run.
		c->finalisers_run = 0;
		while (c->finalisers_run == 0) {
			lua_gc(L, LUA_GCSTEP, 0);
		}
		// One finaliser a step, and a debt that has every allocation check step.
		lua_gc(L, LUA_GCSETSTEPMUL, 10);
		lua_newuserdata(L, 4000000);
		lua_setfield(L, LUA_REGISTRYINDEX, "test_support.countdown_debt");
		c->finalisers_left = n;
		return 0;
	}
	static int disarm_countdown(lua_State *L) {
		Counts *c = counts_of(L);
		c->allocations_left = -1;
		c->finalisers_left = -1;
		lua_pushnil(L);
		lua_setfield(L, LUA_REGISTRYINDEX, "test_support.countdown_debt");
		lua_gc(L, LUA_GCSETSTEPMUL, 200);
		lua_gc(L, LUA_GCCOLLECT, 0);
		lua_pushboolean(L, c->fired);
		c->fired = false;
		return 1;
	}
	void add(const char *p_name, lua_CFunction p_function) {
		lua_pushlightuserdata(L, &counts);
		lua_pushcclosure(L, p_function, 1);
		lua_setglobal(L, p_name);
	}

public:
	explicit LuaCountdown(lua_State *p_state) :
			L(p_state) {
		counts.next = lua_getallocf(L, &counts.next_data);
		lua_setallocf(L, alloc, &counts);
		add("arm_allocation_failure", arm_allocation_failure);
		add("arm_countdown", arm_countdown);
		add("disarm_countdown", disarm_countdown);
	}
	~LuaCountdown() {
		counts.allocations_left = -1;
		counts.finalisers_left = -1;
		lua_setallocf(L, counts.next, counts.next_data);
	}
	LuaCountdown(const LuaCountdown &) = delete;
	LuaCountdown &operator=(const LuaCountdown &) = delete;

	// For a sweep driven from C++: the same as the script functions.
	void arm_allocation_failure(long p_n) {
		counts.fired = false;
		counts.allocations_left = p_n;
	}
	bool disarm() {
		counts.allocations_left = -1;
		counts.finalisers_left = -1;
		lua_gc(L, LUA_GCSETSTEPMUL, 200);
		bool fired = counts.fired;
		counts.fired = false;
		return fired;
	}
	bool fired() const { return counts.fired; }
};

} // namespace test_support

#endif
