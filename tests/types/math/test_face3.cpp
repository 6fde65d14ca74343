// Face3: planes and winding, area, sides, ray and segment hits, box overlap, plane splits and support points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/face3.h"

using math_test::near_v;
using test_support::ReportCapture;

namespace {

const Face3 base(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

// A Moller-Trumbore of its own, in double precision: the ray parameter and the
// barycentric coordinates of the crossing with the triangle's plane.
struct RefHit {
	bool parallel;
	double t, u, v;
};

RefHit reference_hit(const Face3 &p_f, const Vector3 &p_from, const Vector3 &p_dir) {
	double v0[3] = { p_f.vertex[0].x, p_f.vertex[0].y, p_f.vertex[0].z };
	double e1[3] = { p_f.vertex[1].x - v0[0], p_f.vertex[1].y - v0[1], p_f.vertex[1].z - v0[2] };
	double e2[3] = { p_f.vertex[2].x - v0[0], p_f.vertex[2].y - v0[1], p_f.vertex[2].z - v0[2] };
	double d[3] = { p_dir.x, p_dir.y, p_dir.z };
	auto cross = [](const double *a, const double *b, double *r) {
		r[0] = a[1] * b[2] - a[2] * b[1];
		r[1] = a[2] * b[0] - a[0] * b[2];
		r[2] = a[0] * b[1] - a[1] * b[0];
	};
	auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
	double h[3];
	cross(d, e2, h);
	double a = dot(e1, h);
	RefHit r = { true, 0, 0, 0 };
	if (fabs(a) < 1e-9) {
		return r;
	}
	double s[3] = { p_from.x - v0[0], p_from.y - v0[1], p_from.z - v0[2] };
	double q[3];
	cross(s, e1, q);
	r.parallel = false;
	r.u = dot(s, h) / a;
	r.v = dot(d, q) / a;
	r.t = dot(e2, q) / a;
	return r;
}

// How far inside the triangle the barycentric point lies (negative: outside).
double inside_margin(const RefHit &p_h) {
	return fmin(fmin(p_h.u, p_h.v), 1 - p_h.u - p_h.v);
}

Vector3 random_point(std::mt19937 &p_rng, float p_range) {
	std::uniform_real_distribution<float> d(-p_range, p_range);
	return Vector3(d(p_rng), d(p_rng), d(p_rng));
}

} // namespace

TEST(Face3, ConstructorsPlaceTheVertices) {
	Face3 f;
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(f.vertex[i], Vector3());
	}
	EXPECT_EQ(base.vertex[0], Vector3(0, 0, 0));
	EXPECT_EQ(base.vertex[1], Vector3(1, 0, 0));
	EXPECT_EQ(base.vertex[2], Vector3(0, 1, 0));
}

TEST(Face3, PlaneFollowsTheWinding) {
	EXPECT_EQ(base.get_plane(), Plane(Vector3(0, 0, -1), 0));
	EXPECT_EQ(base.get_plane(CLOCKWISE), Plane(Vector3(0, 0, -1), 0));
	EXPECT_EQ(base.get_plane(COUNTERCLOCKWISE), Plane(Vector3(0, 0, 1), 0));
	// Any value other than CLOCKWISE counts as COUNTERCLOCKWISE.
	EXPECT_EQ(base.get_plane((ClockDirection)5), Plane(Vector3(0, 0, 1), 0));

	Face3 lifted(Vector3(0, 0, 2), Vector3(0, 1, 2), Vector3(1, 0, 2));
	EXPECT_EQ(lifted.get_plane(), Plane(Vector3(0, 0, 1), 2));
	// A degenerate triangle has a zero normal.
	Face3 line(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
	EXPECT_EQ(line.get_plane().normal, Vector3());
}

TEST(Face3, MedianPointAndBox) {
	Face3 f(Vector3(3, 0, -3), Vector3(0, 6, 0), Vector3(0, 0, 6));
	EXPECT_EQ(f.get_median_point(), Vector3(3, 6, 3) * 0.33333334f);
	EXPECT_EQ(f.get_aabb(), Rect3(Vector3(0, 0, -3), Vector3(3, 6, 9)));
	EXPECT_EQ(base.get_aabb(), Rect3(Vector3(), Vector3(1, 1, 0)));
}

TEST(Face3, HasArea) {
	struct Case {
		const char *name;
		Face3 face;
		bool area;
	};
	const Case cases[] = {
		{ "right triangle", base, true },
		{ "two equal vertices", Face3(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(0, 1, 0)), false },
		{ "equal vertices 1 and 2", Face3(Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(1, 2, 3)), false },
		{ "collinear", Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(3, 3, 3)), false },
		{ "sliver with sine 1e-6", Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1e-6f, 0)), false },
		{ "thin but above epsilon", Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1e-4f, 0)), true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.face.has_area(), c.area) << c.name;
	}
	// The epsilon is the caller's.
	EXPECT_FALSE(cases[5].face.has_area(1e-3));
}

