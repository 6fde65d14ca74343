// The GUI's engine bridges seen from Lua scripts: the file system over a real folder (in the real program, where start-up installs it) and the renderer painter, with the mistakes scripts make.
#include <gtest/gtest.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "gui/base/file_system.h"
#include "gui_bindings/file_system_dir_access.h"
#include "gui_bindings/painter_renderer.h"
#include "lua/bindings/program_run.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;

// Drives the GUI's file system and painter bridges from Lua, first inside a bare test state and
// last inside the real program. The file system factory is static and outlives a test, so each
// test that needs it installs it first, and the one that checks its absence resets it. Real files
// live in a temporary folder whose path scripts get as a global. TearDown drops the script's
// objects and collects them while both the Lua state and that folder still exist.
class ScriptGuiBridges : public lua_test::LuaTest {
protected:
	TempFolder folder;

	void TearDown() override {
		lua("fs = nil p = nil result = nil names = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		LuaTest::TearDown();
	}
	std::string eval(const std::string &p_expr) {
		// tostring turns booleans and nil into text too, so a missing value can be compared as
		// "nil".
		lua("result = tostring(" + p_expr + ")");
		return global("result");
	}
	void set_folder() {
		lua_pushstring(L, folder.path().c_str());
		lua_setglobal(L, "folder");
	}
};

// The script function that lists a file system's folder, sorted.
std::string listing() {
	// The result is Lua source, so the same function can be run in a test's state or put at the
	// head of a program's main script.
	return lua_fixture("lua/bindings/script_api_gui_bridges/listing.lua");
}

} // namespace

TEST_F(ScriptGuiBridges, AFileSystemComesFromTheInstalledFactoryOnly) {
	// An earlier test in the same process may have installed the factory, so the empty state has
	// to be made and cannot be assumed.
	GUI::FileSystem::instance_func = nullptr;
	EXPECT_EQ(eval("GUI.FileSystem:has_instance_func()"), "false");
	// Without a factory the call answers nil and raises no error, so a script can test for it.
	EXPECT_EQ(eval("GUI.FileSystem:instance_func()"), "nil");
	FileSystem_DirAccess::set_as_default();
	EXPECT_EQ(eval("GUI.FileSystem:has_instance_func()"), "true");
	EXPECT_EQ(eval("tolua.type(GUI.FileSystem:instance_func())"), "GUI::FileSystem");
	// No constructor: scripts reach file systems through the factory.
	EXPECT_EQ(eval("GUI.FileSystem.new"), "nil");
	EXPECT_EQ(eval("GUI.Lua__FileSystem.new"), "nil");
}

TEST_F(ScriptGuiBridges, AScriptBrowsesRenamesAndRemovesInARealFolder) {
	FileSystem_DirAccess::set_as_default();
	folder.write("notes.txt", "n");
	set_folder();
	lua(listing());
	lua(lua_fixture("lua/bindings/script_api_gui_bridges/a_script_browses_renames_and_removes_in_a_real_folder.lua"));
	// Folders are listed with a slash at the end, and the sorted order puts maps/ before
	// notes.txt.
	EXPECT_EQ(global("names"), "maps/ notes.txt");
	EXPECT_EQ(eval("fs:get_current_dir() == folder"), "true");
	EXPECT_EQ(eval("fs:get_abs_dir_path('maps') == folder .. '/maps'"), "true");
	EXPECT_EQ(eval("fs:get_abs_file_path('maps/a.map') == folder .. '/maps/a.map'"), "true");
	EXPECT_EQ(eval("fs:file_exists(folder .. '/notes.txt')"), "true");
	lua(lua_fixture("lua/bindings/script_api_gui_bridges/a_script_browses_renames_and_removes_in_a_real_folder_2.lua"));
	EXPECT_EQ(global("names"), "kept.txt");
	// The content is the "n" written to notes.txt at the start, so the file was moved with its
	// data and not made anew.
	EXPECT_EQ(folder.read("maps/kept.txt"), "n");
	lua(lua_fixture("lua/bindings/script_api_gui_bridges/a_script_browses_renames_and_removes_in_a_real_folder_3.lua"));
	EXPECT_EQ(global("names"), "");
	// The empty listing is what the script sees; this looks at the disk itself.
	EXPECT_FALSE(folder.exists("maps/kept.txt"));
}

