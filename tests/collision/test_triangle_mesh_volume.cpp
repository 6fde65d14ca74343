// The triangle mesh volume: its tree layout, stored form and queries on small meshes worked out by hand, segments and boxes on a large one against brute-force scans, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/mesh_test_support.h"
#include "collision/triangle_mesh_volume.h"

using collision_test::near;
using collision_test::placement;
using collision_test::translation;
using mesh_test::D3;
using mesh_test::FaceCollector;
using mesh_test::to_dvector;
using test_support::ReportCapture;

namespace {

// NaN compares unequal to everything, itself included, so the refusal tests judge by counts,
// reports and untouched outputs and never by comparing a result with NaN.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Tests on this fixture construct meshes directly. The one factory test sits on MeshFactory, whose
// base is WithStore.
class MeshTest : public collision_test::CollisionTest {};
class MeshFactory : public collision_test::WithStore {};

// A right triangle in the plane z = 0 with legs of length 1. A point (x, y) lies inside when x and
// y are not negative and x + y is at most 1: (0.25, 0.25) sums to 0.5 and is in, (0.75, 0.75) sums
// to 1.5 and is out.
const Face3 ONE(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));


// Narrows every element to float, the precision of the vertices, so that a stored array can be
// compared exactly with float literals.
std::vector<float> reals(const Variant &p_value) {
	std::vector<float> out;
	for (int i = 0; i < p_value.size(); i++) {
		out.push_back((float)p_value.array_get_real(i));
	}
	return out;
}

// The reverse of reals(). Widening a float to double loses nothing, so values that go in here and
// come back through reals() must match bit for bit, and the round-trip test can use plain
// equality.
Variant real_array(const std::vector<float> &p_values) {
	DVector<double> d;
	d.resize((int)p_values.size());
	for (size_t i = 0; i < p_values.size(); i++) {
		d.set((int)i, p_values[i]);
	}
	Variant v;
	v.set_real_array(d);
	return v;
}

// Gives a copy of one tree node. The index is a position in the tree's array, the same numbering
// that left, right and get_root_index() use.
TriangleMeshVolume::Node node(const TriangleMeshVolume &p_mesh, int p_index) {
	return p_mesh.get_aabb_tree().get(p_index);
}

} // namespace

