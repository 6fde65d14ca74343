// Convex polyhedron volume: support features, ranges, segments, boxes, inertia, centre, accessors, properties and the stored form's factory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collision/convex_test_support.h"
#include "types/iapi/iapi_test_support.h"

using convex_test::H;
using convex_test::R2;
using convex_test::describe;
using convex_test::has_report;
using convex_test::near;
using convex_test::placement;
using convex_test::same_point_set;
using test_support::ReportCapture;
using test_support::str;

namespace {


// The unit cube: vertices in the order the box builder gives them.
const Vector3 CUBE[8] = {
	Vector3(H, H, H), Vector3(H, H, -H), Vector3(-H, H, H), Vector3(-H, H, -H),
	Vector3(H, -H, H), Vector3(H, -H, -H), Vector3(-H, -H, H), Vector3(-H, -H, -H),
};

// Half size H on every axis. The object comes from memnew and belongs to the caller, so the tests
// that use it end with memdelete.
ConvexPolygonVolume *make_cube() {
	return memnew(ConvexPolygonVolume(Vector3(H, H, H)));
}

// Runs get_support into a local buffer and hands back just the points it reported. The count
// starts at -7, so a call that leaves it untouched yields an empty vector instead of unwritten
// points. p_max is passed on as it is and must not exceed Volume::MAX_SUPPORTS, the size of the
// buffer.
std::vector<Vector3> support(const ConvexPolygonVolume &p_volume, const Vector3 &p_direction, const Matrix4 &p_transform, int p_max) {
	Vector3 points[Volume::MAX_SUPPORTS];
	int count = -7;
	p_volume.get_support(p_direction, p_transform, points, count, p_max);
	return std::vector<Vector3>(points, points + (count > 0 ? count : 0));
}

// Needs at least three points, the first three not on one line. Points listed clockwise from
// outside give the outward normal: for the +Z face 2, 0, 4 the differences are (-1, 1, 0) and (-1,
// 0, 0), whose cross product is (0, 0, 1). The reverse order would give (0, 0, -1).
Vector3 face_normal_of(const std::vector<Vector3> &p_points) {
	return Vector3::cross(p_points[0] - p_points[2], p_points[0] - p_points[1]).normalize();
}

// A tetrahedron made through the index-list constructor and the accessors, as a script would.
ConvexPolygonVolume *make_tetrahedron(const Vector3 *p_corners) {
	// Four triangles, six edges and four corners. Only the corners are filled in below; face
	// indices and edge ends keep the zeros the constructor gave them, so a test that wants a face
	// plane has to set that face's indices first. The caller frees the result.
	int counts[4] = { 3, 3, 3, 3 };
	ConvexPolygonVolume *t = memnew(ConvexPolygonVolume(4, counts, 6, 4));
	for (int i = 0; i < 4; i++) {
		t->set_vertex(i, p_corners[i]);
	}
	return t;
}

} // namespace

// is_type has to accept the class's own name and those of its bases, yet refuse a different kind
// of volume. A box built from extents is also valid from the start, with no further calls.
TEST(ConvexPolygonVolume, AnswersItsTypeNames) {
	ConvexPolygonVolume *cube = make_cube();
	EXPECT_EQ(str(cube->get_type()), "ConvexPolygonVolume");
	for (const char *name : { "ConvexPolygonVolume", "Volume", "IAPI", "IObj" }) {
		EXPECT_TRUE(cube->is_type(name)) << name;
	}
	EXPECT_FALSE(cube->is_type("SphereVolume"));
	EXPECT_EQ(cube->get_volume_type(), Volume::CONVEX_POLYGON);
	EXPECT_FALSE(cube->is_concave());
	EXPECT_TRUE(cube->is_valid());
	memdelete(cube);
}

// Covers the three kinds of answer: a whole face when its normal is close enough to the direction,
// otherwise an edge, otherwise the single furthest vertex. For the corner direction each face
// normal gives only 0.577, below the 0.98 a face needs. The p_max cases show that a face is cut to
// its first points, but room for one gives the support vertex 0 and not the face's first point,
// vertex 2.
TEST(ConvexPolygonVolume, SupportPicksFaceEdgeOrVertex) {
	struct Case {
		const char *name;
		Vector3 direction;
		int p_max;
		std::vector<Vector3> expected; // in the order written
	};
	const std::vector<Case> cases = {
		// The +Z face (vertices 0, 2, 4, 6), clockwise seen from outside, from the
		// largest angle about its centre: measured from the axis n x (centre - vertex 0),
		// vertex 2 lies at 180 degrees, 0 at 90, 4 at 0 and 6 at -90.
		{ "face along +Z", Vector3(0, 0, 1), 32, { CUBE[2], CUBE[0], CUBE[4], CUBE[6] } },
		{ "slanted towards the face", Vector3(0.1f, 0, 1), 32, { CUBE[2], CUBE[0], CUBE[4], CUBE[6] } },
		{ "room for two", Vector3(0, 0, 1), 2, { CUBE[2], CUBE[0] } },
		{ "room for one", Vector3(0, 0, 1), 1, { CUBE[0] } },
		// No face reaches 0.98: the edge along Y through the support vertex, first vertex first.
		{ "between two faces", Vector3(R2, 0, R2), 32, { CUBE[0], CUBE[4] } },
		// Unnormalised, both faces reach 1 and the later face (+Z after +X) wins.
		{ "unnormalised between two faces", Vector3(1, 0, 1), 32, { CUBE[2], CUBE[0], CUBE[4], CUBE[6] } },
		{ "towards a corner", Vector3(0.57735f, 0.57735f, 0.57735f), 32, { CUBE[0] } },
		{ "towards the opposite corner", Vector3(-0.57735f, -0.57735f, -0.57735f), 32, { CUBE[7] } },
		// The -X face: 2, 3, 6, 7 at angles 90, 180, 0 and -90 degrees.
		{ "face along -X", Vector3(-1, 0, 0), 32, { CUBE[3], CUBE[2], CUBE[6], CUBE[7] } },
	};
	ConvexPolygonVolume *cube = make_cube();
	for (const Case &c : cases) {
		std::vector<Vector3> got = support(*cube, c.direction, Matrix4(), c.p_max);
		// Stops the test on a wrong count, since the loop below indexes both vectors by the size
		// of one.
		ASSERT_EQ(got.size(), c.expected.size()) << c.name;
		for (size_t i = 0; i < got.size(); i++) {
			EXPECT_TRUE(near(got[i], c.expected[i], 1e-6)) << c.name << " point " << i << " " << describe(got[i]);
		}
		// A winding needs three points, so the edge and vertex answers skip this check.
		if (got.size() >= 3) {
			// Clockwise from outside: (first - third) x (first - second) points out of the cube.
			Vector3 outward = face_normal_of(got);
			// Each face plane lies H from the centre, so an outward normal gives +0.5 here and a
			// reversed winding gives -0.5.
			EXPECT_NEAR(outward.dot(got[0]), H, 1e-6) << c.name << " " << describe(outward);
		}
	}
	memdelete(cube);
}

