// PolygonClipper: plane clipping in order, the on-plane rules and the fixed buffer limits.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/polygon_clipper.h"

using math_test::near_v;
using test_support::ReportCapture;

namespace {

// Insertion order is the polygon's winding order, and the last point joins back to the first.
void add_all(PolygonClipper &p_clipper, std::initializer_list<Vector3> p_points) {
	for (const Vector3 &p : p_points) {
		p_clipper.add_point(p);
	}
}

// Copying the points out in stored order lets a test compare count, order and values with a single
// ==.
std::vector<Vector3> points_of(const PolygonClipper &p_clipper) {
	std::vector<Vector3> out;
	for (int i = 0; i < p_clipper.get_point_count(); i++) {
		out.push_back(p_clipper.get_point(i));
	}
	return out;
}

} // namespace

TEST(PolygonClipper, NewClipperIsEmpty) {
	PolygonClipper c;
	EXPECT_EQ(c.get_point_count(), 0);
	// The clip walk begins at the last point, which an empty polygon does not have, so this case
	// needs its own way out.
	c.clip(Plane(1, 0, 0, 0));
	EXPECT_EQ(c.get_point_count(), 0);
}

TEST(PolygonClipper, SquareCutInHalfKeepsTheOrder) {
	PolygonClipper c;
	add_all(c, { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0) });
	// The side under the plane is kept, here x <= 1. Going round, (2, 0, 0) is replaced by the
	// crossing (1, 0, 0), (2, 2, 0) adds nothing, and the step to (0, 2, 0) adds (1, 2, 0) before
	// the point itself.
	c.clip(Plane(Vector3(1, 0, 0), 1));
	const std::vector<Vector3> expected = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 2, 0), Vector3(0, 2, 0) };
	EXPECT_EQ(points_of(c), expected);
}

TEST(PolygonClipper, SuccessiveClipsSwapTheBuffers) {
	PolygonClipper c;
	add_all(c, { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0) });
	c.clip(Plane(Vector3(1, 0, 0), 1));
	// This clip works on the output of the first, so its input already ends at x = 1.
	c.clip(Plane(Vector3(0, 1, 0), 1));
	// The walk starts at the last point, so the first kept point comes after the crossing.
	const std::vector<Vector3> expected = { Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) };
	EXPECT_EQ(points_of(c), expected);
	// A diagonal cut adds a point: the triangle corner becomes an edge.
	c.clip(Plane(Vector3(1, 1, 0).get_normalized(), 1.5f / sqrtf(2)));
	// The cut is the line x + y = 1.5. Only (1, 1, 0) lies beyond it, and its two crossings take
	// its place: 4 - 1 + 2 = 5 points.
	std::vector<Vector3> cut = points_of(c);
	ASSERT_EQ(cut.size(), 5u);
	EXPECT_TRUE(near_v(cut[0], Vector3(0.5f, 1, 0)));
	EXPECT_EQ(cut[1], Vector3(0, 1, 0));
	EXPECT_EQ(cut[3], Vector3(1, 0, 0));
	EXPECT_TRUE(near_v(cut[4], Vector3(1, 0.5f, 0)));
}

TEST(PolygonClipper, WhollyUnderIsUnchangedWhollyOverIsEmptied) {
	PolygonClipper c;
	add_all(c, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	c.clip(Plane(1, 0, 0, 5));
	EXPECT_EQ(c.get_point_count(), 3);
	EXPECT_EQ(c.get_point(1), Vector3(1, 0, 0));
	// With d = -5 the plane is x = -5, so the whole triangle is over it and no point remains.
	c.clip(Plane(1, 0, 0, -5));
	EXPECT_EQ(c.get_point_count(), 0);
}

TEST(PolygonClipper, VertexOnThePlane) {
	PolygonClipper outside;
	add_all(outside, { Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 1, 0) });
	// The vertex at x = 1 touches the plane but both its neighbours are outside, so it is dropped
	// rather than left as a polygon of one point.
	outside.clip(Plane(1, 0, 0, 1));
	EXPECT_EQ(outside.get_point_count(), 0);

	PolygonClipper inside;
	add_all(inside, { Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0) });
	// Here both neighbours are inside, so the on-plane vertex is kept once and the polygon comes
	// back unchanged.
	inside.clip(Plane(1, 0, 0, 1));
	const std::vector<Vector3> expected = { Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0) };
	EXPECT_EQ(points_of(inside), expected);

	// Within 0.00001 counts as on the plane, and no crossing is added next to it.
	PolygonClipper near_plane;
	add_all(near_plane, { Vector3(1.000005f, 0, 0), Vector3(2, 1, 0), Vector3(0, 1, 0) });
	near_plane.clip(Plane(1, 0, 0, 1));
	std::vector<Vector3> kept = points_of(near_plane);
	ASSERT_EQ(kept.size(), 3u);
	// The vertex between an inside and an outside neighbour serves as the crossing itself and
	// keeps its own x instead of being moved to exactly 1.
	EXPECT_EQ(kept[0], Vector3(1.000005f, 0, 0));
	EXPECT_TRUE(near_v(kept[1], Vector3(1, 1, 0)));
	EXPECT_EQ(kept[2], Vector3(0, 1, 0));
}

