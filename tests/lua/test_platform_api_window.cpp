// A script opens the window, installs its own main loop and runs it under Xvfb: a key typed with xdotool reaches the script's event, and the loop ends when the script says so.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/run_tool.h"

namespace {

using test_support::lua_fixture;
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
	lua(lua_fixture("lua/platform_api_window/a_script_main_loop_receives_a_key_typed_into_the_window.lua"));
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
