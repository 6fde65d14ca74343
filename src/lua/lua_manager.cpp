// LuaManager: the state with its libraries, loading and running chunks, the arguments, require, and the protected call.
#include "lua/lua_manager.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "lua/bindings/store_reclaim.h"
#include "lua/lua_error_text.h"
#include "lua/lua_file_chunks.h"
#include "lua/lua_pending_error.h"
#include "lua/lua_protected_run.h"
#include "lua/lua_value_bridge.h"
#include "lua/script_api.h"
#include "lua/script_lua.h"
#include "os/access_owner.h"
#include "os/memory.h"
#include "os/resource_path.h"
#include "types/iapi/iapi_persist.h"
#include "types/locked_read.h"
#include "types/script_errors.h"
#include "types/singleton_chain.h"

LuaManager *LuaManager::instance = nullptr;
int LuaManager::ptop::tcount = 0;

namespace {

enum {
	READER_PIECE_SIZE = 256,
};

// Registry key of the state's main thread.
const char *const MAIN_THREAD_KEY = ".lua_manager_main_thread";

// What reader() works on while lua_load runs.
struct ChunkReaderState {
	FileAccess *file;
	bool at_start = true;
	bool skipping_line = false; // inside a first line that begins with "#"
	// That line's line end, given to Lua before the next byte unless that byte
	// begins a precompiled chunk, which must come first.
	bool line_end_held = false;
	// The piece to give after the held line end.
	const char *rest = nullptr;
	uint32_t rest_count = 0;
	char buffer[READER_PIECE_SIZE];
};

// A stack index that stays valid while values are pushed.
int absolute_index(lua_State *p_state, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		return lua_gettop(p_state) + p_index + 1;
	}
	return p_index;
}

// True when the index names a value of the running function's frame (or a
// pseudo-index): Lua does not check the indices it is given.
bool is_frame_index(lua_State *p_state, int p_index) {
	if (p_index <= LUA_REGISTRYINDEX) {
		return true;
	}
	return p_index >= 1 && p_index <= lua_gettop(p_state);
}

// True when the stack can take the results of a run (LUA_MULTRET: as many as
// come). A count no C function's frame can hold is refused before any
// arithmetic on it: a count from a script may be INT_MAX.
bool results_fit(lua_State *p_state, int p_results) {
	if (p_results == LUA_MULTRET || p_results == 0) {
		return true;
	}
	if (p_results < 0 || p_results >= LUAI_MAXCSTACK) {
		return false;
	}
	return lua_checkstack(p_state, p_results + 1);
}

// What do_file and do_buffer are asked for, checked before the chunk is
// loaded: the environment a table in the frame (0 for none), a result count
// the stack can hold. Reports and answers false otherwise.
bool check_run_request(lua_State *p_state, int p_env_index, int p_results, String &r_error) {
	if (p_env_index != 0 && (!is_frame_index(p_state, p_env_index) || !lua_istable(p_state, p_env_index))) {
		r_error = "the environment index names no table";
	} else if (!results_fit(p_state, p_results)) {
		r_error = "the stack cannot hold the results asked for";
	} else {
		return true;
	}
	ERR_PRINT(r_error.utf8().get_data());
	return false;
}

// A refused run ends as a failed one: its status, or the error raised.
int refuse_run(lua_State *p_state, const String &p_error, bool p_return_status) {
	if (!p_return_status) {
		lua_pushstring(p_state, p_error.utf8().get_data());
		lua_error(p_state);
	}
	return LUA_ERRRUN;
}

// The chunk name of a script file: the path its author wrote, less the
// resources prefix that relative names get, so that messages read
// "main.lua:1: ..." ("@" has Lua print the name as it is).
String author_chunk_name(const String &p_path) {
	static const String RESOURCES_PREFIX = "res://";
	if (p_path.find(RESOURCES_PREFIX) == 0) {
		int skip = RESOURCES_PREFIX.length();
		return "@" + p_path.substr(skip, p_path.length() - skip);
	}
	return "@" + p_path;
}

