// The errors of script overrides that wait for the script code which called into the engine: recording, raising, dropping, and the print-once rule.
#include "lua/lua_pending_error.h"

#include <stdio.h>
#include <string.h>

#include "lua/lua_manager.h"
#include "lua/lua_running_thread.h"

namespace {

enum {
	// Entries nest no deeper than Lua's own limit of nested C calls (200).
	MAX_WAITING = 256,
	TEXT_SIZE = 256,
};

// One waiting error. Its value, when it has one, is kept in its state's
// registry under the record's address.
struct Waiting {
	unsigned int entry;
	uint64_t serial; // ScriptErrors' serial of a waiting error
	const void *state; // the state's registry table, which names it; null: any state
	bool has_value; // else the text
	bool printed; // its traceback was printed when it happened
	char text[TEXT_SIZE];
};

// Innermost last: entries nest, and an entry's error is dropped when it ends,
// so the records of running entries only are kept, outer ones first.
Waiting waiting[MAX_WAITING];
int waiting_count = 0;

unsigned int running_entry = 0; // 0: no engine call into Lua runs
unsigned int last_entry = 0;

// The error being raised again right now, within the entry that raises it:
// the handlers it meets print nothing more. Its value lies in the registry.
char raised_key;
bool raised_active = false;
unsigned int raised_entry = 0;
const void *raised_state = nullptr;

// What the override handler last kept, in the registry, for record_failure.
char handled_key;
bool handled = false;

// The override handler, made once per state.
char handler_key;

// Saves see an error while it waits: what the override did not give them is
// missing whether or not the script later catches the error.
void newest_changed() {
	ScriptErrors::set_newest_waiting(waiting_count > 0 ? waiting[waiting_count - 1].serial : 0);
}

// A record pushed by new_record's caller once it is filled in.
void push_record() {
	waiting[waiting_count].serial = ScriptErrors::next_serial();
	waiting_count++;
	newest_changed();
}

// An error that no script code will see any more: the engine went on
// without what the script would have given.
void drop_record() {
	waiting_count--;
	newest_changed();
	ScriptErrors::add();
}

const void *state_of(lua_State *L) {
	return lua_topointer(L, LUA_REGISTRYINDEX);
}

void forget_raised() {
	raised_active = false; // the registry's copy is replaced by the next one
}

bool is_raised_error(lua_State *L, int p_index) {
	if (!raised_active || raised_entry != running_entry || raised_state != state_of(L)) {
		return false;
	}
	lua_pushlightuserdata(L, &raised_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool same = lua_rawequal(L, -1, p_index) != 0;
	lua_pop(L, 1);
	return same;
}

// Sets registry[key] = nil: a key that exists takes it without allocating.
void clear_key(lua_State *L, void *p_key) {
	lua_pushlightuserdata(L, p_key);
	lua_pushnil(L);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

// Run by lua_cpcall: moves the handled value to the record's own key (a new
// registry key may need memory, and that must fail in a protected call).
int keep_handled(lua_State *L) {
	void *record = lua_touserdata(L, 1);
	lua_pushlightuserdata(L, record);
	lua_pushlightuserdata(L, &handled_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	lua_rawset(L, LUA_REGISTRYINDEX);
	clear_key(L, &handled_key);
	return 0;
}

int override_handler(lua_State *L) {
	lua_settop(L, 1);
	if (!is_raised_error(L, 1)) {
		// As lua_dbcall's handler: without a global print_traceback nothing prints.
		lua_pushstring(L, "print_traceback");
		lua_rawget(L, LUA_GLOBALSINDEX);
		if (lua_isfunction(L, -1)) {
			lua_pushvalue(L, 1);
			lua_call(L, 1, 0);
		}
		lua_settop(L, 1);
	}
	lua_pushlightuserdata(L, &handled_key);
	lua_pushvalue(L, 1);
	lua_rawset(L, LUA_REGISTRYINDEX);
	handled = true;
	return 1;
}

// True when L's thread runs Lua code (a script function or a C function it
// called), which an error can be raised in.
bool runs_lua(lua_State *L) {
	lua_Debug ar;
	return lua_getstack(L, 0, &ar) != 0;
}

// A new record for the running entry, or null when the error is dropped at
// once (and counted): the entry has one already (the first error stands) or
// there is no room (the error was printed). With no entry running (0: code
// that embeds Lua without the engine's calls), an error of a hook that C++
// called while no Lua code runs has no script to go to. A record of another
// state is one that no entry dropped: its state may be gone, and the new one
// takes its place.
Waiting *new_record(lua_State *L) {
	if (running_entry == 0 && L && !runs_lua(L)) {
		ScriptErrors::add();
		return nullptr;
	}
	const void *p_state = L ? state_of(L) : nullptr;
	if (waiting_count > 0 && waiting[waiting_count - 1].entry == running_entry) {
		if (waiting[waiting_count - 1].state == p_state) {
			ScriptErrors::add();
			return nullptr;
		}
		drop_record();
	}
	if (waiting_count >= MAX_WAITING) {
		ScriptErrors::add();
		return nullptr;
	}
	Waiting *w = &waiting[waiting_count];
	w->entry = running_entry;
	w->state = p_state;
	w->has_value = false;
	w->printed = false;
	w->text[0] = 0;
	return w;
}

} // namespace

LuaPendingError::Entry::Entry() {
	outer = running_entry;
	running_entry = ++last_entry;
	if (running_entry == 0) {
		running_entry = ++last_entry; // (0 stays the serial of no entry)
	}
	forget_raised();
}

LuaPendingError::Entry::~Entry() {
	// An error still waiting as the entry ends: nothing is left that could carry it.
	if (waiting_count > 0 && waiting[waiting_count - 1].entry == running_entry) {
		drop_record();
		// (Its value stays in the registry until the record is used again:
		// the entry has no state at hand.)
	}
	running_entry = outer;
	forget_raised();
}

bool LuaPendingError::is_cut_short(lua_State *L, int p_status) {
	// (Lua 5.1 gives the limit no status of its own: its message tells, or
	// the handler's error past the limit.)
	const char *text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
	return p_status == LUA_ERRERR || (text && strstr(text, "C stack overflow"));
}

void LuaPendingError::note_cut_short(lua_State *L, int p_status) {
	if (is_cut_short(L, p_status)) {
		ScriptErrors::add_cut_short();
	}
}

void LuaPendingError::record_failure(lua_State *L, int p_status) {
	note_cut_short(L, p_status);
	bool was_handled = handled;
	handled = false;
	Waiting *w = new_record(L);
	if (!w) {
		return;
	}
	if (p_status == LUA_ERRRUN && was_handled && lua_cpcall(L, keep_handled, w) == 0) {
		w->has_value = true;
		w->printed = true;
		push_record();
		return;
	}
	if (p_status == LUA_ERRRUN && was_handled) {
		lua_pop(L, 1); // lua_cpcall's own error: memory ran out
		snprintf(w->text, TEXT_SIZE, "not enough memory");
	} else {
		// An error of memory or of the handler: its message is a string.
		const char *text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
		snprintf(w->text, TEXT_SIZE, "%s", text ? text : "error in a script override");
	}
	push_record();
}

void LuaPendingError::record_text(lua_State *L, const char *p_text) {
	Waiting *w = new_record(L);
	if (!w) {
		return;
	}
	snprintf(w->text, TEXT_SIZE, "%s", p_text);
	push_record();
}

bool LuaPendingError::waits() {
	return waiting_count > 0 && waiting[waiting_count - 1].entry == running_entry;
}

unsigned int LuaPendingError::running() {
	return running_entry;
}

int LuaPendingError::raise(lua_State *L, int p_results) {
	if (!waits()) {
		return p_results;
	}
	Waiting *w = &waiting[waiting_count - 1];
	if (w->state && w->state != state_of(L)) {
		drop_record(); // another state's, left by engine code that no entry held
		return p_results;
	}
	// Handed back to the script code: it is the script's to catch now.
	waiting_count--;
	newest_changed();
	if (!w->has_value) {
		lua_pushstring(L, w->text);
		return lua_error(L);
	}
	lua_pushlightuserdata(L, w);
	lua_rawget(L, LUA_REGISTRYINDEX);
	clear_key(L, w);
	// Marked as raised again, so that the handlers it meets on its way out
	// of this entry do not print its traceback a second time.
	lua_pushlightuserdata(L, &raised_key);
	lua_pushvalue(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
	raised_active = w->printed;
	raised_entry = running_entry;
	raised_state = state_of(L);
	return lua_error(L);
}

void LuaPendingError::push_override_handler(lua_State *L) {
	lua_pushlightuserdata(L, &handler_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_isfunction(L, -1)) {
		return;
	}
	lua_pop(L, 1);
	lua_pushcfunction(L, override_handler);
	lua_pushlightuserdata(L, &handler_key);
	lua_pushvalue(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

int LuaPendingError::lua_is_reported(lua_State *L) {
	lua_settop(L, 1);
	lua_pushboolean(L, is_raised_error(L, 1));
	return 1;
}

// The coroutine runs ----------------------------------------------------

namespace {

// Each makes the coroutine it runs the running thread for the run, and is
// the library's own function in what a script sees: its messages, results
// and the C levels it takes (one per resume, as Lua 5.1's), since a library
// original is called as C code in the same call, not through Lua.

// The library's C functions that these stand in for (the same in every
// state), each taken only where it has no upvalues: it is then called in the
// frame of the function that stands in for it, as the library itself calls it.
lua_CFunction library_resume = nullptr;
lua_CFunction library_create = nullptr;
lua_CFunction library_wrapped = nullptr; // what coroutine.wrap's functions run

// Runs the library's function of a coroutine run, p_thread (null: not a
// thread, which the library refuses) running meanwhile.
int run_coroutine(lua_State *L, lua_State *p_thread, lua_CFunction p_library) {
	if (!p_thread) {
		return p_library(L);
	}
	LuaRunningThread::Resumed running(LuaRunningThread::main_of_running(L, LuaManager::get_main_thread), p_thread);
	return p_library(L);
}

// coroutine.resume(co, ...), the library's.
int running_resume(lua_State *L) {
	return run_coroutine(L, lua_tothread(L, 1), library_resume);
}

// A function made by coroutine.wrap: its coroutine is its upvalue, as the
// library's own reads it.
int running_wrapped(lua_State *L) {
	return run_coroutine(L, lua_tothread(L, lua_upvalueindex(1)), library_wrapped);
}

// coroutine.wrap(f), as the library's: the coroutine made by the library's
// create, in a function that runs it.
int running_wrap(lua_State *L) {
	library_create(L);
	lua_pushcclosure(L, running_wrapped, 1);
	return 1;
}

// The C function of the value on top when it has no upvalues, else null.
lua_CFunction plain_c_function(lua_State *L) {
	lua_CFunction f = lua_tocfunction(L, -1);
	if (!f) {
		return nullptr;
	}
	lua_Debug ar;
	lua_pushvalue(L, -1);
	if (!lua_getinfo(L, ">u", &ar) || ar.nups != 0) {
		return nullptr;
	}
	return f;
}

} // namespace

void LuaPendingError::open_coroutine_runs(lua_State *L) {
	ScriptErrors::set_waits_check(LuaPendingError::waits);
	int top = lua_gettop(L);
	lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
	if (lua_istable(L, -1)) {
		int coroutine = lua_gettop(L);
		lua_getfield(L, coroutine, "resume");
		lua_CFunction resume = plain_c_function(L);
		if (resume) {
			library_resume = resume;
			lua_pushcfunction(L, running_resume);
			lua_setfield(L, coroutine, "resume");
		}
		// The library's wrapped function, from a function it wraps.
		lua_getfield(L, coroutine, "create");
		lua_CFunction create = plain_c_function(L);
		lua_getfield(L, coroutine, "wrap");
		if (create && luaL_loadstring(L, "") == 0 && lua_pcall(L, 1, 1, 0) == 0 && lua_tocfunction(L, -1)) {
			library_create = create;
			library_wrapped = lua_tocfunction(L, -1);
			lua_pushcfunction(L, running_wrap);
			lua_setfield(L, coroutine, "wrap");
		}
	}
	lua_settop(L, top);
}
