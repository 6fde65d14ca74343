// The scene main loop seen from main scripts run by the real program: a script subclass receives its hooks and the loop's signals in the frame's order, and nodes' processing callbacks reach their scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/bindings/program_run.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using program_run::run_script;
using test_support::ProgramRun;

// The loop and a receiver of its signals, both writing to one log that the
// script prints when the run ends.
const char *const LOOP_SCRIPT =
		"local main = Main:create(VideoMode(64, 48, false, false))\n"
		"local log = {}\n"
		"local function note(text) log[#log + 1] = text end\n"
		"local loop = Lua__SceneMainLoop:new()\n"
		"local receiver = {}\n"
		"function receiver:frame(t) note('frame') end\n"
		"function receiver:physics(t) note('physics') end\n"
		"function receiver:post(t) note('post') end\n"
		"loop.frame_process_signal:connect(receiver, 'frame')\n"
		"loop.physics_process_signal:connect(receiver, 'physics')\n"
		"loop.post_frame_process_signal:connect(receiver, 'post')\n"
		"local frames = 0\n"
		"loop:tolua__set_instance({\n"
		"  init_user = function(self) note('init_user') end,\n"
		"  event_user = function(self, ev) note('event_user ' .. ev.key.scancode) end,\n"
		"  iteration_user = function(self, t)\n"
		"    frames = frames + 1\n"
		"    note('iteration_user ' .. frames)\n"
		"    if frames == 1 then loop:set_process_flags(Node.MODE_FLAG_GAME) end\n"
		"    return frames == 3\n"
		"  end,\n"
		"  finish_user = function(self) note('finish_user') end,\n"
		"})\n"
		"local ev = InputEvent() ev.type = InputEvent.KEY ev.key.scancode = 42\n"
		"loop:event(ev)\n"
		"function receiver:entered(n) note('enter ' .. n:get_name()) end\n"
		"loop.node_enter_scene_signal:connect(receiver, 'entered')\n"
		"local root = SceneNode() root:set_name('root')\n"
		"local a = DummyNode() a:set_name('a')\n"
		"a:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_ALL)\n"
		"function receiver:processed(kind, t) note('a ' .. kind) end\n"
		"a.process_signal:connect(receiver, 'processed')\n"
		"root:add_child(a)\n"
		"loop:set_scene_tree(root)\n";

TEST(ScriptSceneLoop, AScriptSubclassReceivesItsCallbacksInOrder) {
	ProgramRun r = run_script(std::string(LOOP_SCRIPT) +
			"print(tolua.type(loop), SceneMainLoop:get_singleton() == loop, loop:get_physics() ~= nil)\n"
			"main:set_main_loop(loop)\n"
			"main:run()\n"
			"print(table.concat(log, '|'))\n");
	EXPECT_EQ(r.status, 0) << r.out;
	// The first frame runs no physics and no node callback: the game mode is
	// set in its iteration hook.
	EXPECT_EQ(r.out, "Lua__SceneMainLoop\ttrue\ttrue\n"
					 "enter a|enter root|init_user|event_user 42|frame|post|iteration_user 1|"
					 "frame|a 8|physics|a 16|post|a 32|iteration_user 2|"
					 "frame|a 8|physics|a 16|post|a 32|iteration_user 3|finish_user\n");
}

// Without overrides the hooks are the engine's empty ones: a plain loop runs
// its frames and never asks to quit; the script reaches the base hooks too.
TEST(ScriptSceneLoop, TheBaseHooksAreReachableAndEmpty) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/the_base_hooks_are_reachable_and_empty.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "false\tfalse\ntrue\tnil\n");
}

TEST(ScriptSceneLoop, AScriptCameraBecomesCurrentAndDiesWeakly) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/a_script_camera_becomes_current_and_dies_weakly.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "true\t1.299038 1.732051 -1\nnil\n");
}

// Deleting the loop from inside its own frame would pull it from under the
// frame: refused like deleting the installed loop; afterwards it may go.
TEST(ScriptSceneLoop, ALoopCannotBeDeletedWhileItRuns) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/a_loop_cannot_be_deleted_while_it_runs.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "false\ttrue\nnil\n");
}

// The application object passes a second loop on to the installed one; the
// engine's scene loop ignores it, a script override hears of it.
TEST(ScriptSceneLoop, ALoopOfferedLaterReachesTheScriptsOverride) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/a_loop_offered_later_reaches_the_scripts_override.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "offered\tLua__MainLoop\ntrue\n");
}

} // namespace
