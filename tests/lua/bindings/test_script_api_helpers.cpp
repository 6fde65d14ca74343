// The script helpers from Lua: steering a body, reading the crow's outputs and the scene probes, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "game3/helpers.h"
#include "gui/image_painter.h"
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
		lua("body = nil wall = nil scene = nil a = nil b = nil c = nil found = nil image = nil tinted = nil painter = nil");
		collect();
		HelpersC::clear_neighbour_collector();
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
		{ "HelpersC:rigidbody_finds_floor(nil)", "argument #2" },
		{ "HelpersC:intersect_segment(Vector3())", "intersect_segment" },
		{ "HelpersC:mix_bitmap_color(nil, 0, Color(1, 2, 3))", "argument #2" },
		{ "HelpersC:mix_image_color(Vector3(), Color())", "argument #2" },
		{ "HelpersC:mix_textures_begin('wide', 2)", "argument #2" },
		{ "HelpersC:collect_neighbour(Vector3())", "argument #2" },
		{ "HelpersC:process_node(DummyNode())", "process_node" },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

TEST_F(ScriptHelpersTest, AScriptCollectsNeighboursAndSearchesTheTree) {
	lua("scene = SceneNode() SceneMainLoop:get_singleton():set_scene_tree(scene)\n"
		"local function at(name, x) local n = DummyNode() n:set_name(name) local m = Matrix4() m:load_translate(x, 0, 0)\n"
		"  n:set_global_matrix(m) return n end\n"
		"a = at('a', 3) b = at('b', 1) c = at('c', 2)\n"
		"local holder = Node() holder:set_name('holder') scene:add_child(holder)\n"
		"holder:add_child(a) scene:add_child(b) scene:add_child(c)\n"
		"HelpersC:set_neighbour_size(2) HelpersC:set_neighbour_collector_position(Vector3(0, 0, 0))\n"
		"offered = tostring(HelpersC:collect_neighbour(a)) .. tostring(HelpersC:collect_neighbour(b)) .. tostring(HelpersC:collect_neighbour(c))\n"
		"kept = tostring(HelpersC:is_neighbour(a)) .. tostring(HelpersC:is_neighbour(b)) .. tostring(HelpersC:is_neighbour(c))\n"
		"size = HelpersC:get_neighbour_size() HelpersC:set_neighbour_size(12)\n"
		"distance = HelpersC:get_neighbour_squared_distance(a)\n"
		"found = HelpersC:get_child_type(scene, 'DummyNode'):get_name()\n"
		"deep = HelpersC:get_child_type(holder, 'DummyNode', false):get_name()\n"
		"none = tostring(HelpersC:get_child_type(a, 'DummyNode'))\n"
		"HelpersC:render_node(scene) HelpersC:process_node(scene, 0.5) HelpersC:process_node(scene, 0.5, 8)\n"
		"debug = tostring(HelpersC:is_debug()) HelpersC:encrypt_db()\n"
		"nomap = tostring(HelpersC:get_map())\n");
	EXPECT_EQ(global("offered"), "truetruetrue");
	EXPECT_EQ(global("kept"), "falsetruetrue");
	EXPECT_EQ(global("size"), "2");
	EXPECT_EQ(global("distance"), "9");
	EXPECT_EQ(global("found"), "b");
	EXPECT_EQ(global("deep"), "a");
	EXPECT_EQ(global("none"), "nil");
	EXPECT_EQ(global("debug"), "false");
	EXPECT_EQ(global("nomap"), "nil");
}

TEST_F(ScriptHelpersTest, AScriptProbesSegmentsAndFloors) {
	lua("wall = StaticBody(SphereVolume(1))\n"
		"local m = Matrix4() m:load_translate(0, -1.5, 1) wall:teleport(m)\n"
		"SceneMainLoop:get_singleton():get_physics():register_body(wall)\n"
		"body = RigidBody(SphereVolume(0.5), 1)\n"
		"floor = tostring(HelpersC:rigidbody_finds_floor(body))\n"
		"dynamic_only = tostring(HelpersC:rigidbody_finds_floor(body, Vector3(), 1.2, 1.0, 4))\n"
		"local hit = HelpersC:intersect_segment(Vector3(0, 0, 1), Vector3(0, -3, 1))\n"
		"hit_flags = hit:get_flags()\n"
		"miss = tostring(HelpersC:intersect_segment(Vector3(5, 0, 0), Vector3(5, -3, 0), nil, 5))\n"
		"static_only = tostring(HelpersC:intersect_segment(Vector3(0, 0, 1), Vector3(0, -3, 1), nil, 4))\n"
		"on_floor = tostring(HelpersC:has_floor_on_location(Vector3(0, -0.1, 1)))\n"
		"SceneMainLoop:get_singleton():get_physics():remove_body(wall)\n");
	EXPECT_EQ(global("floor"), "true");
	EXPECT_EQ(global("dynamic_only"), "false");
	EXPECT_EQ(global("hit_flags"), "1");
	EXPECT_EQ(global("miss"), "nil");
	EXPECT_EQ(global("static_only"), "nil");
	EXPECT_EQ(global("on_floor"), "true");
}

TEST_F(ScriptHelpersTest, AScriptTintsAnImageAndAPainterBitmap) {
	ImagePainter painter(4, 4);
	int bitmap = painter.create_bitmap(GUI::Point(2, 1), GUI::MODE_PIXMAP, true);
	painter.set_bitmap_pixel(bitmap, GUI::Point(0, 0), GUI::Color(255, 255, 255, 255), 0);
	painter.set_bitmap_pixel(bitmap, GUI::Point(1, 0), GUI::Color(30, 60, 90, 0), 0);
	tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
	lua_setglobal(L, "painter");
	lua("image = Image(1, 1, Image.FORMAT_RGBA) image:put_pixel(0, 0, Color(30, 60, 90, 100))\n"
		"tinted = HelpersC:mix_image_color(image, Color(255, 255, 0))\n"
		"local p = tinted:get_pixel(0, 0) pixel = p.r .. ' ' .. p.g .. ' ' .. p.b .. ' ' .. p.a\n"
		"HelpersC:mix_bitmap_color(painter, " + std::to_string(bitmap) + ", GUI.Color(0, 255, 0, 9))\n"
		"HelpersC:mix_bitmap_color(painter, " + std::to_string(bitmap) + ", Color(0, 255, 0))\n"
		"HelpersC:mix_textures_begin(0, 0) empty = tostring(HelpersC:mix_textures_end())\n"
		"painter = nil\n");
	EXPECT_EQ(global("pixel"), "60 60 0 100");
	EXPECT_EQ(global("empty"), "nil");
	GUI::Color white = painter.get_bitmap_pixel(bitmap, GUI::Point(0, 0));
	GUI::Color green = painter.get_bitmap_pixel(bitmap, GUI::Point(1, 0));
	EXPECT_EQ(white.r + white.g + white.b + white.a, 255 * 4);
	EXPECT_EQ(green.r, 0);
	// Tinted twice: gray 60 gives (0, 60, 0), whose gray 20 then gives (0, 20, 0).
	EXPECT_EQ(green.g, 20);
	EXPECT_EQ(green.b, 0);
	EXPECT_EQ(green.a, 255);
}
