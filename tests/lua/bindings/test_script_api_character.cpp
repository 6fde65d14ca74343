// Character bodies seen from Lua scripts: made, set up and driven on a floor by a script, script characters through the hook class, and script mistakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using script_volume_test::fixed;
using test_support::ReportCapture;

// Scripts make character bodies, set them up and step them in a world, and the tests compare what
// the getters answer with figures worked out from mass, step length and gravity. One body replaces
// engine operations with script functions, to show which calls reach the script and which the
// engine's own code. The last test separates mistakes that raise a Lua error from values that are
// reported and dropped. The script globals in use are named in the constructor's string.
class ScriptCharacter : public script_volume_test::ScriptWorldTest {
protected:
	ScriptCharacter() :
			ScriptWorldTest("world, floor, body, calls, ok, err, m, speeds, top") {}
};

} // namespace

TEST_F(ScriptCharacter, AScriptMakesACharacterAndSetsItUp) {
	lua("body = CharacterBody:new(SphereVolume(0.5), 2)\n");
	EXPECT_EQ(eval("body:get_mass() .. ' ' .. body:get_inv_mass() .. ' ' .. body:get_flags() .. ' ' .. "
				   "body:get_friction() .. ' ' .. body:get_bounce() .. ' ' .. tostring(body:is_cb())"),
			"2 0.5 4 0 0 true");
	// The walk speed limit starts at 0, and both the target and the facing direction start along
	// negative z.
	EXPECT_EQ(eval("body:get_max_walk_velocity() .. ' ' .. body:get_walk_accel() .. ' ' .. body:get_walk_damp() .. ' ' .. "
				   "body:get_turn_speed() .. ' ' .. body:get_jump_impulse() .. ' ' .. body:get_jump_damp() .. ' ' .. "
				   "body:get_gravity_factor() .. ' ' .. body:get_target_dir().z .. ' ' .. body:get_facing_vector().z"),
			"0 9 14 10 10 5 1 -1 -1");
	lua(lua_fixture("lua/bindings/script_api_character/a_script_makes_a_character_and_sets_it_up.lua"));
	EXPECT_EQ(eval("body:get_max_walk_velocity() .. ' ' .. body:get_walk_accel() .. ' ' .. body:get_walk_damp() .. ' ' .. "
				   "body:get_turn_speed() .. ' ' .. body:get_jump_impulse() .. ' ' .. body:get_jump_damp() .. ' ' .. "
				   "body:get_gravity_factor() .. ' ' .. body:get_target_dir().x .. ' ' .. tostring(body:get_hover()) .. ' ' .. "
				   "tostring(body:is_influence()) .. ' ' .. body:get_flags() .. ' ' .. tostring(body:is_collidable()) .. ' ' .. "
				   "tostring(body:can_freeze()) .. ' ' .. tostring(body:needs_collision_notify_even_if_peer_is_null())"),
			"4 3 6 2 7 1 0.5 1 true true 8 false false true");
	// Hovering, the jump request is stored even out of any world.
	lua("body:set_jump(true)");
	EXPECT_EQ(eval("tostring(body:is_jump()) .. ' ' .. tostring(body:is_on_floor()) .. ' ' .. tostring(body:is_going_up())"),
			"true false false");
	lua("body:spin(math.pi)");
	// The target direction had x = 1 above, so half a turn brings it to -1; four decimals hide the
	// rounding of pi.
	EXPECT_EQ(eval("string.format('%.4f', body:get_target_dir().x)"), fixed(-1));
	lua(R"(body:set_facing_vector(Vector3(1, 0, 0))
m = Matrix4() m:rotate_y(1) m:set_translation(Vector3(1, 2, 3)) body:set_transform(m))");
	// Only the position is taken from the matrix: its turn about y would not leave the z axis at
	// exactly x = 1, which is the facing set just before. The box starts at 1 - 0.5 = 0.5.
	EXPECT_EQ(eval("string.format('%.4f %.4f %g', body:get_transform():get_translation().y, body:get_transform():get_z().x, "
				   "body:get_aabb().pos.x)"),
			fixed(2) + " " + fixed(1) + " 0.5");
	// The impulse must come before the mass is set to 0, because it is scaled by the inverse mass
	// of that moment: 4 * 0.5 = 2.
	lua("body:apply_impulse(Vector3(1, 0, 0), Vector3(0, 4, 0)) body:set_mass(0)");
	// A mass of 0 gives a large finite inverse, 1e+06, rather than a division by zero. The impulse
	// was applied off centre, yet the body gains no spin.
	EXPECT_EQ(eval("body:get_linear_velocity().y .. ' ' .. string.format('%g', body:get_inv_mass()) .. ' ' .. "
				   "body:get_angular_velocity().y .. ' ' .. tostring(body:has_kinetic_friction()) .. ' ' .. "
				   "tostring(body:must_avoid_penetration())"),
			"2 1e+06 0 false true");
}

