// The skeleton node: bone editing and its refusals, skeleton-space and skin matrices of random bone trees against products computed here, bound children, the stored form and the bone display.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drivers/opengl/skeleton_gl.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/matrix_model.h"
#include "scene/nodes/scene_node.h"
#include "scene/scene_test_support.h"
#include "scene/nodes/skeleton_node.h"
#include "support/fake_renderer.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using test_support::ReportCapture;
using test_support::str;

namespace {

using matrix_model::M4;

// Draws from the caller's generator, so a fixed seed gives the same matrices on each run. An extra
// draw placed before others changes all the values that follow it.
M4 random_transform(std::mt19937 &p_rng) {
	return M4::from(matrix_model::random_matrix(p_rng));
}

// Matrices compared by their largest difference against their size.
M4 product(const M4 &p_a, const M4 &p_b) {
	// Points are columns here, so p_b acts on a point first and p_a after it. A parent's matrix
	// therefore goes on the left.
	return p_a * p_b;
}

M4 inverted(const M4 &p_m) {
	return p_m.inverse();
}

// The first argument is the matrix from the code under test, the second the model's value it is
// measured against. The result is relative, so one tolerance serves small and large matrices.
double distance(const Matrix4 &p_a, const M4 &p_b) {
	return p_b.relative_distance(p_a);
}

// The bone display's material and every drawing command, recorded; its
// spatial objects go to the scene tests' indexer, which culls nothing.
class RecordingMaterial : public Material {
	IOBJ_TYPE(RecordingMaterial, Material);

public:
	// Writes in the order they came, with repeated paths kept as separate entries. The display
	// test checks both the paths and their order.
	std::vector<std::pair<std::string, Variant> > sets;
	void set(String p_path, const Variant &p_value) override { sets.push_back({ str(p_path), p_value }); }
	// Nothing can be read back through the material interface; tests look into sets instead.
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	int get_layer() const override { return 0; }
	bool has_alpha() const override { return false; }
	bool has_scissor_enabled() const override { return false; }
};

// One recorded two-point primitive: its ends and the color at each end.
struct Line {
	Vector3 a, b;
	Color ca, cb;
	// True if the call passed any array besides the points and colors.
	bool extras;
};

class RecordingRenderer : public test_support::FakeRenderer {
public:
	scene_test::BoxIndexer indexer;
	std::vector<Line> lines;
	std::vector<Matrix4> world;
	IRef<Material> material_used;
	int materials_made = 0;
	// A real skeleton resource rather than a fake, so the skin matrices the node writes can be
	// read back and compared.
	IRef<Skeleton> create_skeleton() override { return iref_from_new<Skeleton>(memnew(Skeleton_GL)); }
	IRef<Material> create_material() override {
		// Counted so a test can tell a material that is kept from one that is made again for each
		// draw.
		materials_made++;
		return iref_from_new<Material>(memnew(RecordingMaterial));
	}
	SpatialIndexer *get_spatial_indexer() override { return &indexer; }
	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_m) override {
		// Matrices for other modes are dropped, so the size of world is the number of world
		// matrices set.
		if (p_mode == MATRIX_WORLD) {
			world.push_back(p_m);
		}
	}
	void render_primitive_set_material(IRef<Material> p_material) override { material_used = p_material; }
	void render_primitive(int p_points, const Vector3 *p_v, const Vector3 *p_n, const Vector3 *p_t, const Color *p_c, const float *p_uv) override {
		// A failed assertion returns from this function, so the reads of index 1 below never run
		// past a shorter array.
		ASSERT_EQ(p_points, 2);
		lines.push_back({ p_v[0], p_v[1], p_c[0], p_c[1], p_n || p_t || p_uv });
	}
};

typedef IRef<SkeletonNode> SkelRef;

class SkeletonTest : public iapi_test::StoreTest {
protected:
	RecordingRenderer *renderer = nullptr;
	SkelRef skel;
	void SetUp() override {
		StoreTest::SetUp();
		// Made before the node and kept by plain pointer, so that a test can delete it early to
		// see how the node manages without one.
		renderer = new RecordingRenderer;
		skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	}
	void TearDown() override {
		// The node has to go before the renderer: with its display on, its destruction takes an
		// object out of the renderer's indexer.
		skel.clear();
		// Deleting a null pointer does nothing, so a test that removes the renderer itself must
		// also set this member to null.
		delete renderer;
		StoreTest::TearDown();
	}
};

// The name is needed, not just decoration: binding a child to a bone looks the child up by its
// name.
IRef<Node> child_named(const char *p_name) {
	IRef<Node> n = iref_from_new<Node>(memnew(Node));
	n->set_name(p_name);
	return n;
}

// A random tree: each bone's parent is a lower bone or none, rests and poses
// random, some bones disabled; and the transforms of the model.
struct Tree {
	// For each bone i the index of its parent, which is -1 for a root and below i otherwise.
	std::vector<int> parent;
	std::vector<M4> rest, pose;
	std::vector<bool> enabled;
	// The expected results, computed from the fields above: each bone's matrix in skeleton space,
	// and the inverse of its chain of rests.
	std::vector<M4> skel_global, rest_global_inverse;
};

