// Plane: distances, construction from points, intersections and segment clipping.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "types/dvector.h"
#include "types/math/plane.h"

using math_test::near_v;

TEST(Plane, LayoutIsNormalThenD) {
	// Three normal floats and d must pack into 16 bytes, because the indexed reads below reach d
	// as the fourth float in a row.
	EXPECT_EQ(sizeof(Plane), 16u);
	Plane p(1, 2, 3, 4);
	const float *f = &p.normal.x;
	EXPECT_EQ(f[0], 1);
	EXPECT_EQ(f[3], 4);
	Plane zero;
	EXPECT_TRUE(zero.normal.is_zero());
	EXPECT_EQ(zero.d, 0);
}

TEST(Plane, DistanceSidesAndHasPoint) {
	// The plane holds the points where normal.dot(point) equals d, so this one is y = 2, and a
	// point at y = 3 is at distance 3 - 2 = 1.
	Plane p(0, 1, 0, 2);
	EXPECT_EQ(p.distance_to_point(Vector3(5, 3, 7)), 1);
	EXPECT_TRUE(p.is_point_over(Vector3(5, 3, 7)));
	// Over is strict: a point exactly on the plane has distance 0 and is not over it.
	EXPECT_FALSE(p.is_point_over(Vector3(5, 2, 7)));
	// The default tolerance lies between the two offsets 0.000005 and 0.00002; passing 0.1 widens
	// it enough to accept 0.01.
	EXPECT_TRUE(p.has_point(Vector3(0, 2.000005f, 0)));
	EXPECT_FALSE(p.has_point(Vector3(0, 2.00002f, 0)));
	EXPECT_TRUE(p.has_point(Vector3(0, 2.01f, 0), 0.1f));
}

TEST(Plane, ConstructionFromPointAndNormal) {
	Plane p(Vector3(1, 2, 3), Vector3(0, 0, 2));
	// The normal is stored as given, not normalised, so d is the plain dot product 2 * 3 = 6.
	EXPECT_EQ(p.normal, Vector3(0, 0, 2));
	EXPECT_EQ(p.d, 6);
}

TEST(Plane, ThreePointWindings) {
	Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
	// Counter-clockwise seen from +z.
	Plane ccw(a, b, c, COUNTERCLOCKWISE);
	EXPECT_EQ(ccw.normal, Vector3(0, 0, 1));
	// Leaving the winding out means clockwise, so the same three points give the opposite normal.
	Plane cw(a, b, c);
	EXPECT_EQ(cw.normal, Vector3(0, 0, -1));
	// Edges of length 3 and 5 still have to give a unit normal; otherwise d would not come out as
	// the height 2.
	Plane lifted(Vector3(0, 0, 2), Vector3(3, 0, 2), Vector3(0, 5, 2), COUNTERCLOCKWISE);
	EXPECT_EQ(lifted.normal, Vector3(0, 0, 1));
	EXPECT_EQ(lifted.d, 2);
	EXPECT_EQ((int)CLOCKWISE, 0);
	EXPECT_EQ((int)COUNTERCLOCKWISE, 1);
}

TEST(Plane, NormalizeAndNegate) {
	// A zero normal has no length to divide by, so normalize clears d as well instead of leaving 5
	// behind.
	Plane p(0, 0, 0, 5);
	p.normalize();
	EXPECT_EQ(p, Plane(0, 0, 0, 0));
	Plane q(0, 3, 4, 10);
	// The length is sqrt(9 + 16) = 5, and d is divided along with the normal (10 / 5 = 2), so the
	// plane still holds the same points.
	q.normalize();
	EXPECT_TRUE(near_v(q.normal, Vector3(0, 0.6f, 0.8f)));
	EXPECT_FLOAT_EQ(q.d, 2);
	EXPECT_FLOAT_EQ(Plane(0, 3, 4, 0).get_length(), 5);
	Plane n = -Plane(1, 2, 3, 4);
	EXPECT_EQ(n, Plane(-1, -2, -3, -4));
}

TEST(Plane, AlmostLike) {
	Plane p(0, 1, 0, 2);
	EXPECT_TRUE(p.is_almost_like(Plane(0, 1, 0, 2.00005f)));
	EXPECT_FALSE(p.is_almost_like(Plane(0, 1, 0, 2.001f)));
	// The same d with the opposite normal is a different plane, y = -2, and must not count as
	// alike.
	EXPECT_FALSE(p.is_almost_like(Plane(0, -1, 0, 2)));
}

TEST(Plane, AnyPointAndPerpendicular) {
	EXPECT_EQ(Plane(0, 1, 0, 2).get_any_point(), Vector3(0, 2, 0));
	// The axis normals matter because a perpendicular built from a fixed helper axis would
	// collapse to zero for the normal parallel to it.
	const Vector3 normals[] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0.6f, 0.8f, 0) };
	for (const Vector3 &n : normals) {
		Vector3 r = Plane(n, 0).get_any_perpendicular_normal();
		EXPECT_NEAR(r.dot(n), 0, 1e-6);
		EXPECT_NEAR(r.length(), 1, 1e-6);
	}
	EXPECT_EQ(Plane(1, 0, 0, 0).get_any_perpendicular_normal(), Vector3(0, 1, 0));
}

TEST(Plane, ThreePlaneIntersection) {
	Vector3 r(9, 9, 9);
	EXPECT_TRUE(Plane(1, 0, 0, 1).get_intersection_with_planes(Plane(0, 1, 0, 2), Plane(0, 0, 1, 3), &r));
	EXPECT_TRUE(near_v(r, Vector3(1, 2, 3)));
	Vector3 untouched(9, 9, 9);
	// x = 1 and x = 4 are parallel and share no point, so the call fails and must leave the output
	// vector alone.
	EXPECT_FALSE(Plane(1, 0, 0, 1).get_intersection_with_planes(Plane(1, 0, 0, 4), Plane(0, 0, 1, 3), &untouched));
	EXPECT_EQ(untouched, Vector3(9, 9, 9));
}