TEST(ConvexPolygonVolume, SupportIsPlacedByTheTransform) {
	// Turned a quarter about Z and moved: local +X faces world +Y, and local
	// (x, y, z) lands on (10 - y, x, z).
	ConvexPolygonVolume *cube = make_cube();
	Matrix4 m = placement(Vector3(0, 0, 1), (float)(M_PI / 2), Vector3(10, 0, 0));
	// The direction is given in world space. World +Y has to be turned back to local +X before a
	// face is chosen, while the points come back placed.
	std::vector<Vector3> got = support(*cube, Vector3(0, 1, 0), m, 32);
	// Corners (H, y, z) of the local +X face land on (10 - y, H, z): y = 0.5 gives x = 9.5 and y =
	// -0.5 gives x = 10.5.
	std::vector<Vector3> expected = { Vector3(9.5f, H, H), Vector3(9.5f, H, -H), Vector3(10.5f, H, H), Vector3(10.5f, H, -H) };
	// Compared as a set, as the order within the face is not the point here; the normal on the
	// next line still checks the winding.
	EXPECT_EQ(same_point_set(got, expected, 1e-5), "");
	EXPECT_TRUE(near(face_normal_of(got), Vector3(0, 1, 0), 1e-5));
	memdelete(cube);
}

// Zero or negative room is a quiet no-op: neither the count nor the points are touched and nothing
// is reported. A caller therefore has to initialise its count, because it is not set to 0 for it.
TEST(ConvexPolygonVolume, SupportWithoutRoomWritesNothing) {
	ConvexPolygonVolume *cube = make_cube();
	for (int p_max : { 0, -1 }) {
		// Marker values, so that any write to the outputs shows up.
		Vector3 points[2] = { Vector3(7, 7, 7), Vector3(7, 7, 7) };
		int count = 99;
		ReportCapture capture;
		cube->get_support(Vector3(0, 1, 0), Matrix4(), points, count, p_max);
		EXPECT_EQ(count, 99) << p_max;
		EXPECT_EQ(points[0], Vector3(7, 7, 7)) << p_max;
		EXPECT_TRUE(capture.texts().empty()) << p_max;
	}
	memdelete(cube);
}

// Here there is room but no vertex to choose, which is reported, unlike the call without room. The
// outputs stay as they were in both cases.
TEST(ConvexPolygonVolume, SupportOfAnEmptyVolumeReportsAndWritesNothing) {
	ConvexPolygonVolume empty;
	Vector3 points[1] = { Vector3(7, 7, 7) };
	int count = 99;
	ReportCapture capture;
	empty.get_support(Vector3(0, 1, 0), Matrix4(), points, count, 32);
	EXPECT_EQ(capture.single(), "Condition ' vert_support_idx==-1 ' failed.");
	EXPECT_EQ(count, 99);
	EXPECT_EQ(points[0], Vector3(7, 7, 7));
}

TEST(ConvexPolygonVolume, ProjectRangeCoversThePlacedVertices) {
	struct Case {
		const char *name;
		Vector3 axis;
		Matrix4 transform;
		float min, max;
	};
	// The range is the least and greatest dot product of the axis with the placed corners. Turned
	// 45 degrees, a corner reaches 0.5 * 0.7071 + 0.5 * 0.7071 = 0.7071 along X; on the diagonal
	// axis it reaches 0.6 * 0.5 + 0.8 * 0.5 = 0.7. With the axis (0, -1, 0) the y range 2.5 .. 3.5
	// turns into -3.5 .. -2.5, so min and max change places.
	const std::vector<Case> cases = {
		{ "identity along X", Vector3(1, 0, 0), Matrix4(), -H, H },
		{ "moved along X", Vector3(1, 0, 0), placement(Vector3(0, 0, 1), 0, Vector3(2, 0, 0)), 1.5f, 2.5f },
		{ "moved, other axis", Vector3(0, -1, 0), placement(Vector3(0, 0, 1), 0, Vector3(0, 3, 0)), -3.5f, -2.5f },
		{ "turned 45 degrees about Z", Vector3(1, 0, 0), placement(Vector3(0, 0, 1), (float)(M_PI / 4), Vector3()), -R2, R2 },
		{ "diagonal axis", Vector3(0.6f, 0.8f, 0), Matrix4(), -0.7f, 0.7f },
	};
	ConvexPolygonVolume *cube = make_cube();
	for (const Case &c : cases) {
		float min = 0, max = 0;
		cube->project_range(c.axis, c.transform, min, max);
		EXPECT_NEAR(min, c.min, 1e-5) << c.name;
		EXPECT_NEAR(max, c.max, 1e-5) << c.name;
	}
	memdelete(cube);
}