// Builds the input and the expected matrices together. Parents always have lower indices, so one
// forward pass finds each parent's product already finished.
Tree random_tree(std::mt19937 &p_rng, int p_count) {
	Tree t;
	std::uniform_real_distribution<double> u(0, 1);
	for (int i = 0; i < p_count; i++) {
		int p = i == 0 ? -1 : (int)(u(p_rng) * (i + 1)) - 1;
		// For bone 3 the draw is scaled to 0..4, cut to a whole number and lowered by one: 0.6
		// gives 2.4, then 2, then parent 1, and draws below 0.25 give -1. The minimum keeps the
		// parent below the bone even if rounding makes the draw reach 1.
		t.parent.push_back(std::min(p, i - 1));
		t.rest.push_back(random_transform(p_rng));
		t.pose.push_back(random_transform(p_rng));
		// About one bone in five is disabled.
		t.enabled.push_back(u(p_rng) > 0.2);
	}
	std::vector<M4> rest_global;
	for (int i = 0; i < p_count; i++) {
		// A disabled bone ignores its pose but still contributes its rest, so its children stay
		// where its rest puts them.
		M4 local = t.enabled[i] ? product(t.rest[i], t.pose[i]) : t.rest[i];
		int p = t.parent[i];
		t.skel_global.push_back(p < 0 ? local : product(t.skel_global[p], local));
		// The chain of rests leaves out both the poses and the enabled flags, because it describes
		// the skeleton before any posing.
		rest_global.push_back(p < 0 ? t.rest[i] : product(rest_global[p], t.rest[i]));
		t.rest_global_inverse.push_back(inverted(rest_global[i]));
	}
	return t;
}

// Puts a tree into a node through the public calls. Bones are named "b0", "b1" and so on, and
// tests rely on these names.
void load_tree(SkeletonNode *p_skel, const Tree &p_tree) {
	int n = (int)p_tree.parent.size();
	// The slots must exist first, because add_bone fills a slot and does not grow the node.
	p_skel->set_bone_count(n);
	for (int i = 0; i < n; i++) {
		// Success is shown by getting the bone's own index back. A failure here ends only this
		// function, and the calling test goes on.
		ASSERT_EQ(p_skel->add_bone(i, String("b") + String::num(i), p_tree.rest[i].to_matrix(), p_tree.parent[i]), i);
		p_skel->set_bone_pose(i, p_tree.pose[i].to_matrix());
		p_skel->set_bone_enabled(i, p_tree.enabled[i]);
	}
}

} // namespace

TEST_F(SkeletonTest, ANewNodeHasNoBonesNoResourceAndIsDirty) {
	EXPECT_EQ(skel->get_bone_count(), 0);
	EXPECT_TRUE(skel->get_skeleton().is_null());
	// 39 is 32 + 4 + 2 + 1: the post callback, enabled in the editor, in pause and in the game.
	// The normal (8) and physics (16) callbacks are off.
	EXPECT_EQ(skel->get_process_flags(), 39u);
	EXPECT_TRUE(skel->is_type("SkeletonNode") && skel->is_type("Node") && skel->is_type("IAPI_Layer") && skel->is_type("IAPI"));
	ReportCapture capture;
	// There is no resource to read from yet, and the answer is a silent identity instead of a
	// report.
	EXPECT_EQ(distance(skel->get_skeleton_bone_matrix(0), M4::identity()), 0);
	EXPECT_TRUE(capture.texts().empty());
	// The first pass makes the resource even for zero bones, which shows that a new node starts
	// out marked for a pass.
	skel->process();
	ASSERT_FALSE(skel->get_skeleton().is_null());
	EXPECT_EQ(skel->get_skeleton()->get_bone_count(), 0);
}

TEST_F(SkeletonTest, GrownBonesAreUnnamedEnabledRootsWithIdentities) {
	skel->set_bone_count(3);
	EXPECT_EQ(str(skel->get_bone_name(2)), "");
	EXPECT_EQ(skel->get_bone_parent(2), -1);
	EXPECT_TRUE(skel->is_bone_enabled(2));
	for (const Matrix4 &m : { skel->get_bone_rest(2), skel->get_bone_pose(2), skel->get_bone_skel_global(2), skel->get_bone_rest_global_inverse(2) }) {
		EXPECT_EQ(distance(m, M4::identity()), 0);
	}
	// Setting the count has already made the resource and sized it, with no pass in between.
	ASSERT_FALSE(skel->get_skeleton().is_null());
	EXPECT_EQ(skel->get_skeleton()->get_bone_count(), 3);
}

