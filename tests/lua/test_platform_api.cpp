// The math, platform, input and application script API used from Lua: a download written to a file, byte strings, arrays as tables, raw memory, the wrapper rules on the vector, and the hook classes the engine calls.
#include <gtest/gtest.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "main/main.h"
#include "main/main_loop.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/http_peer.h"
#include "os/keyboard.h"
#include "support/file_size_limit.h"
#include "support/lua_fixture.h"
#include "support/stub_main.h"

namespace {

using test_support::lua_fixture;
using lua_test::global_text;
using lua_test::LuaTest;
using lua_test::run;
using test_support::ReportCapture;
using test_support::StubMain;

std::string data_bytes(int p_count) {
	std::string out;
	for (int i = 0; i < p_count; i++) {
		out += (char)((i * 7 + 1) % 256);
	}
	return out;
}

template <class T>
T *global_object(lua_State *L, const char *p_name) {
	lua_getglobal(L, p_name);
	T *p = (T *)tolua_tousertype(L, -1, nullptr);
	lua_pop(L, 1);
	return p;
}

class PlatformApi : public LuaTest {};

TEST_F(PlatformApi, AScriptDownloadsAFileAndWritesItWithFileAccess) {
	net_test::ensure_network_services();
	net_test::HttpPeer peer;
	ASSERT_TRUE(peer.start());
	TempFolder folder;
	lua("port = " + std::to_string(peer.port()) + "\npath = '" + folder / "download.bin" + "'");
	// Both byte forms of the body are used: read (at most 256 a call) and get_data.
	lua(lua_fixture("lua/platform_api/a_script_downloads_a_file_and_writes_it_with_file_access.lua"));
	EXPECT_EQ(global_text(L, "total"), "3000");
	std::string written = folder.read("download.bin");
	ASSERT_EQ(written.size(), 3000u);
	EXPECT_TRUE(written == data_bytes(3000));
}

TEST_F(PlatformApi, FileBuffersAreStringsAndNeverRunPastThem) {
	TempFolder folder;
	lua("path = '" + folder / "bytes.bin" + "'");
	lua(lua_fixture("lua/platform_api/file_buffers_are_strings_and_never_run_past_them.lua"));
	EXPECT_EQ(folder.read("bytes.bin"), std::string("abc\0defxyq", 10));
	EXPECT_EQ(global_text(L, "len"), "10");
	EXPECT_EQ(eval("head == 'abc\\0'"), "true");
	EXPECT_EQ(eval("rest == 'defxyq'"), "true");
	EXPECT_EQ(eval("none == ''"), "true");
	EXPECT_NE(eval("FileAccess:create():store_buffer(nil)").find("error in function 'store_buffer'."), std::string::npos);
	EXPECT_NE(eval("FileAccess.get_buffer(nil, 1)").find("invalid 'self' in function 'get_buffer'"), std::string::npos);
}

TEST_F(PlatformApi, GetDataBeforeTheBodyIsReadyGivesMinusOneAndNoBytes) {
	net_test::ensure_network_services();
	ReportCapture capture;
	lua("client = HTTPClient() n, bytes = client:get_data(10)");
	EXPECT_EQ(global_text(L, "n"), "-1");
	EXPECT_EQ(global_text(L, "bytes"), "nil");
	EXPECT_EQ(capture.single(), "Condition ' connection.status != STATUS_DATA_READY ' failed. returned: -1");
	lua("client:delete()");
}

TEST_F(PlatformApi, TheVectorFollowsTheWrapperRules) {
	ReportCapture capture; // the refused axis
	lua(lua_fixture("lua/platform_api/the_vector_follows_the_wrapper_rules.lua"));
	EXPECT_EQ(eval("a"), "nil");
	EXPECT_EQ(capture.single(), "Index p_axis out of size (3).");
	EXPECT_EQ(eval("rawequal(b, v) or (b.x == 7 and b.y == 8 and b.z == 9)"), "true");
	// (A view of an object Lua already holds is that object: tolua++ keeps one userdata per address.)
	EXPECT_EQ(eval("rawequal(b, v)"), "true");
	EXPECT_EQ(eval("v.y"), "2");
	EXPECT_EQ(eval("v.x == d and d ~= 0.1 and math.abs(d - 0.1) < 1e-7"), "true");
	std::string err = eval("v:set('a')");
	EXPECT_NE(err.find("error in function 'set'.\n     argument #2 is 'string'"), std::string::npos) << err;
	EXPECT_NE(eval("Vector3.get_x(nil)").find("invalid 'self' in function 'get_x'"), std::string::npos);
	EXPECT_NE(eval("(function() v.x = 'no' end)()").find("invalid type in variable assignment."), std::string::npos);
	lua("w = Vector3(3, 0, 0) n1 = w:get_normalized() n1.x = 5 n2 = w:get_normalized()");
	EXPECT_EQ(eval("w.x .. ',' .. n1.x .. ',' .. n2.x"), "3,5,1");
	// The negation is also reached by its slot name.
	EXPECT_EQ(eval("(Vector3(1, 2, 3) + Vector3(1, 1, 1)).z .. ',' .. Vector3(1, 2, 3)['.sub'](Vector3(1, 2, 3)).y .. ',' .. "
				   "(Vector3(2, 4, 6) / 2).z .. ',' .. (Vector3(2, 4, 6) * Vector3(1, 0, 2)).z"),
			"4,-2,3,12");
	// A view of a value that Lua does not hold yet is const: set needs a Vector3.
	lua("p = Plane(0, 1, 0, 2)");
	EXPECT_EQ(eval("tolua.type(p:get_normal())"), "const Vector3");
	EXPECT_NE(eval("p:get_normal():set(1, 2, 3)").find("error in function 'set'."), std::string::npos);
}

// A value, the fields read from its negation, and those fields worked out by hand.
struct NegationCase {
	const char *value;
	const char *fields;
	const char *expected;
};

TEST_F(PlatformApi, UnaryMinusNegatesTheValuesWhoseSubtractionHasAUnaryForm) {
	const NegationCase cases[] = {
		{ "Vector3(1, 2, 3)", "x y z", "-1 -2 -3" },
		{ "Vector3(-4, 0.5, 0)", "x y z", "4 -0.5 0" },
		// A quaternion's negation is its normalised conjugate (the inverse rotation).
		{ "Quat()", "x y z w", "0 0 0 1" },
		{ "quat(0, 0, 3, 4)", "x y z w", "0 0 -0.6 0.8" },
		{ "quat(2, 0, 0, 0)", "x y z w", "-1 0 0 0" },
		{ "Plane(0, 1, 0, 2)", "d", "-2" },
		{ "Plane(0, 1, 0, 2):get_normal()", "x y z", "0 -1 0" }, // a const view
	};
	lua(lua_fixture("lua/platform_api/unary_minus_negates_the_values_whose_subtraction_has_a_unary_form.lua"));
	for (const NegationCase &c : cases) {
		std::string value = c.value;
		EXPECT_EQ(eval("fields(-" + value + ", '" + c.fields + "')"), c.expected) << value;
		EXPECT_EQ(eval("tolua.type(-" + value + ")"), eval("tolua.type(" + value + "):gsub('^const ', '')")) << value;
	}
	lua("v = Vector3(1, 2, 3) n = -v d = v - v");
	EXPECT_EQ(eval("fields(v, 'x y z') .. ',' .. fields(d, 'x y z')"), "1 2 3,0 0 0");
	EXPECT_EQ(eval("fields(-(-v), 'x y z') .. ',' .. fields(-Plane(Vector3(0, 0, 1), 3):get_normal(), 'z')"), "1 2 3,-1");
	// A class whose subtraction takes two operands only has no negation.
	EXPECT_NE(eval("-Matrix4()").find("attempt to perform arithmetic"), std::string::npos);
}

TEST_F(PlatformApi, InOutNumbersComeBackAsResults) {
	lua(lua_fixture("lua/platform_api/in_out_numbers_come_back_as_results.lua"));
	EXPECT_EQ(eval("ok"), "true");
	EXPECT_EQ(eval("lo .. ',' .. hi"), "0,2");
	EXPECT_EQ(eval("seed ~= 1"), "true");
	EXPECT_EQ(eval("Matrix4.IDENTITY:is_identity()"), "true");
	// The identity is read-only for the engine: the assignment stays in the class table.
	lua("Matrix4.IDENTITY = 5");
	EXPECT_EQ(eval("Matrix4():cmp(Matrix4(1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1))"), "true");
}

TEST_F(PlatformApi, ArraysOfPointsAndPlanesAreTables) {
	lua(lua_fixture("lua/platform_api/arrays_of_points_and_planes_are_tables.lua"));
	EXPECT_EQ(eval("inside"), "true");
	EXPECT_EQ(eval("outside"), "false");
	EXPECT_EQ(eval("only_first"), "false");
	EXPECT_EQ(eval("past_end"), "true");
	EXPECT_EQ(eval("cut"), "true");
	EXPECT_EQ(eval("away"), "false");
	std::string err = eval("g:intersects({ Vector3(), 'no' })");
	EXPECT_NE(err.find("error in function 'intersects'."), std::string::npos) << err;
}

TEST_F(PlatformApi, AFaceSplitGivesItsFacesAndSidesAsTables) {
	lua(lua_fixture("lua/platform_api/a_face_split_gives_its_faces_and_sides_as_tables.lua"));
	EXPECT_EQ(eval("n"), "3");
	EXPECT_EQ(eval("ups"), "1");
	EXPECT_EQ(eval("kind"), "Face3");
	EXPECT_EQ(eval("count .. ',' .. top"), "1,2");
	EXPECT_EQ(eval("none"), "0");
	EXPECT_EQ(eval("f.vertex[2].y"), "2");
}

TEST_F(PlatformApi, RawMemoryIsFreedOnlyWhereAScriptAllocatedIt) {
	lua(lua_fixture("lua/platform_api/raw_memory_is_freed_only_where_a_script_allocated_it.lua"));
	EXPECT_NE(eval("Memory:free_static(bigger)").find("error in function 'free_static'."), std::string::npos);
	EXPECT_NE(eval("Memory:free_static(Vector3())").find("error in function 'free_static'."), std::string::npos);
	EXPECT_NE(eval("Memory:realloc_static(Vector3(), 8)").find("error in function 'realloc_static'."), std::string::npos);
	lua("pool = MemoryPoolStatic:get_singleton() p = pool:alloc(16) q = Memory:calloc_static(4, 4)");
	// A block belongs to the pool that made it, and a product past 32 bits is refused.
	EXPECT_EQ(run(L, "Memory:free_static(p) pool:free(q)"), "");
	EXPECT_EQ(eval("Memory:calloc_static(65536, 65537)"), "nil");
	EXPECT_NE(eval("pool:delete()").find("the installed static memory pool cannot be deleted"), std::string::npos);
	EXPECT_NE(eval("Lua__MemoryPoolStatic()").find("a script memory pool cannot be made"), std::string::npos);
	EXPECT_EQ(eval("MemoryPoolStatic:get_singleton() ~= nil"), "true");
}

TEST_F(PlatformApi, AScriptMainLoopReceivesWhatTheEngineCalls) {
	lua(lua_fixture("lua/platform_api/a_script_main_loop_receives_what_the_engine_calls.lua"));
	MainLoop *loop = global_object<MainLoop>(L, "loop");
	ASSERT_NE(loop, nullptr);
	loop->init();
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.scancode = KEY_ESCAPE;
	loop->event(ev);
	EXPECT_FALSE(loop->iteration(0.5f));
	EXPECT_TRUE(loop->iteration(2.0f));
	loop->draw();
	loop->request_quit();
	loop->finish();
	loop->set_main_loop(nullptr); // no override: the engine's own, which ignores it
	EXPECT_EQ(eval("table.concat(log, '|')"),
			"init|const InputEvent:1:7|iteration 0.5|iteration 2|draw|quit|finish");
}

TEST_F(PlatformApi, AnInstalledLoopOutlivesTheScriptsReferences) {
	ReportCapture capture; // the application object's type registrations
	StubMain app;
	tolua_pushusertype(L, &app, "Main");
	lua_setglobal(L, "app");
	lua(lua_fixture("lua/platform_api/an_installed_loop_outlives_the_scripts_references.lua"));
	collect();
	ASSERT_NE(app.loop, nullptr);
	app.loop->init();
	EXPECT_EQ(eval("inited"), "true");
	EXPECT_NE(eval("app:get_main_loop():delete()").find("the application object's main loop cannot be deleted"),
			std::string::npos);
	// A loop that is not installed can go.
	EXPECT_EQ(run(L, "local other = Lua__MainLoop() other:delete()"), "");
}

TEST_F(PlatformApi, AMainLoopWithoutAnOverrideRaisesInTheScript) {
	lua("bare = Lua__MainLoop() bare:tolua__set_instance({})");
	EXPECT_NE(eval("bare:init()").find("pure-virtual method MainLoop::init not implemented."), std::string::npos);
	EXPECT_EQ(eval("bare:MainLoop__set_main_loop(nil)"), "nil");
}

TEST_F(PlatformApi, OutParametersOfHooksComeBackAsExtraResults) {
	lua(R"(dir = Lua__DirAccess()
dir:tolua__set_instance({ get_next = function(self) return 'sub', true end }))");
	DirAccess *dir = global_object<DirAccess>(L, "dir");
	ASSERT_NE(dir, nullptr);
	bool is_dir = false;
	EXPECT_EQ(dir->get_next(&is_dir), String("sub"));
	EXPECT_TRUE(is_dir);
	EXPECT_EQ(dir->get_next(), String("sub"));
	// The script's call of the same operation gets both values too.
	EXPECT_EQ(eval("select('#', dir:get_next())"), "2");

	ReportCapture capture; // a second application object's type registrations are refused
	lua(R"(app = Lua__Main()
app:tolua__set_instance({ get_mouse_pos = function(self) return 12, 34 end }))");
	Main *app = global_object<Main>(L, "app");
	ASSERT_NE(app, nullptr);
	int x = 0, y = 0;
	app->get_mouse_pos(x, y);
	EXPECT_EQ(x, 12);
	EXPECT_EQ(y, 34);
	EXPECT_EQ(eval("Main:get_singleton() == app"), "true");
	lua("app:delete()");
	EXPECT_EQ(Main::get_singleton(), nullptr);
}

TEST_F(PlatformApi, AScriptFileGetsTheEnginesWideReadsFromItsBytes) {
	lua(lua_fixture("lua/platform_api/a_script_file_gets_the_engines_wide_reads_from_its_bytes.lua"));
	EXPECT_EQ(eval("wide"), std::to_string(0x42 * 256 + 0x41));
	EXPECT_EQ(eval("rest"), "CD");
}

// A script file's byte-buffer override, and the bytes the engine then reads.
struct BufferReadCase {
	const char *override;
	const char *expected; // four bytes
};

TEST_F(PlatformApi, TheEnginesBufferReadsReachAScriptFilesOverride) {
	const BufferReadCase cases[] = {
		{ "function(self, room, length) return string.rep('x', length - 1) end", "xxx\0" }, // a short string
		{ "function(self, room, length) for i = 1, length do room[i] = 64 + i end end", "ABCD" }, // the room filled
		{ "function(self, room, length) return { 97, 98 } end", "ab\0\0" }, // a table given back
		{ "function(self, room, length) end", "\0\0\0\0" },
	};
	for (const BufferReadCase &c : cases) {
		lua(std::string("sf = Lua__FileAccess() sf:tolua__set_instance({ get_buffer = ") + c.override + " })");
		FileAccess *file = global_object<FileAccess>(L, "sf");
		ASSERT_NE(file, nullptr) << c.override;
		uint8_t bytes[4] = { 9, 9, 9, 9 };
		file->get_buffer(bytes, 4);
		EXPECT_EQ(std::string((const char *)bytes, 4), std::string(c.expected, 4)) << c.override;
	}
}

TEST_F(PlatformApi, TheEnginesBufferWritesReachAScriptFilesOverride) {
	lua(lua_fixture("lua/platform_api/the_engines_buffer_writes_reach_a_script_files_override.lua"));
	FileAccess *file = global_object<FileAccess>(L, "sf");
	ASSERT_NE(file, nullptr);
	file->store_buffer((const uint8_t *)"ab\0c", 4);
	file->store_buffer((const uint8_t *)"z", 0);
	EXPECT_EQ(eval("table.concat(written, ',')"), "ab0c:4,:0"); // (zero bytes shown as '0')
	// The script's own call goes through the override too.
	lua("sf:store_buffer('hello', 2)");
	EXPECT_EQ(eval("written[3]"), "he:2");
}

// A file access that is not the disk's own is written as a plain save
// writes: the script's access opens the path itself for writing, and nothing
// reaches the disk.
TEST_F(PlatformApi, AConfigurationOverAScriptFileSavesThroughItsOpenOfThePath) {
	TempFolder folder;
	lua("path = '" + folder / "x.cfg" + "'");
	lua(lua_fixture("lua/platform_api/a_configuration_over_a_script_file_saves_through_its_open_of_the_path.lua"));
	EXPECT_EQ(eval("saved"), "0");
	EXPECT_EQ(eval("loaded"), "0");
	EXPECT_EQ(eval("table.concat(opens, ',')"), folder / "x.cfg 2," + folder / "x.cfg 1");
	EXPECT_EQ(eval("files[path]"), "\n[game]\n\nwidth=800 \n");
	EXPECT_EQ(eval("table.concat(read, ',')"), "game/width=800");
	EXPECT_EQ(test_support::names_in_folder(folder.path()), std::vector<std::string>{}) << "nothing reached the disk";
}

// A script's name with line feeds in it would come back as a header and an
// entry the game never wrote, and reading trims a key's blanks and tabs,
// skips "=Bo" and cuts a line at ";": each such save answers ERR_INVALID_DATA
// (24 to a script) with one report, and the file keeps what the save before
// them wrote.
TEST_F(PlatformApi, AConfigurationRefusesTextThatWouldReadBackAsOtherEntries) {
	TempFolder folder;
	lua("path = '" + folder / "x.cfg" + "'");
	ReportCapture capture;
	lua(lua_fixture("lua/platform_api/a_configuration_refuses_text_that_would_read_back_as_other_entries.lua"));
	EXPECT_EQ(eval("first"), "0");
	EXPECT_EQ(eval("table.concat(answers, ',')"), "24,24,24,24,24,24");
	EXPECT_EQ(eval("loaded"), "0");
	EXPECT_EQ(eval("table.concat(read, ',')"), "player/name=Bo");
	EXPECT_EQ(folder.read("x.cfg"), "\n[player]\n\nname=Bo \n");
	EXPECT_EQ(test_support::names_in_folder(folder.path()), std::vector<std::string>{ "x.cfg" }) << "no temporary is left";
	int left_out = 0;
	for (const std::string &report : capture.texts()) {
		left_out += report.find("not written") != std::string::npos;
	}
	EXPECT_EQ(left_out, 6) << "one report for each entry left out";
}

TEST_F(PlatformApi, AScriptFileWithoutABufferOverrideReadsThroughItsOwnBytes) {
	lua(lua_fixture("lua/platform_api/a_script_file_without_a_buffer_override_reads_through_its_own_bytes.lua"));
	FileAccess *file = global_object<FileAccess>(L, "mf");
	ASSERT_NE(file, nullptr);
	uint8_t bytes[3] = { 0, 0, 0 };
	file->get_buffer(bytes, 3);
	EXPECT_EQ(std::string((const char *)bytes, 3), std::string("\1\2\3", 3));
}

TEST_F(PlatformApi, TheApplicationCannotBeMadeWithoutADriver) {
	ReportCapture capture;
	EXPECT_EQ(eval("Main:create()"), "nil");
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: __null");
}

TEST_F(PlatformApi, KeyNamesAndInputRecords) {
	EXPECT_EQ(eval("Keyboard:get_code_name(KEY_ESCAPE)"), "Escape");
	lua("ev = InputEvent() ev.type = InputEvent.MOUSE_BUTTON ev.mouse_button.button_index = 3 ev.mouse_button.mod.shift = true");
	EXPECT_EQ(eval("ev.mouse_button.button_index .. ',' .. old_tostring(ev.mouse_button.mod.shift)"), "3,true");
	EXPECT_EQ(eval("InputModifierStatus() == InputModifierStatus()"), "true");
	EXPECT_EQ(eval("VideoMode(800, 400):get_aspect()"), "2");
}

TEST_F(PlatformApi, KeyCodesAndModifierBitsCombineWithoutOverlap) {
	EXPECT_EQ(eval("KEY_BACKSPACE == KEY_FIRST + 1 and KEY_a == 46 and KEY_UNDO == 232 and KEY_MAX == 233"), "true");
	EXPECT_EQ(eval("KEY_MASK_SHIFT == KEY_CODE_MASK + 1"), "true");
	EXPECT_EQ(eval("bw_and(bw_or(KEY_q, KEY_MASK_CTRL), KEY_CODE_MASK) == KEY_q"), "true");
	// The winding constants are globals, not members of Face3.
	EXPECT_EQ(eval("CLOCKWISE == 0 and COUNTERCLOCKWISE == 1"), "true");
	EXPECT_EQ(eval("rawget(Face3, 'CLOCKWISE') == nil and rawget(Face3, 'COUNTERCLOCKWISE') == nil"), "true");
}

TEST_F(PlatformApi, ClassesWithoutConstructorsAreReachedThroughCreate) {
	for (const char *name : { "DirAccess", "FileAccess", "Mutex", "Semaphore", "TCP_Client", "Main", "Shell" }) {
		EXPECT_NE(eval(std::string(name) + "()").find("Attempt to call a non-callable object."), std::string::npos) << name;
	}
	lua("d = DirAccess:create() f = FileAccess:create() m = Mutex:create()");
	EXPECT_EQ(eval("tolua.type(d) .. ',' .. tolua.type(f) .. ',' .. tolua.type(m)"), "DirAccess,FileAccess,Mutex");
	lua("m:lock() m:unlock() d:delete() f:delete() m:delete()");
}

} // namespace
