// Convex polyhedron builders: boxes, prisms, plane lists and triangle lists against hand-computed solids, and degenerate or hostile input.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "collision/convex_test_support.h"

using convex_test::describe;
using convex_test::enclosed_volume;
using convex_test::has_report;
using convex_test::near;
using convex_test::same_point_set;
using convex_test::vertices_of;
using test_support::ReportCapture;

namespace {

// The square root of 3 as a float, for the corners of the three-sided and six-sided prisms.
const float S3 = 1.7320508f;

// Every face lists exactly the vertices on its plane, at least three, wound so
// that (first - third) x (first - second) points along the outward plane
// normal; every edge joins two vertices that share two faces.
std::string check_faces(const ConvexPolygonVolume &p_v) {
	// Problems are gathered rather than stopping at the first one, so a failed comparison with ""
	// prints the whole list.
	std::string problems;
	for (int f = 0; f < p_v.get_face_count(); f++) {
		Plane plane = p_v.get_face_plane(f);
		int n = p_v.get_face_index_count(f);
		int on_plane = 0;
		for (int i = 0; i < p_v.get_vertex_count(); i++) {
			float e = plane.distance_to_point(p_v.get_vertex(i));
			// Within 1e-4 a vertex counts as on the plane. Beyond that, a positive distance means
			// it sticks out of the solid, and a negative one is the normal case for the other
			// vertices.
			if (fabs(e) < 1e-4) {
				on_plane++;
			} else if (e > 0) {
				problems += "vertex " + std::to_string(i) + " in front of face " + std::to_string(f) + "; ";
			}
		}
		// Comparing the two counts catches a face that misses a corner on its plane as well as one
		// that lists too many. The continue also keeps the winding check from reading index 1 or 2
		// of a face that lacks them.
		if (n < 3 || n != on_plane) {
			problems += "face " + std::to_string(f) + " has " + std::to_string(n) + " of " + std::to_string(on_plane) + " vertices; ";
			continue;
		}
		Vector3 a = p_v.get_vertex(p_v.get_face_index(f, 0));
		Vector3 b = p_v.get_vertex(p_v.get_face_index(f, 1));
		Vector3 c = p_v.get_vertex(p_v.get_face_index(f, 2));
		// For the top of the 1, 2, 3 box, a = (2, 1, 3), b = (-2, 1, 3), c = (-2, 1, -3): (4, 0,
		// 6) x (4, 0, 0) = (0, 24, 0), which normalizes to +Y, the outward normal.
		Vector3 wound = Vector3::cross(a - c, a - b).normalize();
		if (!near(wound, plane.normal, 1e-4)) {
			problems += "face " + std::to_string(f) + " wound " + describe(wound) + " against " + describe(plane.normal) + "; ";
		}
	}
	return problems;
}

// The last argument is the distance from the origin along the normal, and the solid lies behind
// the plane: plane(-1, 0, 0, 1) is the side x = -1 and keeps x >= -1.
Plane plane(float p_x, float p_y, float p_z, float p_d) {
	return Plane(Vector3(p_x, p_y, p_z), p_d);
}

// Callers rely on the order: entry 0 is +X and entry 3 is -Y. A negative half size turns the cube
// inside out: with -1 the first two planes ask for x <= -1 and x >= 1 at once.
std::vector<Plane> cube_planes(float p_half) {
	return { plane(1, 0, 0, p_half), plane(-1, 0, 0, p_half), plane(0, 1, 0, p_half), plane(0, -1, 0, p_half),
		plane(0, 0, 1, p_half), plane(0, 0, -1, p_half) };
}

// The tests compare these as a set, so their order carries no meaning.
std::vector<Vector3> cube_corners(float p_half) {
	std::vector<Vector3> out;
	for (float x : { -p_half, p_half }) {
		for (float y : { -p_half, p_half }) {
			for (float z : { -p_half, p_half }) {
				out.push_back(Vector3(x, y, z));
			}
		}
	}
	return out;
}

// The twelve triangles of a cube of the given half size, each wound clockwise
// seen from outside: a quad p0..p3 counter-clockwise from outside gives the
// clockwise triangles (p0, p2, p1) and (p0, p3, p2).
DVector<Face3> cube_mesh(float p_half) {
	struct Side {
		Vector3 n, u, v; // u x v = n
	};
	// Two triangles per side in this order put triangles 0 and 1 on +X, 2 and 3 on -X, 4 and 5 on
	// +Y. Tests that remove or change a triangle by index depend on it.
	const Side sides[6] = {
		{ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) },
		{ Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) },
		{ Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0) },
		{ Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) },
		{ Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0) },
		{ Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0) },
	};
	DVector<Face3> mesh;
	for (const Side &s : sides) {
		Vector3 c = s.n * p_half;
		Vector3 u = s.u * p_half;
		Vector3 v = s.v * p_half;
		// On the +X side with half size 1 the corners are (1, -1, -1), (1, 1, -1), (1, 1, 1) and
		// (1, -1, 1).
		Vector3 p0 = c - u - v, p1 = c + u - v, p2 = c + u + v, p3 = c - u + v;
		mesh.push_back(Face3(p0, p2, p1));
		mesh.push_back(Face3(p0, p3, p2));
	}
	return mesh;
}

