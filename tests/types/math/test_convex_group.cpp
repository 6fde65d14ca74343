// ConvexGroup: frustum planes from projection matrices and the box and point tests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/convex_group.h"

using math_test::near_v;

namespace {

Plane plane_at(const ConvexGroup &p_group, int p_index) {
	return p_group.get(p_index);
}

ConvexGroup frustum(real_t p_fov, real_t p_aspect, real_t p_near, real_t p_far) {
	Matrix4 m;
	m.set_projection(p_fov, p_aspect, p_near, p_far);
	ConvexGroup g;
	g.create_from_projection(m);
	return g;
}

// The same frustum straight from its geometry, in double precision: signed
// distances outside each of the six planes of a camera looking along -z.
struct DirectFrustum {
	double near_z, far_z, tan_y, tan_x;

	DirectFrustum(double p_fov, double p_aspect, double p_near, double p_far) :
			near_z(p_near), far_z(p_far) {
		// p_fov is the full vertical angle in degrees; dividing by 360 rather than 180 also halves
		// it. For 90 this gives tan(45 degrees) = 1.
		tan_y = tan(p_fov * M_PI / 360.0);
		tan_x = tan_y * p_aspect;
	}
	// Outside distances of the point for the six planes (positive: outside).
	void distances(const Vector3 &p, double r[6]) const {
		// The camera looks along -z, so a point in front has a positive depth: z = -5 gives depth
		// 5, and with near_z = 1 r[0] is -4, inside.
		double depth = -p.z;
		r[0] = near_z - depth;
		r[1] = depth - far_z;
		// Side planes through the eye, normalised.
		double nx = 1 / sqrt(1 + tan_x * tan_x);
		double ny = 1 / sqrt(1 + tan_y * tan_y);
		// The order from here is left, top, right, bottom. Scaling by nx turns the sideways excess
		// into a true distance: with tan_x = 1, depth 10 and x = -12, the excess 2 becomes about
		// 1.41.
		r[2] = (-p.x - depth * tan_x) * nx;
		r[3] = (p.y - depth * tan_y) * ny;
		r[4] = (p.x - depth * tan_x) * nx;
		r[5] = (-p.y - depth * tan_y) * ny;
	}
};

} // namespace

// With no planes there is nothing to reject a box or point, so even an empty or null point list
// gives true.
TEST(ConvexGroup, EmptyGroupContainsEverything) {
	ConvexGroup g;
	EXPECT_EQ(g.size(), 0);
	EXPECT_TRUE(g.intersects_with_aabb(Rect3(Vector3(1e6f, 1e6f, 1e6f), Vector3(1, 1, 1))));
	Vector3 p(1e6f, -1e6f, 3);
	EXPECT_TRUE(g.intersects(&p, 1));
	EXPECT_TRUE(g.intersects(&p, 0));
	EXPECT_TRUE(g.intersects(nullptr, 0));
}

TEST(ConvexGroup, NoPointsIntersectNothing) {
	ConvexGroup g;
	g.push_back(Plane(Vector3(1, 0, 0), 10));
	Vector3 p;
	// One plane is enough to change the result for an empty list: no point lies inside it, so zero
	// and negative counts both give false.
	EXPECT_FALSE(g.intersects(&p, 0));
	EXPECT_FALSE(g.intersects(&p, -3));
	EXPECT_TRUE(g.intersects(&p, 1));
}

TEST(ConvexGroup, TouchingBoxesIntersect) {
	ConvexGroup g;
	g.push_back(Plane(Vector3(1, 0, 0), 1)); // inside: x <= 1
	struct Case {
		const char *name;
		Rect3 box;
		bool inside;
	};
	const Case cases[] = {
		{ "touching from inside", Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)), true },
		{ "one face on the plane, from outside", Rect3(Vector3(1, 0, 0), Vector3(1, 1, 1)), true },
		{ "crossing", Rect3(Vector3(0.5f, 0, 0), Vector3(1, 1, 1)), true },
		{ "strictly outside", Rect3(Vector3(1.001f, 0, 0), Vector3(1, 1, 1)), false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(g.intersects_with_aabb(c.box), c.inside) << c.name;
	}
	// A tilted plane that only one corner touches.
	ConvexGroup tilted;
	tilted.push_back(Plane(Vector3(-1, -1, -1).get_normalized(), 0)); // inside: x + y + z >= 0
	// This box ends at the origin, where x + y + z = 0, exactly on the plane. The next one reaches
	// only (-1, -1, -1), with sum -3, and stays outside.
	EXPECT_TRUE(tilted.intersects_with_aabb(Rect3(Vector3(-1, -1, -1), Vector3(1, 1, 1))));
	EXPECT_FALSE(tilted.intersects_with_aabb(Rect3(Vector3(-2, -2, -2), Vector3(1, 1, 1))));
}