TEST_F(SkeletonTest, SkeletonAndSkinMatricesOfRandomTreesMatchTheProducts) {
	std::mt19937 rng(5);
	for (int count : { 1, 2, 5, 17, 30 }) {
		for (int round = 0; round < 4; round++) {
			Tree tree = random_tree(rng, count);
			// A new node for each round, so that no bone or mark is carried over from the tree
			// before.
			SkelRef s = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
			load_tree(s.ptr(), tree);
			s->process();
			ASSERT_EQ(s->get_skeleton()->get_bone_count(), count);
			for (int b = 0; b < count; b++) {
				EXPECT_LT(distance(s->get_bone_rest_global_inverse(b), tree.rest_global_inverse[b]), 1e-3) << count << " bones, bone " << b;
				EXPECT_LT(distance(s->get_bone_skel_global(b), tree.skel_global[b]), 1e-3) << count << " bones, bone " << b;
				// The skin matrix first takes a point out of the bone's rest position and then
				// into its posed one. It combines two results that each have their own error,
				// hence the wider tolerance.
				M4 skin = product(tree.skel_global[b], tree.rest_global_inverse[b]);
				EXPECT_LT(distance(s->get_skeleton_bone_matrix(b), skin), 2e-3) << count << " bones, bone " << b;
			}
		}
	}
}

TEST_F(SkeletonTest, BonesInTheirRestPoseGiveIdentitySkinMatrices) {
	std::mt19937 rng(6);
	Tree tree = random_tree(rng, 12);
	skel->set_bone_count(12);
	// Poses are left at identity on purpose. A bone's local matrix is then its rest whether it is
	// enabled or not, so the skeleton-space chain equals the chain of rests and cancels against
	// its inverse.
	for (int i = 0; i < 12; i++) {
		skel->add_bone(i, String::num(i), tree.rest[i].to_matrix(), tree.parent[i]);
		skel->set_bone_enabled(i, tree.enabled[i]);
	}
	skel->process();
	for (int b = 0; b < 12; b++) {
		EXPECT_LT(distance(skel->get_skeleton_bone_matrix(b), M4::identity()), 1e-4) << b;
	}
}

TEST_F(SkeletonTest, ADisabledBonePassesItsRestOnToItsChildren) {
	std::mt19937 rng(12);
	M4 r0 = random_transform(rng), r1 = random_transform(rng), p0 = random_transform(rng), p1 = random_transform(rng);
	skel->set_bone_count(2);
	skel->add_bone(0, "root", r0.to_matrix());
	skel->add_bone(1, "arm", r1.to_matrix(), 0);
	skel->set_bone_pose(0, p0.to_matrix());
	skel->set_bone_pose(1, p1.to_matrix());
	skel->process();
	// Read from the left this is the root's rest and pose, then the arm's rest and pose.
	EXPECT_LT(distance(skel->get_bone_skel_global(1), product(product(product(r0, p0), r1), p1)), 1e-4);
	skel->set_bone_enabled(0, false);
	skel->set_bone_pose(1, p1.to_matrix()); // enabling does not mark the node
	skel->process();
	// Only p0 has dropped out; r0 still moves the arm.
	EXPECT_LT(distance(skel->get_bone_skel_global(1), product(product(r0, r1), p1)), 1e-4);
}

TEST_F(SkeletonTest, TheFinalMatrixIsTheNodesWorldMatrixTimesTheSkeletonSpaceOne) {
	std::mt19937 rng(13);
	Tree tree = random_tree(rng, 6);
	load_tree(skel.ptr(), tree);
	M4 world = random_transform(rng);
	// Set before the pass; the skeleton-space matrices leave it out and get_bone_final() puts it
	// in front.
	skel->set_global_matrix(world.to_matrix());
	skel->process();
	for (int b = 0; b < 6; b++) {
		EXPECT_LT(distance(skel->get_bone_final(b), product(world, tree.skel_global[b])), 1e-3) << b;
	}
}

TEST_F(SkeletonTest, AProcessWithoutUpdateWritesTheStoredSkeletonSpaceMatrices) {
	std::mt19937 rng(14);
	M4 rest = random_transform(rng), stored = random_transform(rng);
	skel->set_bone_count(1);
	skel->add_bone(0, "b", rest.to_matrix());
	// Writes a value that a normal pass would compute from rest and pose and thereby overwrite.
	skel->set_bone_skel_global(0, stored.to_matrix());
	// Passing false skips that computation, so the stored matrix survives and only the skin
	// matrices are made from it.
	skel->process(false);
	EXPECT_LT(distance(skel->get_skeleton_bone_matrix(0), product(stored, inverted(rest))), 1e-4);
	EXPECT_LT(distance(skel->get_bone_skel_global(0), stored), 1e-6);
	// Not dirty any more: a second pass changes nothing.
	skel->set_bone_skel_global(0, M4::identity().to_matrix());
	skel->process(false);
	// Storing a skeleton-space matrix does not mark the node. Had it done so, the skin matrix
	// would now be the inverse of the rest alone.
	EXPECT_LT(distance(skel->get_skeleton_bone_matrix(0), product(stored, inverted(rest))), 1e-4);
}

TEST_F(SkeletonTest, TheProcessSignalRunsThePass) {
	skel->set_bone_count(1);
	std::mt19937 rng(15);
	M4 pose = random_transform(rng);
	skel->set_bone_pose(0, pose.to_matrix());
	// Emits the signal directly, without a main loop, for the callback that the node's default
	// flags ask for.
	skel->process_signal.call(Node::CALLBACK_FLAG_POST, 0.016f);
	// With an identity rest and no parent, the skeleton-space matrix is just the pose.
	EXPECT_LT(distance(skel->get_bone_skel_global(0), pose), 1e-6);
}