// Swapping the last two corners turns the winding round while the triangle keeps its corners and
// edges.
DVector<Face3> reversed(const DVector<Face3> &p_mesh) {
	DVector<Face3> out;
	for (int i = 0; i < p_mesh.size(); i++) {
		Face3 f = p_mesh.get(i);
		out.push_back(Face3(f.vertex[0], f.vertex[2], f.vertex[1]));
	}
	return out;
}

// One or two points left over are dropped, so callers pad their lists to a multiple of three by
// repeating points.
DVector<Face3> triangles_of_points(const std::vector<Vector3> &p_points) {
	DVector<Face3> out;
	for (size_t i = 0; i + 2 < p_points.size(); i += 3) {
		out.push_back(Face3(p_points[i], p_points[i + 1], p_points[i + 2]));
	}
	return out;
}

// A refused build must leave nothing half made, so the counts are checked along with the valid
// flag. The checks are non-fatal, so one failure doesn't hide the others.
void expect_empty(const ConvexPolygonVolume &p_v, const char *p_name) {
	EXPECT_FALSE(p_v.is_valid()) << p_name;
	EXPECT_EQ(p_v.get_face_count(), 0) << p_name;
	EXPECT_EQ(p_v.get_edge_count(), 0) << p_name;
	EXPECT_EQ(p_v.get_vertex_count(), 0) << p_name;
}

} // namespace

TEST(ConvexConstruction, BoxOfExtentsOneTwoThree) {
	ReportCapture capture;
	ConvexPolygonVolume box(Vector3(1, 2, 3));
	EXPECT_TRUE(capture.texts().empty());
	ASSERT_TRUE(box.is_valid());
	// The first two extents bound the other axis: 2 along X, 1 along Y.
	const std::vector<Vector3> expected = { Vector3(2, 1, 3), Vector3(2, 1, -3), Vector3(-2, 1, 3), Vector3(-2, 1, -3),
		Vector3(2, -1, 3), Vector3(2, -1, -3), Vector3(-2, -1, 3), Vector3(-2, -1, -3) };
	ASSERT_EQ(box.get_vertex_count(), 8);
	// The order matters here, not just the set, because the face and edge indices below refer to
	// it. Index bit 4 picks -Y, bit 2 picks -X and bit 1 picks -Z: vertex 6 is (-2, -1, 3).
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(box.get_vertex(i), expected[i]) << i;
	}
	// Faces in plane order +Y, -Y, +X, -X, +Z, -Z.
	const Vector3 normals[6] = { Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) };
	ASSERT_EQ(box.get_face_count(), 6);
	for (int f = 0; f < 6; f++) {
		EXPECT_EQ(box.get_face_index_count(f), 4) << f;
		EXPECT_TRUE(near(box.get_face_plane(f).normal, normals[f], 1e-6)) << f;
	}
	// Face 0 is the top. Going round it, neighbours differ in one coordinate: (2, 1, 3), (-2, 1,
	// 3), (-2, 1, -3), (2, 1, -3).
	EXPECT_EQ(std::vector<int>({ box.get_face_index(0, 0), box.get_face_index(0, 1), box.get_face_index(0, 2), box.get_face_index(0, 3) }),
			std::vector<int>({ 0, 2, 3, 1 }));
	// The two ends of a box edge differ in one index bit, as 5 and 7 do in bit 2. Pairs have the
	// lower index first and are sorted by it, then by the higher one.
	const int edges[12][2] = { { 0, 1 }, { 0, 2 }, { 0, 4 }, { 1, 3 }, { 1, 5 }, { 2, 3 }, { 2, 6 }, { 3, 7 }, { 4, 5 }, { 4, 6 }, { 5, 7 }, { 6, 7 } };
	ASSERT_EQ(box.get_edge_count(), 12);
	for (int e = 0; e < 12; e++) {
		EXPECT_EQ(box.get_edge_v1(e), edges[e][0]) << e;
		EXPECT_EQ(box.get_edge_v2(e), edges[e][1]) << e;
	}
	// Edge 0 joins (2, 1, 3) and (2, 1, -3). Its normal is the direction along the edge, from the
	// second end to the first, and not a vector across it.
	EXPECT_EQ(box.get_edge_normal(0), Vector3(0, 0, 1));
	EXPECT_EQ(check_faces(box), "");
	EXPECT_NEAR(enclosed_volume(box), 4 * 2 * 6, 1e-4);
}

