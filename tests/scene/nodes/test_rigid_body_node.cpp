// Rigid body nodes: the body built on the volume and registered at once, the node following it after each physics slice, and a ball dropped onto collision nodes made from a mesh.
#include <gtest/gtest.h>

#include "collision/sphere_volume.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/content_node_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/rigid_body_node.h"
#include "scene/nodes/scene_node.h"
#include "support/test_support.h"

using namespace content_test;
using test_support::ReportCapture;

namespace {

class RigidBodyNodeTest : public ContentNodeTest {};

IRef<RigidBodyNode> make_rigid() {
	return iref_from_new<RigidBodyNode>(memnew(RigidBodyNode));
}

} // namespace

TEST_F(RigidBodyNodeTest, ANewNodeFollowsInGlobalModeAfterThePhysicsSlice) {
	IRef<RigidBodyNode> n = make_rigid();
	EXPECT_EQ(n->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_EQ(n->get_process_flags(), 33u);
	EXPECT_EQ(n->get_rigid_body(), nullptr);
	EXPECT_EQ(n->get_mass(), 1.0f);
	EXPECT_EQ(n->get_friction(), 1.0f);
	EXPECT_EQ(n->get_bounce(), 0.0f);
	EXPECT_TRUE(n->call("show_collision", List<Variant>()).get_type() == Variant::NIL);
}

TEST_F(RigidBodyNodeTest, TheBodyIsRegisteredAtOnceAndKeptByANullVolume) {
	SceneMainLoop loop;
	IRef<RigidBodyNode> n = make_rigid();
	n->set_mass(0);
	n->set_volume(iref_from_new<Volume>(memnew(SphereVolume(0.5f))));
	RigidBody *b = n->get_rigid_body();
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->get_world(), loop.get_physics());
	EXPECT_EQ(n->get_mass(), 0.0f);
	EXPECT_FLOAT_EQ(b->get_mass(), 1e-6f);
	EXPECT_EQ(b->get_bounce(), 0.0f);
	n->set_volume(IRef<Volume>());
	n->set("volume", Variant(IObjRef(IRef<Volume>())));
	EXPECT_EQ(n->get_rigid_body(), b);
}

TEST_F(RigidBodyNodeTest, ABallDroppedOnTheMeshsBoxesRestsOnTheTallerOne) {
	SceneMainLoop loop;
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
	loop.set_scene_tree(scene);

	// Two boxes, the right one 2 high; the mesh node is moved by 1 so the
	// collision children must follow it.
	std::vector<Tri> tris = box_triangles({ -3, 0, -1 }, { -1, 1, 1 });
	std::vector<Tri> tall = box_triangles({ 1, 0, -1 }, { 3, 2, 1 });
	tris.insert(tris.end(), tall.begin(), tall.end());
	IRef<MeshNode> ground = iref_from_new<MeshNode>(memnew(MeshNode));
	ground->set_name("ground");
	ground->set_mesh(mesh_of({ triangle_surface(tris, false) }));
	scene->add_child(ground);
	ground->set_owner(scene);
	Matrix4 lift;
	lift.load_translate(0, 1, 0);
	ground->set_local_matrix(lift);
	ground->call("make_collision_nodes", List<Variant>());
	ASSERT_EQ(ground->get_child_count(), 2);

	const float radius = 0.5f;
	IRef<RigidBodyNode> ball = make_rigid();
	scene->add_child(ball);
	ball->set_volume(iref_from_new<Volume>(memnew(SphereVolume(radius))));
	Matrix4 start;
	start.load_translate(2, 5, 0);
	ball->get_rigid_body()->set_transform(start);
	for (int i = 0; i < 300; i++) {
		loop.iteration(1.0f / 60);
	}
	Vector3 at = ball->get_global_matrix().get_translation();
	// The top of the tall box is 1 + 2 = 3; the ball's centre rests a radius above it.
	EXPECT_NEAR(at.y, 3 + radius, 0.05) << at.x << " " << at.y << " " << at.z;
	EXPECT_NEAR(at.x, 2, 0.05);
	EXPECT_NEAR(at.z, 0, 0.05);
	scene->remove_child(ball);
	scene->remove_child(ground);
	loop.set_scene_tree(IRef<SceneNode>());
}