// Without vertices there is no range to give, and the outputs keep the caller's values. Code that
// may meet an empty volume cannot take them as a result.
TEST(ConvexPolygonVolume, ProjectRangeOfAnEmptyVolumeLeavesTheOutputs) {
	ConvexPolygonVolume empty;
	float min = 3, max = 4;
	empty.project_range(Vector3(1, 0, 0), Matrix4(), min, max);
	EXPECT_EQ(min, 3);
	EXPECT_EQ(max, 4);
}

// A hit yields the world-space entry point and the normal of the face entered. A segment that
// starts inside counts as a hit at its own start with a zero normal, so callers must not assume a
// unit normal. Running within a face plane, or stopping short of the cube, is a miss.
TEST(ConvexPolygonVolume, SegmentsEnterThroughAFaceOrMiss) {
	struct Case {
		const char *name;
		Matrix4 transform;
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	};
	// A quarter turn maps the cube onto itself, so it fills x 4.5 .. 5.5 and z -0.5 .. 0.5. A
	// segment from z = 4 to z = -4 enters at z = 0.5, through a face whose local normal is not +Z,
	// which shows that the normal is turned along with the cube.
	const Matrix4 moved = placement(Vector3(0, 1, 0), (float)(M_PI / 2), Vector3(5, 0, 0));
	const std::vector<Case> cases = {
		{ "enters through +X", Matrix4(), Vector3(2, 0, 0), Vector3(0, 0, 0), true, Vector3(H, 0, 0), Vector3(1, 0, 0) },
		{ "enters through -Y", Matrix4(), Vector3(0.1f, -3, 0.2f), Vector3(0.1f, 3, 0.2f), true, Vector3(0.1f, -H, 0.2f), Vector3(0, -1, 0) },
		{ "starts inside", Matrix4(), Vector3(0, 0, 0), Vector3(2, 0, 0), true, Vector3(0, 0, 0), Vector3(0, 0, 0) },
		{ "misses beside", Matrix4(), Vector3(2, 2, 0), Vector3(2, -2, 0), false, Vector3(), Vector3() },
		{ "ends before the cube", Matrix4(), Vector3(3, 0, 0), Vector3(1, 0, 0), false, Vector3(), Vector3() },
		{ "lies in a face plane", Matrix4(), Vector3(H, -2, 0), Vector3(H, 2, 0), false, Vector3(), Vector3() },
		// Turned a quarter about Y and moved: the entry face is the placed one.
		{ "placed cube", moved, Vector3(5, 0, 4), Vector3(5, 0, -4), true, Vector3(5, 0, H), Vector3(0, 0, 1) },
	};
	ConvexPolygonVolume *cube = make_cube();
	for (const Case &c : cases) {
		// Starting values that match no expected answer, so a hit that fails to write its outputs
		// is caught. After a miss the outputs are not compared.
		Vector3 point(9, 9, 9), normal(9, 9, 9);
		bool hit = cube->intersect_segment(c.transform, c.from, c.to, point, normal);
		EXPECT_EQ(hit, c.hit) << c.name;
		if (c.hit) {
			EXPECT_TRUE(near(point, c.point, 1e-5)) << c.name << " " << describe(point);
			EXPECT_TRUE(near(normal, c.normal, 1e-5)) << c.name << " " << describe(normal);
		}
	}
	memdelete(cube);
}

TEST(ConvexPolygonVolume, BoxInertiaAndCentre) {
	ConvexPolygonVolume *cube = make_cube();
	Rect3 box = cube->compute_AABB(Matrix4());
	EXPECT_TRUE(near(box.pos, Vector3(-H, -H, -H), 1e-6));
	EXPECT_TRUE(near(box.size, Vector3(1, 1, 1), 1e-6));
	// Turned 45 degrees about Y at (1, 2, 3): the corners reach out by half the diagonal.
	box = cube->compute_AABB(placement(Vector3(0, 1, 0), (float)(M_PI / 4), Vector3(1, 2, 3)));
	EXPECT_TRUE(near(box.pos, Vector3(1 - R2, 1.5f, 3 - R2), 1e-5)) << describe(box.pos);
	EXPECT_TRUE(near(box.size, Vector3(2 * R2, 1, 2 * R2), 1e-5)) << describe(box.size);
	// A solid box of side 1 and mass 12: (1 + 1) * 12 / 12 about every axis.
	EXPECT_TRUE(near(cube->get_local_inertia(12), Vector3(2, 2, 2), 1e-5));
	// The cube is centred on its own origin, so the turn by 1 radian has no effect and the centre
	// is the translation itself.
	EXPECT_TRUE(near(cube->get_center(placement(Vector3(0, 1, 0), 1, Vector3(4, 5, 6))), Vector3(4, 5, 6), 1e-5));
	memdelete(cube);

	// Half sizes 1, 2, 3 along X, Y, Z: sizes 2, 4, 6.
	ConvexPolygonVolume *box123 = memnew(ConvexPolygonVolume(Vector3(2, 1, 3)));
	// The constructor takes its extents in the order (y, x, z), so Vector3(2, 1, 3) is half size 1
	// along X and 2 along Y. Each axis sums the squares of the other two sizes: X gives (16 + 36)
	// / 12 = 4.33. Reading the extents as (x, y, z) would give (4 + 36) / 12 = 3.33 there.
	Vector3 inertia = box123->get_local_inertia(1);
	EXPECT_NEAR(inertia.x, (16 + 36) / 12.0, 1e-4);
	EXPECT_NEAR(inertia.y, (4 + 36) / 12.0, 1e-4);
	EXPECT_NEAR(inertia.z, (4 + 16) / 12.0, 1e-4);
	memdelete(box123);

	// With no vertices the box has zero size and the centre falls back to the translation of the
	// transform.
	ConvexPolygonVolume empty;
	EXPECT_EQ(empty.compute_AABB(placement(Vector3(0, 1, 0), 0, Vector3(1, 2, 3))).size, Vector3());
	EXPECT_EQ(empty.get_center(placement(Vector3(0, 1, 0), 0, Vector3(1, 2, 3))), Vector3(1, 2, 3));
}

