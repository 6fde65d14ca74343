// Rect3: box queries, merging, intersection types, edges and segment entry.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/rect3.h"

using math_test::near_v;
using test_support::ReportCapture;

namespace {
// Many tests use this box from the origin to (1, 1, 1); those that modify a box take a copy.
const Rect3 unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
}

TEST(Rect3, LayoutIsPosThenSize) {
	// Six floats without padding, position first, so the fourth float is size.x.
	EXPECT_EQ(sizeof(Rect3), 24u);
	Rect3 r(Vector3(1, 2, 3), Vector3(4, 5, 6));
	const float *f = &r.pos.x;
	EXPECT_EQ(f[2], 3);
	EXPECT_EQ(f[3], 4);
	EXPECT_EQ(Rect3(), Rect3(Vector3(), Vector3()));
}

TEST(Rect3, EmptyAreaAndVolume) {
	EXPECT_FALSE(unit.is_empty_area());
	EXPECT_TRUE(Rect3(Vector3(), Vector3(1, 0, 1)).is_empty_area());
	// A negative size counts as empty just like a zero one.
	EXPECT_TRUE(Rect3(Vector3(), Vector3(1, 1, -1)).is_empty_area());
	// get_area multiplies all three sizes, 2 * 3 * 4 = 24, so it is a volume.
	EXPECT_EQ(Rect3(Vector3(), Vector3(2, 3, 4)).get_area(), 24);
}

TEST(Rect3, LongestAxisAndTies) {
	struct Case {
		Vector3 size;
		int axis;
	};
	// Equal sizes go to the lowest axis index: (2, 2, 1) gives x and (1, 2, 2) gives y.
	const Case cases[] = {
		{ Vector3(2, 2, 1), 0 },
		{ Vector3(1, 2, 2), 1 },
		{ Vector3(1, 1, 3), 2 },
		{ Vector3(2, 2, 2), 0 },
		{ Vector3(1, 3, 2), 1 },
	};
	for (const Case &c : cases) {
		Rect3 r(Vector3(), c.size);
		EXPECT_EQ(r.get_longest_axis_index(), c.axis) << c.size.x << " " << c.size.y << " " << c.size.z;
		Vector3 axis;
		axis.set(c.axis, 1);
		EXPECT_EQ(r.get_longest_axis(), axis);
		EXPECT_EQ(r.get_longest_axis_size(), c.axis == 0 ? c.size.x : (c.axis == 1 ? c.size.y : c.size.z));
	}
}

TEST(Rect3, GrowMergeExpand) {
	Rect3 r = unit;
	// Every side moves out by 0.5, so the position drops by 0.5 while the size grows by twice
	// that.
	r.grow_by(0.5f);
	EXPECT_EQ(r, Rect3(Vector3(-0.5f, -0.5f, -0.5f), Vector3(2, 2, 2)));
	Rect3 m = unit;
	// The far corners are (1, 1, 1) and (3, 0, 1.5). Taking the larger of each gives (3, 1, 1.5),
	// and subtracting the new position (0, -1, 0) leaves the size (3, 2, 1.5).
	m.merge_with(Rect3(Vector3(2, -1, 0.5f), Vector3(1, 1, 1)));
	EXPECT_EQ(m, Rect3(Vector3(0, -1, 0), Vector3(3, 2, 1.5f)));
	Rect3 e = unit;
	// Only axes where the point is outside change: x reaches down to -1, z up to 3, and y stays.
	e.expand_to(Vector3(-1, 0.5f, 3));
	EXPECT_EQ(e, Rect3(Vector3(-1, 0, 0), Vector3(2, 1, 3)));
}

