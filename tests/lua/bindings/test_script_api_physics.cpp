// The physics bodies seen from Lua scripts: constants, rigid and static bodies made and stepped by scripts, refusals, and script bodies through the hook classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using script_volume_test::fixed;
using test_support::ReportCapture;

class ScriptPhysics : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptPhysics() :
			ScriptVolumeTest("body, other, settings, ok, err") {}
};

} // namespace

TEST_F(ScriptPhysics, TheBodyFlagsAreTheEnginesBits) {
	EXPECT_EQ(eval("string.format('%d %d %d %d %.0f', PhysicsBody.FLAG_STATIC, PhysicsBody.FLAG_DYNAMIC, "
				   "PhysicsBody.FLAG_INFLUENCE, PhysicsBody.FLAGS_COLLIDEABLE, PhysicsBody.FLAGS_ALL)"),
			"1 4 8 5 4294967295");
}

TEST_F(ScriptPhysics, AScriptMakesARigidBodyWithTheMassRules) {
	lua(R"(body = RigidBody:new(SphereVolume(1), 2)
other = RigidBody(SphereVolume(1)))");
	EXPECT_EQ(eval("body:get_mass() .. ' ' .. body:get_inv_mass() .. ' ' .. body:get_flags() .. ' ' .. "
				   "tostring(body:get_affected_by_gravity()) .. ' ' .. body:get_volume():get_radius()"),
			"2 0.5 4 true 1");
	EXPECT_EQ(eval("string.format('%g %g', other:get_mass(), other:get_inv_mass())"), "1e-06 1e+06");
	lua("body:set_mass(-3)");
	EXPECT_EQ(eval("body:get_mass() .. ' ' .. body:get_inv_mass()"), "10000000 0");
}

// Out of any world a step only damps: v * (1 - dt * 0.1), then p + v dt.
TEST_F(ScriptPhysics, AScriptStepsARigidBody) {
	lua(lua_fixture("lua/bindings/script_api_physics/a_script_steps_a_rigid_body.lua"));
	double v = 2 * (1 - 0.5 * 0.1);
	EXPECT_EQ(eval("string.format('%.4f %.4f', body:get_linear_velocity().x, body:get_transform():get_translation().x)"),
			fixed(v) + " " + fixed(v * 0.5));
	lua("body:apply_impulse(Vector3(0, 0, 0), Vector3(0, 3, 0))");
	EXPECT_EQ(eval("string.format('%.4f', body:get_linear_velocity().y)"), fixed(3));
}

TEST_F(ScriptPhysics, NonFiniteValuesFromScriptsAreRefused) {
	lua(lua_fixture("lua/bindings/script_api_physics/non_finite_values_from_scripts_are_refused.lua"));
	ReportCapture capture;
	lua(lua_fixture("lua/bindings/script_api_physics/non_finite_values_from_scripts_are_refused_2.lua"));
	EXPECT_EQ(capture.texts().size(), 4u);
	EXPECT_EQ(eval("body:get_linear_velocity().x .. ' ' .. body:get_angular_velocity().y .. ' ' .. body:get_mass()"),
			"1 1 4");
}

TEST_F(ScriptPhysics, AScriptMovesAStaticBody) {
	lua(lua_fixture("lua/bindings/script_api_physics/a_script_moves_a_static_body.lua"));
	EXPECT_EQ(eval("string.format('%.3f %g %g %s', during, body:get_linear_velocity().x, "
				   "body:get_transform():get_translation().x, tostring(body:can_process()))"),
			"50.000 0 1 false");
	lua("body:set_collidable(false) body:set_extra_flags(16)");
	EXPECT_EQ(eval("body:get_flags() .. ' ' .. body:get_inv_mass()"), "24 0");
}

TEST_F(ScriptPhysics, WorldSettingsKeepTheirGravity) {
	lua("settings = PhysicsWorldSettings()");
	EXPECT_EQ(eval("string.format('%.2f', settings:get_gravity().y)"), "-9.80");
	lua("settings:set_gravity(Vector3(0, -1, 0))");
	EXPECT_EQ(eval("settings:get_gravity().y"), "-1");
}

// The engine asks the override through the body's own operations: a script body
// that answers a large speed never rests long enough to freeze.
TEST_F(ScriptPhysics, AScriptBodyOverridesTheEnginesOperations) {
	lua(lua_fixture("lua/bindings/script_api_physics/a_script_body_overrides_the_engines_operations.lua"));
	EXPECT_EQ(eval("body:get_friction() .. ' ' .. body:RigidBody__get_friction() .. ' ' .. "
				   "tostring(body:is_freezen()) .. ' ' .. tostring(other:is_freezen())"),
			"0.25 1 false true");
	lua(R"(body = Lua__StaticBody(SphereVolume(1))
body:tolua__set_instance({ can_freeze = function(self) return true end }))");
	EXPECT_EQ(eval("tostring(body:can_freeze()) .. ' ' .. tostring(body:StaticBody__can_freeze())"), "true false");
}