// A chunk that does not compile says why on standard output, where its run
// would have printed a traceback: the compiler's message names file and line.
void print_compile_error(const String &p_error) {
	fputs(p_error.utf8().get_data(), stdout);
	fputs("\n", stdout);
	fflush(stdout);
}

// lua_dbcall without the count of a failure: for the runs whose status goes
// back to their caller, who decides what a failure means.
int call_with_handler(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler, bool *r_kept = nullptr);

// A call of call_with_handler run by lua_run_unraised.
struct HandlerCall {
	int nargs;
	int nresults;
	const String *handler;
	int status;
};

// call_with_handler where no Lua error may leave (NoRaiseScope): the push of
// the handler's name runs in the protected call too. An error of it is the
// running script's (r_kept), and the call ends as a failed one: nil and the
// error value where the function was.
int call_unraised(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler, bool *r_kept) {
	HandlerCall call = { p_nargs, p_nresults, &p_handler, 0 };
	int status = lua_run_unraised_protected(
			p_state, p_nargs + 1,
			[](lua_State *p_inner, void *p_call) {
				HandlerCall *c = static_cast<HandlerCall *>(p_call);
				c->status = call_with_handler(p_inner, c->nargs, c->nresults, *c->handler);
			},
			&call);
	if (status == 0) {
		return call.status;
	}
	lua_keep_unraised_error(p_state, status);
	lua_pushnil(p_state);
	lua_insert(p_state, -2);
	if (r_kept) {
		*r_kept = true;
	}
	return status;
}

int call_with_handler(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler, bool *r_kept) {
	if (NoRaiseScope::is_open()) {
		return call_unraised(p_state, p_nargs, p_nresults, p_handler, r_kept);
	}
	int base = lua_gettop(p_state) - p_nargs; // the function's position
	// (The handler is found before the entry: only the protected call runs
	// inside it, so that no Lua error can skip it.)
	int handler = 0;
	if (lua_checkstack(p_state, 2)) {
		lua_pushstring(p_state, p_handler.utf8().get_data());
		lua_rawget(p_state, LUA_GLOBALSINDEX);
		lua_insert(p_state, base);
		handler = lua_isnil(p_state, base) ? 0 : base;
	}
	// Without room for the handler the call still runs protected. An
	// override's error left for this code but never raised ends with it.
	int status;
	{
		LuaPendingError::Entry entry;
		NoRaiseScope::Caught caught; // (the call catches what its code raises)
		status = lua_pcall(p_state, p_nargs, p_nresults, handler);
	}
	if (status == 0 && handler) {
		lua_remove(p_state, base);
	}
	return status;
}

// The run step shared by do_file and do_buffer: the loaded function is on top.
int run_loaded_chunk(lua_State *p_state, int p_results, int p_env_index) {
	if (p_env_index != 0) {
		lua_pushvalue(p_state, p_env_index);
		lua_setfenv(p_state, -2);
	}
	return call_with_handler(p_state, 0, p_results, "print_traceback");
}

} // namespace

LuaManager::ptop::ptop(lua_State *p_state) {
	seq = ++tcount;
	top = lua_gettop(p_state);
	ls = p_state;
}

LuaManager::ptop::~ptop() {
	ERR_FAIL_COND(top != lua_gettop(ls));
}

LuaManager::retop::retop(lua_State *p_state, int p_index) {
	ls = p_state;
	int current = lua_gettop(p_state);
	if (p_index == LUA_REGISTRYINDEX) {
		top = current;
	} else if (p_index >= 0) {
		top = p_index;
	} else {
		// (in 64 bits: the most negative index would overflow; a top that
		// high is one Lua cannot give, and the destructor leaves the stack)
		int64_t wanted = (int64_t)current - (int64_t)p_index;
		top = wanted > INT32_MAX ? INT32_MAX : (int)wanted;
	}
}

LuaManager::retop::~retop() {
	int current = lua_gettop(ls);
	// A top above the current one is filled with nils; the room for them is
	// asked for first, and a top Lua cannot give stays where it is. Growing
	// the stack needs memory, which may run out: the stack is grown in a
	// protected call first, so that asking here allocates nothing.
	if (top > current) {
		if (!lua_checkstack_unraised(ls, top - current, true)) {
			return;
		}
	}
	lua_settop(ls, top);
}