// The radius reaches the middle of a side, not a corner. With n sides the cross-section has area n
// * r * r * tan(pi / n), so three sides at radius 1 give 5.196, and a height of 4 makes the volume
// 20.78. The two caps add to the sides: n + 2 faces and 3 * n edges.
TEST(ConvexConstruction, PrismsTouchTheirCircle) {
	struct Case {
		const char *name;
		int sides;
		float radius, half_height;
		std::vector<Vector3> corners;
		int faces, edges;
		double volume;
	};
	const std::vector<Case> cases = {
		{ "four sides: the cube -1 .. 1", 4, 1, 1, cube_corners(1), 6, 12, 8 },
		// Sides facing +Z, then turned 120 degrees towards +X each: neighbours meet at
		// x = +-sqrt(3) r, z = r, and the last two at x = 0, z = -2 r.
		{ "three sides", 3, 1, 2,
				{ Vector3(S3, 2, 1), Vector3(S3, -2, 1), Vector3(-S3, 2, 1), Vector3(-S3, -2, 1), Vector3(0, 2, -2), Vector3(0, -2, -2) },
				5, 9, 3 * sqrt(3.0) * 4 },
		{ "six sides", 6, 2, 0.5f,
				{ Vector3(2 / S3, 0.5f, 2), Vector3(2 / S3, -0.5f, 2), Vector3(-2 / S3, 0.5f, 2), Vector3(-2 / S3, -0.5f, 2),
						Vector3(4 / S3, 0.5f, 0), Vector3(4 / S3, -0.5f, 0), Vector3(-4 / S3, 0.5f, 0), Vector3(-4 / S3, -0.5f, 0),
						Vector3(2 / S3, 0.5f, -2), Vector3(2 / S3, -0.5f, -2), Vector3(-2 / S3, 0.5f, -2), Vector3(-2 / S3, -0.5f, -2) },
				8, 18, 2 * sqrt(3.0) * 4 },
	};
	for (const Case &c : cases) {
		ConvexPolygonVolume prism(c.sides, c.radius, c.half_height);
		ASSERT_TRUE(prism.is_valid()) << c.name;
		EXPECT_EQ(same_point_set(vertices_of(prism), c.corners, 1e-5), "") << c.name;
		EXPECT_EQ(prism.get_face_count(), c.faces) << c.name;
		EXPECT_EQ(prism.get_edge_count(), c.edges) << c.name;
		// The first side faces +Z, and its plane distance equals the radius, which pins down that
		// the circle touches the sides from within.
		EXPECT_TRUE(near(prism.get_face_plane(0).normal, Vector3(0, 0, 1), 1e-5)) << c.name;
		EXPECT_NEAR(prism.get_face_plane(0).d, c.radius, 1e-5) << c.name;
		EXPECT_EQ(check_faces(prism), "") << c.name;
		EXPECT_NEAR(enclosed_volume(prism), c.volume, 1e-4) << c.name;
	}
}

// Two sides face +Z and -Z and the caps +Y and -Y, so nothing bounds X and no three planes meet in
// a point. The report is therefore about missing vertices. The capture is made anew for each count
// so that single() sees one build.
TEST(ConvexConstruction, PrismsWithFewerThanThreeSidesAreEmpty) {
	for (int sides : { 2, 1, 0, -3 }) {
		ReportCapture capture;
		ConvexPolygonVolume prism(sides, 1.0f, 1.0f);
		expect_empty(prism, ("sides " + std::to_string(sides)).c_str());
		EXPECT_EQ(capture.single(), "Condition ' valid_vertices.size()==0 ' failed.") << sides;
	}
}