TEST_F(ScriptPhysics, ScriptMistakesRaiseErrors) {
	lua(lua_fixture("lua/bindings/script_api_physics/script_mistakes_raise_errors.lua"));
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
	lua("ok, err = pcall(function() return PhysicsBody:new() end)");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua("ok, err = pcall(function() return RigidBody:new('not a volume') end)");
	EXPECT_EQ(eval("tostring(ok)"), "false");
}

namespace {

class ScriptWorld : public script_volume_test::ScriptWorldTest {
protected:
	ScriptWorld() :
			ScriptWorldTest("world, floor, ball, hit, pos, normal, calls, ok, err") {}
};

} // namespace

TEST_F(ScriptWorld, AScriptDropsABallOnAFloorAndQueriesTheWorld) {
	lua(lua_fixture("lua/bindings/script_api_physics/a_script_drops_a_ball_on_a_floor_and_queries_the_world.lua"));
	EXPECT_EQ(eval("world:get_body_list_count() .. ' ' .. Physics.DEFAULT_MAX_ITERATIONS"), "2 10");
	EXPECT_EQ(eval("tostring(Physics:get_singleton() ~= nil)"), "true");
	double rest = std::stod(eval("ball:get_transform():get_translation().y"));
	EXPECT_NEAR(rest, 0.5, 0.02);
	// Straight down onto the resting ball, 0.1 off its axis in x and z.
	lua(R"(pos = Vector3() normal = Vector3()
hit = world:intersect_segment(Vector3(0.1, 5, 0.1), Vector3(0.1, -5, 0.1), pos, normal))");
	EXPECT_EQ(eval("tostring(hit ~= nil) .. ' ' .. hit:get_flags()"), "true 4");
	double ball_x = std::stod(eval("ball:get_transform():get_translation().x"));
	double ball_z = std::stod(eval("ball:get_transform():get_translation().z"));
	double dx = 0.1 - ball_x, dz = 0.1 - ball_z;
	double dy = std::sqrt(0.25 - dx * dx - dz * dz);
	EXPECT_NEAR(std::stod(eval("pos.y")), rest + dy, 1e-3);
	EXPECT_NEAR(std::stod(eval("normal.y")), dy / 0.5, 1e-3);
	// A ball sunk 0.3 into the floor: its deepest point less the floor's top.
	EXPECT_NEAR(std::stod(eval("(function() local m = Matrix4() m:set_translation(Vector3(3, 0.2, 0)) "
							   "return world:intersect_volume_and_fetch_separation(SphereVolume(0.5), m, Vector3()).y end)()")),
			-0.3, 1e-3);
	// The same sunk ball as a contact query: the floor alone, in a table; the
	// room is the wrapper's, so a capacity beyond it or an array of the
	// script's own is an argument error.
	lua(R"(local m = Matrix4() m:set_translation(Vector3(3, 0.2, 0))
calls, hit = world:intersect_volume_and_fetch_contacts(SphereVolume(0.5), m, Vector3(), 8))");
	EXPECT_EQ(eval("calls .. ' ' .. #hit .. ' ' .. tostring(hit[1].against == floor)"), "1 1 true");
	lua("ok, err = pcall(function() return world:intersect_volume_and_fetch_contacts(SphereVolume(0.5), Matrix4(), Vector3(), 1025) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua("ok, err = pcall(function() return world:intersect_volume_and_fetch_contacts(SphereVolume(0.5), Matrix4(), Vector3(), "
		"BroadPhase.ContactData(), nil, 1000) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua("world:remove_body(ball)");
	EXPECT_EQ(eval("world:get_body_list_count()"), "1");
	lua("world:delete()");
	EXPECT_EQ(eval("tostring(Physics:get_singleton() == nil)"), "true");
}

TEST_F(ScriptWorld, AScriptWorldOverridesItsStep) {
	lua(lua_fixture("lua/bindings/script_api_physics/a_script_world_overrides_its_step.lua"));
	// Two steps of gravity and damping, v = (v + g dt)(1 - 0.1 dt).
	double v = 0;
	for (int i = 0; i < 2; i++) {
		v = (v + -9.8 * 0.05) * (1 - 0.1 * 0.05);
	}
	EXPECT_EQ(eval("calls"), "2");
	EXPECT_NEAR(std::stod(eval("ball:get_linear_velocity().y")), v, 1e-4);
	// The base query of a script world answers as the world's own does.
	EXPECT_EQ(eval("select(1, world:Physics__intersect_volume_and_fetch_contacts(SphereVolume(0.5), Matrix4(), Vector3(), 4))"), "1");
	lua("ok, err = pcall(function() return world:Physics__intersect_volume_and_fetch_contacts(SphereVolume(0.5), Matrix4(), Vector3(), -1) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
}

TEST_F(ScriptWorld, ScriptMistakesWithAWorldRaiseErrors) {
	lua(R"(world = Physics()
ok, err = pcall(function() return world:register_body('not a body') end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. world:get_body_list_count()"), "false 0");
	lua("ok, err = pcall(function() return world:register_body(nil) end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. world:get_body_list_count()"), "false 0");
	lua(R"(world:delete()
ok, err = pcall(function() return world:process(0.1) end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}