LuaManager *LuaManager::get_singleton() {
	return instance;
}

LuaManager::LuaManager() {
	singleton_chain_enter(instance, this, &LuaManager::previous);
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (store) {
		// Cached: one live script per stored id.
		store->register_type("ScriptLua", ScriptLua::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	}
}

LuaManager::~LuaManager() {
	if (lua_state) {
		tolua_kestrin_unhook_store(lua_state);
	}
	// A manager a script made and dropped must not stay the one scripts load through.
	singleton_chain_leave(instance, this, &LuaManager::previous);
}

lua_State *LuaManager::create_lua_state() {
	lua_State *L = lua_newstate(lua_alloc, nullptr);
	ERR_FAIL_COND_V(!L, __null);

	// A weak-valued cache whose reads fall back to the globals; kept for scripts,
	// the engine does not read it.
	lua_newtable(L);
	lua_newtable(L);
	lua_pushstring(L, "__mode");
	lua_pushstring(L, "v");
	lua_rawset(L, -3);
	lua_pushstring(L, "__index");
	lua_pushvalue(L, LUA_GLOBALSINDEX);
	lua_rawset(L, -3);
	lua_setmetatable(L, -2);
	lua_setfield(L, LUA_REGISTRYINDEX, ".script_cache");

	lua_pushthread(L);
	lua_setfield(L, LUA_REGISTRYINDEX, MAIN_THREAD_KEY);

	// The package library stays closed: require comes from the embedded globals.
	static const lua_CFunction openers[] = { luaopen_base, luaopen_table, luaopen_string, luaopen_math, luaopen_debug,
		luaopen_os, luaopen_io };
	for (lua_CFunction opener : openers) {
		lua_pushcfunction(L, opener);
		lua_call(L, 0, 0);
	}
	lua_open_file_chunks(L);
	LuaPendingError::open_coroutine_runs(L);
	// Made now, while an error can still be raised: a hook called from a
	// destructor then finds the handler without allocating it.
	LuaPendingError::push_override_handler(L);
	lua_pop(L, 1);

	// Registration only adds what stays reachable from the registry and the
	// globals: a collection during it would walk every table made so far,
	// again and again, and find nothing to free.
	lua_gc(L, LUA_GCSTOP, 0);
	tolua_kestrin_open(L);
	lua_gc(L, LUA_GCRESTART, 0);
	return L;
}

lua_State *LuaManager::get_lua_state() {
	if (!lua_state) {
		lua_state = create_lua_state();
		if (lua_state) {
			// The script's garbage is what holds most dropped objects.
			tolua_kestrin_hook_store(lua_state);
		}
	}
	return lua_state;
}

int LuaManager::load_buffer(lua_State *p_state, const DVector<Uint8> &p_code, const String &p_name, String &r_error) {
	int status;
	{
		LockedRead<DVector<Uint8> > lock(p_code);
		const Uint8 *bytes = p_code.read();
		size_t length = (size_t)p_code.size();
		status = luaL_loadbuffer(p_state, bytes ? (const char *)bytes : "", bytes ? length : 0, p_name.utf8().get_data());
	}
	if (status != 0) {
		r_error = LuaErrorText::message_on_top(p_state);
		ERR_PRINT(("error loading: " + r_error).utf8().get_data());
		lua_pop(p_state, 1);
	}
	return status;
}

Error LuaManager::load_file(lua_State *p_state, const String &p_path, String &r_error) {
	String path = resource_path_is_rooted(p_path) ? p_path : "res://" + p_path;

	FileAccessRef file(FileAccess::create());
	if (file) {
		// Scripts shipped without the ".lua" name are stored scrambled.
		if (p_path.find(".lua") < 0) {
			file->set_encrypt(true);
		}
		if (file->open(path, FileAccess::READ) != OK) {
			file.reset();
		}
	}
	if (!file) {
		r_error = "Unable to open file " + path;
		ERR_PRINT(r_error.utf8().get_data());
		return ERR_FILE_CANT_OPEN;
	}

	ChunkReaderState state;
	state.file = file.get();
	int status = lua_load(p_state, reader, &state, author_chunk_name(path).utf8().get_data());
	file.reset(); // whatever the load gave
	if (status != 0) {
		r_error = LuaErrorText::message_on_top(p_state);
		ERR_PRINT(("error loading: " + r_error).utf8().get_data());
		lua_pop(p_state, 1);
		return ERR_FILE_UNRECOGNIZED;
	}
	return OK;
}

int LuaManager::do_buffer(lua_State *p_state, const DVector<Uint8> &p_code, const String &p_name, int p_results,
		String &r_error, int p_env_index, bool p_return_status) {
	int env = absolute_index(p_state, p_env_index);
	if (!check_run_request(p_state, env, p_results, r_error)) {
		return refuse_run(p_state, r_error, p_return_status);
	}
	int status = load_buffer(p_state, p_code, p_name, r_error);
	if (status != 0) {
		print_compile_error(r_error);
		return status;
	}
	status = run_loaded_chunk(p_state, p_results, env);
	if (status != 0 && !p_return_status) {
		lua_error(p_state); // the error value on top is raised again
	}
	return status;
}

int LuaManager::do_file(lua_State *p_state, const String &p_path, int p_results, String &r_error, int p_env_index,
		bool p_return_status) {
	int env = absolute_index(p_state, p_env_index);
	if (!check_run_request(p_state, env, p_results, r_error)) {
		return refuse_run(p_state, r_error, p_return_status);
	}
	Error err = load_file(p_state, p_path, r_error);
	if (err != OK) {
		if (err == ERR_FILE_UNRECOGNIZED) {
			print_compile_error(r_error);
		}
		return err;
	}
	int status = run_loaded_chunk(p_state, p_results, env);
	if (status != 0 && !p_return_status) {
		lua_error(p_state);
	}
	return status;
}

void LuaManager::load_args(int p_argc, char **p_argv, lua_State *p_state) {
	lua_State *L = p_state ? p_state : get_lua_state();
	ERR_FAIL_COND(!L);
	int count = p_argc > 0 ? p_argc : 0;
	lua_createtable(L, count, 0);
	for (int i = 0; i < count; i++) {
		lua_pushstring(L, p_argv[i] ? p_argv[i] : "");
		lua_rawseti(L, -2, i - 1);
	}
	lua_setfield(L, LUA_GLOBALSINDEX, "arg");
}

Error LuaManager::require(const String &p_name, String &r_error) {
	get_lua_state();
	ERR_FAIL_COND_V(!lua_state, ERR_BUG);
	retop restore(lua_state);

	// Raw access: no script metamethod runs outside the protected call.
	lua_pushstring(lua_state, "require");
	lua_rawget(lua_state, LUA_GLOBALSINDEX);
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), ERR_BUG);

	lua_pushstring(lua_state, p_name.utf8().get_data());
	lua_pushboolean(lua_state, 0);
	if (call_with_handler(lua_state, 2, 2, "print_traceback") != 0) {
		r_error = LuaErrorText::message_on_top(lua_state);
		return FAILED;
	}
	return OK;
}

