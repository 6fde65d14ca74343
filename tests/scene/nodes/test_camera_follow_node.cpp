// Follow cameras: the kept distance and height, the turn about the up vector, and the camera held at a static wall.
#include <gtest/gtest.h>

#include <cmath>

#include "collision/convex_polygon_volume.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_follow_node.h"
#include "scene/nodes/camera_node_test_support.h"
#include "scene/scene_test_support.h"

using camera_node_test::distance;
using scene_test::SceneTest;

namespace {

typedef IRef<CameraFollowNode> FollowRef;

FollowRef make_follow() {
	return iref_from_new<CameraFollowNode>(memnew(CameraFollowNode));
}

// A box-shaped static wall, 1 thick along z, centred on p_center.
struct Wall {
	StaticBody body;
	explicit Wall(const Vector3 &p_center) :
			body(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(5, 5, 0.5f))))) {
		Matrix4 m;
		m.load_translate(p_center);
		body.teleport(m);
	}
};

class FollowCamera : public SceneTest {};

} // namespace

TEST_F(FollowCamera, ANewNodeOwnsACameraNamedFollower) {
	FollowRef f = make_follow();
	ASSERT_FALSE(f->get_camera().is_null());
	EXPECT_EQ(f->get_child_count(), 1);
	EXPECT_EQ(f->get_child_by_index(0).ptr(), static_cast<Node *>(f->get_camera().ptr()));
	EXPECT_TRUE(f->get_camera()->get_name() == "follower");
	EXPECT_EQ(f->get_process_flags(), 9u);
	EXPECT_TRUE(f->is_type("CameraFollowNode") && f->is_type("Node") && f->is_type("IAPI"));
	EXPECT_EQ(f->get_min_distance(), 4.0f);
	EXPECT_EQ(f->get_max_distance(), 7.0f);
	EXPECT_EQ(f->get_vadjust_speed(), 1.0f);
}

TEST_F(FollowCamera, TheFirstStepPushesTheCameraOutToTheMinimum) {
	FollowRef f = make_follow();
	f->process(0.016f);
	Vector3 fp = f->get_follow_position();
	EXPECT_FLOAT_EQ(fp.z, 4.0f);
	EXPECT_EQ(fp.x, 0.0f);
	Matrix4 cam = f->get_camera()->get_global_matrix();
	EXPECT_NEAR(distance(cam.get_translation(), Vector3(0, 0, 4)), 0, 1e-5);
	// Looking at the origin: the camera's z axis points from the origin to the eye.
	EXPECT_NEAR(cam.get_z().z, 1.0, 1e-6);
}

// The trail point stays in world space, so moving the node sets its distance.
TEST_F(FollowCamera, DistancesAreClampedAlongTheirDirection) {
	struct Case {
		float start, expected;
	} cases[] = { { 10, 7 }, { 2, 4 }, { 5, 5 }, { 7, 7 } };
	for (const Case &c : cases) {
		FollowRef f = make_follow();
		f->process(0); // the point is now (0, 0, 4)
		Vector3 node(0, 0, 4 - c.start);
		f->set_global_matrix(scene_test::translated(node.x, node.y, node.z));
		f->process(0);
		Vector3 fp = f->get_follow_position();
		EXPECT_NEAR(fp.z - node.z, c.expected, 1e-5) << c.start;
		EXPECT_NEAR(fp.x, 0, 1e-6);
		EXPECT_NEAR(fp.y, 0, 1e-6);
	}
}

TEST_F(FollowCamera, TheHeightDecaysAtTheAdjustSpeed) {
	struct Case {
		float time, expected;
	} cases[] = { { 0.5f, 1.0f }, { 0.0f, 2.0f }, { 0.25f, 1.5f } };
	for (const Case &c : cases) {
		FollowRef f = make_follow();
		f->process(0); // follow point (0, 0, 4)
		// Lift the node by -2 so the point stands 2 above it.
		f->set_global_matrix(scene_test::translated(0, -2, 0));
		f->process(c.time);
		EXPECT_NEAR(f->get_follow_position().y - (-2), c.expected, 1e-6) << c.time;
	}
}

TEST_F(FollowCamera, RotatingKeepsDistanceAndHeightAndUndoes) {
	FollowRef f = make_follow();
	f->set_global_matrix(scene_test::translated(3, 1, -2));
	f->process(0);
	Vector3 before = f->get_follow_position();
	f->rotate(0.7f);
	Vector3 turned = f->get_follow_position();
	EXPECT_NEAR(distance(turned, Vector3(3, 1, -2)), distance(before, Vector3(3, 1, -2)), 1e-5);
	EXPECT_NEAR(turned.y, before.y, 1e-5);
	// About +y by 0.7, right-handed: (x, z) goes to (x cos + z sin, -x sin + z cos).
	double ox = before.x - 3, oz = before.z + 2;
	EXPECT_NEAR(turned.x - 3, ox * std::cos(0.7) + oz * std::sin(0.7), 1e-5);
	EXPECT_NEAR(turned.z + 2, -ox * std::sin(0.7) + oz * std::cos(0.7), 1e-5);
	f->rotate(-0.7f);
	EXPECT_NEAR(distance(f->get_follow_position(), before), 0, 1e-5);
}

TEST_F(FollowCamera, APointStraightAboveStaysAbove) {
	FollowRef f = make_follow();
	f->set_global_matrix(scene_test::translated(0, -3, 0.01f));
	f->process(0);
	Vector3 fp = f->get_follow_position();
	EXPECT_NEAR(fp.x, 0, 1e-6);
	EXPECT_NEAR(fp.z, 0.01, 1e-6);
}

TEST_F(FollowCamera, AStaticWallStopsTheCameraButNotTheFollowPoint) {
	SceneMainLoop loop;
	Wall wall(Vector3(0, 0, 2.5f));
	loop.get_physics()->register_body(&wall.body);
	FollowRef f = make_follow();
	f->process(0.016f);
	// The segment from the origin towards (0, 0, 4) meets the wall's near face at z = 2.
	Vector3 eye = f->get_camera()->get_global_matrix().get_translation();
	EXPECT_NEAR(eye.z, 2.0, 1e-4);
	EXPECT_NEAR(eye.x, 0, 1e-5);
	EXPECT_FLOAT_EQ(f->get_follow_position().z, 4.0f);
	// Once the wall is gone the camera springs back.
	loop.get_physics()->remove_body(&wall.body);
	f->process(0.016f);
	EXPECT_NEAR(f->get_camera()->get_global_matrix().get_translation().z, 4.0, 1e-5);
}

TEST_F(FollowCamera, ABodyWithoutTheStaticFlagIsIgnored) {
	SceneMainLoop loop;
	RigidBody ball(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(5, 5, 0.5f)))), 1.0f);
	Matrix4 m;
	m.load_translate(0, 0, 2.5f);
	ball.set_transform(m);
	loop.get_physics()->register_body(&ball);
	FollowRef f = make_follow();
	f->process(0.016f);
	EXPECT_NEAR(f->get_camera()->get_global_matrix().get_translation().z, 4.0, 1e-5);
	loop.get_physics()->remove_body(&ball);
}