TEST(ConvexPolygonVolume, CentreIncludesTheFirstVertex) {
	// Only vertex 0 reaches x = 3: the box is 0 .. 3 along X.
	const Vector3 corners[4] = { Vector3(3, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0, 0, 0) };
	// The centre is the middle of the bounding box, not the mean of the corners, which would be
	// (0.75, 0.25, 0.25). Leaving out vertex 0 would make x come out as 0. Only the vertices
	// count, so the face indices can stay unset.
	ConvexPolygonVolume *t = make_tetrahedron(corners);
	EXPECT_TRUE(near(t->get_center(Matrix4()), Vector3(1.5f, 0.5f, 0.5f), 1e-6));
	memdelete(t);
}

// A face plane is derived from the face's first three corners, so it has to follow a change to the
// indices as well as a change to the vertices they name. Each edit below is checked by reading the
// plane again.
TEST(ConvexPolygonVolume, FacePlaneFollowsIndexAndVertexEdits) {
	const Vector3 corners[4] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) };
	ConvexPolygonVolume *t = make_tetrahedron(corners);
	t->set_face_index(0, 0, 0);
	t->set_face_index(0, 1, 1);
	t->set_face_index(0, 2, 2);
	// (P0 - P2) x (P0 - P1) = (0, 0, -1) x (-1, 0, 0) = (0, 1, 0)
	Plane p = t->get_face_plane(0);
	EXPECT_TRUE(near(p.normal, Vector3(0, 1, 0), 1e-6));
	EXPECT_NEAR(p.d, 0, 1e-6);
	// Face 0 now runs through vertices 0, 1 and 3, so its plane turns from y = 0 to z = 0.
	t->set_face_index(0, 2, 3);
	// (0, -1, 0) x (-1, 0, 0) = (0, 0, -1)
	p = t->get_face_plane(0);
	EXPECT_TRUE(near(p.normal, Vector3(0, 0, -1), 1e-6)) << describe(p.normal);
	// All three corners of the face move to z = -2. The normal stays (0, 0, -1), and d is its dot
	// product with a point of the face: (0, 0, -1) . (0, 0, -2) = 2.
	t->set_vertex(0, Vector3(0, 0, -2));
	t->set_vertex(1, Vector3(1, 0, -2));
	t->set_vertex(3, Vector3(0, 1, -2));
	p = t->get_face_plane(0);
	EXPECT_NEAR(p.d, 2, 1e-6);
	memdelete(t);
}

TEST(ConvexPolygonVolume, WarpedFaceKeepsTheMeanOfItsFanNormals) {
	// One quad with its last corner lifted: the plane is the mean of its two
	// fan normals, not renormalised.
	int counts[3] = { 4, 0, 0 };
	// The constructor refuses fewer than three faces or three edges, so two faces without indices
	// come along to fill up the count.
	ConvexPolygonVolume *v = memnew(ConvexPolygonVolume(3, counts, 3, 4));
	const Vector3 corners[4] = { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(1, 1, 0) };
	for (int i = 0; i < 4; i++) {
		v->set_vertex(i, corners[i]);
		v->set_face_index(0, i, i);
	}
	// Starts after the edits, so it holds only what get_face_plane reports. The two messages
	// expected below show that this one call goes over all the faces, not just the one asked for.
	ReportCapture capture;
	Plane p = v->get_face_plane(0);
	// Fan 1: (P0 - P2) x (P0 - P1) = (-1, 0, -1) x (0, 0, -1) = (0, -1, 0).
	// Fan 2: (P0 - P3) x (P0 - P2) = (-1, -1, 0) x (-1, 0, -1) = (1, -1, -1) / sqrt 3.
	const double s = 1 / sqrt(3.0);
	// With s = 0.577 the expected normal is (0.289, -0.789, -0.289), about 0.89 long. Code that
	// uses the plane of a warped face cannot count on a unit normal.
	EXPECT_TRUE(near(p.normal, Vector3((float)(s / 2), (float)((-1 - s) / 2), (float)(-s / 2)), 1e-6)) << describe(p.normal);
	EXPECT_NEAR(p.d, 0, 1e-6);
	// The two faces without indices are reported and keep their planes.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' faces[i].index_count<3 ' failed. Continuing..:"));
	memdelete(v);
}

// An edge's direction is its first vertex minus its second, normalised, so swapping the ends flips
// the sign. Edge 0 joins vertices 0 and 1, which differ only in z: (0.5, 0.5, 0.5) - (0.5, 0.5,
// -0.5) = (0, 0, 1).
TEST(ConvexPolygonVolume, EdgeEditsRecomputeTheDirectionAtOnce) {
	ConvexPolygonVolume *cube = make_cube();
	EXPECT_TRUE(near(cube->get_edge_normal(0), Vector3(0, 0, 1), 1e-6));
	// Vertex 4 lies straight below vertex 0, so the direction turns to +Y.
	cube->set_edge_v2(0, 4);
	EXPECT_EQ(cube->get_edge_v2(0), 4);
	EXPECT_TRUE(near(cube->get_edge_normal(0), Vector3(0, 1, 0), 1e-6));
	cube->set_edge_v1(0, 2);
	// (-0.5, 0.5, 0.5) - (0.5, -0.5, 0.5) = (-1, 1, 0)
	EXPECT_TRUE(near(cube->get_edge_normal(0), Vector3(-R2, R2, 0), 1e-6));
	memdelete(cube);
}