TEST(Face3, ClockDirectionSeenFromTheOrigin) {
	Face3 front(Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -1));
	Face3 back(Vector3(0, 0, -1), Vector3(0, 1, -1), Vector3(1, 0, -1));
	EXPECT_NE(front.get_clock_dir(), back.get_clock_dir());
	// The CLOCKWISE normal of a triangle seen clockwise points at the viewer.
	const Face3 &cw = front.get_clock_dir() == CLOCKWISE ? front : back;
	EXPECT_GT(cw.get_plane(CLOCKWISE).normal.z, 0);
	// A plane through the origin gives CLOCKWISE.
	EXPECT_EQ(base.get_clock_dir(), CLOCKWISE);
}

TEST(Face3, SideOfAnotherFace) {
	// base's CLOCKWISE normal is -z: over means z < 0.
	struct Case {
		const char *name;
		Face3 other;
		Face3::Side side;
	};
	const Case cases[] = {
		{ "itself", base, Face3::SIDE_COPLANAR },
		{ "below in z", Face3(Vector3(0, 0, -1), Vector3(1, 0, -2), Vector3(0, 1, -1)), Face3::SIDE_OVER },
		{ "above in z", Face3(Vector3(0, 0, 1), Vector3(1, 0, 2), Vector3(0, 1, 1)), Face3::SIDE_UNDER },
		{ "crossing", Face3(Vector3(0, 0, 1), Vector3(1, 0, -1), Vector3(0, 1, 1)), Face3::SIDE_SPANNING },
		{ "touching and over", Face3(Vector3(0, 0, 0), Vector3(1, 0, -1), Vector3(0, 1, 0)), Face3::SIDE_OVER },
		{ "within epsilon", Face3(Vector3(0, 0, 5e-6f), Vector3(1, 0, -5e-6f), Vector3(0, 1, 0)), Face3::SIDE_COPLANAR },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(base.get_side_of(c.other), c.side) << c.name;
	}
	// The other winding swaps over and under.
	EXPECT_EQ(base.get_side_of(cases[1].other, 1e-5, COUNTERCLOCKWISE), Face3::SIDE_UNDER);
}

TEST(Face3, RayAndSegmentAgreeWithAnIndependentComputation) {
	std::mt19937 rng(1234);
	int hits = 0;
	int misses = 0;
	for (int n = 0; n < 20000; n++) {
		Face3 f(random_point(rng, 5), random_point(rng, 5), random_point(rng, 5));
		Vector3 from = random_point(rng, 8);
		// Aim near the triangle, so that hits and misses both happen.
		Vector3 target = f.get_median_point() + random_point(rng, 3);
		Vector3 dir = target - from;
		RefHit ref = reference_hit(f, from, dir);
		if (ref.parallel) {
			continue;
		}
		double margin = inside_margin(ref);
		Vector3 ray_point(99, 99, 99);
		bool ray = f.intersects_ray(from, dir, &ray_point);
		Vector3 segment_point(99, 99, 99);
		// A segment twice as long as the direction, so that t values up to 2 occur.
		bool segment = f.intersects_segment(from, from + dir * 2, &segment_point);
		// Only cases clear of the edges and of the t limits are decided.
		if (fabs(margin) < 1e-3 || fabs(ref.t) < 1e-3 || fabs(ref.t - 2) < 1e-3) {
			continue;
		}
		bool expect_ray = margin > 0 && ref.t > 0;
		bool expect_segment = margin > 0 && ref.t > 0 && ref.t < 2;
		ASSERT_EQ(ray, expect_ray) << "case " << n << " t " << ref.t << " margin " << margin;
		ASSERT_EQ(segment, expect_segment) << "case " << n << " t " << ref.t << " margin " << margin;
		Vector3 expected((float)(from.x + dir.x * ref.t), (float)(from.y + dir.y * ref.t), (float)(from.z + dir.z * ref.t));
		if (ray) {
			EXPECT_TRUE(near_v(ray_point, expected, 1e-2f)) << "case " << n;
			hits++;
		} else {
			EXPECT_EQ(ray_point, Vector3(99, 99, 99)) << "case " << n << ": a miss writes no point";
			misses++;
		}
		if (segment) {
			EXPECT_TRUE(near_v(segment_point, expected, 1e-2f)) << "case " << n;
		}
	}
	EXPECT_GT(hits, 1000);
	EXPECT_GT(misses, 1000);
}