TEST(Rect3, TouchingBoxesIntersectButShareNoVolume) {
	Rect3 other(Vector3(1, 0, 0), Vector3(1, 1, 1));
	EXPECT_TRUE(unit.intersects(other));
	// The shared face x = 1 comes back as a box with zero thickness in x. intersects accepts that
	// contact, while get_intersection_type needs a common volume.
	Rect3 common = unit.get_intersection_with(other);
	EXPECT_EQ(common.size, Vector3(0, 1, 1));
	EXPECT_EQ(common.pos, Vector3(1, 0, 0));
	EXPECT_EQ(unit.get_intersection_type(other), Rect3::INTERSECT_NONE);
	EXPECT_FALSE(unit.intersects(Rect3(Vector3(1.01f, 0, 0), Vector3(1, 1, 1))));
}

TEST(Rect3, SeparateBoxesHaveTheZeroBoxInCommon) {
	Rect3 far(Vector3(5, 5, 5), Vector3(1, 1, 1));
	// No overlap gives a zero box, not one with negative sizes.
	EXPECT_EQ(unit.get_intersection_with(far), Rect3());
}

TEST(Rect3, IntersectionTypes) {
	Rect3 small(Vector3(), Vector3(0.5f, 0.5f, 0.5f));
	// The answer is from the caller's point of view, so swapping the boxes swaps the two
	// containment results. The boxes share a corner, and touching faces do not prevent
	// containment.
	EXPECT_EQ(small.get_intersection_type(unit), Rect3::INTERSECT_IS_CONTAINED);
	EXPECT_EQ(unit.get_intersection_type(small), Rect3::INTERSECT_CONTAINS);
	Rect3 offset(Vector3(0.5f, 0, 0), Vector3(1, 1, 1));
	EXPECT_EQ(unit.get_intersection_type(offset), Rect3::INTERSECT_CROSS);
	EXPECT_TRUE(unit.contains(small));
	EXPECT_FALSE(small.contains(unit));
	EXPECT_TRUE(unit.contains(unit));
}

TEST(Rect3, PlaneAndConvexTests) {
	EXPECT_TRUE(unit.intersects_plane(Plane(0, 1, 0, 0.5f)));
	// The top face lies exactly in y = 1, so no corner is strictly over the plane and it does not
	// count as cut.
	EXPECT_FALSE(unit.intersects_plane(Plane(0, 1, 0, 1)));
	EXPECT_FALSE(unit.intersects_plane(Plane(0, 1, 0, -1)));
	// The normals point outwards, so the space under both planes is 0 <= x <= 2.
	const Plane slab[2] = { Plane(1, 0, 0, 2), Plane(-1, 0, 0, 0) };
	EXPECT_TRUE(unit.intersects_convex_poly(slab, 2));
	EXPECT_FALSE(Rect3(Vector3(3, 0, 0), Vector3(1, 1, 1)).intersects_convex_poly(slab, 2));
	// Touching from outside is not strictly over.
	EXPECT_TRUE(Rect3(Vector3(2, 0, 0), Vector3(1, 1, 1)).intersects_convex_poly(slab, 2));
	// With no planes there is nothing to reject the box.
	EXPECT_TRUE(unit.intersects_convex_poly(slab, 0));
}

TEST(Rect3, ProjectRange) {
	float lo = 0, hi = 0;
	// The range covers all corners of x - y: the lowest is 1 - 3 = -2 and the highest 2 - 2 = 0.
	Rect3(Vector3(1, 2, 3), Vector3(1, 1, 1)).project_range(Vector3(1, -1, 0), lo, hi);
	EXPECT_EQ(lo, -2);
	EXPECT_EQ(hi, 0);
}

