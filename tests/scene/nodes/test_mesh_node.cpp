// Mesh nodes: the level of detail picked by distance and its fallback, the box, the stored properties' reports, bone attachment, billboards and the skinning skeleton.
#include <gtest/gtest.h>

#include <string>

#include "scene/nodes/content_node_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/skeleton_node.h"
#include "support/test_support.h"

using content_test::ContentNodeTest;
using content_test::mesh_of;
using test_support::ReportCapture;

namespace {

// Draws a mesh node through a recording renderer and checks which level's mesh, world matrix and
// skeleton arrive there. The fixture makes a new node and four separate meshes for each case. A
// case fills some slots, places the camera and calls drawn_slot, which clears the record, draws
// once and recognises the mesh by its address. The record stays in gl()->meshes afterwards, where
// cases read the matrix or the skeleton. The remaining cases look at the box, the reports and the
// listed members without drawing.
class MeshNodeTest : public ContentNodeTest {
protected:
	IRef<MeshNode> node;
	IRef<Mesh> lods[4];

	void SetUp() override {
		ContentNodeTest::SetUp();
		node = iref_from_new<MeshNode>(memnew(MeshNode));
		for (IRef<Mesh> &m : lods) {
			// The meshes have no surfaces and differ only by address, which is enough since a draw
			// is recorded for them all the same.
			m = mesh_of({});
		}
	}
	void TearDown() override {
		// The node and meshes are released before the base fixture is taken down, the reverse of
		// the set-up.
		node = IRef<MeshNode>();
		for (IRef<Mesh> &m : lods) {
			m = IRef<Mesh>();
		}
		ContentNodeTest::TearDown();
	}
	void camera_at(float p_x, float p_y, float p_z) {
		Matrix4 c;
		c.load_translate(p_x, p_y, p_z);
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, c);
	}
	// The slot drawn, -1 when nothing was, -2 for a mesh of no slot.
	int drawn_slot() {
		gl()->meshes.clear();
		node->draw(SpatialRenderData());
		if (gl()->meshes.empty()) {
			return -1;
		}
		// An ASSERT cannot be used in a function that returns a value, so a wrong count is only
		// noted and the first mesh is still identified.
		EXPECT_EQ(gl()->meshes.size(), 1u);
		for (int i = 0; i < 4; i++) {
			if (gl()->meshes[0].mesh == lods[i].ptr()) {
				return i;
			}
		}
		return -2;
	}
};

} // namespace

TEST_F(MeshNodeTest, TheLevelFollowsTheDistanceToTheCamera) {
	for (int i = 0; i < 4; i++) {
		node->set_mesh(lods[i], i);
	}
	// The level changes at 9, 36 and 81, and a limit belongs to the farther level: 8.9 draws slot
	// 0 and 9.0 draws slot 1. The square of 3e38 does not fit a float, and even then the last
	// level must be chosen.
	const struct {
		float distance;
		int slot;
	} cases[] = { { 0, 0 }, { 8.9f, 0 }, { 9.0f, 1 }, { 35.9f, 1 }, { 36, 2 }, { 80.9f, 2 }, { 81, 3 }, { 10000, 3 }, { 3e38f, 3 } };
	for (const auto &c : cases) {
		camera_at(0, 0, c.distance);
		EXPECT_EQ(drawn_slot(), c.slot) << c.distance;
	}
}

TEST_F(MeshNodeTest, AMissingLevelFallsBackToLowerOnesOnly) {
	node->set_mesh(lods[2], 2);
	// Only slot 2 is filled. At 100 the wanted slot 3 is empty, so 2 is drawn; at 20 slot 1 is
	// wanted, and since 1 and 0 are empty nothing is drawn rather than the mesh above them.
	const struct {
		float distance;
		int slot;
	} cases[] = { { 50, 2 }, { 100, 2 }, { 20, -1 }, { 1, -1 } };
	for (const auto &c : cases) {
		camera_at(c.distance, 0, 0);
		EXPECT_EQ(drawn_slot(), c.slot) << c.distance;
	}
}