lua_State *LuaManager::get_main_thread(lua_State *p_state) {
	lua_getfield(p_state, LUA_REGISTRYINDEX, MAIN_THREAD_KEY);
	lua_State *main = lua_tothread(p_state, -1);
	lua_pop(p_state, 1);
	return main ? main : p_state;
}

void LuaManager::finalize(lua_State *p_state, int p_index) {
	int index = absolute_index(p_state, p_index);
	if (!is_frame_index(p_state, index)) {
		return; // no value there to finalise
	}
	int top = lua_gettop(p_state);
	// The script's finaliser runs protected; engine destructors run the whole
	// of this inside lua_run_protected, since the lookups allocate too.
	if (lua_checkstack(p_state, 4)) {
		lua_pushstring(p_state, "class");
		lua_rawget(p_state, LUA_GLOBALSINDEX);
		if (lua_istable(p_state, -1)) {
			lua_pushstring(p_state, "finalize");
			lua_rawget(p_state, -2);
			if (lua_isfunction(p_state, -1)) {
				lua_pushvalue(p_state, index);
				lua_dbcall(p_state, 1, 0, "print_traceback");
			}
		}
	}
	lua_settop(p_state, top);
}

int lua_dbcall(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler) {
	bool kept = false; // (an error no protected call of the callable met: the running script's)
	int status = call_with_handler(p_state, p_nargs, p_nresults, p_handler, &kept);
	if (status != 0 && !kept) {
		// The engine goes on without what the script would have given it.
		LuaPendingError::note_cut_short(p_state, status);
		ScriptErrors::add();
	}
	return status;
}

