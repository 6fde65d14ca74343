// A Lua script on a scene node inside a running scene main loop: the node's events and its frame, physics and post-frame callbacks reach the script as calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/script_lua_test_support.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/scene_node.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"

using script_lua_test::ScriptTest;
using test_support::lua_fixture;

namespace {

// Writes what the node hands on to the global table "calls".
std::string door_script() {
	return lua_fixture("lua/scene_node_script_lua/door.lua");
}

class SceneScriptLua : public ScriptTest {
	BroadPhase::CreateFunc saved_create = nullptr;

protected:
	// The frame's timed areas read the clock: a still one when the process has none.
	std::unique_ptr<test_support::FakeTime> time;

	void SetUp() override {
		ScriptTest::SetUp();
		if (!Time::get_singleton()) {
			time.reset(new test_support::FakeTime(1));
		}
		// The loop's physics world needs a broad phase, as start-up installs it.
		saved_create = BroadPhase::create_func;
		BroadPhaseBasic::set_as_default();
	}
	void TearDown() override {
		BroadPhase::create_func = saved_create;
		time.reset();
		ScriptTest::TearDown();
	}

	IRef<SceneNode> scene(const char *p_name) {
		IRef<SceneNode> n(memnew(SceneNode));
		n->set_name(p_name);
		return n;
	}
};

} // namespace

TEST_F(SceneScriptLua, AScriptHearsItsNodesEventsAndFramesInTheirModes) {
	resources.write("door.lua", door_script());
	SceneMainLoop loop;
	IRef<SceneNode> root = scene("root");
	IRef<SceneNode> door = scene("door");
	List<Variant> file;
	file.push_back(Variant(String("door.lua")));
	door->call("set_script", file);
	ASSERT_FALSE(door->get_script().is_null());
	door->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_ALL);
	EXPECT_FALSE(root->add_child(door));
	door->set_owner(root);

	root->_set_inside_scene(true);
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	loop.iteration(0.016f);
	// In the editor the node's callbacks stay connected but silent.
	loop.set_process_flags(Node::MODE_FLAG_EDITOR);
	loop.iteration(0.02f);
	List<Variant> none;
	EXPECT_EQ(door->call("knock", none).get_string(), "who is there");
	root->_set_inside_scene(false);

	EXPECT_EQ(calls(), "event 0,event 2,event 4,process 8 0.016,process 16 0.016,process 32 0.016,knock,event 5");
}

TEST_F(SceneScriptLua, AScriptThatFailsToLoadLeavesThePreviousOneAnswering) {
	resources.write("door.lua", door_script());
	resources.write("broken.lua", "this is not lua\n");
	IRef<SceneNode> door = scene("door");
	List<Variant> file;
	file.push_back(Variant(String("door.lua")));
	door->call("set_script", file);
	List<Variant> broken;
	broken.push_back(Variant(String("broken.lua")));
	door->call("set_script", broken);
	List<Variant> none;
	EXPECT_EQ(door->call("knock", none).get_string(), "who is there");
	EXPECT_EQ(calls(), "knock");
}
