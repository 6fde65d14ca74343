// The script helpers from Lua: steering a body, reading the crow's outputs and the scene probes, and script mistakes.
#include <gtest/gtest.h>

#include "lua/lua_test_support.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"

namespace {

using lua_test::ArgumentCase;
using lua_test::LuaTest;

// The world gets the broad phase that start-up installs.
class ScriptHelpersTest : public LuaTest {
	BroadPhase::CreateFunc saved = BroadPhase::create_func;

protected:
	SceneMainLoop *loop = nullptr;
	~ScriptHelpersTest() override { BroadPhase::create_func = saved; }
	void SetUp() override {
		LuaTest::SetUp();
		BroadPhaseBasic::set_as_default();
		loop = memnew(SceneMainLoop);
	}
	void TearDown() override {
		lua("body = nil wall = nil");
		collect();
		memdelete(loop);
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptHelpersTest, AScriptSteersABody) {
	lua("body = RigidBody(SphereVolume(0.5), 1)\n"
		"body:set_linear_velocity(Vector3(3, 4, 5))\n"
		"HelpersC:rigidbody_remove_side_velocity(body, 1.0, Vector3(0, 0, 1), Vector3(1, 0, 0))\n"
		"local v = body:get_linear_velocity() side = v.x .. ' ' .. v.y .. ' ' .. v.z\n"
		"HelpersC:rigidbody_remove_side_velocity(body)\n"
		"v = body:get_linear_velocity() side_default = v.x .. ' ' .. v.y .. ' ' .. v.z\n"
		"body:set_linear_velocity(Vector3(4, 0, 0))\n"
		"HelpersC:rigidbody_accelerate_to(body, Vector3(10, 0, 0), 2, 5)\n"
		"speed = body:get_linear_velocity().x\n"
		"HelpersC:rigidbody_remove_linear_velocity(body, 0.25)\n"
		"slowed = body:get_linear_velocity().x\n"
		"body:set_angular_velocity(Vector3(0, -2, 0))\n"
		"HelpersC:rigidbody_remove_angular_velocity(body, Vector3(0, 1, 0), 0.5)\n"
		"spin = body:get_angular_velocity().y\n"
		"body:set_angular_velocity(Vector3(1, 1, 1))\n"
		"HelpersC:rigidbody_look_at(body, Vector3(0, 0, 10))\n"
		"local w = body:get_angular_velocity() turned = w.x .. ' ' .. w.y .. ' ' .. w.z\n"
		"HelpersC:rigidbody_look_up(body, 1, 10, Vector3(0, 1, 0))\n"
		"height = HelpersC:vector_height(Vector3(1, 2, 3))\n"
		"local h = HelpersC:vector_horizontal(Vector3(1, 2, 3)) flat = h.x .. ' ' .. h.y .. ' ' .. h.z\n"
		"local g = HelpersC:get_gravity_normal() down = g.x .. ' ' .. g.y .. ' ' .. g.z\n");
	EXPECT_EQ(global("side"), "1 0 5");
	EXPECT_EQ(global("side_default"), "0 0 5");
	EXPECT_EQ(global("speed"), "5");
	EXPECT_EQ(global("slowed"), "3.75");
	EXPECT_EQ(global("spin"), "0");
	EXPECT_EQ(global("turned"), "0 0 0");
	EXPECT_EQ(global("height"), "2");
	EXPECT_EQ(global("flat"), "1 0 3");
	EXPECT_EQ(global("down"), "0 -1 0");
}

TEST_F(ScriptHelpersTest, AScriptAsksTheCrowAndTheScene) {
	lua("HelpersC:crow_set_vars(5, 1, 0, 0, 2, 0, 0, 0, 0.5)\n"
		"local c = HelpersC:crow_circular_movement(0) start = math.floor(c.x + 0.5) .. ' ' .. math.floor(c.y + 0.5)\n"
		"body = RigidBody(SphereVolume(0.5), 1)\n"
		"target = Vector3() dir = Vector3()\n"
		"t = HelpersC:crow_advance_time(0, Vector3(0, 0, 0), body, target, dir)\n"
		"reached = math.floor(target.x + 0.5) .. ' ' .. math.floor(target.y + 0.5)\n"
		"wall = RigidBody(SphereVolume(1), 1)\n"
		"local m = Matrix4() m:load_translate(0, 0, 2.5) wall:set_transform(m)\n"
		"SceneMainLoop:get_singleton():get_physics():register_body(wall)\n"
		"blocked = tostring(HelpersC:rigidbody_can_see_point(body, Vector3(0, 0, 5)))\n"
		"open = tostring(HelpersC:rigidbody_can_see_point(body, Vector3(0, 0, 5), 0, -1, 1, 0, 0))\n"
		"apart = tostring(HelpersC:rigidbody_intersect_volume(body))\n"
		"overlap = tostring(HelpersC:rigidbody_intersect_volume(body, 2, Vector3(0, 0, 1)))\n"
		"ahead = tostring(HelpersC:rigidbody_intersect_volume(body, 2))\n"
		"SceneMainLoop:get_singleton():get_physics():remove_body(wall)\n");
	EXPECT_EQ(global("start"), "5 2");
	EXPECT_EQ(global("t"), "0");
	EXPECT_EQ(global("reached"), "5 2");
	EXPECT_EQ(global("blocked"), "false");
	EXPECT_EQ(global("apart"), "false");
	EXPECT_EQ(global("ahead"), "true");
	EXPECT_EQ(global("open"), "true");
	EXPECT_EQ(global("overlap"), "true");
}

TEST_F(ScriptHelpersTest, ScriptMistakesRaiseLuaErrors) {
	const ArgumentCase cases[] = {
		{ "HelpersC:rigidbody_remove_linear_velocity(nil)", "argument #2" },
		{ "HelpersC:rigidbody_look_at(Vector3(), Vector3())", "argument #2" },
		{ "local b = RigidBody(SphereVolume(1), 1) b:delete() HelpersC:rigidbody_look_up(b)", "deleted" },
		{ "HelpersC:crow_set_vars(1, 2, 3)", "crow_set_vars" },
		{ "HelpersC:vector_height('up')", "argument #2" },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
}