// Each accessor checks its index before it touches an array. A refused getter gives -1, a default
// Plane or a zero vector along with one report; a refused setter leaves the volume as it was.
TEST(ConvexPolygonVolume, AccessorsOutOfRangeReportAndChangeNothing) {
	ConvexPolygonVolume *cube = make_cube();
	struct Case {
		const char *name;
		std::function<void()> run;
		const char *report;
	};
	// These texts name the argument and the limit that failed, so they have to match the
	// accessors' reports word for word.
	const char *FACE = "Index p_which out of size (face_count).";
	const char *EDGE = "Index p_which out of size (edge_count).";
	const char *VERTEX = "Index p_which out of size (vertex_count).";
	const char *VERTEX_ARG = "Index p_vertex out of size (vertex_count).";
	// The bad values sit right at the limits: 6 faces, 12 edges and 8 vertices make 6, 12 and 8
	// the first invalid indices, with negative ones for the other side. Setters that store a
	// vertex number check that number too, as a bad one would later be used to read the vertex
	// array.
	const std::vector<Case> cases = {
		{ "face index count", [&] { EXPECT_EQ(cube->get_face_index_count(6), -1); }, FACE },
		{ "face index of a bad face", [&] { EXPECT_EQ(cube->get_face_index(-1, 0), -1); }, FACE },
		{ "face index past the face", [&] { EXPECT_EQ(cube->get_face_index(0, 4), -1); }, "Index p_index out of size (faces[p_which].index_count)." },
		{ "set face index to a bad vertex", [&] { cube->set_face_index(0, 0, 8); }, VERTEX_ARG },
		{ "set face index of a bad face", [&] { cube->set_face_index(6, 0, 1); }, FACE },
		{ "face plane", [&] { EXPECT_EQ(cube->get_face_plane(6), Plane()); }, FACE },
		{ "edge v1", [&] { EXPECT_EQ(cube->get_edge_v1(12), -1); }, EDGE },
		{ "edge v2", [&] { EXPECT_EQ(cube->get_edge_v2(-1), -1); }, EDGE },
		{ "set edge v1 of a bad edge", [&] { cube->set_edge_v1(12, 0); }, EDGE },
		{ "set edge v2 to a bad vertex", [&] { cube->set_edge_v2(0, -3); }, VERTEX_ARG },
		{ "edge normal", [&] { EXPECT_EQ(cube->get_edge_normal(12), Vector3()); }, EDGE },
		{ "vertex", [&] { EXPECT_EQ(cube->get_vertex(8), Vector3()); }, VERTEX },
		{ "set vertex", [&] { cube->set_vertex(-1, Vector3(5, 5, 5)); }, VERTEX },
	};
	for (const Case &c : cases) {
		// A new capture for each case, so that single() sees the report of that case alone.
		ReportCapture capture;
		c.run();
		EXPECT_EQ(capture.single(), c.report) << c.name;
	}
	// Nothing changed: the cube still has its corners, faces and edges.
	EXPECT_EQ(same_point_set(convex_test::vertices_of(*cube), std::vector<Vector3>(CUBE, CUBE + 8), 0), "");
	// Face 0 is stored as 1, 0, 2, 3, so its first slot holds vertex 1. A refused write that still
	// went through would show here or in edge 0.
	EXPECT_EQ(cube->get_face_index(0, 0), 1);
	EXPECT_EQ(cube->get_edge_v1(0), 0);
	EXPECT_EQ(cube->get_edge_v2(0), 1);
	memdelete(cube);
}

// A refused constructor leaves an empty, invalid object with all counts at 0, which can still be
// queried and destroyed. A face may have as many indices as there are vertices but no more: 4
// indices with 3 vertices fail.
TEST(ConvexPolygonVolume, IndexListConstructorRefusesBadCounts) {
	struct Case {
		const char *name;
		int faces, edges, vertices;
		std::vector<int> counts;
		const char *report;
	};
	const std::vector<Case> cases = {
		{ "two faces", 2, 3, 3, { 3, 3 }, "Condition ' p_face_count<3 ' failed." },
		{ "two edges", 3, 2, 3, { 3, 3, 3 }, "Condition ' p_edge_count<3 ' failed." },
		{ "two vertices", 3, 3, 2, { 3, 3, 3 }, "Condition ' p_vertex_count<3 ' failed." },
		{ "negative index count", 3, 3, 3, { 3, -1, 3 }, "Condition ' p_face_indices[i]<0 || p_face_indices[i]>p_vertex_count ' failed." },
		{ "more indices than vertices", 3, 3, 3, { 3, 4, 3 }, "Condition ' p_face_indices[i]<0 || p_face_indices[i]>p_vertex_count ' failed." },
		{ "huge vertex count", 3, 3, 100000000, { 3, 3, 3 }, "Condition ' p_face_count>MAX_ELEMENTS || p_edge_count>MAX_ELEMENTS || p_vertex_count>MAX_ELEMENTS ' failed." },
		{ "huge face count", 2000000000, 3, 3, { 3, 3, 3 }, "Condition ' p_face_count>MAX_ELEMENTS || p_edge_count>MAX_ELEMENTS || p_vertex_count>MAX_ELEMENTS ' failed." },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		// The list passed for the huge face count holds just three entries, so the limits have to
		// be checked before the constructor reads any index count.
		ConvexPolygonVolume v(c.faces, c.counts.data(), c.edges, c.vertices);
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_FALSE(v.is_valid()) << c.name;
		EXPECT_EQ(v.get_face_count() + v.get_edge_count() + v.get_vertex_count(), 0) << c.name;
	}
	// Too many indices in all: 65536 faces of 65536 indices each would need 16 GB.
	std::vector<int> many(ConvexPolygonVolume::MAX_ELEMENTS, ConvexPolygonVolume::MAX_ELEMENTS);
	ReportCapture capture;
	// Each count equals the vertex count and so passes the check per face; only the sum is too
	// large. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the total has to be kept in a
	// wider type or checked while it grows.
	ConvexPolygonVolume v(ConvexPolygonVolume::MAX_ELEMENTS, many.data(), 3, ConvexPolygonVolume::MAX_ELEMENTS);
	EXPECT_EQ(capture.single(), "Condition ' total>MAX_TOTAL_INDICES ' failed.");
	EXPECT_FALSE(v.is_valid());
}