// The smallest tree: a single leaf that is also the root, so the root index is 0 and no inner node
// exists.
TEST_F(MeshTest, OneTriangleMakesOneLeafWithTheClockwiseNormal) {
	TriangleMeshVolume mesh(to_dvector({ ONE }));
	EXPECT_EQ(mesh.get_vertex_count(), 3);
	EXPECT_EQ(mesh.get_triangle_count(), 1);
	EXPECT_EQ(mesh.get_node_count(), 1);
	EXPECT_EQ(mesh.get_root_index(), 0);
	// (V0 - V2) x (V0 - V1) = (0, -1, 0) x (-1, 0, 0).
	EXPECT_EQ(mesh.get_triangles().get(0).normal, Vector3(0, 0, -1));
	// The stored form is flat, nine numbers per triangle and three per vertex, with the corners in
	// the order they were given.
	EXPECT_EQ(reals(mesh.get("triangles")), std::vector<float>({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
	EXPECT_TRUE(mesh.is_concave());
	EXPECT_EQ(mesh.get_volume_type(), Volume::TRIANGLE_MESH);
	EXPECT_EQ(collision_test::text(mesh.get_type()), "TriangleMeshVolume");
	EXPECT_TRUE(mesh.is_type("Volume"));
}

// Six corners with two in common leave four vertices. A changed vertex merge shows up here first,
// as a count between 4 and 6.
TEST_F(MeshTest, TrianglesSharingAnEdgeShareItsVertices) {
	TriangleMeshVolume mesh(to_dvector({ ONE, Face3(Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)) }));
	EXPECT_EQ(mesh.get_vertex_count(), 4);
	// One triangle per leaf and two children per inner node give 2n - 1 nodes for n triangles: 2
	// leaves and 1 inner node here.
	EXPECT_EQ(mesh.get_node_count(), 3);
	// Children are stored before their parent, so the root is the last node.
	EXPECT_EQ(mesh.get_root_index(), 2);
	TriangleMeshVolume::Node root = node(mesh, 2);
	// A triangle index of -1 marks an inner node; its box must enclose both children.
	EXPECT_EQ(root.triangle, -1);
	EXPECT_EQ(root.aabb, Rect3(Vector3(0, 0, 0), Vector3(1, 1, 0)));
	// 0 and -0 compare equal, so they are one vertex.
	TriangleMeshVolume signed_zero(to_dvector({ ONE, Face3(Vector3(-0.0f, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)) }));
	// The second face brings one new position, (0, 0, 1). If the zeros were told apart by their
	// bits, the count would be 5.
	EXPECT_EQ(signed_zero.get_vertex_count(), 4);
}

// The four faces span 4 along X, 0.5 along Y and nothing along Z, so X is the axis to split. Four
// faces halve into two pairs and each pair into two leaves, which gives 4 leaves and 3 inner
// nodes.
TEST_F(MeshTest, TheLongestAxisSplitsTheFacesByTheirCentres) {
	std::vector<Face3> faces;
	// Along X, given out of order: centres at x = 3.33, 0.33, 2.33, 1.33.
	for (float x : { 3.0f, 0.0f, 2.0f, 1.0f }) {
		faces.push_back(Face3(Vector3(x, 0, 0), Vector3(x + 1, 0, 0), Vector3(x, 0.5f, 0)));
	}
	TriangleMeshVolume mesh(to_dvector(faces));
	ASSERT_EQ(mesh.get_node_count(), 7);
	const int kinds[7] = { 0, 0, -1, 0, 0, -1, -1 }; // leaf, leaf, inner, leaf, leaf, inner, root
	for (int i = 0; i < 7; i++) {
		// Which triangle a leaf holds does not matter here, so every index other than -1 is folded
		// to 0 before the comparison.
		EXPECT_EQ(node(mesh, i).triangle == -1 ? -1 : 0, kinds[i]) << "node " << i;
	}
	// Nodes are numbered in post-order: the left subtree takes 0 to 2, the right one 3 to 5, and
	// the root comes last at 6.
	EXPECT_EQ(node(mesh, 2).left, 0);
	EXPECT_EQ(node(mesh, 2).right, 1);
	EXPECT_EQ(node(mesh, 6).left, 2);
	EXPECT_EQ(node(mesh, 6).right, 5);
	EXPECT_EQ(mesh.get_root_index(), 6);
	// The triangles follow the leaves, left to right: ascending x.
	std::vector<float> stored = reals(mesh.get("triangles"));
	for (int i = 0; i < 4; i++) {
		// Nine numbers per triangle put the first corner's x at i * 9. The faces given with x = 3,
		// 0, 2, 1 must come back as 0, 1, 2, 3.
		EXPECT_EQ(stored[i * 9], (float)i) << "triangle " << i;
	}
}

TEST_F(MeshTest, ASegmentHitsTheTriangleFromEitherSide) {
	TriangleMeshVolume mesh(to_dvector({ ONE }));
	// The hits cross at (0.25, 0.25, 0) from both sides. A segment that begins on the plane does
	// not count as a hit, and neither does one that stops at z = 0.5.
	struct {
		const char *name;
		Vector3 from, to;
		bool hit;
	} cases[] = {
		{ "downwards", Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, -1), true },
		{ "upwards", Vector3(0.25f, 0.25f, -1), Vector3(0.25f, 0.25f, 1), true },
		{ "starting on it", Vector3(0.25f, 0.25f, 0), Vector3(0.25f, 0.25f, -1), false },
		{ "beside it", Vector3(0.75f, 0.75f, 1), Vector3(0.75f, 0.75f, -1), false },
		{ "ending before it", Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, 0.5f), false },
	};
	for (const auto &c : cases) {
		// The nines are marks no hit here could produce, so a miss that writes to the point is
		// noticed.
		Vector3 point(9, 9, 9), normal(9, 9, 9);
		EXPECT_EQ(mesh.intersect_segment(Matrix4(), c.from, c.to, point, normal), c.hit) << c.name;
		if (c.hit) {
			EXPECT_TRUE(near(point, Vector3(0.25f, 0.25f, 0))) << c.name;
			// The normal belongs to the face and is not turned towards the start of the segment:
			// it is -Z for the downward and for the upward one.
			EXPECT_EQ(normal, Vector3(0, 0, -1)) << c.name;
		} else {
			EXPECT_EQ(point, Vector3(9, 9, 9)) << c.name;
		}
	}
}

