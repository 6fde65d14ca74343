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

// A node's scene events, and what the loop's signals tell of it, alternate
// enter first, whatever a handler does to its place meanwhile: a walk that
// another walk overtook before it reached the node tells nothing of it, and
// neither does the walk that overtook it. Each case's hearing is what that
// rule gives for the order of the walks (children before their parent).
struct Hearing {
	const char *who; // the node whose handler moves the parent
	const char *event; // "enter" or "exit": the handler's event
	const char *steps; // what the handler does, its first `times` runs
	int times;
	const char *script; // what the script does afterwards
	const char *heard; // the printed line
};

void expect_alternating(const std::string &p_words, bool p_inside, const std::string &p_case) {
	std::string expected_next = "enter";
	std::string last;
	size_t at = 0;
	while (at < p_words.size()) {
		size_t end = p_words.find(' ', at);
		std::string word = p_words.substr(at, end == std::string::npos ? std::string::npos : end - at);
		EXPECT_EQ(word, expected_next) << p_case << ": " << p_words;
		expected_next = word == "enter" ? "exit" : "enter";
		last = word;
		at = end == std::string::npos ? p_words.size() : end + 1;
	}
	EXPECT_EQ(last == "enter", p_inside) << p_case << ": " << p_words;
}

TEST(ScriptSceneLoop, ANodeHearsAnExitOnlyAfterItsEnter) {
	const Hearing cases[] = {
		// A level switched from an enter handler: the parent never entered.
		{ "c", "enter", "out", 1, "in", "parent heard:  | child heard: enter exit | loop told:  | inside: false" },
		// Taken out and put back twice, then out, by the script and the handler.
		{ "c", "enter", "out", 3, "in in in",
				"parent heard:  | child heard: enter exit enter exit enter exit | loop told:  | inside: false" },
		// Out, in, out, in, out from one enter handler.
		{ "c", "enter", "out in out in out", 1, "in",
				"parent heard: enter exit enter exit | child heard: enter exit enter exit enter exit | "
				"loop told: enter exit enter exit | inside: false" },
		// Put back from an exit handler: it never left.
		{ "c", "exit", "in", 1, "in out", "parent heard: enter | child heard: enter exit enter | loop told: enter | inside: true" },
		{ "c", "exit", "in out in", 1, "in out",
				"parent heard: enter exit enter | child heard: enter exit enter exit enter | loop told: enter exit enter | inside: true" },
		// Taken out by its own enter handler: it heard both, the loop neither.
		{ "p", "enter", "out", 1, "in", "parent heard: enter exit | child heard: enter exit | loop told:  | inside: false" },
	};
	for (const Hearing &c : cases) {
		std::string label = std::string(c.who) + " " + c.event + " \"" + c.steps + "\" x" + std::to_string(c.times) + ", then \"" + c.script + "\"";
		SCOPED_TRACE(label);
		ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_scene_loop/a_node_hears_an_exit_only_after_its_enter.lua",
				{ { "who", c.who }, { "event", c.event }, { "steps", c.steps }, { "times", std::to_string(c.times) }, { "script", c.script } }));
		EXPECT_EQ(r.status, 0) << r.out;
		EXPECT_EQ(r.out, std::string(c.heard) + "\n");
		// Whatever the line, each of its three hearings alternates and ends as the node stands.
		bool inside = r.out.find("inside: true") != std::string::npos;
		for (const char *part : { "parent heard: ", "child heard: ", "loop told: " }) {
			size_t from = r.out.find(part);
			ASSERT_NE(from, std::string::npos) << r.out;
			from += std::string(part).size();
			size_t to = r.out.find(" |", from);
			expect_alternating(r.out.substr(from, to - from), inside, label + ", " + part);
		}
	}
}

} // namespace
