// A script opens the window, installs its own main loop and runs it under Xvfb: a key typed with xdotool reaches the script's event, and the loop ends when the script says so.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "lua/lua_test_support.h"
#include "support/run_tool.h"

namespace {

using lua_test::LuaTest;

class PlatformApiWindow : public LuaTest {
protected:
	TimePosix time;

	void SetUp() override {
		LuaTest::SetUp();
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
	}
	// The script made the application object and nothing deletes it: the case does.
	void TearDown() override {
		if (Main *main = Main::get_singleton()) {
			memdelete(main);
		}
		LuaTest::TearDown();
	}
};

TEST_F(PlatformApiWindow, AScriptMainLoopReceivesAKeyTypedIntoTheWindow) {
	lua("main = Main:create(VideoMode(320, 240, false, false))\n"
		"assert(main, 'no application object')\n"
		"main:set_window_title('kestrin script loop test')\n"
		"log = {} keys = {} frames = 0 elapsed = 0\n"
		"loop = Lua__MainLoop:new()\n"
		"loop:tolua__set_instance({\n"
		"  init = function(self) log[#log + 1] = 'init' end,\n"
		"  event = function(self, ev)\n"
		"    if ev.type == InputEvent.KEY and ev.key.pressed then keys[#keys + 1] = ev.key.scancode end\n"
		"  end,\n"
		"  request_quit = function(self) end,\n"
		"  iteration = function(self, t)\n"
		"    frames = frames + 1 elapsed = elapsed + t\n"
		"    return #keys > 0 or elapsed > 15\n"
		"  end,\n"
		"  draw = function(self) drawn = true end,\n"
		"  finish = function(self) log[#log + 1] = 'finish' end,\n"
		"})\n"
		"main:set_main_loop(loop)\n"
		"assert(main:get_main_loop() == loop)");
	// The window exists once the application object does; the key waits in
	// the window's queue until the loop pumps it.
	pid_t tool = test_support::spawn_tool({ "xdotool", "search", "--sync", "--name", "kestrin script loop test", "windowfocus", "--sync",
			"key", "Escape" });
	ASSERT_NE(tool, -1) << "xdotool could not start";
	lua("main:run()");
	EXPECT_EQ(test_support::wait_for_tool(tool), 0) << "xdotool failed";
	EXPECT_EQ(eval("table.concat(log, ',')"), "init,finish");
	EXPECT_EQ(eval("keys[1] == KEY_ESCAPE"), "true") << eval("keys[1]");
	EXPECT_EQ(eval("elapsed < 15"), "true");
	EXPECT_EQ(eval("frames > 0 and drawn"), "true");
}

} // namespace