TEST(Face3, RayEdgeCases) {
	Vector3 p;
	// Either side, edges and vertices count.
	EXPECT_TRUE(base.intersects_ray(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -1), &p));
	EXPECT_EQ(p, Vector3(0.25f, 0.25f, 0));
	EXPECT_TRUE(base.intersects_ray(Vector3(0.25f, 0.25f, -1), Vector3(0, 0, 1)));
	EXPECT_TRUE(base.intersects_ray(Vector3(0.5f, 0, 1), Vector3(0, 0, -1)));
	EXPECT_TRUE(base.intersects_ray(Vector3(0, 0, 1), Vector3(0, 0, -1)));
	EXPECT_TRUE(base.intersects_ray(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -1)));
	// Pointing away, parallel, and starting on the triangle (t = 0).
	EXPECT_FALSE(base.intersects_ray(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, 1)));
	EXPECT_FALSE(base.intersects_ray(Vector3(0.25f, 0.25f, 1), Vector3(1, 0, 0)));
	EXPECT_FALSE(base.intersects_ray(Vector3(-1, 0.25f, 0), Vector3(1, 0, 0)));
	EXPECT_FALSE(base.intersects_ray(Vector3(0.25f, 0.25f, 0), Vector3(0, 0, -1)));
	// A degenerate triangle is never hit.
	Face3 line(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0));
	EXPECT_FALSE(line.intersects_ray(Vector3(0.5f, 0, 1), Vector3(0, 0, -1)));
}

TEST(Face3, SegmentEdgeCases) {
	Vector3 p;
	// An end point on the triangle (t = 1) hits, a start point on it (t = 0) does not.
	EXPECT_TRUE(base.intersects_segment(Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, 0), &p));
	EXPECT_EQ(p, Vector3(0.25f, 0.25f, 0));
	EXPECT_FALSE(base.intersects_segment(Vector3(0.25f, 0.25f, 0), Vector3(0.25f, 0.25f, -1)));
	// Too short, and crossing.
	EXPECT_FALSE(base.intersects_segment(Vector3(0.25f, 0.25f, 2), Vector3(0.25f, 0.25f, 1)));
	EXPECT_TRUE(base.intersects_segment(Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, -1), &p));
	EXPECT_EQ(p, Vector3(0.25f, 0.25f, 0));
}

