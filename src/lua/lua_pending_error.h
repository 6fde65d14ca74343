// LuaPendingError: the error of a script override that waits for the script code which called into the engine, and the engine's nested calls into Lua that say where that code is.
#ifndef LUA_PENDING_ERROR_H
#define LUA_PENDING_ERROR_H

#include <lua.hpp>

#include "types/save_load_state.h"
#include "types/script_errors.h"

// No Lua error ever unwinds engine frames: an override runs in a protected
// call, and when it fails the engine finishes its operation with its own or
// the neutral answer. The error then waits here for the script code that was
// running when the engine called the override, and the script API function
// through which that code entered the engine raises it when it returns: to
// the script it is as if the error had passed through the engine.
//
// Every call of the engine into Lua (an override, a signal slot, a script
// run) is an entry. An error waits for the entry that was running when it was
// recorded; when that entry ends with the error still waiting (its code made
// no engine call that could carry it), the error is dropped, so it never
// reaches unrelated code. An override's error is printed with its traceback
// once, where it happened; raising it again prints nothing more.
class LuaPendingError {
public:
	// One call of the engine into Lua, for the object's lifetime. An error
	// that waits for the entry when it ends is dropped. A save or load that
	// the script code makes meanwhile is one of its own, whatever the engine
	// was saving or loading when it called the code.
	//
	// A Lua error that unwinds an entry (a collection's, whose collector's
	// step no protected call encloses) ends it as its destructor runs.
	class Entry {
		SaveLoadState::Aside saves_and_loads;
		unsigned int outer;

	public:
		Entry();
		~Entry();
		Entry(const Entry &) = delete;
		Entry &operator=(const Entry &) = delete;
	};

	// A garbage collection's call into Lua (a collector, a finaliser): an
	// entry of its own, since its errors belong to no script call, and for
	// the same reason to no operation that runs meanwhile (a save that
	// allocated): they are not counted as errors it went on without. (The
	// entry ends first: an error it drops is taken back with the others.)
	//
	// Collectors run inside the collector's step, which no protected call
	// encloses: a Lua error there unwinds the collection, whose count and
	// entry end as it passes.
	class Collection {
		static inline int depth = 0; // main thread only, as every call into Lua

		ScriptErrors::Excluded excluded;
		Entry entry;

	public:
		Collection() { depth++; }
		~Collection() {
			depth--;
		}
		Collection(const Collection &) = delete;
		Collection &operator=(const Collection &) = delete;
		// True while a collection's call into Lua runs.
		static bool is_running() { return depth > 0; }
	};

	// An override's protected call failed with the error value on top of L's
	// stack, its traceback printed (or an error of memory or of the handler,
	// given by its text): the error waits for the running entry. The first
	// error of an entry stands until it is raised or dropped. ScriptErrors
	// counts it where it is dropped (a later error of the same entry at
	// once, the first when its entry ends with it still waiting), never when
	// it is raised; while it waits, operations that run see it.
	static void record_failure(lua_State *L, int p_status);
	// An error text, not printed yet (an abstract operation without an
	// override), of L's state (null: of any): waits for the running entry and
	// is counted as record_failure says.
	static void record_text(lua_State *L, const char *p_text);
	// A protected call of the engine into Lua failed with p_status, its error
	// value on top of L's stack: when Lua's limit of nested C calls failed it,
	// ScriptErrors counts it as cut short.
	static void note_cut_short(lua_State *L, int p_status);
	// True when the failure p_status, its error value on top of L's stack,
	// came of Lua's limit of nested C calls.
	static bool is_cut_short(lua_State *L, int p_status);
	// True when an error waits for the running entry. Cheap: one test of a
	// count when nothing waits.
	static bool waits();
	// A number naming the running entry while it runs (0: none runs).
	static unsigned int running();
	// Raises in L the error that waits for the running entry; otherwise
	// returns p_results. Only called where no C++ object needs destruction.
	static int raise(lua_State *L, int p_results);

	// The error handler of an override's protected call: the error value is
	// printed with its traceback by print_traceback, unless it is one being
	// raised again, and kept for record_failure. Pushes it (made once per state).
	static void push_override_handler(lua_State *L);
	// Gives the state's scripts coroutine.resume and coroutine.wrap functions
	// that make the coroutine they run the running thread meanwhile
	// (LuaRunningThread). To a script each is the library's own, messages,
	// results and C levels taken alike. Called after the base and coroutine
	// libraries are opened.
	static void open_coroutine_runs(lua_State *L);

	// For print_traceback, as a Lua function: true when its argument is the
	// error being raised again by the engine, whose traceback was printed.
	static int lua_is_reported(lua_State *L);
};

#endif