TEST(PolygonClipper, CrossingIsMeasuredFromTheInsidePoint) {
	PolygonClipper c;
	const Vector3 a(0.1f, 0.3f, 0.7f), b(3.3f, 1.7f, -0.9f), d(0.2f, 2.9f, 0.4f);
	add_all(c, { a, b, d });
	Plane p(Vector3(1, 0.2f, 0.1f).get_normalized(), 1.3f);
	c.clip(p);
	// Points a and d are under the plane and b is over it, so the result is a, crossing, crossing,
	// d.
	ASSERT_EQ(c.get_point_count(), 4);
	// Both crossings of the edges at b, each from its inside end.
	Vector3 ab = a - b;
	// Since ab points from b to a, the factor is negative: about -1.08 / -3.24 with its sign
	// turned, or -0.33, which moves a third of the way from a towards b. The division is done in
	// double and then narrowed, and the bitwise checks below depend on that rounding.
	float k1 = (float)(-(double)p.distance_to_point(a) / (double)p.normal.dot(ab));
	Vector3 db = d - b;
	float k2 = (float)(-(double)p.distance_to_point(d) / (double)p.normal.dot(db));
	EXPECT_TRUE(math_test::same_bits(c.get_point(1), a + ab * k1));
	EXPECT_TRUE(math_test::same_bits(c.get_point(2), d + db * k2));
	// The bit comparison only shows that the same formula was used; this shows that the point
	// really lies on the plane.
	EXPECT_NEAR(p.distance_to_point(c.get_point(1)), 0, 1e-5);
}

TEST(PolygonClipper, The129thPointIsRefused) {
	PolygonClipper c;
	for (int i = 0; i < 128; i++) {
		c.add_point(Vector3((float)i, 0, 0));
	}
	// The capture begins after the 128 accepted points, so the report it holds belongs to the
	// refused one.
	ReportCapture capture;
	c.add_point(Vector3(-1, -1, -1));
	// The expected text spells out the condition with its spacing, so renaming either variable in
	// the check changes the message.
	EXPECT_EQ(capture.single(), "Condition ' polygon_len>=polygon_max ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "types/math/polygon_clipper");
	EXPECT_EQ(c.get_point_count(), 128);
	EXPECT_EQ(c.get_point(127), Vector3(127, 0, 0));
}

TEST(PolygonClipper, GetPointOutOfRange) {
	PolygonClipper c;
	c.add_point(Vector3(1, 2, 3));
	// With one point stored, 1 is the first index past the end and -1 is just below the range;
	// both report and return a zero vector.
	for (int i : { 1, -1 }) {
		ReportCapture capture;
		EXPECT_TRUE(c.get_point(i).is_zero());
		EXPECT_EQ(capture.single(), "Index p_which out of size (polygon_len).") << i;
	}
}

TEST(PolygonClipper, ClipGrowingAFullPolygonIsRefused) {
	// A convex 128-gon cut across one corner would need 129 points.
	PolygonClipper c;
	for (int i = 0; i < 128; i++) {
		double a = 2 * M_PI * i / 128;
		c.add_point(Vector3((float)cos(a), (float)sin(a), 0));
	}
	ReportCapture capture;
	// Only point 0 at x = 1 is beyond 0.9999, as its neighbours sit at cos(2 * pi / 128), about
	// 0.9988. Replacing it with two crossings needs 128 - 1 + 2 = 129 points.
	c.clip(Plane(1, 0, 0, 0.9999f));
	EXPECT_EQ(capture.single(), "Condition ' result_len>polygon_max ' failed.");
	// A refused clip must leave the previous polygon in place, including the point that was to be
	// cut off.
	EXPECT_EQ(c.get_point_count(), 128);
	EXPECT_EQ(c.get_point(0), Vector3(1, 0, 0));
}

TEST(PolygonClipper, ClipOfAZigzagThatWouldOverflowIsRefused) {
	// Not convex: every other point outside, so each edge crosses the plane.
	PolygonClipper c;
	for (int i = 0; i < 128; i++) {
		c.add_point(Vector3((float)i, (i & 1) ? 1.0f : -1.0f, 0));
	}
	ReportCapture capture;
	// The 64 even points are kept and all 128 edges cross, closing edge included, so the result
	// would need 192 points.
	c.clip(Plane(0, 1, 0, 0));
	EXPECT_EQ(capture.single(), "Condition ' result_len>polygon_max ' failed.");
	EXPECT_EQ(c.get_point_count(), 128);
	EXPECT_EQ(c.get_point(1), Vector3(1, 1, 0));
}

TEST(PolygonClipper, ClipFillingTheBufferExactlyIsAccepted) {
	PolygonClipper c;
	for (int i = 0; i < 127; i++) {
		double a = 2 * M_PI * i / 127;
		c.add_point(Vector3((float)cos(a), (float)sin(a), 0));
	}
	ReportCapture capture;
	// One point fewer than in the refused case gives 127 - 1 + 2 = 128, which fits because the
	// limit itself is allowed.
	c.clip(Plane(1, 0, 0, 0.9999f));
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(c.get_point_count(), 128);
}

TEST(PolygonClipper, CopyPointsIntoItsOwnBuffers) {
	PolygonClipper a;
	add_all(a, { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0) });
	a.clip(Plane(1, 0, 0, 1));
	PolygonClipper b(a);
	// Changing a after the copy would show up in b if b still referred to storage inside a.
	a.clear();
	a.add_point(Vector3(9, 9, 9));
	EXPECT_EQ(b.get_point_count(), 4);
	EXPECT_EQ(b.get_point(1), Vector3(1, 0, 0));
	// The reverse direction: clipping the copy must not write into a.
	b.clip(Plane(0, 1, 0, 1));
	EXPECT_EQ(a.get_point(0), Vector3(9, 9, 9));
	PolygonClipper c;
	// Assignment has to meet the same rule as the copy constructor, so it is checked separately.
	c = b;
	EXPECT_EQ(points_of(c), points_of(b));
}