// Walking from rest on the floor adds walk_accel dt a step until the walk speed;
// a jump then leaves at the jump impulse over the mass and comes back down.
TEST_F(ScriptCharacter, AScriptWalksAndJumpsACharacterOnAFloor) {
	lua(lua_fixture("lua/bindings/script_api_character/a_script_walks_and_jumps_a_character_on_a_floor.lua"));
	EXPECT_EQ(eval("tostring(body:is_on_floor())"), "true");
	// Each step adds 9 * 0.02 = 0.18, so step 27 is at 4.86 and step 28 would be at 5.04: the two
	// sit on either side of the limit of 5.
	for (int i : { 1, 5, 20, 27, 28, 40 }) {
		double expected = std::min(5.0, 9 * 0.02 * i);
		EXPECT_NEAR(std::stod(eval(("speeds[" + std::to_string(i) + "]").c_str())), expected, 1e-4) << "step " << i;
	}
	EXPECT_NEAR(std::stod(eval("body:get_walk_velocity()")), 5, 1e-4);
	EXPECT_NEAR(std::stod(eval("body:get_facing_vector().x")), 1, 1e-3);
	EXPECT_NEAR(std::stod(eval("body:get_transform():get_translation().y")), 0.5, 0.02);

	lua("body:set_jump(true)");
	// No step has run since set_jump, so the upward speed is given within that call.
	EXPECT_EQ(eval("tostring(body:is_jump()) .. ' ' .. string.format('%.4f', body:get_linear_velocity().y)"), "true " + fixed(10));
	// The loop covers 150 * 0.02 = 3 seconds, while the flight up and down takes about 2 * 10 /
	// 9.8 = 2.04, so the body has landed by the end.
	lua(R"(top = 0
for i = 1, 150 do world:process(0.02) top = math.max(top, body:get_transform():get_translation().y) end)");
	// Held all the way: about 10^2 / (2 g) above the start.
	EXPECT_NEAR(std::stod(eval("top")), 0.5 + 100 / (2 * 9.8), 0.25);
	// The jump request was never withdrawn, and a second jump at landing would still be in the air
	// now: holding it does not launch the body again.
	EXPECT_EQ(eval("tostring(body:is_on_floor())"), "true");
	EXPECT_NEAR(std::stod(eval("body:get_transform():get_translation().y")), 0.5, 0.02);
	lua("world:remove_body(body) world:delete()");
}

// The engine reaches the script's overrides through the character's own operations.
TEST_F(ScriptCharacter, AScriptCharacterOverridesTheEnginesOperations) {
	lua(lua_fixture("lua/bindings/script_api_character/a_script_character_overrides_the_engines_operations.lua"));
	EXPECT_EQ(eval("calls"), "3");
	// Three steps of gravity through the base operation.
	EXPECT_EQ(eval("string.format('%.4f', body:get_linear_velocity().y)"), fixed(-9.8 * 0.3));
	// The plain call gets the script's answer, and the name with the CharacterBody__ prefix gets
	// the engine's, past the override.
	EXPECT_EQ(eval("tostring(body:is_cb()) .. ' ' .. tostring(body:CharacterBody__is_cb()) .. ' ' .. body:get_flags()"),
			"false true 20");
	lua("world:remove_body(body)");
}

TEST_F(ScriptCharacter, ScriptMistakesRaiseErrorsOrAreRefused) {
	lua(lua_fixture("lua/bindings/script_api_character/script_mistakes_raise_errors_or_are_refused.lua"));
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
	lua("ok, err = pcall(function() return CharacterBody:new('not a volume') end)");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua(R"(body = CharacterBody(SphereVolume(1), 1)
ok, err = pcall(function() return body:set_target_dir(3) end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	// Values that are not finite raise no Lua error: each of the three setters makes one report
	// and keeps the old value, here the defaults -1, 0 and 0.
	ReportCapture capture;
	lua("body:set_target_dir(Vector3(0/0, 0, 0)) body:set_walk_max_velocity(1/0) body:set_linear_velocity(Vector3(0, 0/0, 0))");
	EXPECT_EQ(capture.texts().size(), 3u);
	EXPECT_EQ(eval("body:get_target_dir().z .. ' ' .. body:get_max_walk_velocity() .. ' ' .. body:get_linear_velocity().y"), "-1 0 0");
	// A nil volume is accepted, unlike the string above, and leaves a body whose box has no size.
	lua("body = CharacterBody(nil, 1)");
	EXPECT_EQ(eval("body:get_aabb().size.x"), "0");
}