TEST(Plane, SegmentIntersection) {
	Plane p(0, 1, 0, 2);
	Vector3 r;
	EXPECT_EQ(p.get_intersection_with_segment(Vector3(0, 3, 0), Vector3(0, 1, 0), &r), Plane::INTERSECT_POINT);
	EXPECT_EQ(r, Vector3(0, 2, 0));
	EXPECT_EQ(p.get_intersection_with_segment(Vector3(0, 5, 0), Vector3(0, 3, 0), &r), Plane::INTERSECT_NONE);
	// A segment that ends exactly on the plane still counts as a hit.
	EXPECT_EQ(p.get_intersection_with_segment(Vector3(0, 4, 0), Vector3(0, 2, 0), &r), Plane::INTERSECT_POINT);
	EXPECT_EQ(r, Vector3(0, 2, 0));
	// Parallel never answers coplanar.
	EXPECT_EQ(p.get_intersection_with_segment(Vector3(0, 2, 0), Vector3(5, 2, 0), &r), Plane::INTERSECT_NONE);
}

TEST(Plane, RayIntersection) {
	Plane p(0, 1, 0, 2);
	Vector3 r;
	// The plane lies behind this ray, which starts at y = 3 and moves up; only the downward
	// direction below reaches it.
	EXPECT_EQ(p.get_intersection_with_ray(Vector3(0, 3, 0), Vector3(0, 1, 0), &r), Plane::INTERSECT_NONE);
	EXPECT_EQ(p.get_intersection_with_ray(Vector3(0, 3, 0), Vector3(0, -1, 0), &r), Plane::INTERSECT_POINT);
	EXPECT_EQ(r, Vector3(0, 2, 0));
	EXPECT_EQ(p.get_intersection_with_ray(Vector3(0, 3, 0), Vector3(1, 0, 0), &r), Plane::INTERSECT_NONE);
}

TEST(Plane, LineIntersectionOfTheRectForm) {
	Plane p(0, 1, 0, 2);
	Vector3 r;
	EXPECT_EQ(p.get_intersection_with_rect(Vector3(1, 3, 0), Vector3(1, 0, 0), &r), Plane::INTERSECT_COPLANAR);
	EXPECT_EQ(r, Vector3(1, 3, 0));
	// The line meets the plane on either side of its start.
	EXPECT_EQ(p.get_intersection_with_rect(Vector3(0, 3, 0), Vector3(0, 1, 0), &r), Plane::INTERSECT_POINT);
	EXPECT_EQ(r, Vector3(0, 2, 0));
}

TEST(Plane, SegmentOverAndUnder) {
	Plane p(0, 1, 0, 2);
	Vector3 a(0, 0, 0), b(0, 1, 0);
	// A segment wholly on the wrong side returns false with both ends unchanged, so a and b can be
	// used again for the opposite query.
	EXPECT_FALSE(p.get_segment_over(a, b));
	EXPECT_EQ(a, Vector3(0, 0, 0));
	EXPECT_EQ(b, Vector3(0, 1, 0));
	EXPECT_TRUE(p.get_segment_under(a, b));
	Vector3 c(0, 3, 0), d(0, 4, 0);
	EXPECT_TRUE(p.get_segment_over(c, d));
	EXPECT_EQ(c, Vector3(0, 3, 0));
	EXPECT_EQ(d, Vector3(0, 4, 0));
	EXPECT_FALSE(p.get_segment_under(c, d));

	// For a crossing segment only the end on the discarded side moves, here from y = 0 up to the
	// plane at y = 2.
	Vector3 from(0, 4, 0), to(0, 0, 0);
	EXPECT_TRUE(p.get_segment_over(from, to));
	EXPECT_EQ(from, Vector3(0, 4, 0));
	EXPECT_EQ(to, Vector3(0, 2, 0));
	// The ends are clipped in place, so both must be reset before the next query.
	from = Vector3(0, 4, 0);
	to = Vector3(0, 0, 0);
	EXPECT_TRUE(p.get_segment_under(from, to));
	EXPECT_EQ(from, Vector3(0, 2, 0));
	EXPECT_EQ(to, Vector3(0, 0, 0));
	// With the direction reversed it is the start that moves; the ends are not swapped.
	from = Vector3(0, 0, 0);
	to = Vector3(0, 4, 0);
	EXPECT_TRUE(p.get_segment_over(from, to));
	EXPECT_EQ(from, Vector3(0, 2, 0));
	EXPECT_EQ(to, Vector3(0, 4, 0));
}

TEST(Plane, PlanesAndVectorsLiveInSharedArrays) {
	DVector<Plane> planes;
	planes.push_back(Plane(0, 1, 0, 2));
	planes.push_back(Plane(1, 0, 0, -1));
	DVector<Plane> copy = planes;
	// Writing to one array must not show through in the other, even though it began as a copy of
	// it.
	copy.set(0, Plane(0, 0, 1, 5));
	EXPECT_EQ(planes.get(0), Plane(0, 1, 0, 2));
	EXPECT_EQ(copy.get(0), Plane(0, 0, 1, 5));
	EXPECT_EQ(copy.get(1), Plane(1, 0, 0, -1));
	DVector<Vector3> points;
	points.resize(3);
	EXPECT_TRUE(points.get(2).is_zero());
}
