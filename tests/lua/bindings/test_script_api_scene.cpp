// The node tree seen from Lua scripts: constants, trees built and searched by scripts, script nodes through the hook class, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/round_sweep.h"
#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class ScriptScene : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptScene() :
			ScriptVolumeTest("root, a, b, c, taken, ok, err, round, settle") {}
};

} // namespace

TEST_F(ScriptScene, TheNodeConstantsAreTheEnginesValues) {
	EXPECT_EQ(eval("table.concat({ Node.EVENT_MATRIX_CHANGED, Node.EVENT_DELETED, Node.EVENT_OWNER_CHANGED, "
				   "Node.EVENT_CONFIGURE, Node.EVENT_ENTER_SCENE, Node.EVENT_EXIT_SCENE, Node.MODE_FLAG_GAME, "
				   "Node.MODE_FLAG_PAUSE, Node.MODE_FLAG_EDITOR, Node.MODE_FLAG_ALL, Node.CALLBACK_FLAG_NORMAL, "
				   "Node.CALLBACK_FLAG_PHYSICS, Node.CALLBACK_FLAG_POST, Node.CALLBACK_FLAG_ALL, "
				   "Node.MATRIX_MODE_LOCAL, Node.MATRIX_MODE_GLOBAL }, ' ')"),
			"0 1 2 3 4 5 1 2 4 7 8 16 32 56 0 1");
}

TEST_F(ScriptScene, AScriptBuildsAndSearchesATree) {
	lua(lua_fixture("lua/bindings/script_api_scene/a_script_builds_and_searches_a_tree.lua"));
	EXPECT_EQ(eval("root:get_child_by_index(0):get_name() .. ' ' .. root:get_child_by_index(2):get_name() .. ' ' .. "
				   "b:get_name() .. ' ' .. root:get_child_count()"),
			"crate crate.1 Node 3");
	EXPECT_EQ(eval("Node:get_node_path(b) .. ' ' .. Node:get_node_path(b, root, false) .. ' ' .. "
				   "tostring(b:get_node('/crate.0/Node') == b) .. ' ' .. b:get_node('../..'):get_name()"),
			"/T/crate.0/Node /crate.0/Node true T");
	lua("taken = root:take_child('crate.0')");
	EXPECT_EQ(eval("tostring(taken:get_parent() == nil) .. ' ' .. root:get_child_count() .. ' ' .. "
				   "tostring(root:has_child('crate.0')) .. ' ' .. tostring(b:add_child(taken))"),
			"true 2 false true");
}

TEST_F(ScriptScene, AScriptNodeAnswersItsOwnName) {
	lua(lua_fixture("lua/bindings/script_api_scene/a_script_node_answers_its_own_name.lua"));
	EXPECT_EQ(eval("tostring(root:get_node('scripted') == a) .. ' ' .. a:get_name() .. ' ' .. "
				   "tostring(root:has_child('scripted'))"),
			"true scripted true");
	lua("a:set_name('stored')");
	EXPECT_EQ(eval("a:Node__get_name() .. ' ' .. Node:get_node_path(a, root, false)"), "stored /scripted");
}

// Over long seeded runs of adds, takes, renames, new titles and new
// instances, each name a script node answers finds the child a walk of the
// children in order finds, whether its answer came before or after it joined.
TEST_F(ScriptScene, NamesScriptsAnswerAreFoundAsTheWalkFindsThem) {
	lua(lua_fixture("lua/bindings/script_api_scene/names_scripts_answer_follow_the_walk.lua"));
	for (const char *seed : { "1", "96" }) {
		EXPECT_EQ(eval(std::string("names_follow_the_walk(") + seed + ", 1000)"), "ok") << "seed " << seed;
	}
	lua("names_follow_the_walk = nil Titled = nil");
}

TEST_F(ScriptScene, AScriptNodeOverridesAddingAndRemoving) {
	lua(lua_fixture("lua/bindings/script_api_scene/a_script_node_overrides_adding_and_removing.lua"));
	EXPECT_EQ(eval("c.added .. ' ' .. c.removed .. ' ' .. root:get_child_count() .. ' ' .. root:get_child_by_index(0):get_name()"),
			"2 1 1 Node.0");
}

// Adding a child asks the child its name (a script node answers it): a Lua
// error raised at that call (a finaliser's, or memory running out at one of
// its pushes) leaves the child either wholly under its parent or wholly out,
// never in the parent's list without its parent link.
TEST_F(ScriptScene, ACaughtErrorWhileAChildIsAddedLeavesTheTreeWhole) {
	lua(lua_fixture("lua/bindings/script_api_scene/a_caught_error_while_a_child_is_added_leaves_the_tree_whole.lua"));
	const std::string control = "true 1 true 0";
	ASSERT_EQ(eval("round()"), control);
	round_sweep::sweep(L, 2000, [&](const round_sweep::Point &p) {
		EXPECT_EQ(eval("settle()"), "0") << p.arm << " " << p.n << ": " << p.error;
		EXPECT_EQ(eval("round()"), control) << p.arm << " " << p.n << ": " << p.error;
	});
}

TEST_F(ScriptScene, ScriptMistakesRaiseErrors) {
	lua(R"(root = Node()
ok, err = pcall(function() return root:add_child('not a node') end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua(R"(a = Node() a:delete()
ok, err = pcall(function() return a:get_name() end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}