// Both triangles lie on the segment, and it is asked in both directions. A search that stopped at
// the first leaf it hit, whichever that is, would get one direction wrong.
TEST_F(MeshTest, ASegmentThroughStackedTrianglesGetsTheNearerOne) {
	Face3 low(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	// The last two corners are swapped against the lower face, which flips the normal: (-1, 0, 0)
	// x (0, -1, 0) = (0, 0, 1). The normal thus also tells which of the two was hit.
	Face3 high(Vector3(0, 0, 2), Vector3(0, 1, 2), Vector3(1, 0, 2)); // facing up
	TriangleMeshVolume mesh(to_dvector({ low, high }));
	Vector3 point, normal;
	// From z = 5 the upper face is 3 away and the lower one 5. From z = -5 the lower one is 5 away
	// and the upper one 7.
	ASSERT_TRUE(mesh.intersect_segment(Matrix4(), Vector3(0.2f, 0.2f, 5), Vector3(0.2f, 0.2f, -5), point, normal));
	EXPECT_TRUE(near(point, Vector3(0.2f, 0.2f, 2)));
	EXPECT_TRUE(near(normal, Vector3(0, 0, 1)));
	ASSERT_TRUE(mesh.intersect_segment(Matrix4(), Vector3(0.2f, 0.2f, -5), Vector3(0.2f, 0.2f, 5), point, normal));
	EXPECT_TRUE(near(point, Vector3(0.2f, 0.2f, 0)));
	EXPECT_TRUE(near(normal, Vector3(0, 0, -1)));
}

TEST_F(MeshTest, APlacedMeshAnswersInTheWorld) {
	TriangleMeshVolume mesh(to_dvector({ ONE }));
	// A quarter turn about Z, then (10, 0, 5): local (x, y, z) lands at (10 - y, x, 5 + z).
	Matrix4 m = placement(Vector3(0, 0, 1), 1.5707963f, Vector3(10, 0, 5));
	// The centre is the origin of the placement and not the middle of the triangle, which would
	// lie at about (9.67, 0.33, 5).
	EXPECT_EQ(mesh.get_center(m), Vector3(10, 0, 5));
	// The vertices land at (10, 0, 5), (10, 1, 5) and (9, 0, 5), so the box starts at (9, 0, 5)
	// and is flat in Z.
	Rect3 box = mesh.compute_AABB(m);
	EXPECT_TRUE(near(box.pos, Vector3(9, 0, 5)));
	EXPECT_TRUE(near(box.size, Vector3(1, 1, 0)));
	// A plain translation by whole numbers has no rounding, which allows an exact comparison.
	Rect3 moved = mesh.compute_AABB(translation(1, 2, 3));
	EXPECT_EQ(moved, Rect3(Vector3(1, 2, 3), Vector3(1, 1, 0)));

	float lo = 0, hi = 0;
	mesh.project_range(Vector3(1, 0, 0), m, lo, hi);
	EXPECT_NEAR(lo, 9, 1e-5);
	EXPECT_NEAR(hi, 10, 1e-5);

	Vector3 support[Volume::MAX_SUPPORTS];
	int count = 0;
	// The local vertex (0, 1, 0) lies at (9, 0, 5), the farthest towards -X.
	mesh.get_support(Vector3(-1, 0, 0), m, support, count, Volume::MAX_SUPPORTS);
	// There is room for MAX_SUPPORTS points, yet the mesh answers with a single vertex.
	ASSERT_EQ(count, 1);
	EXPECT_TRUE(near(support[0], Vector3(9, 0, 5)));
	// Of equal vertices the first wins: (0, 0, 0) and (1, 0, 0) are level along +Z.
	mesh.get_support(Vector3(0, 0, 1), Matrix4(), support, count, 1);
	EXPECT_EQ(support[0], Vector3(0, 0, 0));

	Vector3 point, normal;
	// In the mesh's frame this segment runs at x = 0.25 and y = 10 - 9.75 = 0.25, inside the
	// triangle. A turn about Z leaves the normal at -Z.
	ASSERT_TRUE(mesh.intersect_segment(m, Vector3(9.75f, 0.25f, 6), Vector3(9.75f, 0.25f, 4), point, normal));
	EXPECT_TRUE(near(point, Vector3(9.75f, 0.25f, 5)));
	EXPECT_TRUE(near(normal, Vector3(0, 0, -1)));
}

// The mesh is treated as a solid box, with mass / 12 times the sum of the squares of the two other
// sides. The face spans its box from corner to corner, so the sides can be read off its vertices.
TEST_F(MeshTest, InertiaIsThatOfTheRootBox) {
	TriangleMeshVolume mesh(to_dvector({ Face3(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 3, 4)) }));
	// Box 2 x 3 x 4, mass 6: ((9 + 16), (4 + 16), (4 + 9)) x 6 x 0.0833333.
	Vector3 inertia = mesh.get_local_inertia(6);
	// The expected values come to about 12.5, 10 and 6.5.
	EXPECT_NEAR(inertia.x, 25 * 6 * 0.0833333, 1e-4);
	EXPECT_NEAR(inertia.y, 20 * 6 * 0.0833333, 1e-4);
	EXPECT_NEAR(inertia.z, 13 * 6 * 0.0833333, 1e-4);
}

