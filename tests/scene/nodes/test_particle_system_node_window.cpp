// A particle node drawn in a real window through the scene loop, the camera and the indexer: the covered pixels are where the test's own projection puts its quads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/particle_system_node.h"
#include "scene/nodes/scene_node.h"

using raster_test::near_color;
using raster_test::SIZE;

namespace {

struct Quad {
	// Pixel-space bounds of one particle's projected square.
	double x0, y0, x1, y1;
};

// Camera at the origin looking down -Z through frustum(-1, 1, -1, 1, 1, 100):
// a point (x, y, z) lands at pixel ((x / -z + 1) / 2 · SIZE, (y / -z + 1) / 2 · SIZE).
Quad project(double p_x, double p_y, double p_z, double p_half) {
	// Points in front of the camera have negative z, so the depth is its negation. With SIZE
	// pixels across, x = 3 at z = -10 and a half side of 0.5 spans (0.25 + 1) / 2 = 0.625 to 0.675
	// of the width.
	double d = -p_z;
	auto px = [&](double v) { return (v / d + 1) / 2 * SIZE; };
	return { px(p_x - p_half), px(p_y - p_half), px(p_x + p_half), px(p_y + p_half) };
}

typedef raster_test::SceneRasterWindow ParticleWindow;

} // namespace

TEST_F(ParticleWindow, ParticlesCoverThePixelsWhereTheirQuadsProject) {
	SceneMainLoop *loop = memnew(SceneMainLoop);
	{
		IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
		IRef<CameraNode> camera = iref_from_new<CameraNode>(memnew(CameraNode));
		camera->set_projection_matrix(raster_test::frustum(-1, 1, -1, 1, 1, 100));
		scene->add_child(camera);
		IRef<ParticleSystemNode> node = iref_from_new<ParticleSystemNode>(memnew(ParticleSystemNode));
		node->set_global_matrix(raster_test::translation(0, 0, -10));
		scene->add_child(node);
		loop->set_scene_tree(scene);
		loop->set_current_camera(camera);

		// The particle's size is half the side of its square, so the same number serves the node
		// and the projection. Equal start and end sizes keep it constant.
		const double half = 0.5;
		const Color red(255, 0, 0, 255);
		// Without speed or radial pull each particle stays on its emitter, which is what lets the
		// test know where to look.
		node->set("systems/0/speed_min", 0.0);
		node->set("systems/0/speed_max", 0.0);
		node->set("systems/0/radial_acc_min", 0.0);
		node->set("systems/0/radial_acc_max", 0.0);
		node->set("systems/0/energy_min", 100.0);
		node->set("systems/0/energy_max", 100.0);
		node->set("systems/0/size_start", half);
		node->set("systems/0/size_end", half);
		node->set("systems/0/color_start", red);
		node->set("systems/0/color_end", red);
		node->set("systems/0/emission_rate", 1.0);
		// Emitters beside the default one at the node's origin.
		const double offsets[][2] = { { 0, 0 }, { -3, 0 }, { 3, 2 }, { 0, -3.5 } };
		// Starts at 1 because the default system already stands at the first offset.
		for (int i = 1; i < 4; i++) {
			node->create_system(0, Vector3(offsets[i][0], offsets[i][1], 0), 0);
		}
		// One second at one per second gives exactly one particle for each of the four emitters.
		node->update(1.0f);
		ASSERT_EQ(node->get_active_count(), 4);

		loop->draw();
		std::vector<uint8_t> shot = frame();

		std::vector<Quad> quads;
		for (auto &o : offsets) {
			quads.push_back(project(o[0], o[1], -10, half));
		}
		int checked = 0, covered = 0;
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				// Coverage is decided at the centre of a pixel, hence the half.
				double cx = x + 0.5, cy = y + 0.5;
				bool inside = false, near_edge = false;
				for (const Quad &q : quads) {
					bool in = cx > q.x0 && cx < q.x1 && cy > q.y0 && cy < q.y1;
					bool far_in = cx > q.x0 + 1 && cx < q.x1 - 1 && cy > q.y0 + 1 && cy < q.y1 - 1;
					bool far_out = cx < q.x0 - 1 || cx > q.x1 + 1 || cy < q.y0 - 1 || cy > q.y1 + 1;
					inside |= in;
					// Pixels within one pixel of a square's edge are left out, since rounding may
					// put them on either side.
					near_edge |= !far_in && !far_out;
				}
				if (near_edge) {
					continue;
				}
				checked++;
				raster_test::Pixel p = at(shot, x, y);
				if (inside) {
					covered++;
					EXPECT_TRUE(near_color(p, 255, 0, 0)) << "particle pixel " << x << "," << y;
				} else {
					EXPECT_TRUE(near_color(p, 80, 80, 100)) << "background pixel " << x << "," << y;
				}
				// Stops at the first wrong pixel instead of reporting thousands. This exit has to
				// detach the scene and delete the loop itself, as the end of the test does.
				if (HasFailure()) {
					loop->set_scene_tree(IRef<SceneNode>());
					memdelete(loop);
					return;
				}
			}
		}
		// Keeps the test from passing on an empty comparison: the four squares must yield more
		// than nine clear pixels each on average, and over half of the picture must have been
		// compared.
		EXPECT_GT(covered, 4 * 9);
		EXPECT_GT(checked, SIZE * SIZE / 2);
		loop->set_scene_tree(IRef<SceneNode>());
	}
	memdelete(loop);
}

TEST_F(ParticleWindow, WithoutACameraNothingIsDrawnAndTheNodeReports) {
	SceneMainLoop *loop = memnew(SceneMainLoop);
	{
		IRef<ParticleSystemNode> node = iref_from_new<ParticleSystemNode>(memnew(ParticleSystemNode));
		// Emits five particles first, so that the draw has something to show and can fail only for
		// want of a camera.
		node->update(0.5f);
		test_support::ReportCapture capture;
		renderer->frame_begin();
		// The render data is default-made and names no camera; the draw must report that and
		// return.
		node->draw(SpatialRenderData());
		renderer->frame_end();
		EXPECT_EQ(capture.single(), "Condition ' !shared ' failed. returned: __null");
	}
	memdelete(loop);
}