// Valid here means that the counts were accepted and the arrays exist, not that the shape makes
// sense. A face with no indices is allowed. The reads below take the last slot of face 2, the last
// edge and the last vertex, to show that the zeroing reaches the ends.
TEST(ConvexPolygonVolume, IndexListConstructorMakesZeroedGeometry) {
	int counts[4] = { 3, 0, 4, 3 };
	ConvexPolygonVolume v(4, counts, 5, 6);
	EXPECT_TRUE(v.is_valid());
	EXPECT_EQ(v.get_face_count(), 4);
	EXPECT_EQ(v.get_edge_count(), 5);
	EXPECT_EQ(v.get_vertex_count(), 6);
	EXPECT_EQ(v.get_face_index_count(1), 0);
	EXPECT_EQ(v.get_face_index_count(2), 4);
	EXPECT_EQ(v.get_face_index(2, 3), 0);
	EXPECT_EQ(v.get_edge_v2(4), 0);
	EXPECT_EQ(v.get_vertex(5), Vector3());
}

TEST(ConvexPolygonVolume, PropertyListDescribesTheStoredForm) {
	ConvexPolygonVolume *cube = make_cube();
	List<IAPI::PropertyInfo> list;
	cube->get_property_list(&list);
	std::vector<std::string> names;
	std::vector<int> types;
	std::vector<unsigned> usages;
	for (int i = 0; i < list.size(); i++) {
		names.push_back(str(list[i].path));
		types.push_back(list[i].type);
		usages.push_back(list[i].usage_flags);
	}
	// The four entries the factory asks for come first, then two per face, one per edge and one
	// per vertex: 4 + 12 + 12 + 8 = 36 for the cube.
	std::vector<std::string> expected_names = { "face_count", "vertex_count", "edge_count", "face_indices" };
	std::vector<int> expected_types = { Variant::INT, Variant::INT, Variant::INT, Variant::INT_ARRAY };
	// The usage flags are compared as plain numbers, so a change to a flag's value fails here even
	// if its name stays the same.
	std::vector<unsigned> expected_usages = { 32, 32, 32, 32 };
	for (int f = 0; f < 6; f++) {
		expected_names.push_back("faces/" + std::to_string(f) + "/plane");
		expected_types.push_back(Variant::PLANE);
		expected_usages.push_back(4);
		expected_names.push_back("faces/" + std::to_string(f) + "/indices");
		expected_types.push_back(Variant::INT_ARRAY);
		expected_usages.push_back(7);
	}
	for (int e = 0; e < 12; e++) {
		expected_names.push_back("edges/" + std::to_string(e));
		expected_types.push_back(Variant::INT_ARRAY);
		expected_usages.push_back(7);
	}
	for (int v = 0; v < 8; v++) {
		expected_names.push_back("verts/" + std::to_string(v));
		expected_types.push_back(Variant::VECTOR3);
		expected_usages.push_back(7);
	}
	EXPECT_EQ(names, expected_names);
	EXPECT_EQ(types, expected_types);
	EXPECT_EQ(usages, expected_usages);
	memdelete(cube);
}

TEST(ConvexPolygonVolume, GetAnswersEveryListedProperty) {
	ConvexPolygonVolume *cube = make_cube();
	EXPECT_EQ(cube->get("face_count").get_type(), Variant::INT);
	EXPECT_EQ(cube->get("face_count").get_int(), 6);
	EXPECT_EQ(cube->get("edge_count").get_int(), 12);
	EXPECT_EQ(cube->get("vertex_count").get_int(), 8);
	// Despite its name, this property holds the number of indices of each face, which is what the
	// index-list constructor takes. The indices themselves are under faces/N/indices.
	Variant counts = cube->get("face_indices");
	ASSERT_EQ(counts.get_type(), Variant::INT_ARRAY);
	ASSERT_EQ(counts.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(counts.array_get_int(i), 4);
	}
	// The +Y face: measured from the axis n x (centre - vertex 0), vertex 1 lies at
	// exactly 180 degrees, 0 at 90, 2 at 0 and 3 at -90.
	Variant top = cube->get("faces/0/indices");
	ASSERT_EQ(top.size(), 4);
	EXPECT_EQ(std::vector<int>({ top.array_get_int(0), top.array_get_int(1), top.array_get_int(2), top.array_get_int(3) }),
			std::vector<int>({ 1, 0, 2, 3 }));
	Variant plane = cube->get("faces/0/plane");
	ASSERT_EQ(plane.get_type(), Variant::PLANE);
	EXPECT_TRUE(near(plane.get_plane().normal, Vector3(0, 1, 0), 1e-6));
	EXPECT_NEAR(plane.get_plane().d, H, 1e-6);
	Variant edge = cube->get("edges/0");
	ASSERT_EQ(edge.size(), 2);
	EXPECT_EQ(edge.array_get_int(0), 0);
	EXPECT_EQ(edge.array_get_int(1), 1);
	EXPECT_EQ(cube->get("verts/7").get_vector3(), CUBE[7]);

	// Two kinds of failure: an unknown name gives nil without a report, so a caller can go on to
	// try other handlers, while a known path with an index past the end gives nil and a report.
	ReportCapture capture;
	EXPECT_TRUE(cube->get("faces/0/normal").is_nil());
	EXPECT_TRUE(cube->get("unknown").is_nil());
	EXPECT_TRUE(capture.texts().empty());
	struct Bad {
		const char *path;
		const char *report;
	};
	for (const Bad &b : { Bad{ "faces/6/plane", "Index index out of size (get_face_count())." },
				 Bad{ "edges/12", "Index index out of size (get_edge_count())." },
				 Bad{ "verts/8", "Index index out of size (get_vertex_count())." } }) {
		// One capture serves the whole loop, so the previous report has to go before single() can
		// be used again.
		capture.clear();
		EXPECT_TRUE(cube->get(b.path).is_nil()) << b.path;
		EXPECT_EQ(capture.single(), b.report) << b.path;
	}
	memdelete(cube);
}

