// Follow and first-person cameras, primitive lists, rooms and splines from Lua scripts: construction, script subclasses of the cameras, the primitive record's arrays and the spline copy.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "scene/nodes/camera_fps_node.h"
#include "scene/nodes/primitive_list_node.h"
#include "support/fake_renderer.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;

// Lua chunks build camera, primitive list, room and spline nodes, and the tests compare values
// read back as strings. One test also fetches the script's camera into C++ and fires its frame
// signal, to follow a call from the engine into the script. The nodes live in Lua globals, so
// TearDown clears those names and collects before the base teardown runs.
class ScriptCameraNodes : public LuaTest {
protected:
	void TearDown() override {
		lua("f = nil c = nil p = nil r = nil s = nil pr = nil sp = nil log = nil");
		collect();
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptCameraNodes, TheCamerasAreMadeWithTheirCameras) {
	lua("f = CameraFollowNode() c = CameraFPSNode()");
	EXPECT_EQ(eval("f:get_camera():get_name() .. ' ' .. f:get_min_distance() .. ' ' .. f:get_max_distance() .. ' ' .. "
				   "tolua.type(f:get_camera())"),
			"follower 4 7 CameraNode");
	// The long figure is 1.7 held as a float and printed by Lua as a double with 14 digits.
	EXPECT_EQ(eval("tostring(c:get_camera() ~= nil) .. ' ' .. c:get_distance() .. ' ' .. c:get_child_count()"), "true 1.7000000476837 1");
	lua("f:set_up_vector(Vector3(0, 0, 1)) f:set_lookat_adjust(Vector3(1, 2, 3)) f:set_vadjust_speed(2)");
	EXPECT_EQ(eval("f:get_up_vector().z .. ' ' .. f:get_lookat_adjust().y .. ' ' .. f:get_vadjust_speed()"), "1 2 2");
	// The distance of 10 does not take: it still reads 1.7 right after the call, while the speed
	// of 3 is kept.
	lua("c:set_distance(10) c:set_speed(3)");
	EXPECT_EQ(eval("c:get_distance() .. ' ' .. c:get_speed()"), "1.7000000476837 3");
}

TEST_F(ScriptCameraNodes, AScriptSubclassOverridesProcessAndReachesTheEngines) {
	lua(lua_fixture("lua/bindings/script_api_camera_nodes/a_script_subclass_overrides_process_and_reaches_the_engines.lua"));
	// This reference keeps the object alive while the raw pointer taken from it below is in use.
	IObjRef held = lua_test::global_iobj(L, "c");
	CameraFPSNode *node = dynamic_cast<CameraFPSNode *>(held.ptr());
	ASSERT_NE(node, nullptr);
	// The frame's callback reaches the script's process.
	node->process_signal.call(Node::CALLBACK_FLAG_NORMAL, 0.5f);
	EXPECT_EQ(eval("table.concat(log, '|')"), "process 0.5");
	// A yaw of 7 is expected back less one full turn, about 0.7168.
	EXPECT_NEAR(node->get_yaw(), 7.0 - 6.283185307179586, 1e-6);
	lua(lua_fixture("lua/bindings/script_api_camera_nodes/a_script_subclass_overrides_process_and_reaches_the_engines_2.lua"));
	// The first entry is still the only "process" one, so the second script added just "follow";
	// the 4 is the camera's z, printed after the log.
	EXPECT_EQ(eval("table.concat(log, '|') .. ' ' .. f:get_camera():get_global_matrix():get_translation().z"), "process 0.5|follow 4");
	held = IObjRef();
}

TEST_F(ScriptCameraNodes, PrimitiveRecordsAndTheirArrays) {
	lua(lua_fixture("lua/bindings/script_api_camera_nodes/primitive_records_and_their_arrays.lua"));
	// The record's points field reads 2, yet colors[3] and uvs[7] can be read: the field does not
	// bound the arrays.
	EXPECT_EQ(eval("p:get_local_AABB().pos.x .. ' ' .. p:get_local_AABB().size.y .. ' ' .. pr.points .. ' ' .. pr.colors[3].b .. ' ' .. pr.uvs[7]"),
			"-1 3 2 3 0.5");
	EXPECT_EQ(eval("tostring(p:get_material()) .. ' ' .. tostring(pr.texture)"), "nil nil");
	// Indices count from 0, so 4 is the first one past the vertices and normals, and 8 the first
	// past the uvs.
	for (const ArgumentCase &c : { ArgumentCase{ "return pr.vertices[4]", "array indexing out of range." },
				 ArgumentCase{ "pr.colors[-1] = Color(0, 0, 0, 0)", "array indexing out of range." },
				 ArgumentCase{ "return pr.uvs[8]", "array indexing out of range." },
				 ArgumentCase{ "return pr.normals[4]", "array indexing out of range." } }) {
		expect_raises(c);
	}
	lua("p:clear_primitive_list()");
	EXPECT_EQ(eval("p:get_local_AABB().size.y"), "0");
}

TEST_F(ScriptCameraNodes, RoomsAreMadeByScriptsAndGenerateThroughCall) {
	lua("r = RoomNode() r:add_child(DummyNode()) r:call('generate_visibility')");
	EXPECT_EQ(eval("r:get_type() .. ' ' .. tostring(r:is_type('VisualNode'))"), "RoomNode true");
	EXPECT_EQ(eval("tostring(Lua__RoomNode.new ~= nil) .. ' ' .. tostring(Lua__PrimitiveListNode.new ~= nil)"), "true true");
}

TEST_F(ScriptCameraNodes, AScriptGetsACopyOfTheSplineAndHandsEditsBack) {
	lua(R"(s = SplineNode() sp = Spline() sp:add_point(Vector3(1, 2, 3)) sp:add_point(Vector3(4, 5, 6)) s:set_spline(sp)
local copy = s:get_spline() copy:set_point(0, Vector3(9, 9, 9)))");
	// Moving point 0 of the copy to 9 leaves the node's own at 1; only set_spline in the next
	// chunk carries an edit back.
	EXPECT_EQ(eval("s:get_spline():get_point_count() .. ' ' .. s:get_spline():get_point(0).x"), "2 1");
	lua("local copy = s:get_spline() copy:set_point(0, Vector3(9, 9, 9)) s:set_spline(copy)");
	EXPECT_EQ(eval("s:get_spline():get_point(0).x .. ' ' .. s:get_spline():get_point_count()"), "9 2");
	// The copy outlives the node.
	lua("sp = s:get_spline() s = nil");
	collect();
	EXPECT_EQ(eval("sp:get_point(1).z"), "6");
}