TEST_F(MeshTest, BoxQueriesCallBackEveryTriangleWhoseBoxTheyTouch) {
	TriangleMeshVolume mesh(to_dvector({ ONE }));
	// The test is box against box, and touching counts: a query starting at x = 1 meets a triangle
	// box ending there. The one from (0.8, 0.8) lies past the slanted edge, since 1.6 exceeds 1,
	// but still overlaps the triangle's box. The two misses are 0.001 apart, the X one because -2
	// + 1.999 = -0.001.
	struct {
		const char *name;
		Rect3 box;
		size_t calls;
	} cases[] = {
		{ "touching the triangle's box", Rect3(Vector3(1, 0, 0), Vector3(1, 1, 1)), 1 },
		{ "over the box's empty corner", Rect3(Vector3(0.8f, 0.8f, -1), Vector3(1, 1, 2)), 1 },
		{ "apart in Z", Rect3(Vector3(0, 0, 0.001f), Vector3(1, 1, 1)), 0 },
		{ "apart in X", Rect3(Vector3(-2, 0, 0), Vector3(1.999f, 1, 1)), 0 },
	};
	for (const auto &c : cases) {
		FaceCollector got;
		mesh.intersect_AABB_with_faces(Matrix4(), c.box, got.method());
		EXPECT_EQ(got.faces.size(), c.calls) << c.name;
	}
	FaceCollector placed;
	Matrix4 m = placement(Vector3(0, 0, 1), 1.5707963f, Vector3(10, 0, 5));
	// The query box is given in world space, and the faces and normals handed to the callback are
	// in world space too: local corner (1, 0, 0) arrives as (10, 1, 5).
	mesh.intersect_AABB_with_faces(m, Rect3(Vector3(9, 0, 4), Vector3(1, 1, 2)), placed.method());
	ASSERT_EQ(placed.faces.size(), 1u);
	EXPECT_TRUE(near(placed.faces[0].vertex[1], Vector3(10, 1, 5)));
	EXPECT_TRUE(near(placed.normals[0], Vector3(0, 0, -1)));
}