TEST(ConvexPolygonVolume, SetRefusesWrongValuesAndChangesNothing) {
	ConvexPolygonVolume *cube = make_cube();
	// Three entries is the wrong length for both a cube face (4) and an edge (2), so one value
	// serves both size checks.
	DVector<int> three;
	three.push_back(1);
	three.push_back(2);
	three.push_back(3);
	Variant three_ints;
	three_ints.set_int_array(three);
	struct Case {
		const char *path;
		Variant value;
		const char *report; // "" when ignored silently
	};
	// The index is checked before the value: faces/6/indices and edges/-1 report the index even
	// though the array has the wrong length too. Planes are derived from the vertices, and the
	// counts are fixed when the object is made, so writes to them are ignored without a report,
	// just like an unknown name.
	const std::vector<Case> cases = {
		{ "faces/0/indices", Variant(5), "Condition ' p_value.get_type()!=Variant::INT_ARRAY ' failed." },
		{ "faces/0/indices", three_ints, "Condition ' p_value.size()!=get_face_index_count(index) ' failed." },
		{ "faces/6/indices", three_ints, "Index index out of size (get_face_count())." },
		{ "faces/0/plane", Variant(Plane(1, 0, 0, 9)), "" },
		{ "edges/0", Variant(1.5), "Condition ' p_value.get_type()!=Variant::INT_ARRAY ' failed." },
		{ "edges/0", three_ints, "Condition ' p_value.size()!=2 ' failed." },
		{ "edges/-1", three_ints, "Index index out of size (get_edge_count())." },
		{ "verts/8", Variant(Vector3(1, 1, 1)), "Index index out of size (get_vertex_count())." },
		{ "verts/0", Variant(3), "Condition ' p_value.get_type()!=Variant::VECTOR3 ' failed." },
		{ "face_count", Variant(3), "" },
		{ "face_indices", three_ints, "" },
		{ "something", Variant(3), "" },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		cube->set(c.path, c.value);
		if (std::string(c.report).empty()) {
			EXPECT_TRUE(capture.texts().empty()) << c.path;
		} else {
			EXPECT_EQ(capture.single(), c.report) << c.path;
		}
	}
	EXPECT_EQ(cube->get_face_count(), 6);
	EXPECT_EQ(cube->get_face_index(0, 0), 1);
	EXPECT_EQ(cube->get_edge_v2(0), 1);
	EXPECT_EQ(cube->get_vertex(0), CUBE[0]);
	// The plane written above had the normal (1, 0, 0); the face still answers with its own.
	EXPECT_TRUE(near(cube->get_face_plane(0).normal, Vector3(0, 1, 0), 1e-6));
	memdelete(cube);
}

// needs_presave takes no arguments and answers true. Any other name has to come back as nil.
TEST(ConvexPolygonVolume, NeedsPresaveIsItsOnlyMethod) {
	ConvexPolygonVolume *cube = make_cube();
	Variant r = cube->call("needs_presave", List<Variant>());
	EXPECT_EQ(r.get_type(), Variant::BOOL);
	EXPECT_TRUE(r.get_bool());
	EXPECT_TRUE(cube->call("other", List<Variant>()).is_nil());
	memdelete(cube);
}

namespace {

// TEST_F names the suite after this alias, so these tests are listed as ConvexFactory while they
// run on the StoreTest fixture.
typedef iapi_test::StoreTest ConvexFactory;

// Collects what the factory needs from an existing object: each property flagged as a creation
// parameter, keyed by its path and read through get.
Table<String, Variant> creation_params(const IAPI &p_object) {
	Table<String, Variant> params;
	List<IAPI::PropertyInfo> list;
	p_object.get_property_list(&list);
	for (int i = 0; i < list.size(); i++) {
		if (list[i].usage_flags & IAPI::PropertyInfo::USAGE_CREATION_PARAM) {
			params[list[i].path] = p_object.get(list[i].path);
		}
	}
	return params;
}

} // namespace

TEST_F(ConvexFactory, RebuildsAVolumeFromItsStoredProperties) {
	// What a database does with a stored object: the factory from the creation
	// parameters, then every stored property through set.
	ConvexPolygonVolume *prism = memnew(ConvexPolygonVolume(5, 1.5f, 0.75f));
	ASSERT_TRUE(prism->is_valid());
	// The factory can only size the arrays; their contents are filled in by the set calls below.
	// The order matters, because set refuses an index list whose length differs from the count the
	// face was made with.
	IAPIRef made = ConvexPolygonVolume::_iapi_default_instance_func("ConvexPolygonVolume", creation_params(*prism));
	ASSERT_FALSE(made.is_null());
	List<IAPI::PropertyInfo> list;
	prism->get_property_list(&list);
	for (int i = 0; i < list.size(); i++) {
		if (list[i].usage_flags & IAPI::PropertyInfo::USAGE_SERIALIZE) {
			made->set(list[i].path, prism->get(list[i].path));
		}
	}
	const ConvexPolygonVolume *copy = dynamic_cast<const ConvexPolygonVolume *>(made.ptr());
	ASSERT_TRUE(copy);
	// Tolerance 0: the coordinates travel through the properties unchanged, so any difference is
	// an error and not rounding.
	EXPECT_EQ(same_point_set(convex_test::vertices_of(*copy), convex_test::vertices_of(*prism), 0), "");
	ASSERT_EQ(copy->get_face_count(), prism->get_face_count());
	for (int f = 0; f < copy->get_face_count(); f++) {
		// Planes cannot be set, so the copy works them out from its own indices and vertices.
		// Exact equality holds because the same inputs go through the same calculation.
		EXPECT_EQ(copy->get_face_plane(f), prism->get_face_plane(f)) << f;
	}
	for (int e = 0; e < copy->get_edge_count(); e++) {
		EXPECT_EQ(copy->get_edge_normal(e), prism->get_edge_normal(e)) << e;
	}
	memdelete(prism);
}

