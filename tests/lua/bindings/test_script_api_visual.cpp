// Visual nodes seen from Lua scripts: a script subclass draws when the indexer has its node draw, its box follows what the script does to the tree, and the base geometry call.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "render/default_indexer.h"
#include "scene/nodes/visual_node.h"
#include "support/fake_renderer.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;

// Answers with an indexer that is a member, so the indexer is destroyed with the renderer and must
// outlive the nodes registered in it.
class IndexedRenderer : public test_support::FakeRenderer {
public:
	DefaultIndexer indexer;
	SpatialIndexer *get_spatial_indexer() override { return &indexer; }
};

class ScriptVisual : public LuaTest {
protected:
	IndexedRenderer *renderer = nullptr;
	void SetUp() override {
		LuaTest::SetUp();
		renderer = memnew(IndexedRenderer);
		lua("log = {} function note(text) log[#log + 1] = text end");
	}
	void TearDown() override {
		// The globals go and are collected first, while the renderer still stands: the nodes'
		// spatial objects come from the indexer inside it. LuaTest's own TearDown comes last
		// because collect() still needs the Lua state.
		lua("root = nil v = nil d = nil log = nil");
		collect();
		memdelete(renderer);
		LuaTest::TearDown();
	}
	// Returns null when the global is no VisualNode. The reference kept in held is what keeps the
	// pointer good after the return, until the next call or until held is cleared.
	VisualNode *global_visual(const char *p_name) {
		held = lua_test::global_iobj(L, p_name);
		return dynamic_cast<VisualNode *>(held.ptr());
	}
	IObjRef held;
};

} // namespace

TEST_F(ScriptVisual, AScriptVisualNodeDrawsThroughItsSpatialObject) {
	lua(lua_fixture("lua/bindings/script_api_visual/a_script_visual_node_draws_through_its_spatial_object.lua"));
	VisualNode *v = global_visual("v");
	ASSERT_NE(v, nullptr);
	DefaultObject *object = dynamic_cast<DefaultObject *>(v->get_spatial_object());
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->owner.ptr(), static_cast<IAPI *>(v));
	SpatialRenderData data;
	// Calls the callback by hand, as a render would, so no camera or scene is needed for the
	// script's draw to be heard.
	object->draw_callback.call(data);
	EXPECT_EQ(eval("table.concat(log, '|')"), "draw const SpatialRenderData");
	// Without this the node would stay referenced past TearDown's collection and past the
	// renderer's deletion.
	held = IObjRef();
}

TEST_F(ScriptVisual, TheScriptSeesVisibilityBoxAndGeometry) {
	lua(lua_fixture("lua/bindings/script_api_visual/the_script_sees_visibility_box_and_geometry.lua"));
	EXPECT_EQ(eval("tostring(v:is_visible()) .. ' ' .. v:get_local_AABB().size.x .. ' ' .. "
				   "tolua.type(v:VisualNode__get_visible_geometry()) .. ' ' .. tolua.type(v:get_visible_geometry())"),
			"true 0 DVector<Face3> DVector<Face3>");
	lua("v:set_visible(false) v:set_extra_material(d)");
	EXPECT_EQ(eval("tostring(v:is_visible()) .. ' ' .. tostring(v:get_extra_material() == d) .. ' ' .. "
				   "tostring(v:get('visible')) .. ' ' .. tolua.type(d) .. ' ' .. d:get_type()"),
			"false true false DummyNode DummyNode");
	lua("v:set_extra_material(nil)");
	EXPECT_EQ(eval("tostring(v:get_extra_material())"), "nil");
}

TEST_F(ScriptVisual, VisualNodesAreMadeOnlyThroughTheHookClass) {
	EXPECT_EQ(eval("tostring(VisualNode.new)"), "nil");
	EXPECT_NE(eval("tostring(Lua__VisualNode.new)"), "nil");
}