// Covers writing, reading, listing and replacing the one stored property.
TEST_F(MeshTest, TheStoredFormRebuildsTheMesh) {
	TriangleMeshVolume mesh;
	std::vector<float> values;
	// Twenty numbers make two triangles of nine, and the last two numbers are dropped. The values
	// are multiples of a half, which float holds exactly, so the round trip can be compared with
	// ==.
	for (int i = 0; i < 20; i++) {
		values.push_back((float)(i % 7) * (i % 2 ? 1.0f : -0.5f) + (float)i);
	}
	mesh.set("triangles", real_array(values));
	EXPECT_TRUE(mesh.is_configured());
	EXPECT_EQ(mesh.get_triangle_count(), 2);
	std::vector<float> back = reals(mesh.get("triangles"));
	ASSERT_EQ(back.size(), 18u);
	// The same two faces, in the leaves' order.
	std::vector<float> first(values.begin(), values.begin() + 9), second(values.begin() + 9, values.begin() + 18);
	std::vector<float> a(back.begin(), back.begin() + 9), b(back.begin() + 9, back.end());
	// The build may put either face first, but the nine numbers of a face must stay together and
	// in order.
	EXPECT_TRUE((a == first && b == second) || (a == second && b == first));

	List<IAPI::PropertyInfo> list;
	mesh.get_property_list(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(collision_test::text(list[0].path), "triangles");
	EXPECT_EQ(list[0].type, Variant::REAL_ARRAY);
	EXPECT_EQ(list[0].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT);
	EXPECT_TRUE(mesh.get("other").is_nil());

	// Any array of numbers serves, a script's table (an array of variants) among them.
	DVector<Variant> numbers;
	for (int v : { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) {
		numbers.push_back(Variant(v));
	}
	Variant listed;
	listed.set_variant_array(numbers);
	TriangleMeshVolume from_list;
	// Declared before the set call so that it would catch a report raised by reading the numbers
	// from variants.
	ReportCapture quiet;
	from_list.set("triangles", listed);
	EXPECT_TRUE(quiet.texts().empty());
	EXPECT_EQ(reals(from_list.get("triangles")), std::vector<float>({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));

	// Setting again starts over.
	mesh.set("triangles", real_array({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
	// The count falls from 2 to 1 and the root returns to 0, so nothing of the earlier triangles
	// or nodes is carried over.
	EXPECT_EQ(mesh.get_triangle_count(), 1);
	EXPECT_EQ(mesh.get_root_index(), 0);
}

// Before the triangles are set, a query must report and return an empty answer or leave its
// outputs as they were, without reading a tree that does not exist.
TEST_F(MeshTest, AnUnconfiguredMeshReportsEveryQuery) {
	TriangleMeshVolume mesh;
	ReportCapture capture;
	// The starting values 7, 5 and 4 differ from an empty answer, so a written output can be told
	// from an untouched one.
	Vector3 support[1] = { Vector3(7, 7, 7) };
	int count = 5;
	mesh.get_support(Vector3(0, 1, 0), Matrix4(), support, count, 1);
	EXPECT_EQ(count, 5);
	EXPECT_EQ(mesh.get_local_inertia(3), Vector3());
	float lo = 4, hi = 4;
	mesh.project_range(Vector3(0, 1, 0), Matrix4(), lo, hi);
	EXPECT_EQ(lo, 4);
	EXPECT_EQ(mesh.compute_AABB(Matrix4()), Rect3());
	Vector3 p, n;
	EXPECT_FALSE(mesh.intersect_segment(Matrix4(), Vector3(0, 0, 1), Vector3(0, 0, -1), p, n));
	FaceCollector got;
	mesh.intersect_AABB_with_faces(Matrix4(), Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)), got.method());
	EXPECT_TRUE(got.faces.empty());
	EXPECT_TRUE(mesh.get("triangles").is_nil());
	// The centre needs only the placement, so it is right even now and raises no report.
	EXPECT_EQ(mesh.get_center(translation(1, 2, 3)), Vector3(1, 2, 3));
	// Eight calls give six reports, in the order of the calls: reading the property and asking for
	// the centre add none. project_range tests the root index where the others test the configured
	// flag, hence its different text.
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !configured ' failed.",
									   "Condition ' !configured ' failed. returned: Vector3()",
									   "Condition ' root_idx==-1 ' failed.",
									   "Condition ' !configured ' failed. returned: AABB()",
									   "Condition ' !configured ' failed. returned: false",
									   "Condition ' !configured ' failed.",
							   }));
}

// Configured does not mean that there is a tree. These meshes pass the configured test, and the
// next check, on the tree or its root, has to stop the query.
TEST_F(MeshTest, AConfiguredMeshWithoutTrianglesReportsItsMissingTree) {
	ReportCapture capture;
	// The braces matter: with round brackets this line would declare a function instead of a mesh.
	TriangleMeshVolume empty{ DVector<Face3>() };
	TriangleMeshVolume short_list;
	// Five numbers are fewer than the nine one triangle needs, so this list holds no triangle at
	// all.
	short_list.set("triangles", real_array({ 1, 2, 3, 4, 5 }));
	EXPECT_EQ(capture.single(), "Condition ' p_faces.size()==0 ' failed. returned: -1");
	// No faces through the constructor and too few numbers through the property must end in the
	// same state.
	for (TriangleMeshVolume *mesh : { &empty, &short_list }) {
		ReportCapture queries;
		EXPECT_TRUE(mesh->is_configured());
		EXPECT_EQ(mesh->compute_AABB(Matrix4()), Rect3());
		Vector3 p, n;
		EXPECT_FALSE(mesh->intersect_segment(Matrix4(), Vector3(0, 0, 1), Vector3(0, 0, -1), p, n));
		EXPECT_EQ(queries.texts(), std::vector<std::string>({
										   "Condition ' aabb_tree.size()==0 ' failed. returned: AABB()",
										   "Condition ' root_idx==-1 ' failed. returned: false",
								   }));
	}
	// The array of no triangles is refused by the variant, which leaves it nil.
	ReportCapture read;
	EXPECT_TRUE(empty.get("triangles").is_nil());
	EXPECT_EQ(read.reports().size(), 1u);
}

// Such faces have no normal. They are dropped one by one, and the rest of the mesh is still built.
TEST_F(MeshTest, FacesWithoutAreaAreLeftOutWithAReport) {
	std::vector<Face3> faces = {
		ONE,
		Face3(Vector3(5, 5, 5), Vector3(5, 5, 5), Vector3(6, 5, 5)), // two corners in one place
		Face3(Vector3(0, 0, 3), Vector3(1, 1, 3), Vector3(2, 2, 3)), // in a line
		Face3(Vector3(0, 0, 1), Vector3(0, 1, 1), Vector3(1, 0, 1)),
	};
	ReportCapture capture;
	TriangleMeshVolume mesh(to_dvector(faces));
	EXPECT_EQ(capture.single(), "Faces without area were left out of the mesh.");
	EXPECT_EQ(mesh.get_triangle_count(), 2);
	// The two faces kept share no corner, so 6 also shows that the dropped ones added no vertices.
	EXPECT_EQ(mesh.get_vertex_count(), 6);
	EXPECT_EQ(reals(mesh.get("triangles")).size(), 18u);
	Vector3 p, n;
	// The segment passes through (1, 1, 3), the middle corner of the flattened face, and ends
	// above the kept faces at z = 1 and z = 0. A hit would mean the flattened face is still in the
	// tree.
	EXPECT_FALSE(mesh.intersect_segment(Matrix4(), Vector3(1, 1, 4), Vector3(1, 1, 2), p, n));

	ReportCapture all;
	TriangleMeshVolume none(to_dvector({ faces[1], faces[2] }));
	// Two faces are dropped under a single report. The second report comes from the build, which
	// finds nothing left to put in a tree.
	EXPECT_EQ(all.texts(), std::vector<std::string>({ "Faces without area were left out of the mesh.",
								   "Condition ' kept==0 ' failed. returned: -1" }));
	// As with an empty list, the mesh ends up configured but with no root.
	EXPECT_EQ(none.get_root_index(), -1);
	EXPECT_TRUE(none.is_configured());
}

TEST_F(MeshTest, CoordinatesThatAreNotNumbersAreRefused) {
	const float inf = std::numeric_limits<float>::infinity();
	ReportCapture capture;
	// One face has a NaN and one an infinity; both are dropped, and the sound one stays.
	TriangleMeshVolume mesh(to_dvector({ ONE, Face3(Vector3(NaN, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)),
			Face3(Vector3(0, 0, 0), Vector3(inf, 0, 0), Vector3(0, 1, 0)) }));
	EXPECT_EQ(capture.single(), "Faces with a coordinate that is not a finite number were left out of the mesh.");
	EXPECT_EQ(mesh.get_triangle_count(), 1);

	// A stored value beyond the float range is an infinity to the build.
	DVector<double> huge;
	// Nine numbers per face: the first has 1e300 as the x of its second corner, the second equals
	// ONE. The array holds doubles, so the value survives until it is narrowed to float.
	for (double v : { 0.0, 0.0, 0.0, 1e300, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0 }) {
		huge.push_back(v);
	}
	Variant stored;
	stored.set_real_array(huge);
	ReportCapture beyond;
	TriangleMeshVolume loaded;
	loaded.set("triangles", stored);
	EXPECT_EQ(beyond.single(), "Faces with a coordinate that is not a finite number were left out of the mesh.");
	EXPECT_EQ(loaded.get_triangle_count(), 1);

	// One bad number at a time, in each input of the query. Comparisons with NaN are false
	// whichever way they are written, so the inputs are checked before the walk down the tree.
	struct {
		const char *name;
		Matrix4 transform;
		Vector3 from, to;
	} segments[] = {
		{ "start", Matrix4(), Vector3(NaN, 0.25f, 1), Vector3(0.25f, 0.25f, -1) },
		{ "end", Matrix4(), Vector3(0.25f, 0.25f, 1), Vector3(0.25f, NaN, -1) },
		{ "placement", translation(0, NaN, 0), Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, -1) },
	};
	for (const auto &c : segments) {
		ReportCapture refused;
		Vector3 p(3, 3, 3), n;
		EXPECT_FALSE(mesh.intersect_segment(c.transform, c.from, c.to, p, n)) << c.name;
		EXPECT_EQ(refused.single(), "Condition ' !finite ' failed. returned: false") << c.name;
		// A refused query leaves the point alone, just as a miss does, and differs from a miss by
		// its report.
		EXPECT_EQ(p, Vector3(3, 3, 3)) << c.name;
	}
	// The same for boxes: position, size and placement are each checked, and no callback is made.
	struct {
		const char *name;
		Matrix4 transform;
		Rect3 box;
	} boxes[] = {
		{ "box corner", Matrix4(), Rect3(Vector3(NaN, 0, 0), Vector3(1, 1, 1)) },
		{ "box size", Matrix4(), Rect3(Vector3(0, 0, 0), Vector3(1, NaN, 1)) },
		{ "placement", translation(NaN, 0, 0), Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)) },
	};
	for (const auto &c : boxes) {
		ReportCapture refused;
		FaceCollector got;
		mesh.intersect_AABB_with_faces(c.transform, c.box, got.method());
		EXPECT_TRUE(got.faces.empty()) << c.name;
		EXPECT_EQ(refused.single(), "Condition ' !finite ' failed.") << c.name;
	}
}

