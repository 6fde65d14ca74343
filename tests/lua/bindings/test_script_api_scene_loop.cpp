// The scene main loop seen from main scripts run by the real program: a script subclass receives its hooks and the loop's signals in the frame's order, and nodes' processing callbacks reach their scripts.
#include <gtest/gtest.h>

#include <algorithm>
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
TEST(ScriptSceneLoop, AScriptSubclassReceivesItsCallbacksInOrder) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/a_script_subclass_receives_its_callbacks_in_order.lua"));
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

// A level switched from the enter handler of one of its nodes: the walk that
// entered the old level ends there. The expectation follows the entering
// order (each child's subtree before the node, children in list order):
// the nodes up to the switcher entered once and left again, the rest never
// entered; no node of the old level is inside or processed afterwards, and
// the new level's node is, every frame.
struct LevelSwitch {
	const char *switcher;
	const char *next; // "level2" or "nil"
};

std::string expected_switch_output(const LevelSwitch &p_case) {
	const std::vector<std::string> entering_order = { "a", "e", "b", "c" };
	std::vector<std::string> entered;
	for (const std::string &k : entering_order) {
		entered.push_back(k);
		if (k == p_case.switcher) {
			break;
		}
	}
	bool to_level2 = std::string(p_case.next) == "level2";
	auto line = [&](const std::string &p_label, int p_frames) {
		std::string out = p_label;
		for (const std::string k : { "a", "b", "c", "e" }) {
			bool did_enter = std::find(entered.begin(), entered.end(), k) != entered.end();
			out += " " + k + "=false/0/" + (did_enter ? "1" : "0");
		}
		out += to_level2 ? " d=true/" + std::to_string(p_frames) + "/1" : std::string(" d=false/0/0");
		return out + "\n";
	};
	return "level1\tfalse\n" + line("switched", 3) + line("deleted", 6);
}

TEST(ScriptSceneLoop, ALevelSwitchedFromAnEnterHandlerLeavesNothingOfTheOldLevelInside) {
	const LevelSwitch cases[] = { { "a", "level2" }, { "a", "nil" }, { "e", "level2" }, { "e", "nil" } };
	for (const LevelSwitch &c : cases) {
		SCOPED_TRACE(std::string("switched from ") + c.switcher + " to " + c.next);
		ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/a_level_switched_from_an_enter_handler.lua",
				{ { "switcher", c.switcher }, { "next", c.next } }));
		EXPECT_EQ(r.status, 0) << r.out;
		EXPECT_EQ(r.out, expected_switch_output(c));
	}
}

} // namespace