TEST_F(SkeletonTest, BoundChildrenTakeTheirBonesSkeletonSpaceMatrixAsPose) {
	std::mt19937 rng(16);
	Tree tree = random_tree(rng, 4);
	load_tree(skel.ptr(), tree);
	IRef<Node> hand = child_named("hand"), head = child_named("head");
	skel->add_child(hand);
	skel->add_child(head);
	// Binding works by reference and index or by the two names. Both forms are used here, and "b1"
	// is the name load_tree gave to bone 1.
	skel->bind_child_to_bone(hand, 3);
	skel->bind_child_to_bone("head", "b1");
	skel->process();
	// The child's pose is relative to the skeleton node, so the node's world matrix has no part in
	// it.
	EXPECT_LT(distance(hand->get_pose_matrix(), tree.skel_global[3]), 1e-3);
	EXPECT_LT(distance(head->get_pose_matrix(), tree.skel_global[1]), 1e-3);
}

TEST_F(SkeletonTest, BindingIsRefusedForStrangersAndUnknownBones) {
	skel->set_bone_count(2);
	// The bone "root" must exist, so that binding "nobody" to it can fail on the child alone.
	skel->add_bone(0, "root", Matrix4());
	IRef<Node> stranger = child_named("stranger");
	struct Case {
		std::function<void()> bind;
		const char *report;
	} cases[] = { { [&] { skel->bind_child_to_bone(stranger, 0); }, "Condition ' !has_child(p_child->get_name()) ' failed." },
		{ [&] { skel->bind_child_to_bone("nobody", "root"); }, "Condition ' !node ' failed." },
		{ [&] { skel->bind_child_to_bone(IRef<Node>(), 0); }, "Condition ' p_child.is_null() ' failed." } };
	for (const Case &c : cases) {
		// A new capture for each case, so that single() sees exactly the report of this binding.
		ReportCapture capture;
		c.bind();
		EXPECT_EQ(capture.single(), c.report);
	}
	IRef<Node> kid = child_named("kid");
	skel->add_child(kid);
	ReportCapture capture;
	// With two bones the valid indices are 0 and 1, so 2 is the first one refused. The child is a
	// real one here, which leaves the bone as the only reason in both calls.
	skel->bind_child_to_bone(kid, 2);
	skel->bind_child_to_bone("kid", "ghost");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_bone out of size (bones.size()).", "Condition ' bone == -1 ' failed." }));
}

TEST_F(SkeletonTest, AGoneBoundChildStopsThePassEveryFrame) {
	skel->set_bone_count(1);
	IRef<Node> a = child_named("a"), b = child_named("b");
	skel->add_child(a);
	skel->add_child(b);
	skel->bind_child_to_bone(a, 0);
	skel->bind_child_to_bone(b, 0);
	// Removing the child from the node leaves its binding in place.
	skel->remove_child(a);
	// The binding does not keep the child alive, and once the last reference is gone its entry
	// reads as null.
	a.clear(); // destroyed
	Matrix4 moved;
	moved.set_translation(Vector3(1, 2, 3));
	// Marks the node and gives bone 0 a matrix that b would take as its pose if the pass got that
	// far.
	skel->set_bone_pose(0, moved);
	for (int frame = 0; frame < 3; frame++) {
		ReportCapture capture;
		skel->process();
		// The pass stops before it is complete, so the node remains due for it and each further
		// call reports the same again.
		EXPECT_EQ(capture.single(), "Condition ' bound_childs[i].child.is_null() ' failed.") << frame;
	}
	// b was bound after a, and the pass stops at a's entry without reaching it.
	EXPECT_FALSE(b->has_pose_matrix());
}

TEST_F(SkeletonTest, ABoundChildWhoseBoneWasCutAwayIsReported) {
	skel->set_bone_count(3);
	IRef<Node> a = child_named("a");
	skel->add_child(a);
	skel->bind_child_to_bone(a, 2);
	// Shrinking does not drop bindings: the child is still bound to index 2 while only bone 0 is
	// left, and that shows up in the next pass.
	skel->set_bone_count(1);
	skel->set_bone_pose(0, Matrix4());
	ReportCapture capture;
	skel->process();
	EXPECT_EQ(capture.single(), "Index bone out of size (bone_count).");
}

