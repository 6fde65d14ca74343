// The scene main loop seen from main scripts run by the real program: a script subclass receives its hooks and the loop's signals in the frame's order, and nodes' processing callbacks reach their scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/bindings/program_run.h"

namespace {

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
	ProgramRun r = run_script("local loop = Lua__SceneMainLoop()\n"
							  "loop:tolua__set_instance({ iteration_user = function(self, t)\n"
							  "  return loop:SceneMainLoop__iteration_user(t)\n"
							  "end })\n"
							  "print(loop:iteration(0.01), loop:iteration(0.5))\n"
							  "loop:SceneMainLoop__init_user() loop:SceneMainLoop__finish_user()\n"
							  "loop:SceneMainLoop__draw_user() loop:SceneMainLoop__request_quit_user()\n"
							  "loop:SceneMainLoop__event_user(InputEvent())\n"
							  "local plain = SceneMainLoop()\n"
							  "print(SceneMainLoop:get_singleton() == loop, plain:get_physics())\n");
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "false\tfalse\ntrue\tnil\n");
}

TEST(ScriptSceneLoop, AScriptCameraBecomesCurrentAndDiesWeakly) {
	ProgramRun r = run_script("local loop = SceneMainLoop()\n"
							  "local c = CameraNode()\n"
							  "c:set_as_current()\n"
							  "local p = c:get_projection_matrix()\n"
							  "print(loop:get_current_camera() == c, string.format('%.6f %.6f %g', p:get(0, 0), p:get(1, 1), p:get(2, 3)))\n"
							  "c:delete() c = nil collectgarbage('collect')\n"
							  "print(loop:get_current_camera())\n");
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "true\t1.299038 1.732051 -1\nnil\n");
}

// Deleting the loop from inside its own frame would pull it from under the
// frame: refused like deleting the installed loop; afterwards it may go.
TEST(ScriptSceneLoop, ALoopCannotBeDeletedWhileItRuns) {
	ProgramRun r = run_script("local loop = SceneMainLoop()\n"
							  "local r, ok, err = {}\n"
							  "function r:frame(t) ok, err = pcall(function() loop:delete() end) end\n"
							  "loop.frame_process_signal:connect(r, 'frame')\n"
							  "loop:iteration(0.01)\n"
							  "print(ok, string.find(err, 'a running or installed main loop cannot be deleted', 1, true) ~= nil)\n"
							  "loop:delete()\n"
							  "print(SceneMainLoop:get_singleton())\n");
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "false\ttrue\nnil\n");
}

// The application object passes a second loop on to the installed one; the
// engine's scene loop ignores it, a script override hears of it.
TEST(ScriptSceneLoop, ALoopOfferedLaterReachesTheScriptsOverride) {
	ProgramRun r = run_script("local main = Main:create(VideoMode(64, 48, false, false))\n"
							  "local loop = Lua__SceneMainLoop:new()\n"
							  "loop:tolua__set_instance({ set_main_loop = function(self, other) print('offered', tolua.type(other)) end })\n"
							  "main:set_main_loop(loop)\n"
							  "local other = Lua__MainLoop:new()\n"
							  "main:set_main_loop(other)\n"
							  "print(main:get_main_loop() == loop)\n");
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "offered\tLua__MainLoop\ntrue\n");
}

} // namespace
