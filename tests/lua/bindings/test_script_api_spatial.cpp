// The spatial indexer seen from Lua scripts: objects registered, moved and removed, callbacks given as functions, lights, fog and segment queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/light_gl.h"
#include "lua/bindings/round_sweep.h"
#include "lua/lua_test_support.h"
#include "render/default_indexer.h"
#include "types/performance_metrics.h"
#include "support/fake_renderer.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;

// Hands out its own indexer, keeps its matrices and writes down fog and lights.
class IndexingRenderer : public test_support::FakeRenderer {
public:
	DefaultIndexer *indexer = memnew(DefaultIndexer);
	Matrix4 matrices[3];
	std::vector<int> light_counts;
	std::vector<FogMode> fog_modes;
	std::vector<float> fog_densities;
	int open_scenes = 0; // scenes begun and not yet ended
	int open_frames = 0; // likewise frames

	IRef<Light> create_light() override { return iref_from_new<Light>(memnew(Light_GL)); }
	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override { matrices[p_mode] = p_matrix; }
	Matrix4 render_get_matrix(MatrixMode p_mode) const override { return matrices[p_mode]; }
	void render_set_lights(IRef<Light> *, int p_count) override { light_counts.push_back(p_count); }
	void render_set_fog(FogMode p_mode, float p_density, float, float, float, Color, FogCoordSrc) override {
		fog_modes.push_back(p_mode);
		fog_densities.push_back(p_density);
	}
	void render_scene_begin() override { open_scenes++; }
	void render_scene_end() override { open_scenes--; }
	void frame_begin() override { open_frames++; }
	void frame_end() override { open_frames--; }
	SpatialIndexer *get_spatial_indexer() override { return indexer; }
	~IndexingRenderer() { memdelete(indexer); }
};

class ScriptSpatial : public LuaTest {
protected:
	IndexingRenderer *renderer = nullptr;
	void SetUp() override {
		LuaTest::SetUp();
		renderer = memnew(IndexingRenderer);
		// A camera at the origin looking down -z, seeing from 1 to 100.
		Matrix4 projection;
		projection.set_frustum(-1, 1, -1, 1, 1, 100);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
		lua(lua_fixture("lua/bindings/script_api_spatial/notes_and_boxes.lua"));
	}
	void TearDown() override {
		lua("r = nil indexer = nil a = nil b = nil light = nil found = nil sub = nil");
		lua("if loop then loop:delete() loop = nil end root = nil mover = nil child = nil camera = nil seen = nil");
		collect();
		memdelete(renderer);
		LuaTest::TearDown();
	}
	std::string log() { return eval("table.concat(log, ' ')"); }
};

} // namespace

TEST_F(ScriptSpatial, TheRenderersIndexerIsTheEnginesAndCannotBeDeleted) {
	EXPECT_EQ(eval("tolua.type(indexer)"), "SpatialIndexer");
	expect_raises({ "indexer:delete()", "delete" });
}

TEST_F(ScriptSpatial, FunctionCallbacksRunInRenderOrder) {
	lua(lua_fixture("lua/bindings/script_api_spatial/function_callbacks_run_in_render_order.lua"));
	EXPECT_EQ(log(), "visible scene draw true false");
	EXPECT_EQ(renderer->light_counts.size(), 1u);
}

TEST_F(ScriptSpatial, CallbacksSeeTheInverseCamera) {
	Matrix4 camera;
	camera.set_translation(Vector3(0, 0, 5));
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, camera);
	lua(lua_fixture("lua/bindings/script_api_spatial/callbacks_see_the_inverse_camera.lua"));
	EXPECT_EQ(log(), "-5");
}

TEST_F(ScriptSpatial, ObjectsOutOfViewOrWithoutBoxAreNotCalled) {
	lua(lua_fixture("lua/bindings/script_api_spatial/objects_out_of_view_or_without_box_are_not_called.lua"));
	EXPECT_EQ(log(), "b");
}

TEST_F(ScriptSpatial, ACallbackThatFailsDoesNotStopTheRender) {
	lua_test::StdoutCapture quiet;
	lua(lua_fixture("lua/bindings/script_api_spatial/a_callback_that_fails_does_not_stop_the_render.lua"));
	EXPECT_EQ(log(), "drawn");
}

// A Lua error that leaves a render at any of its calls into Lua (a finaliser's
// error or memory running out at a push, caught by the script) leaves nothing
// of that render behind: the next render calls every callback as a render
// without the error does, and the renderer's scene is closed and its fog off.
TEST_F(ScriptSpatial, ACaughtErrorThatLeavesARenderLeavesTheNextRenderWhole) {
	lua(lua_fixture("lua/bindings/script_api_spatial/a_caught_error_that_leaves_a_render_leaves_the_next_render_whole.lua"));
	const std::string control = "a visible 1, b visible 1, scene 1, a draw 1, b draw 1";
	ASSERT_EQ(eval("round()"), control);
	round_sweep::sweep(L, 2000, [&](const round_sweep::Point &p) {
		EXPECT_EQ(renderer->open_scenes, 0) << p.arm << " " << p.n << ": " << p.error;
		ASSERT_FALSE(renderer->fog_modes.empty());
		EXPECT_EQ(renderer->fog_modes.back(), Renderer::FOG_DISABLED) << p.arm << " " << p.n << ": " << p.error;
		renderer->open_scenes = 0;
		std::string next;
		{
			lua_test::StdoutCapture quiet;
			next = eval("round()");
		}
		EXPECT_EQ(next, control) << p.arm << " " << p.n << ": " << p.error;
	});
}

