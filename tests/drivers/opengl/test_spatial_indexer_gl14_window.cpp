// The OpenGL renderer's own spatial indexer in a real window: one indexer for the renderer's life, and a culled render recorded in the renderer's list.
#include <gtest/gtest.h>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "os/memory.h"
#include "render/spatial_indexer.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

struct DrawCounter : SignalTarget {
	int drawn = 0;
	void draw(const SpatialRenderData &) { drawn++; }
};

class SpatialIndexerGL14Window : public ::testing::Test {
protected:
	TimePosix time;
	Main *main = nullptr;
	Renderer_GL14 *renderer = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
		ReportCapture capture;
		main = Main::create();
		ASSERT_NE(main, nullptr);
		renderer = Renderer_GL14::get_singleton();
		ASSERT_NE(renderer, nullptr);
	}
	void TearDown() override {
		if (main) {
			memdelete(main);
		}
	}
};

} // namespace

TEST_F(SpatialIndexerGL14Window, TheRendererHandsOutOneIndexer) {
	SpatialIndexer *indexer = renderer->get_spatial_indexer();
	ASSERT_NE(indexer, nullptr);
	EXPECT_EQ(renderer->get_spatial_indexer(), indexer);
	EXPECT_NE(dynamic_cast<DefaultIndexer *>(indexer), nullptr);
}

TEST_F(SpatialIndexerGL14Window, ACulledRenderIsRecordedInTheList) {
	SpatialIndexer *indexer = renderer->get_spatial_indexer();
	ASSERT_NE(indexer, nullptr);
	SpatialObject *seen = indexer->create_spatial_object();
	seen->set_AABB(Rect3(Vector3(-1, -1, -11), Vector3(2, 2, 2)));
	SpatialObject *behind = indexer->create_spatial_object();
	behind->set_AABB(Rect3(Vector3(-1, -1, 9), Vector3(2, 2, 2)));
	DrawCounter counter;
	seen->set_draw_callback(Method1<const SpatialRenderData &>(&counter, &DrawCounter::draw));
	behind->set_draw_callback(Method1<const SpatialRenderData &>(&counter, &DrawCounter::draw));

	renderer->frame_begin();
	Matrix4 projection;
	projection.set_frustum(-1, 1, -1, 1, 1, 100);
	renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	indexer->set_fog(Renderer::FOG_LINEAR, 1, 2, 30, 0, Color(9, 9, 9, 255), Renderer::SRC_FOG_COORD);
	int before = renderer->get_render_list().get_element_count();
	indexer->render();

	const Renderer_GL14::List &list = renderer->get_render_list();
	std::vector<int> kinds;
	for (int i = before; i < list.get_element_count(); i++) {
		kinds.push_back(list.get_element(i)->type);
	}
	// The object in view is drawn inside one scene, with the fog around it.
	EXPECT_EQ(counter.drawn, 1);
	ASSERT_GE(kinds.size(), 4u);
	EXPECT_EQ(kinds[0], Renderer_GL14::List::TYPE_SET_FOG);
	EXPECT_EQ(kinds[1], Renderer_GL14::List::TYPE_SCENE_BEGIN);
	EXPECT_EQ(kinds[kinds.size() - 2], Renderer_GL14::List::TYPE_SCENE_END);
	EXPECT_EQ(kinds.back(), Renderer_GL14::List::TYPE_SET_FOG);
	const Renderer_GL14::List::SetFog *on = static_cast<const Renderer_GL14::List::SetFog *>(list.get_element(before));
	const Renderer_GL14::List::SetFog *off =
			static_cast<const Renderer_GL14::List::SetFog *>(list.get_element(list.get_element_count() - 1));
	EXPECT_EQ(on->mode, Renderer::FOG_LINEAR);
	EXPECT_EQ(on->end, 30.0f);
	EXPECT_EQ(off->mode, Renderer::FOG_DISABLED);
	renderer->frame_end();

	indexer->remove_spatial_object(seen);
	indexer->remove_spatial_object(behind);
}