TEST(ConvexGroup, PointsOutsideOnePlaneAreOutside) {
	ConvexGroup g;
	g.push_back(Plane(Vector3(1, 0, 0), 1));
	g.push_back(Plane(Vector3(-1, 0, 0), 1)); // -1 <= x <= 1
	const Vector3 beyond[2] = { Vector3(2, 0, 0), Vector3(3, 5, 0) };
	// Both points lie beyond x = 1, so that single plane rejects the pair.
	EXPECT_FALSE(g.intersects(beyond, 2));
	// Outside different planes is not outside one: conservative, true.
	const Vector3 both_sides[2] = { Vector3(2, 0, 0), Vector3(-2, 0, 0) };
	// x = -2 satisfies the first plane and x = 2 the second, so neither plane has both points
	// outside, although neither point is in the slab.
	EXPECT_TRUE(g.intersects(both_sides, 2));
	const Vector3 on_plane(1, 0, 0);
	EXPECT_TRUE(g.intersects(&on_plane, 1));
}

TEST(ConvexGroup, PerspectivePlanes) {
	// A field of view of 90 with aspect 1 puts all four side planes at 45 degrees, hence the
	// 0.7071068 components below.
	ConvexGroup g = frustum(90, 1, 1, 100);
	ASSERT_EQ(g.size(), 6);
	Plane near_plane = plane_at(g, ConvexGroup::PLANE_NEAR);
	EXPECT_TRUE(near_v(near_plane.normal, Vector3(0, 0, 1)));
	// Inside means normal.dot(p) <= d, so d = -1 with normal +z reads z <= -1. The far plane
	// likewise reads -z <= 100.
	EXPECT_NEAR(near_plane.d, -1, 1e-5);
	Plane far_plane = plane_at(g, ConvexGroup::PLANE_FAR);
	EXPECT_TRUE(near_v(far_plane.normal, Vector3(0, 0, -1)));
	EXPECT_NEAR(far_plane.d, 100, 1e-3);
	Plane left = plane_at(g, ConvexGroup::PLANE_LEFT);
	EXPECT_TRUE(near_v(left.normal, Vector3(-0.7071068f, 0, 0.7071068f)));
	EXPECT_NEAR(left.d, 0, 1e-5);
	// The other three sides, by symmetry.
	EXPECT_TRUE(near_v(plane_at(g, ConvexGroup::PLANE_RIGHT).normal, Vector3(0.7071068f, 0, 0.7071068f)));
	EXPECT_TRUE(near_v(plane_at(g, ConvexGroup::PLANE_TOP).normal, Vector3(0, 0.7071068f, 0.7071068f)));
	EXPECT_TRUE(near_v(plane_at(g, ConvexGroup::PLANE_BOTTOM).normal, Vector3(0, -0.7071068f, 0.7071068f)));
}

TEST(ConvexGroup, RebuildReplacesThePlanes) {
	ConvexGroup g;
	// Starts with more planes than a frustum has, so both appending to the old ones and leaving
	// some behind would show in the size.
	for (int i = 0; i < 9; i++) {
		g.push_back(Plane(Vector3(1, 0, 0), (real_t)i));
	}
	Matrix4 m;
	m.set_projection(60, 1.5f, 0.5f, 50);
	g.create_from_projection(m);
	EXPECT_EQ(g.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_NEAR(plane_at(g, i).normal.length(), 1, 1e-5) << "plane " << i;
	}
	// Copies share the planes until one is written.
	ConvexGroup copy = g;
	// The two references are g and copy; reading planes through the const get must work on the
	// shared data.
	EXPECT_EQ(copy.get_refcount(), 2);
	EXPECT_EQ(plane_at(copy, 3), plane_at(g, 3));
}

