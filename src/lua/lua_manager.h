// LuaManager: the one Lua state of the process, loading scripts from files and buffers, the arguments, and the protected call into Lua.
#ifndef LUA_MANAGER_H
#define LUA_MANAGER_H

#include <stddef.h>

#include <lua.hpp>

#include "lua/lua_iapi_factory.h"
#include "types/dvector.h"
#include "types/error_list.h"
#include "types/string/rstring.h"
#include "types/variant.h"

// Made once by start-up and used on the main thread only. The state is made on
// first use and never closed: objects that Lua holds are not released at exit.
class LuaManager {
public:
	// Only stored here; the script-side require reads it and chooses between
	// script files and the object database.
	enum LoadMode {
		MODE_FILESYSTEM = 0,
		MODE_DATABASE = 1,
		MODE_FILESYSTEM_DATABASE = 2,
	};

	// Stack check: reports when the stack top at destruction differs from the
	// top at construction. Changes nothing.
	class ptop {
		static int tcount;

		int seq;
		int top;
		lua_State *ls;

	public:
		explicit ptop(lua_State *p_state);
		~ptop();
	};

	// Stack restore: sets the top back at destruction. The saved top is the
	// current one for LUA_REGISTRYINDEX, the index itself when 0 or above, and
	// that many slots above the current top for a negative index (-2: two above).
	class retop {
		int top;
		lua_State *ls;

	public:
		explicit retop(lua_State *p_state, int p_index = LUA_REGISTRYINDEX);
		~retop();
	};

private:
	static LuaManager *instance;
	LuaManager *previous = nullptr; // the singleton again when this one goes

	lua_State *lua_state = nullptr;
	// The script-defined object types; constructed before the manager's constructor runs.
	LuaIAPIFactory type_factory;
	LoadMode load_mode = MODE_FILESYSTEM;

public:
	// The manager made last that still lives (when it goes, the one it took
	// over from is again); null before the first and after the last.
	static LuaManager *get_singleton();

	// A new, fully set-up state (libraries and the script API), not stored.
	// Null when Lua cannot allocate it.
	lua_State *create_lua_state();
	// The manager's state, made on first use; the object store collects its
	// garbage when it runs low, while the manager lives.
	lua_State *get_lua_state();

	void set_load_mode(LoadMode p_mode) { load_mode = p_mode; }
	LoadMode get_load_mode() const { return load_mode; }

	// Compiles the bytes as a chunk named p_name and leaves the function on the
	// stack: 0. A failure leaves the stack as it was, sets the error text and
	// returns Lua's load status (3 syntax, 4 memory).
	int load_buffer(lua_State *p_state, const DVector<Uint8> &p_code, const String &p_name, String &r_error);
	// Reads and compiles a script file and leaves the function on the stack: OK.
	// Relative names are taken under "res://"; a name without ".lua" in it is
	// read through the descrambling read. ERR_FILE_CANT_OPEN or
	// ERR_FILE_UNRECOGNIZED (with the error text) leave the stack as it was.
	Error load_file(lua_State *p_state, const String &p_path, String &r_error);

	// Load, then run with p_results results through lua_dbcall and the handler
	// "print_traceback". A non-zero p_env_index names a table that becomes the
	// chunk's environment. A load failure's status comes back at once; a run
	// failure's status too when p_return_status is true, while false raises the
	// error again in p_state (only inside a protected call, and only from a
	// caller that holds no C++ objects that need destruction).
	int do_buffer(lua_State *p_state, const DVector<Uint8> &p_code, const String &p_name, int p_results, String &r_error,
			int p_env_index = 0, bool p_return_status = true);
	int do_file(lua_State *p_state, const String &p_path, int p_results, String &r_error, int p_env_index = 0,
			bool p_return_status = true);

	// Sets the global table "arg": value i under the key i - 1, so the
	// executable's path is at -1 and the first argument at 0. A null state is
	// the manager's own.
	void load_args(int p_argc, char **p_argv, lua_State *p_state = nullptr);

	// Runs the script-side global require(name, false) through lua_dbcall.
	// OK, FAILED (the run raised; the error text is its message when that is a
	// string) or ERR_BUG when there is no global require. The stack is left as
	// it was.
	Error require(const String &p_name, String &r_error);

	// The state's main thread, which lives as long as the state (coroutine
	// threads may be collected); the given state when it does not know it.
	static lua_State *get_main_thread(lua_State *p_state);

	// Calls class.finalize on the value at the index, protected, with the
	// handler "print_traceback"; nothing when the class library is missing.
	static void finalize(lua_State *p_state, int p_index);

	// Registers the persistent type "ScriptLua" with the object store (when
	// one exists).
	LuaManager();
	// The state stays open; the object store no longer collects its garbage.
	~LuaManager();
};

// Calls the function below the top p_nargs values in protected mode, with the
// global named p_handler as error handler (none when that global is nil; the
// nil stays below the results then). On success with a handler, the handler is
// removed and the results stand where the function was; on failure the handler
// (or nil) and the error value stay. Returns the Lua status. A failure counts
// as an error the engine dropped (ScriptErrors); do_file, do_buffer, require
// and lua_statuscall hand theirs to their caller as a status instead.
int lua_dbcall(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler = "print_traceback");
// lua_dbcall for a run whose failure goes back to its caller as a status,
// not counted: the caller decides what it means (a script's load, whether
// its chunk does not compile or raises as it runs).
int lua_statuscall(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler = "print_traceback");

// Lua's allocator over the engine's static memory.
void *lua_alloc(void *p_user, void *p_block, size_t p_old_size, size_t p_new_size);

// Feeds lua_load from an open file in pieces of at most 256 bytes, past a
// byte order mark and a first line that begins with "#" as Lua's own file
// loader skips it (its line end kept before text, none before a precompiled chunk).
const char *reader(lua_State *p_state, void *p_data, size_t *r_size);

#endif
