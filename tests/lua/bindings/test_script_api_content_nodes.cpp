// Mesh, collision and rigid-body nodes seen from Lua scripts: building them, a script mesh node answering its own getters, the bodies they hand out, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class ScriptContentNodes : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptContentNodes() :
			ScriptVolumeTest("mesh, col, rb, ok, err, seen") {}
};

} // namespace

TEST_F(ScriptContentNodes, AScriptConfiguresAMeshNodeThroughItsFunctionsAndProperties) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_script_configures_a_mesh_node_through_its_functions_and_properties.lua"));
	EXPECT_EQ(eval("ok"), "hand true false true -50 100 true");
}

TEST_F(ScriptContentNodes, AScriptMeshNodeAnswersItsOwnGettersAndReachesTheEngines) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_script_mesh_node_answers_its_own_getters_and_reaches_the_engines.lua"));
	EXPECT_EQ(eval("ok"), "true script arm false 1");
}

TEST_F(ScriptContentNodes, AScriptGivesVolumesAndReadsTheBodies) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_script_gives_volumes_and_reads_the_bodies.lua"));
	EXPECT_EQ(eval("ok"), "true true 1 0.5 7 4 4 SphereVolume");
}

TEST_F(ScriptContentNodes, ScriptMistakesRaiseErrorsOrAreRefused) {
	lua(R"(mesh = MeshNode()
ok, err = pcall(function() mesh:set_mesh(nil, 9) return tostring(mesh:get_mesh(-1) == nil) end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua("ok, err = pcall(function() mesh:set_bone_name(Vector3()) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua(R"(col = CollisionNode() col:delete()
ok, err = pcall(function() return col:set_volume(SphereVolume(1)) end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
	lua(R"(rb = RigidBodyNode()
ok, err = pcall(function() rb:set_volume(nil) return tostring(rb:get_rigid_body() == nil) end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua(lua_fixture("lua/bindings/script_api_content_nodes/script_mistakes_raise_errors_or_are_refused.lua"));
	EXPECT_EQ(eval("ok"), "false false 1");
	lua(R"(col = CollisionNode() col:set_volume(SphereVolume(1)) local b = col:get_static_body() col:delete()
ok = tostring(pcall(function() return b:get_flags() end)))");
	EXPECT_EQ(eval("ok"), "false");
	lua(R"(mesh = MeshNode()
ok, err = pcall(function() mesh:call('flip_faces') mesh:call('merge_surfaces') return 'done' end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true done");
}