TEST(ConvexConstruction, ThreeNumbersWithTwoIntegersBuildNothing) {
	// With a float in second place the same numbers build the cube -1 .. 1, as in the four-sided
	// prism case. The integer there selects a different outcome, an empty volume.
	ConvexPolygonVolume v(4, 1, 1.0f);
	expect_empty(v, "int, int, float");
}

TEST(ConvexConstruction, PlaneLists) {
	struct Case {
		const char *name;
		std::vector<Plane> planes;
		// An empty list skips the comparison of corners; the counts and the volume are still
		// checked.
		std::vector<Vector3> corners; // in acceptance order
		int faces, edges;
		double volume;
	};
	std::vector<Plane> cube_and_far = cube_planes(1);
	// The cube reaches 1.732 along this normal, at (1, 1, 1), so a plane at distance 10 is far
	// from touching it.
	cube_and_far.push_back(plane(0.57735f, 0.57735f, 0.57735f, 10));
	const std::vector<Case> cases = {
		// Triples (0,1,2), (0,1,3), (0,2,3), (1,2,3) give the origin, then z, y and x.
		{ "tetrahedron", { plane(-1, 0, 0, 0), plane(0, -1, 0, 0), plane(0, 0, -1, 0), plane(0.57735027f, 0.57735027f, 0.57735027f, 0.57735027f) },
				{ Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(1, 0, 0) }, 4, 6, 1.0 / 6 },
		// A seventh plane that touches no corner gives no face.
		{ "cube and a far plane", cube_and_far, {}, 6, 12, 8 },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		ConvexPolygonVolume v(c.planes.data(), (int)c.planes.size());
		EXPECT_TRUE(capture.texts().empty()) << c.name;
		ASSERT_TRUE(v.is_valid()) << c.name;
		if (!c.corners.empty()) {
			ASSERT_EQ(v.get_vertex_count(), (int)c.corners.size()) << c.name;
			for (size_t i = 0; i < c.corners.size(); i++) {
				EXPECT_TRUE(near(v.get_vertex((int)i), c.corners[i], 1e-6)) << c.name << " " << i;
			}
		}
		EXPECT_EQ(v.get_face_count(), c.faces) << c.name;
		EXPECT_EQ(v.get_edge_count(), c.edges) << c.name;
		EXPECT_EQ(check_faces(v), "") << c.name;
		EXPECT_NEAR(enclosed_volume(v), c.volume, 1e-4) << c.name;
	}
}

TEST(ConvexConstruction, CornersJustOutsideAPlaneMoveOntoIt) {
	// A second +X plane 5e-6 inside the first: the corners on x = 1 are within
	// the tolerance of it and move onto it; the new corners there merge with them.
	std::vector<Plane> planes = cube_planes(1);
	// Appended last, so the corners on x = 1 have already been accepted when this plane comes into
	// play.
	planes.push_back(plane(1, 0, 0, 0.999995f));
	ConvexPolygonVolume v(planes.data(), (int)planes.size());
	ASSERT_TRUE(v.is_valid());
	ASSERT_EQ(v.get_vertex_count(), 8);
	for (int i = 0; i < 8; i++) {
		Vector3 p = v.get_vertex(i);
		// A corner left at x = 1 would miss by 5e-6, fifty times the allowance, so this tells
		// moved corners from unmoved ones. The allowance covers the rounding of 0.999995 to float.
		EXPECT_TRUE(p.x == -1 || fabs(p.x - 0.999995) < 1e-7) << describe(p);
	}
	// Both +X planes hold the four corners: seven faces, still twelve edges.
	EXPECT_EQ(v.get_face_count(), 7);
	// The two +X planes share four corners, yet the edges between those corners are counted once.
	EXPECT_EQ(v.get_edge_count(), 12);
}