TEST(Rect3, EdgesFollowTheTable) {
	Rect3 r(Vector3(1, 2, 3), Vector3(10, 20, 30));
	const float X = 11, Y = 22, Z = 33, x = 1, y = 2, z = 3;
	// Edges 0 to 3 go round the low y face, 4 to 7 round the high one and 8 to 11 join them. Both
	// the order and the direction of each edge are fixed, and distinct coordinates make a swapped
	// axis visible.
	const Vector3 expected[12][2] = {
		{ Vector3(X, y, z), Vector3(x, y, z) },
		{ Vector3(X, y, Z), Vector3(X, y, z) },
		{ Vector3(x, y, Z), Vector3(X, y, Z) },
		{ Vector3(x, y, z), Vector3(x, y, Z) },
		{ Vector3(x, Y, z), Vector3(X, Y, z) },
		{ Vector3(X, Y, z), Vector3(X, Y, Z) },
		{ Vector3(X, Y, Z), Vector3(x, Y, Z) },
		{ Vector3(x, Y, Z), Vector3(x, Y, z) },
		{ Vector3(x, y, Z), Vector3(x, Y, Z) },
		{ Vector3(x, y, z), Vector3(x, Y, z) },
		{ Vector3(X, y, z), Vector3(X, Y, z) },
		{ Vector3(X, y, Z), Vector3(X, Y, Z) },
	};
	for (int i = 0; i < 12; i++) {
		Vector3 a, b;
		r.get_edge(i, a, b);
		EXPECT_EQ(a, expected[i][0]) << "edge " << i;
		EXPECT_EQ(b, expected[i][1]) << "edge " << i;
	}
}

TEST(Rect3, EdgeOutOfRangeReportsAndLeavesThePoints) {
	for (int edge : { 12, -1 }) {
		ReportCapture capture;
		// Starting values that are not zero make a stray write visible, since a rejected index
		// must leave both points alone.
		Vector3 a(7, 7, 7), b(8, 8, 8);
		unit.get_edge(edge, a, b);
		EXPECT_EQ(capture.single(), "Index p_edge out of size (12).") << edge;
		EXPECT_EQ(capture.reports()[0].file, "types/math/rect3");
		EXPECT_EQ(a, Vector3(7, 7, 7));
		EXPECT_EQ(b, Vector3(8, 8, 8));
	}
}

TEST(Rect3, SegmentEntry) {
	Vector3 result, normal;
	// The segment enters through x = 0, a third of the way along, and the normal points out of
	// that face.
	EXPECT_TRUE(unit.intersect_segment(Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), &result, &normal));
	EXPECT_TRUE(near_v(result, Vector3(0, 0.5f, 0.5f)));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));

	// A start inside the box crosses no face on entry, so the start is the result and the normal
	// is zero.
	EXPECT_TRUE(unit.intersect_segment(Vector3(0.5f, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), &result, &normal));
	EXPECT_EQ(result, Vector3(0.5f, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3(0, 0, 0));

	EXPECT_FALSE(unit.intersect_segment(Vector3(2, 0, 0), Vector3(3, 0, 0), &result, &normal));
	// Lying in the face plane x = 0.
	EXPECT_FALSE(unit.intersect_segment(Vector3(0, 0.2f, 0.2f), Vector3(0, 0.8f, 0.8f), &result, &normal));

	// Coming from above, the first face reached is y = 1, not the one where the segment leaves.
	EXPECT_TRUE(unit.intersect_segment(Vector3(0.5f, 3, 0.5f), Vector3(0.5f, -3, 0.5f), &result, &normal));
	EXPECT_TRUE(near_v(result, Vector3(0.5f, 1, 0.5f)));
	EXPECT_EQ(normal, Vector3(0, 1, 0));
}

TEST(Rect3, SegmentThroughAFlatBox) {
	// With no height, the segment enters and leaves at the same point halfway along, and that
	// still has to count as a hit. The normal faces the side the segment came from.
	Rect3 flat(Vector3(0, 0, 0), Vector3(1, 0, 1));
	Vector3 result, normal;
	EXPECT_TRUE(flat.intersect_segment(Vector3(0.5f, 1, 0.5f), Vector3(0.5f, -1, 0.5f), &result, &normal));
	EXPECT_TRUE(near_v(result, Vector3(0.5f, 0, 0.5f)));
	EXPECT_EQ(normal, Vector3(0, 1, 0));
}