TEST_F(SkeletonTest, AddBoneChecksTheNameAndTheParent) {
	// Bones 1 and 2 still have empty names, so adding another empty name counts as a duplicate.
	// Parent 5 is outside the three bones, parent 1 for bone 1 is the bone itself, and parent 2
	// for bone 0 lies above it.
	struct Case {
		int index;
		const char *name;
		int parent;
		const char *report;
	} cases[] = { { 1, "", 0, "Condition ' get_bone_id(p_name) != -1 ' failed. returned: -1" },
		{ 1, "arm", 5, "Index p_parent out of size (bones.size())." }, { 1, "arm", 1, "Condition ' p_parent >= p_index ' failed. returned: -1" },
		{ 0, "arm", 2, "Condition ' p_parent >= p_index ' failed. returned: -1" } };
	skel->set_bone_count(3);
	std::mt19937 rng(17);
	M4 m = random_transform(rng), r = random_transform(rng);
	ASSERT_EQ(skel->add_bone(0, "root", m.to_matrix()), 0);
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(skel->add_bone(c.index, c.name, Matrix4(), c.parent), -1) << c.report;
		EXPECT_EQ(capture.single(), c.report);
	}
	// The name "arm" is still free, so the refused calls above stored nothing.
	ASSERT_EQ(skel->add_bone(1, "arm", r.to_matrix(), 0), 1);
	// add_bone works out the inverse at once, with the parent's rest included; no pass has run.
	EXPECT_LT(distance(skel->get_bone_rest_global_inverse(1), inverted(product(m, r))), 1e-4);
	ReportCapture capture;
	EXPECT_EQ(skel->add_bone(7, "leg", Matrix4()), -1);
	EXPECT_EQ(capture.texts().size(), 1u);
}

TEST_F(SkeletonTest, AddBoneOnANodeWithoutBonesFindsNoSlot) {
	ReportCapture capture;
	// Without bones any parent other than -1 is refused by a check of its own, before the slot is
	// looked at.
	EXPECT_EQ(skel->add_bone(0, "a", Matrix4(), 3), -1);
	EXPECT_EQ(capture.single(), "Condition ' bones.size() == 0 && p_parent != -1 ' failed. returned: -1");
	capture.clear();
	// With the parent at its default the call fails on the missing slot, and the node does not
	// grow to take the bone.
	EXPECT_EQ(skel->add_bone(0, "a", Matrix4()), -1);
	EXPECT_EQ(capture.texts().size(), 1u);
	EXPECT_EQ(skel->get_bone_count(), 0);
}

TEST_F(SkeletonTest, AParentMustSitBelowItsBone) {
	skel->set_bone_count(2);
	// Pairs of bone and parent: a bone as its own parent, then a parent above its bone. Passes run
	// through the bones in index order, so a parent has to be finished first.
	for (std::pair<int, int> bad : { std::make_pair(1, 1), std::make_pair(0, 1) }) {
		ReportCapture capture;
		skel->set_bone_parent(bad.first, bad.second);
		EXPECT_EQ(capture.single(), "Condition ' p_parent >= p_bone ' failed.");
	}
	std::mt19937 rng(18);
	M4 r = random_transform(rng);
	skel->set_bone_rest(1, r.to_matrix());
	// Setting a parent is what renews the stored inverse. Bone 0 has an identity rest, so the
	// inverse is that of r with this parent as well as with none.
	skel->set_bone_parent(1, 0);
	EXPECT_EQ(skel->get_bone_parent(1), 0);
	// -1 is a valid parent and turns the bone back into a root.
	skel->set_bone_parent(1, -1);
	EXPECT_EQ(skel->get_bone_parent(1), -1);
	EXPECT_LT(distance(skel->get_bone_rest_global_inverse(1), inverted(r)), 1e-4);
	// A later rest leaves the stored inverse alone.
	skel->set_bone_rest(1, Matrix4());
	EXPECT_LT(distance(skel->get_bone_rest_global_inverse(1), inverted(r)), 1e-4);
}

TEST_F(SkeletonTest, BoneIndicesOutsideTheBonesGiveTheNeutralValues) {
	skel->set_bone_count(1);
	// One capture gathers the reports of all seven calls, six reads and one write; each must give
	// its neutral value and exactly one report.
	ReportCapture capture;
	EXPECT_EQ(str(skel->get_bone_name(1)), "");
	EXPECT_EQ(skel->get_bone_parent(-1), -1);
	EXPECT_FALSE(skel->is_bone_enabled(4));
	EXPECT_EQ(distance(skel->get_bone_pose(1), M4::identity()), 0);
	EXPECT_EQ(distance(skel->get_bone_skel_global(1), M4::identity()), 0);
	EXPECT_EQ(distance(skel->get_bone_final(1), M4::identity()), 0);
	skel->set_bone_pose(3, Matrix4());
	EXPECT_EQ(capture.texts(), std::vector<std::string>(7, "Index p_bone out of size (bones.size())."));
	capture.clear();
	EXPECT_EQ(distance(skel->get_bone_rest(1), M4::identity()), 0);
	EXPECT_EQ(capture.texts().size(), 1u);
}

TEST_F(SkeletonTest, ResetPoseClearsEveryPoseAndMarksOnlyANodeWithBones) {
	List<Variant> none;
	// Clears the mark of a new node, so that the reset is called on a clean node without bones.
	skel->process();
	skel->call("reset_pose", none);
	skel->set_bone_count(2);
	Matrix4 moved;
	moved.set_translation(Vector3(0, 1, 0));
	skel->set_bone_pose(1, moved);
	// Runs the moved pose into the skeleton-space matrix and leaves the node clean. The pass after
	// the reset can then bring back the identity only if the reset marked the node again.
	skel->process();
	EXPECT_TRUE(skel->call("reset_pose", none).is_nil());
	EXPECT_EQ(distance(skel->get_bone_pose(1), M4::identity()), 0);
	skel->process();
	EXPECT_EQ(distance(skel->get_bone_skel_global(1), M4::identity()), 0);
	List<IAPI::MethodInfo> methods;
	skel->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(str(methods[0].name), "reset_pose");
}

