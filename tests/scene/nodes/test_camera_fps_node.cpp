// First-person cameras: the distance limits, the turn by mouse deltas, the step towards the wanted eye and walls.
#include <gtest/gtest.h>

#include <cmath>

#include "collision/convex_polygon_volume.h"
#include "physics/physics.h"
#include "physics/static_body.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_fps_node.h"
#include "scene/nodes/camera_node_test_support.h"
#include "scene/scene_test_support.h"

using camera_node_test::distance;
using scene_test::SceneTest;

namespace {

typedef IRef<CameraFPSNode> FPSRef;

FPSRef make_fps() {
	return iref_from_new<CameraFPSNode>(memnew(CameraFPSNode));
}

// The wanted eye of the model: the pivot plus distance along the turned z axis.
Vector3 model_eye(const Vector3 &p_pivot, double p_pitch, double p_yaw, double p_distance) {
	return Vector3((float)(p_pivot.x + p_distance * std::cos(p_pitch) * std::sin(p_yaw)),
			(float)(p_pivot.y - p_distance * std::sin(p_pitch)), (float)(p_pivot.z + p_distance * std::cos(p_pitch) * std::cos(p_yaw)));
}

// Yaw wrapped into [0, 2 pi) and pitch clamped to 3 pi / 8, as the test expects them.
double model_yaw(double p_sum) {
	double y = std::fmod(p_sum, 2 * M_PI);
	return y < 0 ? y + 2 * M_PI : y;
}
double model_pitch(double p_sum) {
	double limit = 3 * M_PI / 8;
	return p_sum < -limit ? -limit : (p_sum > limit ? limit : p_sum);
}

class FPSCamera : public SceneTest {};

} // namespace