TEST(ConvexGroup, FrustumClassifiesBoxesLikeADirectPlaneTest) {
	const double fov = 70, aspect = 1.6, near_z = 0.5, far_z = 80;
	ConvexGroup g = frustum(fov, aspect, near_z, far_z);
	DirectFrustum direct(fov, aspect, near_z, far_z);
	// A fixed seed repeats the same sequence on each run, so a failing box number can be
	// reproduced.
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> xy(-120, 120);
	std::uniform_real_distribution<float> z(-120, 20);
	std::uniform_real_distribution<float> extent(0.01f, 20);
	int culled = 0;
	int kept = 0;
	for (int n = 0; n < 20000; n++) {
		Rect3 box(Vector3(xy(rng), xy(rng), z(rng)), Vector3(extent(rng), extent(rng), extent(rng)));
		// The direct test: outside when all eight corners are beyond one plane.
		bool outside = false;
		bool close_call = false;
		for (int plane = 0; plane < 6; plane++) {
			// Holds the smallest outside distance of the eight corners. If even that is positive,
			// the whole box is beyond this plane.
			double lowest = 1e30;
			for (int c = 0; c < 8; c++) {
				double d[6];
				// The three low bits of c pick the corner: c = 5, binary 101, passes 1, 0, 1.
				direct.distances(box.get_corner(c & 1, (c >> 1) & 1, (c >> 2) & 1), d);
				lowest = fmin(lowest, d[plane]);
			}
			// Within 0.01 of a plane, float rounding in the group may disagree with the double
			// computation, so such a box is not judged.
			if (fabs(lowest) < 1e-2) {
				close_call = true;
			}
			if (lowest > 0) {
				outside = true;
			}
		}
		if (close_call) {
			continue;
		}
		// Both sides test one plane at a time, so they also agree on a box that misses the frustum
		// near an edge without being wholly beyond a single plane.
		ASSERT_EQ(g.intersects_with_aabb(box), !outside) << "box " << n;
		(outside ? culled : kept)++;
	}
	// Guards against a loop that passes because nearly all boxes were skipped or fell on one side.
	EXPECT_GT(culled, 1000);
	EXPECT_GT(kept, 1000);
}

TEST(ConvexGroup, ProjectionTimesViewGivesWorldPlanes) {
	const double fov = 50, aspect = 1.25, near_z = 1, far_z = 60;
	Matrix4 projection;
	projection.set_projection(fov, aspect, near_z, far_z);
	// The camera at (10, 2, -4) looking towards (0, 0, 20).
	Matrix4 camera;
	camera.set_lookat(Vector3(10, 2, -4), Vector3(0, 0, 20), Vector3(0, 1, 0));
	// The camera matrix places the camera in the world; its inverse takes world points into the
	// eye space that DirectFrustum expects.
	Matrix4 view = camera.inverse();
	ConvexGroup g;
	// The view is applied first, then the projection, so the extracted planes can be tested
	// against world points directly.
	g.create_from_projection(projection * view);
	DirectFrustum direct(fov, aspect, near_z, far_z);

	std::mt19937 rng(11);
	std::uniform_real_distribution<float> coord(-80, 80);
	int inside = 0;
	int outside = 0;
	for (int n = 0; n < 20000; n++) {
		Vector3 world(coord(rng), coord(rng), coord(rng));
		Vector3 eye = world;
		// transform changes its argument in place, hence the copy: world itself is still needed
		// for the group's test.
		view.transform(eye);
		double d[6];
		direct.distances(eye, d);
		double worst = -1e30;
		bool close_call = false;
		for (int i = 0; i < 6; i++) {
			// Unlike a box, a single point is inside only if its largest outside distance over the
			// six planes is not positive.
			worst = fmax(worst, d[i]);
			close_call = close_call || fabs(d[i]) < 1e-2;
		}
		if (close_call) {
			continue;
		}
		ASSERT_EQ(g.intersects(&world, 1), worst <= 0) << "point " << n;
		(worst <= 0 ? inside : outside)++;
	}
	// The bound is low because the frustum fills only about 78,000 of the cube's 4.1 million cubic
	// units, or roughly 380 of the 20000 points.
	EXPECT_GT(inside, 200);
	EXPECT_GT(outside, 1000);
}