namespace {

// Clips the triangle against the box's six planes in double precision: true
// when anything is left. An independent check of the separating-axis test.
bool clip_against_box(const Face3 &p_f, const Rect3 &p_box, double p_grow) {
	std::vector<std::array<double, 3> > poly;
	for (int i = 0; i < 3; i++) {
		poly.push_back({ p_f.vertex[i].x, p_f.vertex[i].y, p_f.vertex[i].z });
	}
	const double lo[3] = { p_box.pos.x - p_grow, p_box.pos.y - p_grow, p_box.pos.z - p_grow };
	const double hi[3] = { p_box.pos.x + p_box.size.x + p_grow, p_box.pos.y + p_box.size.y + p_grow,
		p_box.pos.z + p_box.size.z + p_grow };
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			std::vector<std::array<double, 3> > out;
			auto dist = [&](const std::array<double, 3> &p) { return side == 0 ? p[axis] - lo[axis] : hi[axis] - p[axis]; };
			for (size_t i = 0; i < poly.size(); i++) {
				const auto &a = poly[i];
				const auto &b = poly[(i + 1) % poly.size()];
				double da = dist(a);
				double db = dist(b);
				if (da >= 0) {
					out.push_back(a);
				}
				if ((da >= 0) != (db >= 0)) {
					double t = da / (da - db);
					out.push_back({ a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t });
				}
			}
			poly = out;
			if (poly.empty()) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

TEST(Face3, BoxOverlapAgreesWithClipping) {
	std::mt19937 rng(99);
	const Rect3 box(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	int overlapping = 0;
	int apart = 0;
	for (int n = 0; n < 20000; n++) {
		Vector3 centre = random_point(rng, 2.5f);
		Face3 f(centre + random_point(rng, 1.5f), centre + random_point(rng, 1.5f), centre + random_point(rng, 1.5f));
		if (!f.has_area(1e-2)) {
			continue;
		}
		bool grown = clip_against_box(f, box, 1e-3);
		bool shrunk = clip_against_box(f, box, -1e-3);
		if (grown != shrunk) {
			continue; // within the tolerance of touching
		}
		ASSERT_EQ(f.intersects_aabb(box), grown) << "case " << n;
		(grown ? overlapping : apart)++;
	}
	EXPECT_GT(overlapping, 1000);
	EXPECT_GT(apart, 1000);
}

TEST(Face3, BoxOverlapEdgeCases) {
	const Rect3 unit(Vector3(), Vector3(1, 1, 1));
	// Wholly inside, far away, crossing through.
	EXPECT_TRUE(Face3(Vector3(0.2f, 0.2f, 0.5f), Vector3(0.8f, 0.2f, 0.5f), Vector3(0.2f, 0.8f, 0.5f)).intersects_aabb(unit));
	EXPECT_FALSE(Face3(Vector3(5, 5, 5), Vector3(6, 5, 5), Vector3(5, 6, 5)).intersects_aabb(unit));
	EXPECT_TRUE(Face3(Vector3(-5, -5, 0.5f), Vector3(5, -5, 0.5f), Vector3(0, 5, 0.5f)).intersects_aabb(unit));
	// Beyond the edge x = y = 1, in a plane that cuts the box: the per-axis
	// ranges and the plane test pass, only an edge-cross axis separates them.
	Face3 near_edge(Vector3(1.6f, 0.5f, 0.83f), Vector3(0.5f, 1.6f, 0.17f), Vector3(1.3f, 1.3f, 0.5f));
	EXPECT_TRUE(unit.intersects_plane(near_edge.get_plane()));
	EXPECT_FALSE(near_edge.intersects_aabb(unit));
	// The same plane, the triangle moved in to cut the corner region.
	Face3 corner_cut(Vector3(1.4f, 0.5f, 0.77f), Vector3(0.5f, 1.4f, 0.23f), Vector3(1.2f, 1.2f, 0.5f));
	EXPECT_TRUE(corner_cut.intersects_aabb(unit));
}

TEST(Face3, SplitInPlaneGivesTheFaceTwice) {
	Face3 res[4];
	bool over[4];
	int n = base.split_by_plane(Plane(Vector3(0, 0, 1), 0), res, over);
	ASSERT_EQ(n, 2);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(res[0].vertex[i], base.vertex[i]);
		EXPECT_EQ(res[1].vertex[i], base.vertex[i]);
	}
	EXPECT_TRUE(over[0]);
	EXPECT_FALSE(over[1]);
}

TEST(Face3, SplitWhollyOnOneSide) {
	Face3 res[4];
	bool over[4];
	ASSERT_EQ(base.split_by_plane(Plane(Vector3(0, 0, 1), -1), res, over), 1);
	EXPECT_EQ(res[0].vertex[1], base.vertex[1]);
	EXPECT_TRUE(over[0]);
	ASSERT_EQ(base.split_by_plane(Plane(Vector3(0, 0, 1), 1), res, over), 1);
	EXPECT_EQ(res[0].vertex[2], base.vertex[2]);
	EXPECT_FALSE(over[0]);
}

TEST(Face3, SplitThroughTwoEdges) {
	// Vertex 0 under x = 1, vertices 1 and 2 over it.
	Face3 f(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0));
	Plane plane(Vector3(1, 0, 0), 1);
	Face3 res[4];
	bool over[4];
	ASSERT_EQ(f.split_by_plane(plane, res, over), 3);
	Vector3 p01(1, 0, 0);
	Vector3 p20(1, 1, 0);
	const Face3 expected[3] = {
		Face3(p01, f.vertex[1], f.vertex[2]),
		Face3(f.vertex[2], p20, p01),
		Face3(f.vertex[0], p01, p20),
	};
	const bool expected_over[3] = { true, true, false };
	for (int i = 0; i < 3; i++) {
		for (int k = 0; k < 3; k++) {
			EXPECT_TRUE(near_v(res[i].vertex[k], expected[i].vertex[k])) << "face " << i << " vertex " << k;
		}
		EXPECT_EQ(over[i], expected_over[i]) << "face " << i;
	}
}

TEST(Face3, SplitFailuresReportAndWriteNothing) {
	struct Case {
		const char *name;
		Face3 face;
		const char *report;
	};
	const Case cases[] = {
		{ "no area", Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)),
				"Condition ' !has_area(_epsilon) ' failed. returned: 0" },
		// A vertex just beyond the tolerance over the plane also crosses it on
		// the edge towards a far vertex on the same side: a fifth point.
		{ "five points over", Face3(Vector3(0, 0, 2), Vector3(1, 0, -1), Vector3(0, 1, 1.1e-5f)),
				"Condition ' above_count>=4 ' failed. returned: 0" },
		{ "five points under", Face3(Vector3(0, 0, -2), Vector3(1, 0, 1), Vector3(0, 1, -1.1e-5f)),
				"Condition ' below_count>=4 ' failed. returned: 0" },
		// A vertex on the plane between one over and one under.
		{ "four on both sides", Face3(Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, -1)),
				"Condition ' above_count>=4 && below_count>=4 ' failed. returned: 0" },
	};
	for (const Case &c : cases) {
		Face3 res[4];
		bool over[4] = { false, false, false, false };
		ReportCapture capture;
		EXPECT_EQ(c.face.split_by_plane(Plane(Vector3(0, 0, 1), 0), res, over), 0) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		ASSERT_EQ(capture.reports().size(), 1u) << c.name;
		EXPECT_EQ(capture.reports()[0].file, "types/math/face3") << c.name;
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(res[i].vertex[0], Vector3()) << c.name;
			EXPECT_FALSE(over[i]) << c.name;
		}
	}
}

