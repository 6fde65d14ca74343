// Particle nodes seen from Lua scripts: descriptors edited through properties, frames stepped and slots asked about, a script subclass drawing through the engine's draw, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_volume_test.h"
#include "render/default_indexer.h"
#include "scene/nodes/particle_system_node.h"
#include "support/fake_renderer.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

// These tests run Lua that builds particle nodes, then check the results from both sides: Lua
// expressions evaluated to strings, and the same node reached as a C++ pointer. The scripts leave
// their nodes in the globals p and q, and a test that needs the C++ side holds the node through a
// reference in the fixture. The draw test also needs a renderer that returns a spatial indexer,
// which the class here adds to the fake one.
class IndexedRenderer : public test_support::FakeRenderer {
public:
	DefaultIndexer indexer;
	SpatialIndexer *get_spatial_indexer() override { return &indexer; }
};

class ScriptParticles : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptParticles() :
			ScriptVolumeTest("p, q, seen, ok, err") {}
	// The reference is dropped before the base teardown so that the test no longer keeps the node
	// alive when that runs.
	void TearDown() override {
		mine = IObjRef();
		ScriptVolumeTest::TearDown();
	}
	IObjRef mine;
};

} // namespace

TEST_F(ScriptParticles, AScriptEditsADescriptorAndStepsFrames) {
	lua(lua_fixture("lua/bindings/script_api_particles/a_script_edits_a_descriptor_and_steps_frames.lua"));
	// Slot 1 answers true by default but false when the second argument is false, so leaving the
	// argument out is not the same as passing false.
	EXPECT_EQ(eval("p:get('descriptors_number') .. ' ' .. p:get('systems/0/emission_rate') .. ' ' .. "
				   "tostring(p:is_alive(1)) .. ' ' .. tostring(p:is_alive(1, false)) .. ' ' .. "
				   "tostring(p:is_alive(0, false)) .. ' ' .. p:get('systems/1/emit_when_dead')"),
			"2 20 true false true -1");
	mine = lua_test::global_iobj(L, "p");
	ParticleSystemNode *n = dynamic_cast<ParticleSystemNode *>(mine.ptr());
	ASSERT_NE(n, nullptr);
	EXPECT_EQ(n->get_active_count(), 5);
	// After this, slot 0 holds no particles yet still counts as alive.
	lua("p:remove_system(0, true) p:reset_life(1)");
	EXPECT_EQ(n->get_system(0).particle_count, 0);
	EXPECT_TRUE(n->get_system(0).alive);
	EXPECT_EQ(eval("tostring(p:get_static_volume():is_empty_area()) .. ' ' .. p:get_static_volume().size.x"), "true 0");
}

TEST_F(ScriptParticles, TheHookClassDrawsThroughTheEngine) {
	IndexedRenderer *renderer = memnew(IndexedRenderer);
	lua(lua_fixture("lua/bindings/script_api_particles/the_hook_class_draws_through_the_engine.lua"));
	EXPECT_EQ(eval("tostring(q:is_type('ParticleSystemNode')) .. ' ' .. tostring(q:is_type('VisualNode'))"), "true true");
	mine = lua_test::global_iobj(L, "q");
	VisualNode *v = dynamic_cast<VisualNode *>(mine.ptr());
	ASSERT_NE(v, nullptr);
	DefaultObject *object = dynamic_cast<DefaultObject *>(v->get_spatial_object());
	ASSERT_NE(object, nullptr);
	SpatialRenderData data;
	// The callback is invoked directly with default render data, so no render pass is needed.
	object->draw_callback.call(data);
	// Without a scene loop the engine's draw reports and queues nothing.
	EXPECT_EQ(eval("tostring(seen)"), "1");
	// Both the C++ reference and the Lua global must go before the collection can free the node,
	// and the renderer is deleted last because its indexer is destroyed with it.
	mine = IObjRef();
	lua("q = nil");
	collect();
	memdelete(renderer);
}

TEST_F(ScriptParticles, ScriptMistakesAreLuaErrors) {
	const char *mistakes[] = {
		"p = ParticleSystemNode() p:remove_system('slot')",
		"p = ParticleSystemNode() p:_get_property_list(nil)",
		"p = ParticleSystemNode() p:delete() p:reset_life(0)",
		"p = ParticleSystemNode() p:is_alive()",
	};
	for (const char *m : mistakes) {
		// Each snippet runs inside pcall, so a mistake shows up as ok being false.
		lua(std::string("ok, err = pcall(function() ") + m + " end)");
		EXPECT_EQ(eval("tostring(ok)"), "false") << m;
	}
	// Numbers no slot or descriptor holds are reported by the engine, not fatal.
	lua("p = ParticleSystemNode() p:remove_system(99) p:reset_life(-7) p:_process_callback(8, 0/0)");
	EXPECT_EQ(eval("tostring(p:is_alive(0, false))"), "true");
}
