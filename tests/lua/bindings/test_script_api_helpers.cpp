// The script helpers from Lua: steering a body, reading the crow's outputs and the scene probes, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "game3/helpers.h"
#include "gui/image_painter.h"
#include "lua/lua_test_support.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;

// The world gets the broad phase that start-up installs.
class ScriptHelpersTest : public LuaTest {
	// Read while the fixture object is being built, so it holds the creator in force before SetUp
	// replaces it. BroadPhase::create_func is shared by the whole process, so a test that did not
	// put it back would change the worlds of later tests.
	BroadPhase::CreateFunc saved = BroadPhase::create_func;

protected:
	SceneMainLoop *loop = nullptr;
	// The destructor runs after TearDown, so the old creator returns only once the loop is gone.
	~ScriptHelpersTest() override { BroadPhase::create_func = saved; }
	void SetUp() override {
		LuaTest::SetUp();
		// Must come before the loop is made, so that whatever the loop builds finds this creator
		// already in place.
		BroadPhaseBasic::set_as_default();
		loop = memnew(SceneMainLoop);
	}
	void TearDown() override {
		// The globals go first: a body or image still reachable from Lua would survive the
		// collection and outlive the loop deleted below.
		lua("body = nil wall = nil scene = nil a = nil b = nil c = nil found = nil image = nil tinted = nil painter = nil");
		collect();
		// The collector belongs to HelpersC, not to the Lua state, so neighbours gathered by one
		// test have to be emptied by hand before the next.
		HelpersC::clear_neighbour_collector();
		memdelete(loop);
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptHelpersTest, AScriptSteersABody) {
	lua(lua_fixture("lua/bindings/script_api_helpers/a_script_steers_a_body.lua"));
	// Results are compared as text: a vector reads as its components with spaces between them, a
	// boolean as "true" or "false", and nil as "nil".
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
	lua(lua_fixture("lua/bindings/script_api_helpers/a_script_asks_the_crow_and_the_scene.lua"));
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
	// Each case pairs a script with a piece of the error it must raise. A colon call passes
	// HelpersC itself as argument 1, so the first value written in the parentheses is reported as
	// argument #2: in vector_height('up') that is 'up'.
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
	lua(lua_fixture("lua/bindings/script_api_helpers/a_script_collects_neighbours_and_searches_the_tree.lua"));
	EXPECT_EQ(global("offered"), "truetruetrue");
	// All three offers return true, yet the first neighbour is no longer kept at the end, which
	// agrees with the size of 2 below.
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
	lua(lua_fixture("lua/bindings/script_api_helpers/a_script_probes_segments_and_floors.lua"));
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
	// The channels average (30 + 60 + 90) / 3 = 60, the gray that the first tint starts from.
	// Alpha goes in as 0 and is expected back as 255.
	painter.set_bitmap_pixel(bitmap, GUI::Point(1, 0), GUI::Color(30, 60, 90, 0), 0);
	// The pointer travels as void*, so it is cast to the base class named by the type string
	// first. Lua does not own the painter, which lives on this stack frame.
	tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
	lua_setglobal(L, "painter");
	lua(lua_fixture("lua/bindings/script_api_helpers/a_script_tints_an_image_and_a_painter_bitmap.lua",
			{ { "bitmap", std::to_string(bitmap) } }));
	EXPECT_EQ(global("pixel"), "60 60 0 100");
	EXPECT_EQ(global("empty"), "nil");
	GUI::Color white = painter.get_bitmap_pixel(bitmap, GUI::Point(0, 0));
	GUI::Color green = painter.get_bitmap_pixel(bitmap, GUI::Point(1, 0));
	// With channels of at most 255, the sum reaches 1020 only if all four are 255, so one check
	// shows that white stayed opaque white.
	EXPECT_EQ(white.r + white.g + white.b + white.a, 255 * 4);
	EXPECT_EQ(green.r, 0);
	// Tinted twice: gray 60 gives (0, 60, 0), whose gray 20 then gives (0, 20, 0).
	EXPECT_EQ(green.g, 20);
	EXPECT_EQ(green.b, 0);
	EXPECT_EQ(green.a, 255);
}
