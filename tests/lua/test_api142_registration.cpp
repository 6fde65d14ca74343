// What the script API registers for the math types, files, HTTP, input events and key codes, memory, threads, TCP, the shell and the application: classes, functions with their overload counts, variables, constants.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lua/lua_test_support.h"

namespace {

// Every tolua_function call while the state is opened: the table it went to and the name.
bool recording = false;
// The table is kept by its address, so an entry can only be matched while the Lua state that owns
// the table is open. Entries stay in call order, and a name registered twice for one table appears
// twice, which is how overloads are counted later.
std::vector<std::pair<const void *, std::string> > registrations;

} // namespace

// The test program is linked with --wrap=tolua_function, so the registration
// passes through here.
extern "C" void __real_tolua_function(lua_State *L, const char *p_name, lua_CFunction p_function);
// With the linker's --wrap option, calls to tolua_function land here and the __real_ name reaches
// the library's own function. The table being filled is on top of the Lua stack at this moment, so
// index -1 identifies the class, or the global table for a free function.
extern "C" void __wrap_tolua_function(lua_State *L, const char *p_name, lua_CFunction p_function) {
	if (recording) {
		registrations.emplace_back(lua_topointer(L, -1), p_name);
	}
	// The call is forwarded whether or not it was recorded, with the stack untouched, so the state
	// under test ends up with the same contents as without the wrapper.
	__real_tolua_function(L, p_name, p_function);
}