TEST_F(FPSCamera, TheCameraIsMadeOnTheFirstHandleInWorldMatrixMode) {
	FPSRef f = make_fps();
	ASSERT_FALSE(f->get_camera().is_null());
	EXPECT_EQ(f->get_child_count(), 1);
	EXPECT_EQ(f->get_camera()->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_EQ(f->get_process_flags(), 9u);
	EXPECT_TRUE(f->is_type("CameraFPSNode") && f->is_type("Node"));
	EXPECT_FALSE(f->is_type("CameraNode"));
}

TEST_F(FPSCamera, DistanceLimits) {
	struct Step {
		char what; // 'd' distance, 'n' minimum, 'x' maximum
		float value;
		float distance, minimum, maximum;
	} steps[] = {
		{ 'd', 10, 1.7f, 0.5f, 1.7f },
		{ 'd', 0.1f, 0.5f, 0.5f, 1.7f },
		{ 'n', 0, 0.5f, 0.5f, 1.7f },
		{ 'x', -1, 0.5f, 0.5f, 1.7f },
		{ 'd', 1.0f, 1.0f, 0.5f, 1.7f },
		{ 'n', 1.5f, 1.5f, 1.5f, 1.7f },
		{ 'x', 1.6f, 1.5f, 1.5f, 1.6f },
		{ 'x', 1.2f, 1.2f, 1.5f, 1.2f },
		// A minimum above the maximum: the maximum wins.
		{ 'd', 0.1f, 1.2f, 1.5f, 1.2f },
	};
	FPSRef f = make_fps();
	for (const Step &s : steps) {
		if (s.what == 'd') {
			f->set_distance(s.value);
		} else if (s.what == 'n') {
			f->set_min_distance(s.value);
		} else {
			f->set_max_distance(s.value);
		}
		EXPECT_FLOAT_EQ(f->get_distance(), s.distance) << s.what << s.value;
		EXPECT_FLOAT_EQ(f->get_min_distance(), s.minimum) << s.what << s.value;
		EXPECT_FLOAT_EQ(f->get_max_distance(), s.maximum) << s.what << s.value;
	}
}

// Mouse deltas as rotate(x, y) pairs; the angles after each step come from the model above.
TEST_F(FPSCamera, TheCameraTurnsByTheMouseDeltas) {
	const float deltas[][2] = { { 0, 7.0f }, { 0, -1.0f }, { 2.0f, 0 }, { -5.0f, 0 }, { 0.3f, -0.25f }, { 0.1f, 13.0f } };
	FPSRef f = make_fps();
	f->set_speed(1000); // lands on the wanted eye in one step
	double pitch = 0, yaw = 0;
	for (const auto &d : deltas) {
		f->rotate(d[0], d[1]);
		f->process(1.0f);
		pitch = model_pitch((float)(pitch + d[0]));
		yaw = model_yaw((float)(yaw + d[1]));
		EXPECT_NEAR(f->get_pitch(), pitch, 1e-6) << d[0] << "," << d[1];
		EXPECT_NEAR(f->get_yaw(), yaw, 1e-6) << d[0] << "," << d[1];
		Vector3 eye = f->get_camera()->get_global_matrix().get_translation();
		EXPECT_LT(distance(eye, model_eye(Vector3(0, 0, 0), pitch, yaw, 1.7)), 1e-4);
		// Looking at the look-at point (0, -1, 0): the camera's z axis points from it to the eye.
		Vector3 z = f->get_camera()->get_global_matrix().get_z();
		Vector3 want = eye - Vector3(0, -1, 0);
		want.normalize();
		EXPECT_LT(distance(z, want), 1e-5);
	}
	// The worked cases: 7 - 2 pi, 2 pi - 1 and the pitch limit.
	FPSRef g = make_fps();
	g->rotate(0, 7.0f);
	g->process(0);
	EXPECT_NEAR(g->get_yaw(), 0.7168147, 1e-6);
	g->rotate(2.0f, 0);
	g->process(0);
	EXPECT_NEAR(g->get_pitch(), 1.1780972, 1e-6);
	g->rotate(-5.0f, 0);
	g->process(0);
	EXPECT_NEAR(g->get_pitch(), -1.1780972, 1e-6);
	FPSRef h = make_fps();
	h->rotate(0, -1.0f);
	h->process(0);
	EXPECT_NEAR(h->get_yaw(), 5.2831853, 1e-6);
}

TEST_F(FPSCamera, TheCameraStepsAtItsSpeed) {
	struct Case {
		float offset; // how far the camera starts from the wanted eye, along x
		float expected_gap;
	} cases[] = { { 1.0f, 0.8f }, { 0.15f, 0.0f }, { 0.2f, 0.0f } };
	for (const Case &c : cases) {
		FPSRef f = make_fps();
		f->set_speed(2.0f);
		Vector3 wanted(0, 0, 1.7f);
		f->force_position(wanted + Vector3(c.offset, 0, 0));
		f->process(0.1f);
		Vector3 eye = f->get_camera()->get_global_matrix().get_translation();
		EXPECT_NEAR(distance(eye, wanted), c.expected_gap, 1e-5) << c.offset;
	}
	// At speed 0 the camera stays and only turns.
	FPSRef still = make_fps();
	still->process(0.5f);
	EXPECT_NEAR(distance(still->get_camera()->get_global_matrix().get_translation(), Vector3(0, 0, 0)), 0, 1e-6);
}

TEST_F(FPSCamera, WallsShortenTheEye) {
	struct Case {
		float wall_face; // distance of the wall's near face from the look-at point
		float expected; // distance of the target from the look-at point
	} cases[] = { { 3.0f, 2.8f }, { 0.5f, 1.0f } };
	for (const Case &c : cases) {
		SceneMainLoop loop;
		StaticBody wall(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(5, 5, 0.5f)))));
		// Look-at point at the pivot, the wanted eye 5 away along +z.
		Matrix4 m;
		m.load_translate(0, 0, c.wall_face + 0.5f);
		wall.teleport(m);
		loop.get_physics()->register_body(&wall);
		FPSRef f = make_fps();
		f->set_lookat_adjust(Vector3(0, 0, 0));
		f->set_max_distance(5);
		f->set_distance(5);
		f->set_speed(1000);
		f->process(1.0f);
		Vector3 eye = f->get_camera()->get_global_matrix().get_translation();
		EXPECT_NEAR(distance(eye, Vector3(0, 0, 0)), c.expected, 1e-4) << c.wall_face;
		EXPECT_NEAR(eye.z, c.expected, 1e-4) << c.wall_face;
		loop.get_physics()->remove_body(&wall);
	}
}