TEST(ConvexConstruction, PlanesThatCloseNoRegionGiveNothing) {
	struct Case {
		const char *name;
		std::vector<Plane> planes;
		const char *report;
	};
	std::vector<Plane> too_many;
	// One plane above the limit, and otherwise finite, so that the count is what gets refused.
	for (int i = 0; i < ConvexPolygonVolume::MAX_BUILD_PLANES + 1; i++) {
		too_many.push_back(plane(0, 1, 0, (float)i));
	}
	std::vector<Plane> with_nan = cube_planes(1);
	// One bad number among good planes has to refuse the whole list. The distance and the normal
	// are spoilt in separate cases because either could be the part left unchecked.
	with_nan[3].d = NAN;
	std::vector<Plane> with_infinity = cube_planes(1);
	with_infinity[0].normal.x = INFINITY;
	// The expected text tells how far a build got. Bad input is named by its own condition, planes
	// with no common corner by the missing vertices, and the flat case by the volume test: there x
	// <= 0 and x >= 0 leave a square with corners but no thickness.
	const std::vector<Case> cases = {
		{ "two parallel planes", { plane(0, 1, 0, 1), plane(0, -1, 0, 1) }, "Condition ' valid_vertices.size()==0 ' failed." },
		{ "no planes", {}, "Condition ' valid_vertices.size()==0 ' failed." },
		{ "inside out", cube_planes(-1), "Condition ' valid_vertices.size()==0 ' failed." },
		{ "flat: two planes in one", { plane(1, 0, 0, 0), plane(-1, 0, 0, 0), plane(0, 1, 0, 1), plane(0, -1, 0, 1), plane(0, 0, 1, 1), plane(0, 0, -1, 1) },
				"Condition ' !encloses_volume(valid_planes, valid_vertices) ' failed." },
		{ "a NaN distance", with_nan, "Condition ' !all_finite(p_planes, p_count) ' failed." },
		{ "an infinite normal", with_infinity, "Condition ' !all_finite(p_planes, p_count) ' failed." },
		{ "too many planes", too_many, "Condition ' p_count>MAX_BUILD_PLANES ' failed." },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		ConvexPolygonVolume v(c.planes.data(), (int)c.planes.size());
		expect_empty(v, c.name);
		EXPECT_EQ(capture.single(), c.report) << c.name;
	}
	// The null test applies to a positive count. The "no planes" case above, whose data() may also
	// be null, has count 0 and so ends at the missing vertices instead.
	ReportCapture capture;
	ConvexPolygonVolume v(nullptr, 6);
	expect_empty(v, "no array");
	EXPECT_EQ(capture.single(), "Condition ' p_count>0 && !p_planes ' failed.");
}

// The two tests are independent. Reversed winding breaks convexity but leaves the mesh closed,
// while a missing triangle opens it and leaves it convex. An empty list passes both.
TEST(ConvexConstruction, GeometryTests) {
	DVector<Face3> mesh = cube_mesh(1);
	DVector<Face3> open = cube_mesh(1);
	open.remove(5);
	EXPECT_TRUE(ConvexPolygonVolume::is_geometry_convex(mesh));
	EXPECT_TRUE(ConvexPolygonVolume::is_geometry_closed(mesh));
	EXPECT_FALSE(ConvexPolygonVolume::is_geometry_convex(reversed(mesh)));
	EXPECT_TRUE(ConvexPolygonVolume::is_geometry_closed(reversed(mesh)));
	EXPECT_TRUE(ConvexPolygonVolume::is_geometry_convex(open));
	EXPECT_FALSE(ConvexPolygonVolume::is_geometry_closed(open));
	EXPECT_TRUE(ConvexPolygonVolume::is_geometry_convex(DVector<Face3>()));
	EXPECT_TRUE(ConvexPolygonVolume::is_geometry_closed(DVector<Face3>()));
	// A doubled triangle pair meets each edge twice: not closed.
	DVector<Face3> doubled = mesh;
	// The three edges of triangle 0 now belong to three triangles instead of two.
	doubled.push_back(mesh.get(0));
	EXPECT_FALSE(ConvexPolygonVolume::is_geometry_closed(doubled));
}

TEST(ConvexConstruction, TriangleListsGiveTheSameCube) {
	struct Case {
		const char *name;
		DVector<Face3> mesh;
	};
	DVector<Face3> open = cube_mesh(1);
	// Its three corners still occur in other triangles, so the hull of the remaining points is the
	// full cube.
	open.remove(5);
	const std::vector<Case> cases = {
		// The two triangles of each side merge into one plane.
		{ "closed and wound outwards", cube_mesh(1) },
		// These fail a geometry test and go through the generated hull.
		{ "wound inwards", reversed(cube_mesh(1)) },
		{ "one triangle missing", open },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		ConvexPolygonVolume v(c.mesh);
		ASSERT_TRUE(v.is_valid()) << c.name;
		EXPECT_EQ(same_point_set(vertices_of(v), cube_corners(1), 1e-5), "") << c.name;
		EXPECT_EQ(v.get_face_count(), 6) << c.name;
		// Without merging, the two triangles of a side would show up as extra faces or as faces of
		// three vertices.
		for (int f = 0; f < v.get_face_count(); f++) {
			EXPECT_EQ(v.get_face_index_count(f), 4) << c.name << " face " << f;
		}
		EXPECT_EQ(v.get_edge_count(), 12) << c.name;
		EXPECT_EQ(check_faces(v), "") << c.name;
		EXPECT_NEAR(enclosed_volume(v), 8, 1e-4) << c.name;
	}
}