// The stored form -------------------------------------------------------------------

TEST_F(SkeletonTest, ThePropertyListHasTheCountFiveKeysPerBoneAndTheDisplay) {
	skel->set_bone_count(2);
	List<IAPI::PropertyInfo> list;
	skel->get_property_list(&list);
	std::vector<std::string> own;
	bool seen = false;
	for (int i = 0; i < list.size(); i++) {
		// The inherited entries come first and are skipped; from "bone_count" on everything is
		// kept, so an unexpected later entry would show.
		seen = seen || list[i].path == "bone_count";
		if (seen) {
			own.push_back(str(list[i].path));
		}
	}
	// The order serves loading from front to back: the count makes the slots before any bone key
	// needs them, and each rest comes before the parent index, whose setter renews the stored
	// inverse.
	EXPECT_EQ(own, (std::vector<std::string>{ "bone_count", "bones[0]/name", "bones[0]/pose", "bones[0]/rest", "bones[0]/parent_idx", "bones[0]/on",
						   "bones[1]/name", "bones[1]/pose", "bones[1]/rest", "bones[1]/parent_idx", "bones[1]/on", "display" }));
	EXPECT_EQ(skel->get_property_hint("bones[1]/parent_idx").type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(str(skel->get_property_hint("bones[1]/parent_idx").hint), "-1,256");
}

TEST_F(SkeletonTest, PropertiesRoundTripThroughANewNode) {
	std::mt19937 rng(19);
	Tree tree = random_tree(rng, 7);
	load_tree(skel.ptr(), tree);
	List<IAPI::PropertyInfo> list;
	skel->get_property_list(&list);
	SkelRef copy = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	for (int i = 0; i < list.size(); i++) {
		// Goes through the generic property calls alone and in list order, just as stored data
		// would be applied.
		copy->set(list[i].path, skel->get(list[i].path));
	}
	copy->process();
	for (int b = 0; b < 7; b++) {
		EXPECT_EQ(copy->get_bone_parent(b), tree.parent[b]);
		// An element of a bool vector is a proxy object, so it is cast to a plain bool for the
		// comparison.
		EXPECT_EQ(copy->is_bone_enabled(b), (bool)tree.enabled[b]);
		EXPECT_LT(distance(copy->get_bone_rest_global_inverse(b), tree.rest_global_inverse[b]), 1e-3) << b;
		EXPECT_LT(distance(copy->get_bone_skel_global(b), tree.skel_global[b]), 1e-3) << b;
	}
}

TEST_F(SkeletonTest, MalformedBoneKeysAreReportedAndIgnored) {
	skel->set_bone_count(3);
	// In order: an index beyond the three bones, a missing closing bracket, a missing slash, and
	// nothing after the slash.
	struct Case {
		const char *key, *report;
	} cases[] = { { "bones[7]/name", "Index bone out of size (get_bone_count())." }, { "bones[1/name", "Condition ' closepos==-1 ' failed." },
		{ "bones[1]name", "Condition ' sep==-1 ' failed." }, { "bones[1]/", "Condition ' var.empty() ' failed." } };
	for (const Case &c : cases) {
		ReportCapture capture;
		skel->set(c.key, "x");
		EXPECT_EQ(capture.single(), c.report) << c.key;
		// Reading takes the key apart in the same way and must give the same report, so the one
		// from the write is cleared first.
		capture.clear();
		Variant v = skel->get(c.key);
		EXPECT_TRUE(v.is_nil()) << c.key;
		EXPECT_EQ(capture.single(), c.report) << c.key;
	}
	ReportCapture capture;
	// A well-formed key with an unknown last part is ignored without a report.
	skel->set("bones[1]/color", "x");
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(SkeletonTest, AStoredBoneCountBeyondWhatTheResourceHoldsIsRefused) {
	skel->set_bone_count(2);
	// -1 is caught by the same upper bound, which takes an unsigned comparison: there -1 becomes a
	// huge number. 4096 is the first count that is too large.
	for (int bad : { -1, 4096, 1 << 30 }) {
		ReportCapture capture;
		skel->set("bone_count", bad);
		EXPECT_EQ(capture.single(), "Condition ' p_count > MAX_BONES ' failed.") << bad;
		EXPECT_EQ(skel->get_bone_count(), 2);
	}
	// The largest count accepted, and both the node and its resource take it in full.
	skel->set("bone_count", 4095);
	EXPECT_EQ(skel->get_bone_count(), 4095);
	EXPECT_EQ(skel->get_skeleton()->get_bone_count(), 4095);
}

TEST_F(SkeletonTest, AStoredParentAtOrAfterItsBoneIsRefused) {
	skel->set("bone_count", 3);
	ReportCapture capture;
	// Both refused parents, the later bone and then the bone itself, are existing bones, so it is
	// the order that is checked and not the range.
	skel->set("bones[1]/parent_idx", 2);
	skel->set("bones[1]/parent_idx", 1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' p_parent >= p_bone ' failed."));
	EXPECT_EQ(skel->get_bone_parent(1), -1);
}

TEST_F(SkeletonTest, WithoutARendererThePassStillComputesTheBones) {
	delete renderer;
	// Keeps TearDown from deleting the renderer a second time.
	renderer = nullptr;
	skel->set_bone_count(2);
	Matrix4 moved;
	moved.set_translation(Vector3(1, 0, 0));
	skel->set_bone_pose(0, moved);
	skel->set_bone_parent(1, 0);
	skel->process();
	EXPECT_TRUE(skel->get_skeleton().is_null());
	// Bone 1 has neither rest nor pose of its own, so its whole offset comes from bone 0.
	EXPECT_EQ(skel->get_bone_skel_global(1).get_translation(), Vector3(1, 0, 0));
	ReportCapture capture;
	skel->set("display", true);
	EXPECT_EQ(capture.single(), "Condition ' !visual_debug ' failed.");
	// The switch keeps its value even though no object could be made for it.
	EXPECT_TRUE(skel->get("display").get_bool());
}

// The bone display ------------------------------------------------------------------

TEST_F(SkeletonTest, SwitchingTheDisplayMakesAndRemovesOneObject) {
	skel->set("display", true);
	skel->set("display", true);
	ASSERT_EQ(renderer->indexer.live.size(), 1u);
	EXPECT_EQ(renderer->indexer.live[0]->owner.ptr(), skel.ptr());
	// With an identity world matrix the box reaches from -1 to 1 on each axis, so its size is 2.
	EXPECT_EQ(renderer->indexer.live[0]->box.pos, Vector3(-1, -1, -1));
	EXPECT_EQ(renderer->indexer.live[0]->box.size, Vector3(2, 2, 2));
	skel->set("display", false);
	EXPECT_EQ(renderer->indexer.removed, 1);
	// Switching off twice must not take the object out a second time.
	skel->set("display", false);
	EXPECT_EQ(renderer->indexer.removed, 1);
	EXPECT_FALSE(skel->get("display").get_bool());
}

TEST_F(SkeletonTest, TheDisplayBoxFollowsTheWorldMatrixAndEmptiesOnLeaving) {
	skel->set("display", true);
	scene_test::BoxIndexer::Object *o = renderer->indexer.live[0];
	std::mt19937 rng(20);
	M4 world = random_transform(rng);
	skel->set_global_matrix(world.to_matrix());
	// The box around the transformed corners, computed here.
	double lo[3] = { 1e9, 1e9, 1e9 }, hi[3] = { -1e9, -1e9, -1e9 };
	for (int c = 0; c < 8; c++) {
		// The three bits of c pick the signs of the corner: c = 5 is binary 101 and gives (1, -1,
		// 1).
		double p[3] = { (c & 1) ? 1.0 : -1.0, (c & 2) ? 1.0 : -1.0, (c & 4) ? 1.0 : -1.0 };
		for (int r = 0; r < 3; r++) {
			// The elements are stored by columns: the axes start at 0, 4 and 8 and the translation
			// at 12, so r picks the row in each.
			double v = world.e[12 + r] + world.e[r] * p[0] + world.e[4 + r] * p[1] + world.e[8 + r] * p[2];
			lo[r] = std::min(lo[r], v);
			hi[r] = std::max(hi[r], v);
		}
	}
	EXPECT_NEAR(o->box.pos.x, lo[0], 1e-5);
	EXPECT_NEAR(o->box.pos.z, lo[2], 1e-5);
	EXPECT_NEAR(o->box.size.y, hi[1] - lo[1], 1e-5);
	IRef<Node> root = iref_from_new<Node>(memnew(Node));
	root->add_child(skel);
	root->_set_inside_scene(true);
	EXPECT_GT(o->box.size.x, 0);
	root->_set_inside_scene(false);
	// Leaving the scene shrinks the box to nothing at the origin, and entering again below
	// restores it from the world matrix.
	EXPECT_EQ(o->box.size, Vector3(0, 0, 0));
	EXPECT_EQ(o->box.pos, Vector3(0, 0, 0));
	root->_set_inside_scene(true);
	EXPECT_GT(o->box.size.x, 0);
	root->take_child(skel);
}

TEST_F(SkeletonTest, TheDisplayDrawsALineToTheParentAndACrossPerBone) {
	skel->set_bone_count(3);
	Matrix4 a, b;
	a.set_translation(Vector3(0, 1, 0));
	b.set_translation(Vector3(0, 0, 2));
	skel->add_bone(0, "root", a);
	// The rest is relative to the root: (0, 1, 0) plus (0, 0, 2) puts the arm at (0, 1, 2) in
	// skeleton space.
	skel->add_bone(1, "arm", b, 0);
	skel->add_bone(2, "loose", Matrix4());
	skel->process();
	skel->set("display", true);
	scene_test::BoxIndexer::Object *o = renderer->indexer.live[0];
	o->draw.call(SpatialRenderData());
	// Drawn twice to show that the material is made on one draw and used again on the other, while
	// the lines are sent each time.
	o->draw.call(SpatialRenderData());
	EXPECT_EQ(renderer->materials_made, 1);
	// Two draws of three bones with four lines each: 2 * 3 * 4 = 24.
	ASSERT_EQ(renderer->lines.size(), 24u);
	ASSERT_FALSE(renderer->material_used.is_null());
	const RecordingMaterial *m = dynamic_cast<const RecordingMaterial *>(renderer->material_used.ptr());
	ASSERT_NE(m, nullptr);
	std::vector<std::string> keys;
	for (const auto &s : m->sets) {
		keys.push_back(s.first);
	}
	EXPECT_EQ(keys, (std::vector<std::string>{ "flags/visible", "flags/double_sided", "flags/invert_normals", "flags/shaded", "flags/draw_z",
							"flags/test_z", "flags/wireframe", "layer", "vars/transparency", "vars/shininess", "vars/line_thickness" }));
	// Entry 7 is "layer" and entry 10 "vars/line_thickness", so these indices depend on the order
	// of the keys checked above.
	EXPECT_EQ(m->sets[7].second.get_type(), Variant::INT);
	EXPECT_EQ(m->sets[10].second.get_real(), 1.0);
	const Vector3 at[3] = { Vector3(0, 1, 0), Vector3(0, 1, 2), Vector3(0, 0, 0) };
	// A bone without a parent draws its parent line to itself. That keeps four lines for each
	// bone, which the indexing below relies on.
	const Vector3 to[3] = { Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(0, 0, 0) };
	for (int bone = 0; bone < 3; bone++) {
		const Line *l = &renderer->lines[bone * 4];
		EXPECT_EQ(l[0].a, at[bone]);
		EXPECT_EQ(l[0].b, to[bone]);
		EXPECT_EQ(l[1].a, at[bone] + Vector3(0.02f, 0, 0));
		EXPECT_EQ(l[1].b, at[bone] - Vector3(0.02f, 0, 0));
		EXPECT_EQ(l[3].a, at[bone] + Vector3(0, 0, 0.02f));
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(l[i].ca, Color(255, 100, 255, 255));
			EXPECT_EQ(l[i].cb, Color(255, 100, 255, 255));
			EXPECT_FALSE(l[i].extras);
		}
	}
	// One world matrix for each draw, not one for each bone or line.
	ASSERT_EQ(renderer->world.size(), 2u);
}

TEST_F(SkeletonTest, ARefusedDisplayObjectIsReported) {
	// Makes the indexer refuse new objects, so the display fails although a renderer is there.
	renderer->indexer.can_create = false;
	ReportCapture capture;
	skel->set("display", true);
	EXPECT_EQ(capture.single(), "Condition ' !visual_debug ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "scene/nodes/skeleton_node");
}

TEST_F(SkeletonTest, DestroyingANodeWithItsDisplayOnTakesTheObjectOut) {
	skel->set("display", true);
	// Drops the last reference, which destroys the node while the renderer still exists. TearDown
	// then clears a reference that is already empty.
	skel.clear();
	EXPECT_TRUE(renderer->indexer.live.empty());
}


class SkeletonInFrameTest : public scene_test::SceneTest {};

// In a running game the pass comes with the loop's post-processing, and stops
// once the node leaves the tree.
TEST_F(SkeletonInFrameTest, TheLoopsFrameRunsThePassWhileTheNodeIsInTheScene) {
	SceneMainLoop loop;
	// The node's default flags include the game mode, so the loop's frames reach it.
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	IRef<SceneNode> root = scene_test::make_node<SceneNode>("root");
	SkelRef skeleton = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	skeleton->set_name("skeleton");
	skeleton->set_bone_count(1);
	root->add_child(skeleton);
	loop.set_scene_tree(root);

	std::mt19937 rng(31);
	M4 pose = random_transform(rng);
	skeleton->set_bone_pose(0, pose.to_matrix());
	// Setting the pose only marks the node, and its skeleton-space matrix is still the identity.
	// This also makes sure that the random pose differs enough from the identity for the next
	// check to mean something.
	EXPECT_GT(distance(skeleton->get_bone_skel_global(0), pose), 1e-3);
	loop.iteration(0.016f);
	EXPECT_LT(distance(skeleton->get_bone_skel_global(0), pose), 1e-6);

	root->remove_child(skeleton);
	M4 later = random_transform(rng);
	// The new pose marks the node again, but no frame reaches it now, so the matrix of the earlier
	// pose has to stay.
	skeleton->set_bone_pose(0, later.to_matrix());
	loop.iteration(0.016f);
	EXPECT_LT(distance(skeleton->get_bone_skel_global(0), pose), 1e-6);
	// The loop was declared first and is destroyed last, so it is made to let go of the tree while
	// everything else is still in place.
	loop.set_scene_tree(IRef<SceneNode>());
}
