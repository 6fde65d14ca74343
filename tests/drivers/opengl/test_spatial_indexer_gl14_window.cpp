// The OpenGL renderer's own spatial indexer in a real window: one indexer for the renderer's life, a culled render in the renderer's list, and only what is in view reaching the screen.
#include <gtest/gtest.h>

#include "drivers/opengl/raster_test_support.h"
#include "render/spatial_indexer.h"

using raster_test::near_color;
using raster_test::RasterWindow;

namespace {

// Draws one quad of one colour at z = -5 when its object is drawn.
struct QuadDrawer : SignalTarget {
	// The renderer, material, corners and colour have to be filled in before the indexer can call
	// draw().
	Renderer *renderer = nullptr;
	IRef<Material> material;
	Vector3 corners[4];
	Color color;
	// Counts the calls, so culling can be checked separately from the pixels.
	int drawn = 0;

	void draw(const SpatialRenderData &) {
		drawn++;
		Color colors[4] = { color, color, color, color };
		// With the identity as world matrix the corners are taken as world coordinates as they
		// stand.
		renderer->render_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
		renderer->render_primitive_set_material(material);
		renderer->render_primitive(4, corners, nullptr, nullptr, colors, nullptr);
	}
};

class SpatialIndexerWindow : public RasterWindow {};

Matrix4 perspective() {
	Matrix4 projection;
	// The view is 2 wide at distance 1, so at distance 5 it reaches from -5 to 5. A quad from -5
	// to 0 at z = -5 then covers exactly the left half of the window.
	projection.set_frustum(-1, 1, -1, 1, 1, 100);
	return projection;
}

} // namespace

TEST_F(SpatialIndexerWindow, TheRendererHandsOutOneIndexer) {
	SpatialIndexer *indexer = renderer->get_spatial_indexer();
	ASSERT_NE(indexer, nullptr);
	// A second call has to give the same pointer, since objects created in one indexer would be
	// unknown to another.
	EXPECT_EQ(renderer->get_spatial_indexer(), indexer);
	EXPECT_NE(dynamic_cast<DefaultIndexer *>(indexer), nullptr);
}

TEST_F(SpatialIndexerWindow, ACulledRenderIsRecordedInTheList) {
	Renderer_GL14 *gl = Renderer_GL14::get_singleton();
	ASSERT_EQ(gl, renderer);
	SpatialIndexer *indexer = renderer->get_spatial_indexer();
	ASSERT_NE(indexer, nullptr);
	SpatialObject *seen = indexer->create_spatial_object();
	// The box is a position and a size, so it spans z from -11 to -9, well inside the view. It has
	// no draw callback: only the records around the scene matter here.
	seen->set_AABB(Rect3(Vector3(-1, -1, -11), Vector3(2, 2, 2)));

	begin(perspective(), Matrix4());
	indexer->set_fog(Renderer::FOG_LINEAR, 1, 2, 30, 0, Color(9, 9, 9, 255), Renderer::SRC_FOG_COORD);
	// begin() may already have put records in the list, so the ones made by render() are counted
	// from here.
	int before = gl->get_render_list().get_element_count();
	indexer->render();

	const Renderer_GL14::List &list = gl->get_render_list();
	std::vector<int> kinds;
	for (int i = before; i < list.get_element_count(); i++) {
		kinds.push_back(list.get_element(i)->type);
	}
	// The two checked at the front and the two at the back need four separate entries. There may
	// be others between them.
	ASSERT_GE(kinds.size(), 4u);
	EXPECT_EQ(kinds[0], Renderer_GL14::List::TYPE_SET_FOG);
	EXPECT_EQ(kinds[1], Renderer_GL14::List::TYPE_SCENE_BEGIN);
	EXPECT_EQ(kinds[kinds.size() - 2], Renderer_GL14::List::TYPE_SCENE_END);
	EXPECT_EQ(kinds.back(), Renderer_GL14::List::TYPE_SET_FOG);
	// The records are reached through a common type, and their type value tells which struct to
	// cast to. The first and last were compared with TYPE_SET_FOG above.
	const Renderer_GL14::List::SetFog *on = static_cast<const Renderer_GL14::List::SetFog *>(list.get_element(before));
	const Renderer_GL14::List::SetFog *off =
			static_cast<const Renderer_GL14::List::SetFog *>(list.get_element(list.get_element_count() - 1));
	EXPECT_EQ(on->mode, Renderer::FOG_LINEAR);
	EXPECT_EQ(on->end, 30.0f);
	// The fog is switched off again at the end of the scene, so what is drawn after it is not
	// fogged.
	EXPECT_EQ(off->mode, Renderer::FOG_DISABLED);
	renderer->frame_end();
	indexer->remove_spatial_object(seen);
}

// Two objects whose draws would cover the left and the right half of the
// window; the one whose box is behind the camera is culled, so its half stays
// the background.
TEST_F(SpatialIndexerWindow, OnlyObjectsInViewReachTheScreen) {
	SpatialIndexer *indexer = renderer->get_spatial_indexer();
	ASSERT_NE(indexer, nullptr);
	QuadDrawer left, right;
	left.renderer = right.renderer = renderer;
	left.material = right.material = flat(Color(255, 255, 255));
	left.color = Color(255, 0, 0);
	right.color = Color(0, 255, 0);
	Vector3 l[4] = { Vector3(-5, -5, -5), Vector3(-5, 5, -5), Vector3(0, 5, -5), Vector3(0, -5, -5) };
	Vector3 r[4] = { Vector3(0, -5, -5), Vector3(0, 5, -5), Vector3(5, 5, -5), Vector3(5, -5, -5) };
	for (int i = 0; i < 4; i++) {
		left.corners[i] = l[i];
		right.corners[i] = r[i];
	}
	SpatialObject *in_view = indexer->create_spatial_object();
	// This box spans z from -5.5 to -4.5 and encloses the left quad, which lies at z = -5.
	in_view->set_AABB(Rect3(Vector3(-5, -5, -5.5f), Vector3(5, 10, 1)));
	in_view->set_draw_callback(Method1<const SpatialRenderData &>(&left, &QuadDrawer::draw));
	SpatialObject *behind = indexer->create_spatial_object();
	// This box lies at z 4.5 to 5.5, behind a camera that looks along negative z, yet the quad it
	// would draw is at z = -5 and in view. Only culling by the box can keep the green off the
	// screen.
	behind->set_AABB(Rect3(Vector3(0, -5, 4.5f), Vector3(5, 10, 1)));
	behind->set_draw_callback(Method1<const SpatialRenderData &>(&right, &QuadDrawer::draw));

	begin(perspective(), Matrix4());
	indexer->render();
	renderer->frame_end();

	EXPECT_EQ(left.drawn, 1);
	EXPECT_EQ(right.drawn, 0);
	std::vector<uint8_t> shot = frame();
	// The two samples are at half height, a quarter and three quarters across, which is the middle
	// of each half and away from the shared edge.
	EXPECT_TRUE(near_color(at(shot, raster_test::SIZE / 4, raster_test::SIZE / 2), 255, 0, 0));
	EXPECT_TRUE(near_color(at(shot, raster_test::SIZE * 3 / 4, raster_test::SIZE / 2), 0, 0, 0));
	indexer->remove_spatial_object(in_view);
	indexer->remove_spatial_object(behind);
}
