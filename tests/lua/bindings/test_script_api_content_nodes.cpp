// Mesh, collision and rigid-body nodes seen from Lua scripts: building them, a script mesh node answering its own getters, the bodies they hand out, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_volume_test.h"

namespace {

class ScriptContentNodes : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptContentNodes() :
			ScriptVolumeTest("mesh, col, rb, ok, err, seen") {}
};

} // namespace

TEST_F(ScriptContentNodes, AScriptConfiguresAMeshNodeThroughItsFunctionsAndProperties) {
	lua("mesh = MeshNode()\n"
		"mesh:set_bone_name('hand') mesh:set_billboard(true) mesh:set_parent_in_place(false)\n"
		"mesh:set_huge_AABB(true) mesh:set_use_skeleton_node(true)\n"
		"local box = mesh:get_local_AABB()\n"
		"ok = table.concat({ mesh:get('bone_name'), tostring(mesh:get('billboard')), tostring(mesh:get('parent_in_place')),\n"
		"  tostring(mesh:get('use_skeleton_node')), box.pos.x, box.size.y, tostring(mesh:get_mesh() == nil) }, ' ')\n");
	EXPECT_EQ(eval("ok"), "hand true false true -50 100 true");
}

TEST_F(ScriptContentNodes, AScriptMeshNodeAnswersItsOwnGettersAndReachesTheEngines) {
	lua("mesh = Lua__MeshNode() seen = 0\n"
		"mesh:tolua__set_instance({ get_billboard = function(self) seen = seen + 1 return true end,\n"
		"  get_bone_name = function(self) return 'script ' .. mesh:MeshNode__get_bone_name() end })\n"
		"mesh:set_bone_name('arm')\n"
		"ok = table.concat({ tostring(mesh:get('billboard')), mesh:get('bone_name'), tostring(mesh:MeshNode__get_billboard()),\n"
		"  seen }, ' ')\n");
	EXPECT_EQ(eval("ok"), "true script arm false 1");
}

TEST_F(ScriptContentNodes, AScriptGivesVolumesAndReadsTheBodies) {
	lua("col = CollisionNode()\n"
		"ok = tostring(col:get_static_body() == nil)\n"
		"col:set_volume(SphereVolume(2)) col:set_friction(1) col:set_bounce(0.5)\n"
		"col:set('flags', 6)\n"
		"rb = RigidBodyNode() rb:set_mass(4) rb:set_volume(SphereVolume(1))\n"
		"ok = table.concat({ ok, tostring(col:get_static_body() ~= nil), col:get_friction(), col:get_bounce(),\n"
		"  col:get_static_body():get_flags(), rb:get_mass(), rb:get_rigid_body():get_mass(),\n"
		"  col:get_volume():get_type() }, ' ')\n");
	EXPECT_EQ(eval("ok"), "true true 1 0.5 7 4 4 SphereVolume");
}

TEST_F(ScriptContentNodes, ScriptMistakesRaiseErrorsOrAreRefused) {
	lua("mesh = MeshNode()\n"
		"ok, err = pcall(function() mesh:set_mesh(nil, 9) return tostring(mesh:get_mesh(-1) == nil) end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua("ok, err = pcall(function() mesh:set_bone_name(Vector3()) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua("col = CollisionNode() col:delete()\n"
		"ok, err = pcall(function() return col:set_volume(SphereVolume(1)) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
	lua("rb = RigidBodyNode()\n"
		"ok, err = pcall(function() rb:set_volume(nil) return tostring(rb:get_rigid_body() == nil) end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua("col = CollisionNode() col:set_volume(SphereVolume(1)) rb = RigidBodyNode() rb:set_volume(SphereVolume(1))\n"
		"local old, old_rb = col:get_static_body(), rb:get_rigid_body()\n"
		"col:set_volume(SphereVolume(2)) rb:set_volume(SphereVolume(2))\n"
		"ok = tostring(pcall(function() return old:get_flags() end)) .. ' ' .. tostring(pcall(function() return old_rb:get_mass() end))\n"
		"  .. ' ' .. col:get_static_body():get_flags()\n");
	EXPECT_EQ(eval("ok"), "false false 1");
	lua("col = CollisionNode() col:set_volume(SphereVolume(1)) local b = col:get_static_body() col:delete()\n"
		"ok = tostring(pcall(function() return b:get_flags() end))\n");
	EXPECT_EQ(eval("ok"), "false");
	lua("mesh = MeshNode()\n"
		"ok, err = pcall(function() mesh:call('flip_faces') mesh:call('merge_surfaces') return 'done' end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true done");
}