TEST_F(MeshNodeTest, TheBoxComesFromLevelZeroOrIsHuge) {
	// Level 1 is filled but level 0 is not, so the box has no size and there is no geometry. The
	// huge box needs no mesh: it is a cube of side 100 around the origin.
	node->set_mesh(lods[1], 1);
	EXPECT_EQ(node->get_local_AABB().size, Vector3());
	EXPECT_EQ(node->get_visible_geometry().size(), 0);
	node->set_huge_AABB(true);
	EXPECT_EQ(node->get_local_AABB().pos, Vector3(-50, -50, -50));
	EXPECT_EQ(node->get_local_AABB().size, Vector3(100, 100, 100));
	node->set_huge_AABB(false);
	EXPECT_EQ(node->get_local_AABB().size, Vector3());
}

TEST_F(MeshNodeTest, BadLevelsAndValuesAreReported) {
	const struct {
		const char *what;
		std::function<void(MeshNode *)> run;
		const char *report;
	} cases[] = {
		{ "set level 4", [&](MeshNode *n) { n->set_mesh(lods[0], 4); }, "Index lod_level out of size (MAX_LOD_LEVEL)." },
		{ "set level -1", [&](MeshNode *n) { n->set_mesh(lods[0], -1); }, "Index lod_level out of size (MAX_LOD_LEVEL)." },
		{ "get level 9", [&](MeshNode *n) { EXPECT_TRUE(n->get_mesh(9).is_null()); }, "Index lod_level out of size (MAX_LOD_LEVEL)." },
		{ "nil mesh", [&](MeshNode *n) { n->set("mesh", Variant()); }, "Condition ' _type!=IOBJ ' failed. returned: IObjRef()" },
		{ "mesh of another class", [&](MeshNode *n) { n->set("mesh_lod_3", Variant(IObjRef(IRef<IAPI>(node)))); },
				"Invalid Type Assignment (safe cast failed)" },
	};
	for (const auto &c : cases) {
		// Some rows empty a slot, so all four are filled again before each row and no row depends
		// on the one before.
		for (int i = 0; i < 4; i++) {
			node->set_mesh(lods[i], i);
		}
		ReportCapture capture;
		c.run(node.ptr());
		EXPECT_EQ(capture.single(), c.report) << c.what;
	}
	// The refused values cleared their slots.
	EXPECT_TRUE(node->get_mesh(3).is_null());
	// The last refill put a mesh back into slot 0, so nil is set once more to see that slot
	// cleared too.
	node->set("mesh", Variant());
	EXPECT_TRUE(node->get_mesh(0).is_null());
	EXPECT_EQ(node->get_local_AABB().size, Vector3());
}

TEST_F(MeshNodeTest, TheBoneIsLookedUpInTheFirstSkeletonHavingIt) {
	IRef<SkeletonNode> far = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	IRef<SkeletonNode> near = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	far->set_bone_count(2);
	far->add_bone(0, "root", Matrix4());
	far->add_bone(1, "hand", Matrix4(), 0);
	near->set_bone_count(1);
	near->add_bone(0, "root", Matrix4());
	Matrix4 hand;
	hand.load_translate(4, 5, 6);
	far->set_bone_skel_global(1, hand);
	// The tree is far, then near, then the node. The nearer skeleton has no bone called "hand", so
	// the search must go on past it to the farther one.
	far->add_child(near);
	near->add_child(node);
	node->set("bone_name", Variant(String("hand")));
	node->set("parent_in_place", Variant(false));
	// The post matrix moves by 100 along y. If it got into the world matrix, the translation
	// checked below would have y at 105 instead of 5.
	Matrix4 post;
	post.load_translate(0, 100, 0);
	node->set_post_matrix(post);
	node->set_mesh(lods[0]);
	camera_at(0, 0, 0);
	drawn_slot();
	EXPECT_EQ(node->get_pose_matrix().get_translation(), Vector3(4, 5, 6));
	// The attachment's world matrix leaves the post matrix out.
	ASSERT_EQ(gl()->meshes.size(), 1u);
	EXPECT_EQ(gl()->meshes[0].world.get_translation(), Vector3(4, 5, 6));
}