int lua_statuscall(lua_State *p_state, int p_nargs, int p_nresults, const String &p_handler) {
	return call_with_handler(p_state, p_nargs, p_nresults, p_handler);
}

void *lua_alloc(void *p_user, void *p_block, size_t p_old_size, size_t p_new_size) {
	(void)p_user;
	(void)p_old_size;
	if (p_new_size == 0) {
		if (p_block) {
			Memory::free_static(p_block);
		}
		return nullptr;
	}
	// The engine's blocks are sized in 32 bits; a larger one is Lua's out of memory.
	if (p_new_size > UINT32_MAX) {
		return nullptr;
	}
	if (!p_block) {
		return Memory::alloc_static((uint32_t)p_new_size, "");
	}
	return Memory::realloc_static(p_block, (uint32_t)p_new_size);
}

// The file's next piece in the state's buffer: its size, 0 at the end.
uint32_t read_piece(ChunkReaderState *p_state) {
	FileAccess *file = p_state->file;
	if (file->eof_reached()) {
		return 0;
	}
	uint32_t len = file->get_len();
	uint32_t pos = file->get_pos();
	uint32_t left = len > pos ? len - pos : 0;
	uint32_t count = left < READER_PIECE_SIZE ? left : (uint32_t)READER_PIECE_SIZE;
	if (count > 0) {
		file->get_buffer((uint8_t *)p_state->buffer, (int32_t)count);
	}
	return count;
}

const char *reader(lua_State *p_state, void *p_data, size_t *r_size) {
	(void)p_state;
	ChunkReaderState *state = (ChunkReaderState *)p_data;
	*r_size = 0;
	if (state->rest_count > 0) {
		*r_size = state->rest_count;
		state->rest_count = 0;
		return state->rest;
	}
	for (;;) {
		uint32_t count = read_piece(state);
		if (count == 0) {
			if (state->line_end_held) {
				state->line_end_held = false;
				*r_size = 1;
				return "\n";
			}
			return nullptr;
		}
		const char *piece = state->buffer;
		if (state->at_start) {
			state->at_start = false;
			// Some editors begin a UTF-8 file with its byte order mark, which
			// Lua would read as the script's first symbol.
			if (count >= 3 && memcmp(piece, "\xEF\xBB\xBF", 3) == 0) {
				piece += 3;
				count -= 3;
			}
			// An executable script's first line, skipped as Lua's own file
			// loader skips it.
			state->skipping_line = count > 0 && piece[0] == '#';
		}
		if (state->skipping_line) {
			const char *end = (const char *)memchr(piece, '\n', count);
			if (!end) {
				continue;
			}
			state->skipping_line = false;
			state->line_end_held = true;
			count -= (uint32_t)(end - piece) + 1;
			piece = end + 1;
		}
		if (state->line_end_held && count > 0) {
			state->line_end_held = false;
			// Lua reads a chunk as precompiled only when its first byte is
			// the signature's; before text the line end stays, so that line
			// numbers hold.
			if (piece[0] != LUA_SIGNATURE[0]) {
				state->rest = piece;
				state->rest_count = count;
				*r_size = 1;
				return "\n";
			}
		}
		if (count > 0) {
			*r_size = count;
			return piece;
		}
	}
}