TEST(Face3, ProjectRangeThroughATransform) {
	Matrix4 m;
	m.load_translate(10, 0, 0);
	m.rotate_z(Math_PI / 2);
	real_t lo = 7;
	real_t hi = 7;
	// Turned a quarter about z, x runs along y: the vertices land at x 10, 10, 9.
	base.project_range(Vector3(1, 0, 0), m, lo, hi);
	EXPECT_NEAR(lo, 9, 1e-5);
	EXPECT_NEAR(hi, 10, 1e-5);
	base.project_range(Vector3(0, 1, 0), m, lo, hi);
	EXPECT_NEAR(lo, 0, 1e-5);
	EXPECT_NEAR(hi, 1, 1e-5);
}

TEST(Face3, SupportAlongTheNormalIsTheFace) {
	const Matrix4 identity;
	Vector3 points[4] = { Vector3(9, 9, 9), Vector3(9, 9, 9), Vector3(9, 9, 9), Vector3(9, 9, 9) };
	int count = -1;
	base.get_support(Vector3(0, 0, -1), identity, points, count, 2);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(points[0], base.vertex[0]);
	EXPECT_EQ(points[1], base.vertex[1]);
	EXPECT_EQ(points[2], Vector3(9, 9, 9));

	base.get_support(Vector3(0, 0, -1), identity, points, count, 32);
	ASSERT_EQ(count, 3);
	EXPECT_EQ(points[2], base.vertex[2]);

	base.get_support(Vector3(0, 0, -1), identity, points, count, 1);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(points[0], base.vertex[0]);

	count = -1;
	points[0] = Vector3(9, 9, 9);
	base.get_support(Vector3(0, 0, -1), identity, points, count, 0);
	EXPECT_EQ(count, -1);
	EXPECT_EQ(points[0], Vector3(9, 9, 9));
}

TEST(Face3, SupportVertexOrEdge) {
	const Matrix4 identity;
	Vector3 points[3];
	int count = 0;
	// The farthest vertex.
	base.get_support(Vector3(1, 0.2f, 0).get_normalized(), identity, points, count, 32);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(points[0], base.vertex[1]);
	// Perpendicular to the edge 1-2: that edge, in edge order.
	base.get_support(Vector3(1, 1, 0).get_normalized(), identity, points, count, 32);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(points[0], base.vertex[1]);
	EXPECT_EQ(points[1], base.vertex[2]);
	// Against the CLOCKWISE normal the face is not the support. Every vertex is
	// equally far, vertex 0 wins, and of its two edges, both perpendicular, the
	// later one (2-0) wins.
	base.get_support(Vector3(0, 0, 1), identity, points, count, 32);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(points[0], base.vertex[2]);
	EXPECT_EQ(points[1], base.vertex[0]);
}

TEST(Face3, SupportIsInWorldSpace) {
	Matrix4 m;
	m.load_translate(0, 0, 5);
	m.rotate_x(Math_PI);
	// Turned half about x, the CLOCKWISE normal (0, 0, -1) points along +z.
	Vector3 points[3];
	int count = 0;
	base.get_support(Vector3(0, 0, 1), m, points, count, 32);
	ASSERT_EQ(count, 3);
	EXPECT_TRUE(near_v(points[0], Vector3(0, 0, 5)));
	EXPECT_TRUE(near_v(points[1], Vector3(1, 0, 5)));
	EXPECT_TRUE(near_v(points[2], Vector3(0, -1, 5)));
}
