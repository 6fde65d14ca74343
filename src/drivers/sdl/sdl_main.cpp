// Start-up of the program: gathers the arguments, installs the services in their fixed order and runs the main script.
#include "drivers/sdl/sdl_main.h"

#include <SDL.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/libc/print_error_libc.h"
#include "drivers/libc/process_start_posix.h"
#include "drivers/libc/shell_posix.h"
#include "drivers/libc/tcp_client_posix.h"
#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/audio_server_sdl.h"
#include "drivers/sdl/main_sdl.h"
#include "drivers/sdl/mutex_sdl.h"
#include "drivers/sdl/semaphore_sdl.h"
#include "drivers/sdl/thread_sdl.h"
#include "fileio/audio_loader_wav.h"
#include "fileio/iapi_data.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "gui_bindings/file_system_dir_access.h"
#include "lua/lua_manager.h"
#include "main/register_types.h"
#include "os/access_owner.h"
#include "physics/broad_phase_basic.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "os/resource_path.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"
#include "types/variant.h"

namespace {

// The process-wide services. Made once by init_sdl and never destroyed: there
// is no tear-down, the process simply ends.
MemoryPoolStaticMalloc *pool_static = nullptr;
MemoryPoolDynamicMalloc *pool_dynamic = nullptr;
TimePosix *time_service = nullptr;
ShellPosix *shell_service = nullptr;
Resolver *resolver = nullptr;
IAPI_Persist *iapi_persist = nullptr;
AudioServer_SDL *audio_server = nullptr;
AudioFormatLoaderWAV *audio_loader_wav = nullptr;

// What "cmdline" gives at most per argument; a longer line makes several.
enum {
	CMDLINE_PIECE_MAX = 255,
	ARGV_GROWTH = 8,
};

// The configuration registry, held for the life of the process.
IRef<GlobalVars> global_variables;

// Arguments are bytes in UTF-8; bytes that are not are taken one each.
String text_from_bytes(const char *p_bytes) {
	String text;
	if (text.parse_utf8(p_bytes)) {
		return String(p_bytes);
	}
	return text;
}

bool ends_with_lua(const String &p_name) {
	int len = p_name.length();
	return len >= 4 && p_name.substr(len - 4, 4) == ".lua";
}

// Enters the folder the executable lies in. A path without "/" (a program
// found through PATH) is located through the system's link to the running
// executable.
void enter_executable_folder(const char *p_exe_path) {
	const char *path = p_exe_path ? p_exe_path : "";
	char located[PATH_MAX];
	if (!strchr(path, '/')) {
		ssize_t len = readlink("/proc/self/exe", located, sizeof(located) - 1);
		if (len <= 0) {
			return;
		}
		located[len] = 0;
		path = located;
	}
	const char *cut = strrchr(path, '/');
	if (!cut) {
		return;
	}
	size_t len = (size_t)(cut - path);
	char folder[PATH_MAX];
	if (len >= sizeof(folder)) {
		return;
	}
	if (len == 0) {
		strcpy(folder, "/"); // an executable right under the root
	} else {
		memcpy(folder, path, len);
		folder[len] = 0;
	}
	if (chdir(folder) != 0) {
		return; // the working directory stays as it was
	}
}

// One piece of "cmdline": at most 255 bytes, ending after a line feed. Its
// length; 0 at the end of the file.
int read_cmdline_piece(FILE *p_file, char *r_piece) {
	int len = 0;
	while (len < CMDLINE_PIECE_MAX) {
		int c = fgetc(p_file);
		if (c == EOF) {
			break;
		}
		r_piece[len++] = (char)c;
		if (c == '\n') {
			break;
		}
	}
	r_piece[len] = 0;
	return len;
}

// Appends to an argument vector that grows by eight entries when full; false
// when the memory is refused.
bool append_argument(char ***r_args, int *r_count, int *r_capacity, char *p_value) {
	if (*r_count == *r_capacity) {
		int capacity = *r_capacity + ARGV_GROWTH;
		char **grown = (char **)realloc(*r_args, sizeof(char *) * (size_t)capacity);
		if (!grown) {
			return false;
		}
		*r_args = grown;
		*r_capacity = capacity;
	}
	(*r_args)[(*r_count)++] = p_value;
	return true;
}

// Replaces the arguments with the executable's path followed by the lines of
// "cmdline" beside the executable, up to the first empty one. False when the
// file cannot be opened. The vector and its strings are never freed.
bool gather_cmdline_arguments(int *r_argc, char ***r_argv) {
	char *exe_path = (*r_argc > 0 && *r_argv) ? (*r_argv)[0] : nullptr;
	enter_executable_folder(exe_path);
	FILE *file = fopen("cmdline", "rb");
	if (!file) {
		return false;
	}
	// Some editors begin a UTF-8 file with its byte order mark: no part of the first argument.
	unsigned char mark[3];
	if (fread(mark, 1, 3, file) != 3 || memcmp(mark, "\xEF\xBB\xBF", 3) != 0) {
		rewind(file);
	}
	int capacity = ARGV_GROWTH;
	int count = 0;
	char **args = (char **)malloc(sizeof(char *) * (size_t)capacity);
	if (!args) {
		fclose(file);
		return false;
	}
	args[count++] = exe_path ? exe_path : (char *)"";
	char piece[CMDLINE_PIECE_MAX + 1];
	for (;;) {
		int len = read_cmdline_piece(file, piece);
		if (len == 0 || piece[0] == '\n' || piece[0] == '\r' || piece[0] == 0) {
			break;
		}
		if (piece[len - 1] == '\n') {
			piece[--len] = 0;
			if (len > 0 && piece[len - 1] == '\r') {
				piece[--len] = 0;
			}
		}
		char *copy = strdup(piece);
		if (!copy || !append_argument(&args, &count, &capacity, copy)) {
			break;
		}
	}
	int argc = count;
	if (!append_argument(&args, &count, &capacity, nullptr)) {
		argc = count - 1; // the last argument gives way to the ending null
		args[argc] = nullptr;
	}
	fclose(file);
	*r_argc = argc;
	*r_argv = args;
	return true;
}

// Step 14: "path/resources" joined under the base directory and made
// absolute; a directory that cannot be entered gives the working directory.
void make_resources_absolute(const String &p_base) {
	DirAccessRef dir(DirAccess::create());
	if (!dir) {
		return;
	}
	dir->change_dir(p_base + "/" + GlobalVars::get_singleton()->get("path/resources").get_string());
	GlobalVars::get_singleton()->set("path/resources", dir->get_current_dir());
}

// The key the script-side require caches a script under.
String script_cache_key(const String &p_name) {
	return resource_path_is_rooted(p_name) ? p_name : "res://" + p_name;
}

// Whether require ran the main script to its end: only then is it cached. A
// script that was not found or did not compile is not cached either.
bool main_script_ran(LuaManager &p_manager, const String &p_name) {
	lua_State *L = p_manager.get_lua_state();
	if (!L) {
		return false;
	}
	// A returned table is held weakly by the cache: no collection may run
	// before the entry is read.
	lua_gc(L, LUA_GCSTOP, 0);
	LuaManager::retop restore(L);
	lua_pushstring(L, "_global_scripts");
	lua_rawget(L, LUA_GLOBALSINDEX);
	bool ran = false;
	if (lua_istable(L, -1)) {
		lua_pushstring(L, script_cache_key(p_name).utf8().get_data());
		lua_rawget(L, -2);
		ran = !lua_isnil(L, -1);
	}
	lua_gc(L, LUA_GCRESTART, 0);
	return ran;
}

// The main script runs inside require, with the whole game loop it starts.
int run_main_script(int argc, char *argv[]) {
	String main_script = "res://main.lua";
	if (argc > 1) {
		String first = text_from_bytes(argv[1]);
		if (ends_with_lua(first)) {
			main_script = first;
		}
	}

	LuaManager lua_manager;
	bool database = GlobalVars::get_singleton()->get("script_load_mode").get_string() == "database";
	lua_manager.set_load_mode(database ? LuaManager::MODE_DATABASE : LuaManager::MODE_FILESYSTEM);
	lua_manager.load_args(argc, argv);
	String error;
	Error err = lua_manager.require(main_script, error);
	// A launcher sees a script that failed: not found, not compiled or raised.
	return (err == OK && main_script_ran(lua_manager, main_script)) ? 0 : 1;
}

} // namespace