namespace {

using lua_test::LuaTest;
using lua_test::run;

// One class as the script API gives it. Functions: names in registration
// order, "name*n" for n overloads. Variables: "!" marks a read-only one (an
// array reads as one, its elements are written through it).
// Constants: "NAME=value", or "@" before a run of names numbered from 0.
struct ClassRow {
	const char *path; // in the global table, inner classes as "Outer.Inner"
	// Key of the class's metatable in the Lua registry. It differs from the path for an inner
	// class: Thread.Settings is found in the globals, but registered as Thread::Settings.
	const char *type;
	const char *base; // "" for none
	// Number of constructor overloads. Each one is expected under three names, new, new_local and
	// .call, so 5 here means five registrations of each; 0 means that none of the three names may
	// appear.
	int constructors;
	bool has_delete;
	// When set, the row also expects one tolua__set_instance function and a read-only
	// _signal_handler variable, so neither is written out in the lists below.
	bool hook;
	const char *functions;
	// Only what the class adds itself. Inherited variables belong to the base's row:
	// InputEventMouseButton does not repeat x and y from InputEventMouse.
	const char *variables;
	const char *constants;
};

// The expected API, walked in full by the tests of functions, types, variables and constants.
// Adjacent string literals are joined with nothing between them, so a literal that is continued on
// the next line must end in a space, or two names would merge into one. An inner class needs its
// outer class in the global table to be reachable.
const ClassRow CLASSES[] = {
	{ "ConvexGroup", "ConvexGroup", "DVector<Plane>", 1, false, false,
			"intersects_with_aabb create_from_projection intersects", "", "" },
	{ "Face3", "Face3", "", 2, true, false,
			"split_by_plane get_plane get_side_of has_area get_median_point intersects_ray intersects_segment "
			"get_clock_dir get_support project_range get_aabb intersects_aabb",
			"!vertex", "@SIDE_OVER SIDE_UNDER SIDE_SPANNING SIDE_COPLANAR" },
	{ "Quat", "Quat", "", 5, true, false,
			"get_x get_y get_z get_w set*4 is_zero is_identity cmp .eq squared length dot add*2 .add*2 sub*2 .sub*3 "
			"mul*2 .mul*2 scalar abs neg cnj set_as_inverse inverse ln exp normalize get_negated load_zero "
			"load_identity blend*2 slerp*2 transform get_axes set_from_axes get_euler_angles",
			"x y z w", "" },
	{ "Matrix4", "Matrix4", "", 4, false, false,
			"get set*3 set_col transpose is_zero is_identity cmp get_translation set_translation clear_translation "
			"clear_rotation_scaling set_lookat set_projection set_orthogonal set_frustum set_as_inverse inverse "
			"orthonormalize get_scale add*2 .add sub*2 .sub mul*2 .mul .eq load_zero load_identity load_translate*2 "
			"load_rotate_euler rebuild_from_rotated_vector_and_roll translate*2 translate_neg load_scale*2 scale*2 "
			"rotate_x rotate_y rotate_z load_rotate*2 rotate*2 rotate_euler get_euler_rotation set_euler_rotation "
			"transform*2 transform_copy transform_no_translation transform_aabb transform_aabb_no_translation "
			"inverse_transform_aabb inverse_transform inverse_transform_no_translation get_x get_y get_z "
			"set_cylindrical_billboard set_spherical_billboard",
			"!IDENTITY", "" },
	{ "Plane", "Plane", "", 4, false, false,
			"get_length normalize .sub get_any_point get_any_perpendicular_normal is_point_over distance_to_point "
			"has_point set_normal get_normal get_intersection_with_planes get_intersection_with_segment "
			"get_segment_over get_segment_under get_intersection_with_ray get_intersection_with_rect is_almost_like",
			"normal d", "@INTERSECT_NONE INTERSECT_COPLANAR INTERSECT_POINT" },
	{ "Rect3", "Rect3", "", 2, false, false,
			"is_empty_area .eq intersects get_intersection_type contains get_area merge_with get_intersection_with "
			"get_longest_axis get_longest_axis_index get_longest_axis_size grow_by intersect_segment get_edge "
			"project_range expand_to intersects_convex_poly intersects_plane",
			"pos size", "@INTERSECT_NONE INTERSECT_CROSS INTERSECT_CONTAINS INTERSECT_IS_CONTAINED" },
	{ "Vector3", "Vector3", "", 3, false, false,
			"get_x get_y get_z set_x set_y set_z set*3 set_length is_zero cmp distance_to squared_distance_to length "
			"squared_length set_as_normal_of zero normalize is_normalized get_normalized reflect slide cross "
			"set_as_cross_of set_as_cross_with dot neg abs cartesianize min max cubic add sub adjust_min_bounds .add "
			".sub*2 .lt .mul*2 .div*2 .eq lerp is_colinear_with angle_with cos_with project get_orthogonal_vector "
			"rotate is_almost_zero snap",
			"x y z", "" },
	{ "Math", "Math", "", 0, false, false,
			"sin cos asin acos atan2 sqrt fmod rand_from_seed floor rand randf round random absf absd pow", "",
			"RANDOM_MAX=2147483647" },
	{ "Spline", "Spline", "", 1, true, false,
			"get_point_count set_point_count get_point set_point add_point get_length interpolate", "", "" },
	{ "DirAccess", "DirAccess", "", 0, true, false,
			"list_dir_begin get_next list_dir_end get_drive_count get_drive change_dir get_current_dir make_dir "
			"file_exists get_space_left copy rename remove create",
			"", "" },
	{ "Lua__DirAccess", "Lua__DirAccess", "DirAccess", 1, true, true, "DirAccess__copy", "", "" },
	{ "FileAccess", "FileAccess", "", 0, true, false,
			"open close is_open seek seek_end get_pos get_len eof_reached get_8 get_16 get_32 get_64 get_buffer "
			"set_endian_swap get_endian_swap get_error store_8 store_16 store_32 store_64 store_buffer file_exists "
			"create set_encrypt get_encrypt unencrypt",
			"", "READ=1 WRITE=2 READ_WRITE=3" },
	{ "Lua__FileAccess", "Lua__FileAccess", "FileAccess", 1, true, true,
			"FileAccess__get_16 FileAccess__get_32 FileAccess__get_64 FileAccess__get_buffer FileAccess__store_16 "
			"FileAccess__store_32 FileAccess__store_64 FileAccess__store_buffer",
			"", "" },
	{ "FileAccessMemory", "FileAccessMemory", "FileAccess", 1, true, false,
			"open*2 close is_open seek seek_end get_pos get_len eof_reached get_8 get_error store_8 file_exists "
			"set_as_default",
			"", "" },
	{ "Lua__FileAccessMemory", "Lua__FileAccessMemory", "FileAccessMemory", 1, true, true,
			"FileAccessMemory__open*2 FileAccessMemory__close FileAccessMemory__is_open FileAccessMemory__seek "
			"FileAccessMemory__seek_end FileAccessMemory__get_pos FileAccessMemory__get_len "
			"FileAccessMemory__eof_reached FileAccessMemory__get_8 FileAccessMemory__get_error "
			"FileAccessMemory__store_8 FileAccessMemory__file_exists",
			"", "" },
	{ "HTTPClient", "HTTPClient", "", 1, true, false,
			"connect get post poll get_progress get_status get_http_status data_left get_data get_total_file_size "
			"close set_username_password read",
			"",
			"@STATUS_NONE STATUS_CONNECTED STATUS_SENDING STATUS_WAITING_REPLY STATUS_WAITING_DATA STATUS_DATA_READY "
			"STATUS_ERROR" },
	{ "InputModifierStatus", "InputModifierStatus", "", 1, false, false, ".eq", "shift alt control meta", "" },
	{ "InputEventKey", "InputEventKey", "", 1, false, false, "", "mod pressed scancode unicode echo", "" },
	{ "InputEventMouse", "InputEventMouse", "", 1, false, false, "", "mod pointer_index x y global_x global_y", "" },
	{ "InputEventMouseButton", "InputEventMouseButton", "InputEventMouse", 1, false, false, "",
			"button_index pressed doubleclick", "" },
	{ "InputEventMouseMotion", "InputEventMouseMotion", "InputEventMouse", 1, false, false, "",
			"button_mask relative_x relative_y", "" },
	{ "InputEventJoystickMotion", "InputEventJoystickMotion", "", 1, false, false, "", "axis axis_value", "" },
	{ "InputEventJoystickButton", "InputEventJoystickButton", "", 1, false, false, "", "button_index pressed", "" },
	{ "InputEvent", "InputEvent", "", 1, false, false, "",
			"type device_index mouse_motion mouse_button joy_motion joy_button key",
			"@NONE KEY MOUSE_MOTION MOUSE_BUTTON JOYSTICK_MOTION JOYSTICK_BUTTON" },
	{ "Keyboard", "Keyboard", "", 1, true, false, "get_code_name", "", "" },
	{ "KeycodeTranslator", "KeycodeTranslator", "", 1, true, false, "add_code get_code", "", "" },
	{ "Memory", "Memory", "", 0, false, false,
			"alloc_static calloc_static realloc_static free_static get_static_mem_usage alloc_dynamic resize_dynamic "
			"free_dynamic lock is_locked get unlock get_size is_valid add_dynamic_pool get_dynamic_mem_usage",
			"", "MAX_MEMORY_POOLS=16 DEFAULT_MEMORY_POOL=0" },
	{ "MemoryPoolStatic", "MemoryPoolStatic", "", 0, true, false,
			"set_debug_level get_singleton alloc realloc free get_total_mem_used get_alloc_count get_alloc_ptr "
			"get_alloc_description get_alloc_size debug_print_all_memory",
			"", "@LEVEL_NONE LEVEL_SUMMARY LEVEL_DETAIL LEVEL_INSANE" },
	{ "Lua__MemoryPoolStatic", "Lua__MemoryPoolStatic", "MemoryPoolStatic", 1, true, true, "", "", "" },
	{ "MemoryPoolDynamic_Handle", "MemoryPoolDynamic_Handle", "", 2, false, false, ".eq is_null", "", "" },
	{ "MemoryPoolDynamic", "MemoryPoolDynamic", "", 0, true, false,
			"alloc_mem is_mem_valid free_mem realloc_mem get_mem_size lock_mem get_mem unlock_mem is_locked "
			"get_total_mem_used",
			"", "" },
	{ "Lua__MemoryPoolDynamic", "Lua__MemoryPoolDynamic", "MemoryPoolDynamic", 0, true, true, "", "", "" },
	{ "Mutex", "Mutex", "", 0, true, false, "lock unlock try_lock create", "", "" },
	{ "Lua__Mutex", "Lua__Mutex", "Mutex", 0, true, true, "", "", "" },
	{ "Semaphore", "Semaphore", "", 0, true, false, "wait try_wait wait_with_timeout post get create", "", "" },
	{ "Lua__Semaphore", "Lua__Semaphore", "Semaphore", 0, true, true, "", "", "" },
	{ "TCP_Client", "TCP_Client", "", 0, true, false,
			"connect_to_host send_data poll_data read disconnect is_connected get_local_port create", "", "" },
	{ "Lua__TCP_Client", "Lua__TCP_Client", "TCP_Client", 0, true, true, "", "", "" },
	{ "Thread", "Thread", "", 1, true, false, "get_thread_ID wait_to_finish create*2", "",
			"@PRIORITY_HIGH PRIORITY_NORMAL PRIORITY_LOW" },
	{ "Thread.Settings", "Thread::Settings", "", 1, false, false, "", "priority", "" },
	{ "Shell", "Shell", "", 0, false, false, "get_singleton execute clipput clipget print_clip", "", "" },
	{ "Lua__Shell", "Lua__Shell", "Shell", 1, false, true, "Shell__clipput Shell__clipget", "", "" },
	{ "VideoMode", "VideoMode", "", 1, false, false, "get_aspect", "width height fullscreen resizable", "" },
	{ "Main", "Main", "", 0, true, false,
			"get_singleton set_mouse_show set_mouse_grab is_mouse_grab get_mouse_pos set_window_title set_video_mode "
			"get_video_mode get_fullscreen_mode_list get_platform_name get_OS_name set_main_loop get_main_loop run "
			"get_running_time delay create*2",
			"", "" },
	{ "Lua__Main", "Lua__Main", "Main", 1, true, true, "", "", "" },
	{ "MainLoop", "MainLoop", "", 0, true, false, "event request_quit init iteration draw finish set_main_loop", "",
			"" },
	{ "Lua__MainLoop", "Lua__MainLoop", "MainLoop", 1, true, true, "MainLoop__set_main_loop", "", "" },
};

// Splits on any run of whitespace. Empty text gives an empty list, so a row may leave a column as
// "".
std::vector<std::string> words(const std::string &p_text) {
	std::vector<std::string> out;
	std::istringstream in(p_text);
	std::string w;
	while (in >> w) {
		out.push_back(w);
	}
	return out;
}

// Name -> registration count of the functions a row expects.
std::map<std::string, int> expected_functions(const ClassRow &p_row) {
	std::map<std::string, int> out;
	// The hook function is implied by the flag and does not appear in the row's function list.
	if (p_row.hook) {
		out["tolua__set_instance"] = 1;
	}
	for (const std::string &w : words(p_row.functions)) {
		// "set*4" gives the name "set" and the count 4. Without a star, find returns npos,
		// substr(0, npos) keeps the whole word and the count is 1.
		size_t star = w.find('*');
		std::string name = w.substr(0, star);
		out[name] += star == std::string::npos ? 1 : std::stoi(w.substr(star + 1));
	}
	// A class without constructors must leave these keys out altogether. The result is compared as
	// a whole map, where a key with count 0 is not equal to a missing key.
	for (const char *ctor : { "new", "new_local", ".call" }) {
		if (p_row.constructors) {
			out[ctor] = p_row.constructors;
		}
	}
	if (p_row.has_delete) {
		out["delete"] = 1;
	}
	return out;
}

// The Lua expression of a row's class table.
std::string table_of(const ClassRow &p_row) {
	// Turns "Thread.Settings" into _G['Thread']['Settings'], and a plain path into a single
	// lookup. Only the first dot splits, so one level of nesting is supported.
	std::string path = p_row.path;
	size_t dot = path.find('.');
	if (dot == std::string::npos) {
		return "_G['" + path + "']";
	}
	return "_G['" + path.substr(0, dot) + "']['" + path.substr(dot + 1) + "']";
}

// Records the registrations made while the base fixture sets up its Lua state, then lets the tests
// compare them with the tables found in that same state. The recording lives in globals because
// the C wrapper has no access to the fixture.
class Api142Registration : public LuaTest {
protected:
	void SetUp() override {
		// Each test gets a state of its own, while the list outlives the fixture. Old entries
		// would hold addresses from an earlier state, which the new state's tables might reuse,
		// and the counts would then be too high.
		registrations.clear();
		recording = true;
		// The flag has to be raised before this call, since the registrations happen inside it,
		// and lowered afterwards so that nothing a test body does is added to the list.
		LuaTest::SetUp();
		recording = false;
	}