TEST_F(ConvexFactory, RefusesIncompleteOrHostileParameters) {
	DVector<int> counts;
	for (int i = 0; i < 4; i++) {
		counts.push_back(3);
	}
	Variant four_counts;
	four_counts.set_int_array(counts);
	DVector<int> negative = counts;
	negative.set(2, -5);
	Variant negative_counts;
	negative_counts.set_int_array(negative);
	struct Case {
		const char *name;
		std::vector<std::pair<const char *, Variant> > params;
		const char *report;
	};
	// The factory's own checks return a null reference, and their report ends with this text. The
	// constructor's reports do not carry it.
	const char *NULLREF = " returned: IRef<IAPI>()";
	// Each of the four parameters is left out once, then face_indices is given the wrong type and
	// the wrong length. The length matters because the constructor takes a bare pointer: with 5
	// faces and 4 counts it would read past the end.
	const std::vector<Case> cases = {
		{ "no face count", { { "face_indices", four_counts }, { "vertex_count", 4 }, { "edge_count", 6 } }, "Condition ' !p_params.has(\"face_count\") ' failed." },
		{ "no face indices", { { "face_count", 4 }, { "vertex_count", 4 }, { "edge_count", 6 } }, "Condition ' !p_params.has(\"face_indices\") ' failed." },
		{ "no vertex count", { { "face_count", 4 }, { "face_indices", four_counts }, { "edge_count", 6 } }, "Condition ' !p_params.has(\"vertex_count\") ' failed." },
		{ "no edge count", { { "face_count", 4 }, { "face_indices", four_counts }, { "vertex_count", 4 } }, "Condition ' !p_params.has(\"edge_count\") ' failed." },
		{ "face indices not an array", { { "face_count", 4 }, { "face_indices", 3 }, { "vertex_count", 4 }, { "edge_count", 6 } },
				"Condition ' p_params.get(\"face_indices\").get_type()!=Variant::INT_ARRAY ' failed." },
		{ "fewer index counts than faces", { { "face_count", 5 }, { "face_indices", four_counts }, { "vertex_count", 4 }, { "edge_count", 6 } },
				"Condition ' indices.size()<face_count ' failed." },
	};
	for (const Case &c : cases) {
		Table<String, Variant> params;
		for (const auto &p : c.params) {
			params[p.first] = p.second;
		}
		ReportCapture capture;
		IAPIRef made = ConvexPolygonVolume::_iapi_default_instance_func("ConvexPolygonVolume", params);
		EXPECT_TRUE(made.is_null()) << c.name;
		EXPECT_EQ(capture.single(), std::string(c.report) + NULLREF) << c.name;
	}

	// Counts the constructor refuses: its own report, then the factory's.
	struct Refused {
		const char *name;
		Variant indices;
		int faces, vertices;
		const char *first;
	};
	// These parameters pass the factory's checks, for example 4 counts for 2 faces, so the
	// constructor is the one to refuse them. The factory then finds the new volume invalid,
	// reports it and returns null, which gives two reports in that order.
	for (const Refused &r : { Refused{ "negative index count", negative_counts, 4, 4, "Condition ' p_face_indices[i]<0 || p_face_indices[i]>p_vertex_count ' failed." },
				 Refused{ "two faces", four_counts, 2, 4, "Condition ' p_face_count<3 ' failed." },
				 Refused{ "huge vertex count", four_counts, 4, 2000000000, "Condition ' p_face_count>MAX_ELEMENTS || p_edge_count>MAX_ELEMENTS || p_vertex_count>MAX_ELEMENTS ' failed." } }) {
		Table<String, Variant> params;
		params["face_count"] = r.faces;
		params["face_indices"] = r.indices;
		params["vertex_count"] = r.vertices;
		params["edge_count"] = 6;
		ReportCapture capture;
		EXPECT_TRUE(ConvexPolygonVolume::_iapi_default_instance_func("ConvexPolygonVolume", params).is_null()) << r.name;
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ r.first, "Invalid Convex volume" })) << r.name;
	}
}

TEST_F(ConvexFactory, EmptyIndexListIsRefused) {
	// An INT_ARRAY cannot be empty, so the stored form holds NIL there: the type check answers first.
	Table<String, Variant> params;
	// The other parameters are acceptable, so only face_indices can cause the refusal. Its key is
	// present, which gets it past the check for missing parameters and on to the type check.
	params["face_count"] = 4;
	params["face_indices"] = Variant();
	params["vertex_count"] = 4;
	params["edge_count"] = 6;
	ReportCapture capture;
	EXPECT_TRUE(ConvexPolygonVolume::_iapi_default_instance_func("ConvexPolygonVolume", params).is_null());
	EXPECT_TRUE(has_report(capture, "Condition ' p_params.get(\"face_indices\").get_type()!=Variant::INT_ARRAY ' failed. returned: IRef<IAPI>()"));
}