TEST_F(ScriptGuiBridges, FileSystemMistakesRaiseInTheScript) {
	FileSystem_DirAccess::set_as_default();
	lua("fs = GUI.FileSystem:instance_func()");
	// The cases cover a table in place of a string, a missing second argument, nil as the object,
	// a number in place of the class, and use after deletion. The last one makes its own file
	// system, so fs stays usable for the others.
	const ArgumentCase cases[] = {
		{ "fs:change_dir({})", "error in function 'change_dir'" },
		{ "fs:rename('a')", "error in function 'rename'" },
		{ "GUI.FileSystem.get_current_dir(nil)", "get_current_dir" },
		{ "GUI.FileSystem.instance_func(5)", "error in function 'instance_func'" },
		{ "local f = GUI.FileSystem:instance_func() f:delete() f:get_current_dir()", "object was deleted" },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

TEST_F(ScriptGuiBridges, APainterWithoutARendererKeepsItsFontAndDrawsNothing) {
	test_support::ReportCapture capture; // no renderer: no atlas, no pointer
	lua(lua_fixture("lua/bindings/script_api_gui_bridges/a_painter_without_a_renderer_keeps_its_font_and_draws_nothing.lua"));
	EXPECT_EQ(eval("p:get_display_size().x .. 'x' .. p:get_display_size().y"), "640x480");
	EXPECT_EQ(eval("p:is_font_valid(0)"), "true");
	EXPECT_EQ(eval("p:get_font_height(0) .. ' ' .. p:get_font_ascent(0)"), "16 13");
	EXPECT_EQ(eval("p:is_bitmap_valid(0)"), "false");
	// A bitmap that cannot be made gives the id -1, not a Lua error, and the same holds for one
	// made from an image.
	EXPECT_EQ(eval("p:create_bitmap(GUI.Point(4, 4))"), "-1");
	EXPECT_EQ(eval("p:create_bitmap_from_image(Image(2, 2, Image.FORMAT_RGB))"), "-1");
	EXPECT_EQ(eval("p:is_fullscreen()"), "true");
	lua("p:delete()");
	// After the deletion the Lua value remains but its object is gone, so the call raises and
	// pcall answers false.
	EXPECT_EQ(eval("pcall(function() p:get_display_size() end)"), "false");
}

TEST_F(ScriptGuiBridges, PainterMistakesRaiseInTheScript) {
	test_support::ReportCapture capture;
	// There is no renderer here either; the errors come from checking the arguments, before a call
	// would need one.
	lua("p = PainterRenderer()");
	const ArgumentCase cases[] = {
		{ "p:set_screen_size(5)", "error in function 'set_screen_size'" },
		{ "p:draw_cursor()", "error in function 'draw_cursor'" },
		{ "p:create_bitmap_from_image('x')", "error in function 'create_bitmap_from_image'" },
		{ "PainterRenderer.draw_cursor(nil, GUI.Point())", "draw_cursor" },
		{ "p:create_bitmap_from_texture(5)", "error in function 'create_bitmap_from_texture'" },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

// A plain TEST, since the script runs in the program's own Lua state. Nothing here installs the
// factory, so the "true" and the listing depend on start-up having done it before main.lua runs.
TEST(ScriptGuiBridgesProgram, StartUpInstallsTheFileSystemBeforeTheMainScript) {
	TempFolder base;
	base.make_dir("sub");
	base.write("main.lua", listing() + lua_fixture("lua/bindings/script_api_gui_bridges/start_up_installs_the_file_system_before_the_main_script.lua"));
	test_support::ProgramRun r = program_run::run_program(base.path());
	EXPECT_EQ(r.status, 0) << r.out;
	// The listing shows both entries of the base folder, the script itself and the directory made
	// above, with the slash that marks a folder.
	EXPECT_EQ(r.out, "true\nmain.lua sub/\n");
}