void init_sdl(int argc, char *argv[]) {
	SDL_Init(0); // the core only: window, timer, joystick and audio start later
	// SDL ignores SIGALRM, which the programs a script starts would inherit.
	catch_signals_ignored_since_start();

	pool_static = new MemoryPoolStaticMalloc;
	pool_dynamic = new MemoryPoolDynamicMalloc;
	Memory::add_dynamic_pool(pool_dynamic);

	set_print_error_libc(); // from here on reports print nothing

	image_loader_png = memnew(ImageLoader_PNG);
	ImageLoader::add_image_format_loader(image_loader_png);

	// The default drivers, the physics broad phase first: no world exists before it.
	BroadPhaseBasic::set_as_default();
	Thread_SDL::set_as_default();
	Mutex_SDL::set_as_default();
	Semaphore_SDL::set_as_default();
	Renderer_GL14::set_as_default();
	Main_SDL::set_as_default();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();

	time_service = memnew(TimePosix);
	TcpClientPosix::set_as_default();
	shell_service = memnew(ShellPosix);
	resolver = memnew(Resolver); // starts its lookup thread

	// The GUI's file systems browse through the directory driver installed above.
	FileSystem_DirAccess::set_as_default();

	iapi_persist = memnew(IAPI_Persist(nullptr));

	global_variables = IRef<GlobalVars>(memnew(GlobalVars));
	String base = argc > 1 ? text_from_bytes(argv[1]) : String(".");
	// The second file's keys replace the first's; a missing file changes nothing.
	global_variables->load_from_file(base + "/game.cfg");
	global_variables->load_from_file(base + "/game_override.cfg");
	make_resources_absolute(base);
	iapi_persist->load_db(); // the object database named by "iapi_db_type"

	// The audio server opens the device and starts the mix on SDL's audio
	// thread; the WAV loader then lets samples reach its store.
	audio_server = memnew(AudioServer_SDL(global_variables->get("audio/sample_ram").get_int()));
	audio_loader_wav = memnew(AudioFormatLoaderWAV);
	AudioLoader::add_audio_format_loader(audio_loader_wav);
}

extern "C" int SDL_main(int argc, char *argv[]) {
	// First, before anything opens a file: a standard stream closed by the
	// caller ("2>&-") would hand its descriptor to the next file, and print
	// would write into it.
	hold_standard_descriptors();
	note_start_signals();
	// A write to a standard stream whose reader has gone (a game piped into
	// another program, both ended by the terminal's Ctrl+C) then fails and is
	// dropped, instead of ending the program before its finish has saved; the
	// programs it starts, a script's included, still end as in a shell.
	make_broken_pipes_fail_writes();
	if (argc < 2 && !gather_cmdline_arguments(&argc, &argv)) {
		return 1;
	}
	init_sdl(argc, argv);
	iapi_persist->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo(), "");
	// Before the main script: what it saves before Main:create is checked too.
	register_creation_checks();
	return run_main_script(argc, argv);
}