TEST_F(MeshNodeTest, ABillboardTakesTheCameraTurnAtItsOwnPlaceAndScale) {
	Matrix4 place;
	place.load_translate(1, 2, 3);
	place.scale(Vector3(2, 2, 2));
	node->set_local_matrix(place);
	node->set_mesh(lods[0]);
	node->set_billboard(true);
	Matrix4 camera;
	const double angle = 0.7;
	camera.load_rotate(Vector3(0, 1, 0), (float)angle);
	camera.set_translation(Vector3(0, 0, 5));
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, camera);
	drawn_slot();
	ASSERT_EQ(gl()->meshes.size(), 1u);
	const Matrix4 &w = gl()->meshes[0].world;
	// A turn about y: x axis (cos, 0, -sin), z axis (sin, 0, cos), scaled by 2.
	const double expected[16] = { 2 * cos(angle), 0, -2 * sin(angle), 0, 0, 2, 0, 0, 2 * sin(angle), 0, 2 * cos(angle), 0, 1, 2, 3, 1 };
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(w.elements[i], expected[i], 1e-5) << i;
	}
}

TEST_F(MeshNodeTest, TheSkeletonNodeSkinsWhenAskedAndTheOwnSkeletonOtherwise) {
	IRef<Skeleton> own = renderer->create_skeleton();
	node->set_skeleton(own);
	node->set_mesh(lods[0]);
	IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	skel->set_bone_count(1);
	skel->add_child(node);
	// The node has a skeleton of its own and a skeleton node above it, so the flag alone decides
	// which one reaches the renderer.
	node->set("use_skeleton_node", Variant(true));
	drawn_slot();
	ASSERT_EQ(gl()->meshes.size(), 1u);
	EXPECT_EQ(gl()->meshes[0].skeleton, skel->get_skeleton().ptr());
	EXPECT_EQ(node->get_skeleton_node(), skel.ptr());
	node->set_use_skeleton_node(false);
	// Drawing again clears the record first, so entry 0 below belongs to this second draw.
	drawn_slot();
	EXPECT_EQ(gl()->meshes[0].skeleton, own.ptr());
}

TEST_F(MeshNodeTest, ANodeClaimingToBeASkeletonIsNotTakenForOne) {
	// This class answers yes when asked for the type name but is no SkeletonNode in C++. The mesh
	// node must go by the real class, since using this object as a skeleton would read members it
	// does not have.
	class Pretender : public Node {
	public:
		bool is_type(String p_type) const override { return p_type == "SkeletonNode" || Node::is_type(p_type); }
	};
	IRef<Node> pretender = iref_from_new<Node>(memnew(Pretender));
	pretender->add_child(node);
	node->set_mesh(lods[0]);
	node->set_bone_name("hand");
	node->set_use_skeleton_node(true);
	ReportCapture capture;
	// The mesh is still drawn, just without a skeleton node or a bone's pose.
	EXPECT_EQ(drawn_slot(), 0);
	EXPECT_EQ(node->get_skeleton_node(), nullptr);
	EXPECT_FALSE(node->has_pose_matrix());
}

TEST_F(MeshNodeTest, TheMethodsAndPropertiesAreListedInOrder) {
	List<IAPI::MethodInfo> methods;
	node->get_method_list(&methods);
	std::string names;
	for (const List<IAPI::MethodInfo>::Iterator *it = methods.begin(); it; it = it->next()) {
		names += std::string(it->get().name.utf8().get_data()) + " ";
	}
	// The names are searched for as one run of text: other methods may stand before or after it,
	// but this group must be complete and in order. The closing space keeps a longer last name
	// from matching.
	EXPECT_NE(names.find("make_collision_nodes apply_global_matrix force_make_trimesh_node flip_faces merge_surfaces add_new_surface "
						 "copy_last_surface "),
			std::string::npos)
			<< names;
	List<IAPI::PropertyInfo> props;
	node->get_property_list(&props);
	std::string listed;
	for (const List<IAPI::PropertyInfo>::Iterator *it = props.begin(); it; it = it->next()) {
		// The usage flags are written next to each path, so a change of flags fails the search
		// below just as a change of order does.
		listed += std::string(it->get().path.utf8().get_data()) + ":" + std::to_string(it->get().usage_flags) + " ";
	}
	EXPECT_NE(listed.find("mesh:7 mesh_lod_1:7 mesh_lod_2:7 mesh_lod_3:7 skeleton:4 use_skeleton_node:7 bone_name:7 parent_in_place:7 "
						  "billboard:7 "),
			std::string::npos)
			<< listed;
}
