// LuaRunningThread: which thread of a Lua state runs now, so that the engine's calls into Lua go to it and not to the main thread.
#ifndef LUA_RUNNING_THREAD_H
#define LUA_RUNNING_THREAD_H

#include <lua.hpp>

#include "types/scoped_value.h"

// The engine keeps a state's main thread (a coroutine's thread may be
// collected), but a Lua call it makes on it while a coroutine runs would
// raise its errors (a finaliser's, out of memory) to the main thread's
// nearest protected call, past the coroutine's own pcall and its resume,
// which then stays "normal" for good. So every call of the engine into Lua
// goes to the thread that runs now: the coroutine that a script's
// coroutine.resume (or a coroutine.wrap function) runs, innermost first.
// Only those two run coroutines, and each holds a Resumed for the run.
class LuaRunningThread {
	struct Run {
		lua_State *main;
		lua_State *thread;
	};
	static inline thread_local const Run *innermost = nullptr;

public:
	// The thread of p_main's state that runs now: p_main itself outside
	// every coroutine of it. p_main is a main thread, as the engine keeps.
	static lua_State *of(lua_State *p_main) {
		const Run *run = innermost;
		return run && run->main == p_main ? run->thread : p_main;
	}
	// The main thread of p_thread's state, where p_thread runs now.
	static lua_State *main_of_running(lua_State *p_thread, lua_State *(*p_lookup)(lua_State *)) {
		const Run *run = innermost;
		return run && run->thread == p_thread ? run->main : p_lookup(p_thread);
	}

	// The coroutine p_thread of p_main's state runs for the life of the
	// scope. (A Lua error that unwinds the scope restores the outer run.)
	class Resumed {
		Run run;
		ScopedValue<const Run *> set;

	public:
		Resumed(lua_State *p_main, lua_State *p_thread) :
				run{ p_main, p_thread }, set(innermost, &run) {}
		Resumed(const Resumed &) = delete;
		Resumed &operator=(const Resumed &) = delete;
	};
};

#endif