// With no parameters the factory gives a mesh in the unconfigured state, whose root index is -1.
TEST_F(MeshFactory, MakesAnEmptyMesh) {
	Table<String, Variant> params;
	IAPIRef made = TriangleMeshVolume::_iapi_default_instance_func("TriangleMeshVolume", params);
	// The cast gives null if the object is of another type, and the pointer is used only while the
	// reference keeps the object alive.
	const TriangleMeshVolume *mesh = dynamic_cast<const TriangleMeshVolume *>(made.ptr());
	ASSERT_NE(mesh, nullptr);
	EXPECT_FALSE(mesh->is_configured());
	EXPECT_EQ(mesh->get_root_index(), -1);
}

// Segments against 5,000 triangles: the tree's answer is the nearest hit of a
// scan over every triangle.
TEST_F(MeshTest, SegmentsFindWhatAScanOfEveryTriangleFinds) {
	// The first call supplies 2,450 of the faces and the second the other 2,550.
	std::vector<Face3> faces = mesh_test::terrain_and_soup(35, 0, 1);
	std::vector<Face3> soup = mesh_test::terrain_and_soup(0, 2550, 2);
	faces.insert(faces.end(), soup.begin(), soup.end());
	ASSERT_EQ(faces.size(), 5000u);
	TriangleMeshVolume mesh(to_dvector(faces));
	// No face may be dropped here, or the scan would run over faces the mesh does not have.
	ASSERT_EQ(mesh.get_triangle_count(), 5000);

	struct {
		const char *name;
		Vector3 axis;
		float angle;
		Vector3 origin;
	} placements[] = {
		{ "at the origin", Vector3(0, 1, 0), 0, Vector3() },
		{ "turned and moved", Vector3(1, 2, 3), 0.9f, Vector3(4, -3, 7) },
	};
	// A fixed seed, so that a failing segment number can be reproduced.
	std::mt19937 random(11);
	std::uniform_real_distribution<float> coord(-12, 12);
	for (const auto &pl : placements) {
		Matrix4 m = placement(pl.axis, pl.angle, pl.origin);
		int hits = 0, misses = 0, fragile = 0;
		for (int i = 0; i < 1500; i++) {
			Vector3 from_local(coord(random), coord(random), coord(random));
			Vector3 to_local(coord(random), coord(random), coord(random));
			Vector3 from = from_local, to = to_local;
			m.transform(from);
			m.transform(to);
			// The scan works in the mesh's own frame, brought back in double.
			D3 t(m.get_translation());
			D3 axes[3] = { D3(m.get_x()), D3(m.get_y()), D3(m.get_z()) };
			// Undoes the placement by subtracting the origin and taking the dot product with each
			// axis. That is an inverse only while the axes are unit length and at right angles, so
			// a placement with scale would need another formula.
			auto local = [&](const Vector3 &p_world) {
				D3 d = D3(p_world) - t;
				return D3(axes[0].dot(d), axes[1].dot(d), axes[2].dot(d));
			};
			mesh_test::ScanResult want = mesh_test::brute_force_scan(faces, local(from), local(to));
			// Segments the scan marks as fragile are not compared. All six coordinates are drawn
			// by then, so skipping one does not shift the segments after it.
			if (want.fragile) {
				fragile++;
				continue;
			}
			Vector3 point, normal;
			bool got = mesh.intersect_segment(m, from, to, point, normal);
			std::string name = std::string(pl.name) + ", segment " + std::to_string(i);
			// A disagreement ends the test here, because the point and normal below mean something
			// only when both sides found a hit.
			ASSERT_EQ(got, want.hit) << name;
			if (!got) {
				misses++;
				continue;
			}
			hits++;
			D3 p = want.point;
			// The scan's point goes back to the world as origin plus axes times coordinates. The
			// normal below takes the axes alone, since a direction does not move with the origin.
			D3 world_point = t + axes[0] * p.x + axes[1] * p.y + axes[2] * p.z;
			D3 n = mesh_test::clockwise_normal(faces[want.triangle]);
			D3 world_normal = axes[0] * n.x + axes[1] * n.y + axes[2] * n.z;
			EXPECT_TRUE(near(point, world_point.to_float(), 2e-4f)) << name;
			EXPECT_TRUE(near(normal, world_normal.to_float(), 1e-5f)) << name;
		}
		// These bounds keep the test from passing on nothing: of 1,500 segments enough must hit,
		// enough must miss, and fewer than 30 may be skipped.
		EXPECT_GT(hits, 500) << pl.name;
		EXPECT_GT(misses, 50) << pl.name;
		EXPECT_LT(fragile, 30) << pl.name;
	}
}