TEST(ConvexConstruction, TriangleCornersSnapToTheGrid) {
	// 0.50004 lies nearer 0.5 than 0.5001 on the 0.0001 grid.
	DVector<Face3> mesh = cube_mesh(0.50004f);
	// The corners lie 0.00004 off, which is 0.4 of a grid step. The 1e-6 allowance below is
	// smaller than that, so corners that were not snapped would fail.
	ConvexPolygonVolume v(mesh);
	ASSERT_TRUE(v.is_valid());
	EXPECT_EQ(same_point_set(vertices_of(v), cube_corners(0.5f), 1e-6), "");
}

TEST(ConvexConstruction, DegenerateInputGivesAnEmptyVolume) {
	struct Case {
		const char *name;
		// A factory rather than a finished volume, so that the constructor runs inside the loop,
		// after the capture exists. The caller owns the result and releases it with memdelete, the
		// counterpart of memnew.
		std::function<ConvexPolygonVolume *()> make;
		// The match is for one report among several because a build can report skipped triples
		// before it gives up.
		const char *report; // among the reports
	};
	const char *FLAT = "Condition ' !encloses_volume(valid_planes, valid_vertices) ' failed.";
	const char *NO_PLANE = "Condition ' valid_planes.size()==0 ' failed.";
	// Nine points make three triangles. These three lists shrink the input to a point, a line and
	// a plane, where no triple of points can bound a solid.
	std::vector<Vector3> same(9, Vector3(1, 2, 3));
	std::vector<Vector3> on_a_line;
	std::vector<Vector3> in_a_plane;
	std::vector<Vector3> many;
	for (int i = 0; i < 9; i++) {
		on_a_line.push_back(Vector3(i * 0.5f, i * 0.25f, -i * 1.0f));
		in_a_plane.push_back(Vector3((float)(i % 3), 7, (float)(i / 3)));
	}
	for (int i = 0; i < 3 * 100; i++) {
		// Distinct points on a sphere, far more than a hull is built from.
		double t = i * 2.399963, z = 1 - (i + 0.5) / 150.0;
		double r = sqrt(fmax(0.0, 1 - z * z));
		many.push_back(Vector3((float)(r * cos(t)), (float)z, (float)(r * sin(t))));
	}
	DVector<Face3> with_nan = cube_mesh(1);
	Face3 bad = with_nan.get(3);
	// The triangle is copied, changed and written back; without the set the mesh would stay
	// finite.
	bad.vertex[1].y = NAN;
	with_nan.set(3, bad);
	DVector<Face3> too_many;
	// One triangle above the limit, with finite corners, so the size check is what answers.
	for (int i = 0; i < ConvexPolygonVolume::MAX_BUILD_TRIANGLES + 1; i++) {
		too_many.push_back(Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, (float)i, 1)));
	}
	// The lambdas marked [&] refer to the lists above, which live until the test ends. Box extents
	// are in the order Y, X, Z, so a first extent of 0 removes the height. The limit on prism
	// sides is two below the plane limit, leaving room for the caps. No triangles at all passes
	// both geometry tests and skips the hull path, so the report names vertices and not planes.
	const std::vector<Case> cases = {
		{ "zero-size box", [] { return memnew(ConvexPolygonVolume(Vector3(0, 0, 0))); }, FLAT },
		{ "box of no height", [] { return memnew(ConvexPolygonVolume(Vector3(0, 1, 1))); }, FLAT },
		{ "box of no depth", [] { return memnew(ConvexPolygonVolume(Vector3(1, 1, 0))); }, FLAT },
		{ "box of negative size", [] { return memnew(ConvexPolygonVolume(Vector3(-1, 1, 1))); }, "Condition ' valid_vertices.size()==0 ' failed." },
		{ "box of NaN size", [] { return memnew(ConvexPolygonVolume(Vector3(1, NAN, 1))); }, "Condition ' !all_finite(p_planes, p_count) ' failed." },
		{ "box of infinite size", [] { return memnew(ConvexPolygonVolume(Vector3(INFINITY, 1, 1))); }, "Condition ' !all_finite(p_planes, p_count) ' failed." },
		{ "prism of no radius", [] { return memnew(ConvexPolygonVolume(5, 0.0f, 1.0f)); }, FLAT },
		{ "prism of no height", [] { return memnew(ConvexPolygonVolume(5, 1.0f, 0.0f)); }, FLAT },
		{ "prism of NaN radius", [] { return memnew(ConvexPolygonVolume(5, NAN, 1.0f)); }, "Condition ' !all_finite(p_planes, p_count) ' failed." },
		{ "prism of a billion sides", [] { return memnew(ConvexPolygonVolume(1000000000, 1.0f, 1.0f)); }, "Condition ' p_sides>MAX_BUILD_PLANES - 2 ' failed." },
		{ "triangles on one point", [&] { return memnew(ConvexPolygonVolume(triangles_of_points(same))); }, NO_PLANE },
		{ "triangles on a line", [&] { return memnew(ConvexPolygonVolume(triangles_of_points(on_a_line))); }, NO_PLANE },
		{ "triangles in a plane", [&] { return memnew(ConvexPolygonVolume(triangles_of_points(in_a_plane))); }, NO_PLANE },
		{ "triangles with a NaN corner", [&] { return memnew(ConvexPolygonVolume(with_nan)); }, "Condition ' !all_finite(p_faces) ' failed." },
		{ "too many hull points", [&] { return memnew(ConvexPolygonVolume(triangles_of_points(many))); }, "Condition ' points.size()>MAX_HULL_POINTS ' failed." },
		{ "too many triangles", [&] { return memnew(ConvexPolygonVolume(too_many)); }, "Condition ' p_faces.size()>MAX_BUILD_TRIANGLES ' failed." },
		{ "no triangles", [] { return memnew(ConvexPolygonVolume(DVector<Face3>())); }, "Condition ' valid_vertices.size()==0 ' failed." },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		ConvexPolygonVolume *v = c.make();
		expect_empty(*v, c.name);
		EXPECT_TRUE(has_report(capture, c.report)) << c.name << ": " << (capture.texts().empty() ? "no report" : capture.texts()[0]);
		memdelete(v);
	}
}