// Likewise for a whole frame of the scene loop, which calls into Lua as it
// hands out its events, runs its nodes' callbacks (one moves a node whose
// matrix events a slot hears) and draws through its camera: after the error
// the next frame hears all the control does, and no measurement of the last
// one is left running (its next start would be refused with a report).
TEST_F(ScriptSpatial, ACaughtErrorThatLeavesAFrameLeavesTheNextFrameWhole) {
	test_support::FakeTime clock(1); // (the measurements read it)
	PerformanceMetrics::reset();
	lua(lua_fixture("lua/bindings/script_api_spatial/a_caught_error_that_leaves_a_frame_leaves_the_next_frame_whole.lua"));
	const std::string control = "own events 2, heard twice 0, processed 1, matrix 1, visible 1";
	{
		test_support::ReportCapture capture;
		ASSERT_EQ(eval("round()"), control);
		ASSERT_EQ(capture.texts(), std::vector<std::string>());
	}
	round_sweep::sweep(L, 3000, [&](const round_sweep::Point &p) {
		EXPECT_EQ(renderer->open_frames, 0) << p.arm << " " << p.n << ": " << p.error;
		EXPECT_EQ(renderer->open_scenes, 0) << p.arm << " " << p.n << ": " << p.error;
		renderer->open_frames = renderer->open_scenes = 0;
		std::string next;
		std::vector<std::string> reports;
		{
			lua_test::StdoutCapture quiet;
			test_support::ReportCapture capture;
			next = eval("round()");
			reports = capture.texts();
		}
		EXPECT_EQ(next, control) << p.arm << " " << p.n << ": " << p.error;
		EXPECT_EQ(reports, std::vector<std::string>()) << p.arm << " " << p.n << ": " << p.error;
	});
}

TEST_F(ScriptSpatial, NilClearsACallback) {
	lua(lua_fixture("lua/bindings/script_api_spatial/nil_clears_a_callback.lua"));
	EXPECT_EQ(log(), "");
	expect_raises({ "a:set_draw_callback(5)", "set_draw_callback" });
}

TEST_F(ScriptSpatial, ARemovedOrDeletedObjectIsGoneForTheScriptAndTheIndexer) {
	lua(lua_fixture("lua/bindings/script_api_spatial/a_removed_or_deleted_object_is_gone_for_the_script_and_the_indexer.lua"));
	EXPECT_EQ(log(), "");
	EXPECT_TRUE(renderer->fog_modes.empty());
	expect_raises({ "a:set_AABB(box(0, 0, -10))", "deleted" });
	expect_raises({ "b:set_AABB(box(0, 0, -10))", "deleted" });
	expect_raises({ "indexer:remove_spatial_object(nil)", "remove_spatial_object" });
}

TEST_F(ScriptSpatial, ARemovalFromACallbackWaitsForTheRenderToEnd) {
	lua(lua_fixture("lua/bindings/script_api_spatial/a_removal_from_a_callback_waits_for_the_render_to_end.lua"));
	EXPECT_EQ(log(), "visible");
}

TEST_F(ScriptSpatial, LightsAndFogFromAScript) {
	lua(lua_fixture("lua/bindings/script_api_spatial/lights_and_fog_from_a_script.lua"));
	EXPECT_EQ(renderer->light_counts, (std::vector<int>{ 2, 1 }));
	ASSERT_EQ(renderer->fog_modes.size(), 4u);
	EXPECT_EQ(renderer->fog_modes[0], Renderer::FOG_EXP);
	EXPECT_EQ(renderer->fog_densities[0], 0.5f);
	EXPECT_EQ(renderer->fog_modes[1], Renderer::FOG_DISABLED);
}

TEST_F(ScriptSpatial, SegmentQueryFromAScript) {
	lua(lua_fixture("lua/bindings/script_api_spatial/segment_query_from_a_script.lua"));
	EXPECT_EQ(log(), "1 3");
}

TEST_F(ScriptSpatial, AScriptIndexerAnswersTheEnginesCalls) {
	lua(lua_fixture("lua/bindings/script_api_spatial/a_script_indexer_answers_the_engines_calls.lua"));
	lua_getglobal(L, "sub");
	SpatialIndexer *sub = static_cast<SpatialIndexer *>(tolua_tousertype(L, -1, nullptr));
	lua_pop(L, 1);
	ASSERT_NE(sub, nullptr);
	sub->render();
	sub->add_global_light(renderer->create_light());
	sub->set_fog(Renderer::FOG_EXP2, 1, 2, 3, 4, Color(5, 6, 7, 8), Renderer::SRC_FOG_COORD);
	List<IRef<IAPI> > found;
	sub->get_objects_in_segment(Vector3(), Vector3(0, 0, 9), &found);
	EXPECT_EQ(log(), "render global Light fog 3 6 segment 9");
	// An operation the script left out is a Lua error.
	EXPECT_NE(lua_test::run(L, "sub:create_spatial_object()").find("pure-virtual method SpatialIndexer::create_spatial_object not implemented."),
			std::string::npos);
	lua("sub:delete() sub = nil");
}