// Boxes against the same mesh: at the identity, exactly the triangles whose
// own boxes overlap; placed, at least every triangle with a corner well inside.
TEST_F(MeshTest, BoxQueriesFindWhatAScanOfEveryTriangleFinds) {
	std::vector<Face3> faces = mesh_test::terrain_and_soup(35, 0, 3);
	std::vector<Face3> soup = mesh_test::terrain_and_soup(0, 2550, 4);
	faces.insert(faces.end(), soup.begin(), soup.end());
	TriangleMeshVolume mesh(to_dvector(faces));
	// Finds a face's index from its nine coordinates. This relies on two things: no two faces are
	// alike, and at the identity a face comes back with exact coordinates and its corners in the
	// same order.
	std::map<std::vector<float>, int> index_of;
	for (size_t i = 0; i < faces.size(); i++) {
		std::vector<float> key;
		for (int k = 0; k < 3; k++) {
			key.insert(key.end(), { faces[i].vertex[k].x, faces[i].vertex[k].y, faces[i].vertex[k].z });
		}
		index_of[key] = (int)i;
	}
	auto key_of = [](const Face3 &p_face) {
		std::vector<float> key;
		for (int k = 0; k < 3; k++) {
			key.insert(key.end(), { p_face.vertex[k].x, p_face.vertex[k].y, p_face.vertex[k].z });
		}
		return key;
	};

	std::mt19937 random(5);
	std::uniform_real_distribution<float> coord(-11, 11), extent(0.01f, 4);
	int compared = 0;
	for (int i = 0; i < 300; i++) {
		Vector3 lo(coord(random), coord(random), coord(random));
		Vector3 size(extent(random), extent(random), extent(random));
		std::vector<bool> want(faces.size(), false);
		bool fragile = false;
		for (size_t f = 0; f < faces.size(); f++) {
			bool overlaps = true;
			for (int a = 0; a < 3; a++) {
				double fmin = 1e30, fmax = -1e30;
				for (int k = 0; k < 3; k++) {
					double c = (&faces[f].vertex[k].x)[a];
					fmin = std::min(fmin, c);
					fmax = std::max(fmax, c);
				}
				// Added in double, so the far side of the box is not rounded to float before the
				// comparison.
				double bmin = (&lo.x)[a], bmax = (double)(&lo.x)[a] + (&size.x)[a];
				// Within 1e-4 of touching, float rounding in the mesh could decide either way. One
				// such face sets the whole box aside, even if another axis keeps the two apart.
				if (std::fabs(fmin - bmax) < 1e-4 || std::fabs(bmin - fmax) < 1e-4) {
					fragile = true;
				}
				// Strict comparisons, so boxes that just touch overlap, as in the small test
				// above.
				if (fmin > bmax || bmin > fmax) {
					overlaps = false;
				}
			}
			want[f] = overlaps;
		}
		if (fragile) {
			continue;
		}
		compared++;
		FaceCollector got;
		mesh.intersect_AABB_with_faces(Matrix4(), Rect3(lo, size), got.method());
		std::vector<bool> seen(faces.size(), false);
		for (const Face3 &f : got.faces) {
			auto found = index_of.find(key_of(f));
			ASSERT_NE(found, index_of.end()) << "box " << i;
			EXPECT_FALSE(seen[found->second]) << "box " << i << " gave triangle " << found->second << " twice";
			seen[found->second] = true;
		}
		// Comparing the full lists catches a missing triangle as well as one too many.
		EXPECT_EQ(seen, want) << "box " << i;
	}
	// Of 300 boxes more than 250 must really have been compared.
	EXPECT_GT(compared, 250);

	// From here the mesh is turned. The query may then return more faces than truly overlap, so
	// the check is limited to faces that cannot be missed.
	Matrix4 m = placement(Vector3(3, -1, 2), 2.1f, Vector3(-5, 8, 1));
	for (int i = 0; i < 100; i++) {
		Vector3 lo(coord(random), coord(random), coord(random));
		Vector3 size(extent(random), extent(random), extent(random));
		Rect3 world(lo, size);
		FaceCollector got;
		mesh.intersect_AABB_with_faces(m, world, got.method());
		// A corner well inside the world box, the face already placed.
		auto has_corner_inside = [&](const Face3 &p_face) {
			for (int k = 0; k < 3; k++) {
				// All three axes must agree for a corner to be inside. The margin of 1e-3 on each
				// side keeps rounding out of it, and the smallest extent, 0.01, still leaves 0.008
				// between the margins.
				bool in = true;
				for (int a = 0; a < 3; a++) {
					float c = (&p_face.vertex[k].x)[a];
					in = in && c > (&lo.x)[a] + 1e-3f && c < (&lo.x)[a] + (&size.x)[a] - 1e-3f;
				}
				if (in) {
					return true;
				}
			}
			return false;
		};
		size_t inside = 0;
		for (const Face3 &f : faces) {
			// The face is copied before it is placed, since transform works in place and the list
			// is used again for the next box.
			Face3 placed = f;
			for (int k = 0; k < 3; k++) {
				m.transform(placed.vertex[k]);
			}
			inside += has_corner_inside(placed) ? 1 : 0;
		}
		size_t found_inside = 0;
		for (const Face3 &f : got.faces) {
			found_inside += has_corner_inside(f) ? 1 : 0;
		}
		// Extra faces without a corner inside are not counted. A lost face lowers the number
		// found, and one with a corner inside that is returned twice raises it.
		EXPECT_EQ(found_inside, inside) << "placed box " << i;
	}
}