TEST(ConvexConstruction, CoplanarTriplesAreReportedAndSkipped) {
	// Four points in the plane y = 0 and one above: the triples of the four
	// base points lie in one plane with every other point on one side (kept),
	// and the report of an all-coplanar triple never comes.
	std::vector<Vector3> pyramid = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0.5f, 1, 0.5f), Vector3(0, 0, 0) };
	ReportCapture capture;
	ConvexPolygonVolume v(triangles_of_points(pyramid));
	EXPECT_TRUE(capture.texts().empty());
	ASSERT_TRUE(v.is_valid());
	// Six points go in, but the origin is there twice to fill the second triangle, so five
	// vertices remain. The base is one square face: with four sides that makes 5 faces and 8
	// edges, and the volume is 1 * 1 / 3.
	EXPECT_EQ(v.get_vertex_count(), 5);
	EXPECT_EQ(v.get_face_count(), 5);
	EXPECT_EQ(v.get_edge_count(), 8);
	EXPECT_NEAR(enclosed_volume(v), 1.0 / 3, 1e-4);
	EXPECT_EQ(check_faces(v), "");

	// A flat square alone: every triple reports, and no plane is found.
	std::vector<Vector3> square = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 0, 0), Vector3(1, 0, 1) };
	// The capture is shared with the pyramid, so it is emptied to keep the list below to the
	// square's own reports.
	capture.clear();
	ConvexPolygonVolume flat(triangles_of_points(square));
	expect_empty(flat, "square");
	// The six entries hold four distinct points, which form four triples, hence four reports.
	// Counting the repeated points would give twenty.
	std::vector<std::string> expected(4, "Condition ' over==0 && under==0 ' failed. Continuing..:");
	expected.push_back("Condition ' valid_planes.size()==0 ' failed.");
	// The whole list is compared, so an extra report or a different order fails too.
	EXPECT_EQ(capture.texts(), expected);
}