	// Evaluates a Lua expression and returns the identity of the resulting table, comparable with
	// the addresses the wrapper stored. The value travels through the global __probe. Anything
	// that is not a table, nil included, gives nullptr.
	const void *table_pointer(const std::string &p_expression) {
		EXPECT_EQ(run(L, "__probe = " + p_expression), "");
		lua_getglobal(L, "__probe");
		const void *p = lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
		// The pointer is used for comparison only. Popping the value does not free the class
		// tables, as the global table still refers to them.
		lua_pop(L, 1);
		return p;
	}

	// Counts the recorded calls for one table by name. Overloads are separate tolua_function calls
	// with the same name, so the count for a name is its number of overloads.
	std::map<std::string, int> registered_functions(const void *p_table) {
		std::map<std::string, int> out;
		for (const auto &r : registrations) {
			if (r.first == p_table) {
				out[r.second]++;
			}
		}
		return out;
	}
};

TEST_F(Api142Registration, EachClassHasExactlyItsFunctionsWithTheirOverloadCounts) {
	for (const ClassRow &row : CLASSES) {
		const void *table = table_pointer(table_of(row));
		ASSERT_NE(table, nullptr) << row.path << " is not registered";
		// Comparing whole maps catches a missing function, an extra one and a wrong overload count
		// alike. ConvexGroup, for example, must give its three functions plus new, new_local and
		// .call, each with count 1, and no delete.
		EXPECT_EQ(registered_functions(table), expected_functions(row)) << row.path;
	}
}

TEST_F(Api142Registration, EachClassHasItsTypeAndBase) {
	for (const ClassRow &row : CLASSES) {
		std::string t = table_of(row);
		// The class table is the type's metatable; its own metatable is the base's.
		EXPECT_EQ(run(L, "assert(" + t + " == get_registry()['" + row.type + "'], 'type')"), "") << row.path;
		// A class with no base of its own is still expected to have a metatable, tolua's common
		// class, so an empty base selects that entry instead of skipping the check.
		std::string base = row.base[0] ? "get_registry()['" + std::string(row.base) + "']" : "get_registry().tolua_commonclass";
		EXPECT_EQ(run(L, "assert(getmetatable(" + t + ") == " + base + ", 'base')"), "") << row.path;
	}
}

TEST_F(Api142Registration, EachClassHasItsVariablesAndOnlyThose) {
	for (const ClassRow &row : CLASSES) {
		std::string expected_get, expected_set;
		std::vector<std::string> vars = words(row.variables);
		if (row.hook) {
			vars.push_back("!_signal_handler");
		}
		std::map<std::string, bool> writable;
		for (const std::string &v : vars) {
			// The map holds name to writable: "!vertex" becomes vertex with false, "x" becomes x
			// with true. Being ordered, it also yields the names sorted, as the Lua side does with
			// table.sort.
			writable[v[0] == '!' ? v.substr(1) : v] = v[0] != '!';
		}
		std::string gets, sets;
		// Every variable needs a getter, but only a writable one a setter. Quat's "x y z w" gives
		// "w,x,y,z," for both lists; Face3's "!vertex" gives "vertex," for the getters and an
		// empty list of setters.
		for (const auto &v : writable) {
			gets += v.first + ",";
			if (v.second) {
				sets += v.first + ",";
			}
		}
		// Builds the same comma-terminated lists from the class's .get and .set tables. A class
		// with no variables may lack these tables, so names treats nil as empty and returns ''
		// without a comma. The lookups use rawget because an ordinary one could follow the
		// metatable and find the base's tables.
		std::string code = "local function names(t) local n = {} for k in pairs(t or {}) do n[#n + 1] = k end "
						   "table.sort(n) return table.concat(n, ',') .. (#n > 0 and ',' or '') end\n"
						   "local t = " +
				table_of(row) + "\n__gets = names(rawget(t, '.get')) __sets = names(rawget(t, '.set'))";
		// Must succeed before the globals are read: after a failed chunk, __gets and __sets would
		// be unset or still hold the previous row's lists.
		ASSERT_EQ(run(L, code), "") << row.path;
		lua_getglobal(L, "__gets");
		EXPECT_EQ(std::string(lua_tostring(L, -1)), gets) << row.path;
		lua_getglobal(L, "__sets");
		EXPECT_EQ(std::string(lua_tostring(L, -1)), sets) << row.path;
		lua_pop(L, 2);
	}
}

// "NAME=value" pairs and "@" runs as (name, value).
std::vector<std::pair<std::string, double> > expected_constants(const std::string &p_text) {
	std::vector<std::pair<std::string, double> > out;
	// The next number of the current run, or -1 outside one. A run starts at "@" and lasts until a
	// NAME=value pair, so "@A B C=7" gives A 0, B 1 and C 7. Bare names after a pair need a new
	// "@".
	int next = -1;
	// Taken by value because the "@" is cut off the word below.
	for (std::string w : words(p_text)) {
		if (w[0] == '@') {
			next = 0;
			w = w.substr(1);
		}
		size_t eq = w.find('=');
		if (eq != std::string::npos) {
			out.emplace_back(w.substr(0, eq), std::stod(w.substr(eq + 1)));
			next = -1;
		} else {
			out.emplace_back(w, next++);
		}
	}
	return out;
}

TEST_F(Api142Registration, EachClassHasItsConstants) {
	for (const ClassRow &row : CLASSES) {
		for (const auto &c : expected_constants(row.constants)) {
			// The rawget demands that the constant sits in the class's own table rather than a
			// base's. std::to_string writes a double with six decimals, so RANDOM_MAX is compared
			// as 2147483647.000000, which Lua reads as the same number.
			std::string code = "assert(rawget(" + table_of(row) + ", '" + c.first + "') == " + std::to_string(c.second) + ")";
			EXPECT_EQ(run(L, code), "") << row.path << "." << c.first;
		}
	}
}

// Builds the key names as one "@" run, so each value follows from its position alone. Inserting,
// removing or moving a name shifts all those after it: 23 names come first, so KEY_0 is 23 and
// KEY_9 is 32, then 13 more put KEY_a at 46.
std::string key_constants() {
	std::string names = "@KEY_UNKNOWN KEY_FIRST KEY_BACKSPACE KEY_TAB KEY_CLEAR KEY_RETURN KEY_PAUSE KEY_ESCAPE KEY_SPACE "
						"KEY_EXCLAIM KEY_QUOTEDBL KEY_HASH KEY_DOLLAR KEY_AMPERSAND KEY_QUOTE KEY_LEFTPAREN "
						"KEY_RIGHTPAREN KEY_ASTERISK KEY_PLUS KEY_COMMA KEY_MINUS KEY_PERIOD KEY_SLASH";
	for (int i = 0; i <= 9; i++) {
		names += " KEY_" + std::to_string(i);
	}
	names += " KEY_COLON KEY_SEMICOLON KEY_LESS KEY_EQUALS KEY_GREATER KEY_QUESTION KEY_AT KEY_LEFTBRACKET "
			 "KEY_BACKSLASH KEY_RIGHTBRACKET KEY_CARET KEY_UNDERSCORE KEY_BACKQUOTE";
	for (char c = 'a'; c <= 'z'; c++) {
		names += std::string(" KEY_") + c;
	}
	names += " KEY_DELETE";
	// 96 names, from KEY_WORLD_0 at 73 to KEY_WORLD_95 at 168.
	for (int i = 0; i <= 95; i++) {
		names += " KEY_WORLD_" + std::to_string(i);
	}
	for (int i = 0; i <= 9; i++) {
		names += " KEY_KP" + std::to_string(i);
	}
	names += " KEY_KP_PERIOD KEY_KP_DIVIDE KEY_KP_MULTIPLY KEY_KP_MINUS KEY_KP_PLUS KEY_KP_ENTER KEY_KP_EQUALS KEY_UP "
			 "KEY_DOWN KEY_RIGHT KEY_LEFT KEY_INSERT KEY_HOME KEY_END KEY_PAGEUP KEY_PAGEDOWN";
	for (int i = 1; i <= 15; i++) {
		names += " KEY_F" + std::to_string(i);
	}
	names += " KEY_NUMLOCK KEY_CAPSLOCK KEY_SCROLLOCK KEY_RSHIFT KEY_LSHIFT KEY_RCTRL KEY_LCTRL KEY_RALT KEY_LALT "
			 "KEY_RMETA KEY_LMETA KEY_LSUPER KEY_RSUPER KEY_MODE KEY_COMPOSE KEY_HELP KEY_PRINT KEY_SYSREQ KEY_BREAK "
			 "KEY_MENU KEY_POWER KEY_EURO KEY_UNDO KEY_MAX";
	// Explicit values end the numbered run at KEY_MAX, 233. The code mask covers the low ten bits,
	// which hold every numbered key, and each modifier takes one bit above it.
	names += " KEY_CODE_MASK=1023 KEY_MASK_SHIFT=1024 KEY_MASK_ALT=2048 KEY_MASK_META=4096 KEY_MASK_CTRL=8192";
	return names;
}

TEST_F(Api142Registration, TheModuleLevelConstantsAreGlobals) {
	std::vector<std::pair<std::string, double> > constants = expected_constants(key_constants());
	// 234 numbered names, 0 to 233, plus the five masks. This checks the generated list itself
	// before it is used to judge the API.
	ASSERT_EQ(constants.size(), 239u);
	for (const auto &c : expected_constants("CLOCKWISE=0 COUNTERCLOCKWISE=1 JOY_AXIS_MAX=1024")) {
		constants.push_back(c);
	}
	for (const auto &c : constants) {
		EXPECT_EQ(run(L, "assert(rawget(_G, '" + c.first + "') == " + std::to_string(c.second) + ")"), "") << c.first;
	}
	// Fixed numbers at the start, middle and end of the run, written independently of the
	// generator, so a slip in its order cannot go unnoticed together with the same slip in the
	// API.
	EXPECT_EQ(run(L, "assert(KEY_FIRST == 1 and KEY_BACKSPACE == 2 and KEY_a == 46 and KEY_UNDO == 232 and KEY_MAX == 233)"), "");
	EXPECT_EQ(run(L, "assert(KEY_MASK_SHIFT == KEY_CODE_MASK + 1)"), "");
	// The winding constants belong to the global table, not to Face3.
	EXPECT_EQ(run(L, "assert(rawget(Face3, 'CLOCKWISE') == nil and rawget(Face3, 'COUNTERCLOCKWISE') == nil)"), "");
}

TEST_F(Api142Registration, TheBitOperationsAreGlobalFunctionsRegisteredOnce) {
	// Free functions are registered while the global table is on top of the stack, so they are
	// recorded under the address of _G.
	std::map<std::string, int> globals = registered_functions(table_pointer("_G"));
	// Indexing the map yields 0 for a name that was never registered, so a missing function fails
	// here as 0 against 1.
	EXPECT_EQ(globals["bw_and"], 1);
	EXPECT_EQ(globals["bw_or"], 1);
}

TEST_F(Api142Registration, ClassesWithoutConstructorsCannotBeCalled) {
	// Each of these has 0 constructors in the table above, hence no .call entry to make the class
	// table callable.
	for (const char *name : { "DirAccess", "FileAccess", "Mutex", "Semaphore", "TCP_Client", "Main", "Math", "Shell" }) {
		// pcall turns the error into a value that can be inspected. The final true makes find
		// search for plain text, as "-" and "." are special in Lua patterns. If the check fails,
		// err becomes the assertion's message and shows what came back instead.
		std::string code = std::string("local ok, err = pcall(function() return ") + name +
				"() end) assert(not ok and err:find('Attempt to call a non-callable object.', 1, true), err)";
		EXPECT_EQ(run(L, code), "") << name;
	}
}

} // namespace
