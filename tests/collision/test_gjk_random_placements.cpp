// Overlap decisions of the support-mapping separator on thousands of random ellipsoid-ellipsoid, ellipsoid-sphere and ellipsoid-box placements against libccd's MPR (and GJK) on the same support mappings, and of triangle-sphere placements against their distance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "collision/ccd_ellipsoids.h"
#include "collision/ccd_shapes.h"
#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/ellipsoid_volume.h"
#include "collision/gjk_separator.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_volume.h"
#include "collision/xc_solver.h"

using collision_test::ContactList;

namespace {

const int PLACEMENTS = 5000;
// A placement is left out when growing or shrinking both shapes by this part
// of their size about their centres changes libccd's answer: there the pair
// touches within what a float test can tell apart, and either answer is right.
// So is one where libccd's GJK and MPR disagree: the ellipsoid's support point
// is not always its farthest, which leaves a band near touching where the
// support mapping cannot decide and each method answers as its probes fall.
const double MARGIN = 2e-3;

class GJKRandomPlacements : public collision_test::CollisionTest {};

// One random rigid placement in the cube of half size p_reach.
struct Placer {
	std::mt19937 rng;
	std::uniform_real_distribution<float> unit{ -1.0f, 1.0f };
	std::uniform_real_distribution<float> angle{ -3.14159f, 3.14159f };
	float reach;

	Placer(unsigned p_seed, float p_reach) :
			rng(p_seed), reach(p_reach) {}

	Matrix4 placement() {
		Vector3 axis(unit(rng), unit(rng), unit(rng));
		if (axis.squared_length() < 0.01f) {
			axis = Vector3(0, 0, 1);
		}
		float turn = angle(rng);
		Vector3 origin(unit(rng) * reach, unit(rng) * reach, unit(rng) * reach);
		return collision_test::placement(axis, turn, origin);
	}
	Vector3 radius(float p_low, float p_high) {
		std::uniform_real_distribution<float> size(p_low, p_high);
		return Vector3(size(rng), size(rng), size(rng));
	}
};

// libccd's answer for the pair described at a scale of its size (1 as built),
// by MPR or, when p_mpr is false, by GJK.
using Oracle = std::function<bool(double p_scale, bool p_mpr)>;

// The overlap test's answer on a placed pair, and whether the separator
// reports contacts for it.
struct Answer {
	bool overlap;
	bool contacts;
};

Answer answer(const Volume &p_A, const Matrix4 &p_at_A, const Volume &p_B, const Matrix4 &p_at_B) {
	XC_Solver solver = { &p_A, &p_B, p_at_A, p_at_B };
	GJK_Separator separator;
	ContactList contacts;
	separator.separate(p_A, p_at_A, p_B, p_at_B, &contacts);
	return { solver.collide(nullptr), contacts.size() > 0 };
}

// Counts the placements compared, the overlapping ones, and those the test
// finds overlapping without a contact: the ellipsoid's support point is not
// always its farthest, so the ranges along the test's last normal can miss
// each other by a little although the two overlap.
struct Agreement {
	int compared = 0;
	int overlapping = 0;
	int without_contact = 0;

	void check(int p_placement, const Answer &p_ours, const Oracle &p_oracle) {
		bool mpr = p_oracle(1.0, true);
		if (p_oracle(1.0 - MARGIN, true) != mpr || p_oracle(1.0 + MARGIN, true) != mpr || p_oracle(1.0, false) != mpr) {
			return;
		}
		EXPECT_EQ(p_ours.overlap, mpr) << "placement " << p_placement;
		// A contact is never reported for a pair that does not overlap.
		EXPECT_TRUE(!p_ours.contacts || mpr) << "placement " << p_placement;
		compared++;
		overlapping += mpr ? 1 : 0;
		without_contact += (mpr && !p_ours.contacts) ? 1 : 0;
	}
	// The placements must exercise both answers, and nearly every overlap
	// must give contacts.
	void expect_both_answers() const {
		EXPECT_GT(compared, PLACEMENTS * 9 / 10);
		EXPECT_GT(overlapping, compared / 10);
		EXPECT_LT(overlapping, compared * 9 / 10);
		EXPECT_LE(without_contact, overlapping / 200) << without_contact << " of " << overlapping;
	}
};

ccd_ellipsoids::Ellipsoid scaled(ccd_ellipsoids::Ellipsoid p_e, double p_scale) {
	for (double &r : p_e.radius) {
		r *= p_scale;
	}
	return p_e;
}

} // namespace

TEST_F(GJKRandomPlacements, EllipsoidPairsAgreeWithLibccdMPR) {
	Placer placer(20261216, 1.5f);
	ccd_t ccd = ccd_shapes::setup(ccd_ellipsoids::support, ccd_ellipsoids::centre, ccd_ellipsoids::support, ccd_ellipsoids::centre);
	Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		Matrix4 at_A = placer.placement(), at_B = placer.placement();
		Vector3 radius_A = placer.radius(0.2f, 1.5f), radius_B = placer.radius(0.2f, 1.5f);
		EllipsoidVolume a(radius_A), b(radius_B);
		ccd_ellipsoids::Ellipsoid ea = ccd_ellipsoids::from_placement(at_A, radius_A);
		ccd_ellipsoids::Ellipsoid eb = ccd_ellipsoids::from_placement(at_B, radius_B);
		agreement.check(i, answer(a, at_A, b, at_B), [&](double p_scale, bool p_mpr) {
			ccd_ellipsoids::Ellipsoid sa = scaled(ea, p_scale), sb = scaled(eb, p_scale);
			return (p_mpr ? ccdMPRIntersect(&sa, &sb, &ccd) : ccdGJKIntersect(&sa, &sb, &ccd)) != 0;
		});
	}
	agreement.expect_both_answers();
}

TEST_F(GJKRandomPlacements, EllipsoidSpherePairsAgreeWithLibccdMPR) {
	Placer placer(16122026, 1.5f);
	ccd_t ccd = ccd_shapes::setup(ccd_ellipsoids::support, ccd_ellipsoids::centre, ccd_shapes::sphere_support, ccd_shapes::sphere_centre);
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		Matrix4 at_A = placer.placement(), at_B = placer.placement();
		Vector3 radius_A = placer.radius(0.2f, 1.5f);
		float radius_B = size(placer.rng);
		EllipsoidVolume a(radius_A);
		SphereVolume b(radius_B);
		ccd_ellipsoids::Ellipsoid ea = ccd_ellipsoids::from_placement(at_A, radius_A);
		Vector3 cb = at_B.get_translation();
		agreement.check(i, answer(a, at_A, b, at_B), [&](double p_scale, bool p_mpr) {
			ccd_ellipsoids::Ellipsoid sa = scaled(ea, p_scale);
			ccd_shapes::Sphere sb = { { cb.x, cb.y, cb.z }, radius_B * p_scale };
			return (p_mpr ? ccdMPRIntersect(&sa, &sb, &ccd) : ccdGJKIntersect(&sa, &sb, &ccd)) != 0;
		});
	}
	agreement.expect_both_answers();
}

TEST_F(GJKRandomPlacements, EllipsoidBoxPairsAgreeWithLibccdMPR) {
	Placer placer(17122026, 1.5f);
	ccd_t ccd = ccd_shapes::setup(ccd_ellipsoids::support, ccd_ellipsoids::centre, ccd_shapes::box_support, ccd_shapes::box_centre);
	Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		Matrix4 at_A = placer.placement(), at_B = placer.placement();
		Vector3 radius_A = placer.radius(0.2f, 1.5f);
		Vector3 half = placer.radius(0.1f, 1.2f);
		EllipsoidVolume a(radius_A);
		// The box builder takes its first two half sizes the other way round.
		ConvexPolygonVolume b(Vector3(half.y, half.x, half.z));
		ccd_ellipsoids::Ellipsoid ea = ccd_ellipsoids::from_placement(at_A, radius_A);
		ccd_shapes::Box box = ccd_shapes::box_at(at_B, half);
		agreement.check(i, answer(a, at_A, b, at_B), [&](double p_scale, bool p_mpr) {
			ccd_ellipsoids::Ellipsoid sa = scaled(ea, p_scale);
			ccd_shapes::Box sb = box;
			for (double &h : sb.half) {
				h *= p_scale;
			}
			return (p_mpr ? ccdMPRIntersect(&sa, &sb, &ccd) : ccdGJKIntersect(&sa, &sb, &ccd)) != 0;
		});
	}
	agreement.expect_both_answers();
}

namespace {

struct Point {
	double x, y, z;
	Point operator-(const Point &p_o) const { return { x - p_o.x, y - p_o.y, z - p_o.z }; }
	Point operator+(const Point &p_o) const { return { x + p_o.x, y + p_o.y, z + p_o.z }; }
	Point operator*(double p_s) const { return { x * p_s, y * p_s, z * p_s }; }
	double dot(const Point &p_o) const { return x * p_o.x + y * p_o.y + z * p_o.z; }
};

Point point(const Vector3 &p_v) {
	return { p_v.x, p_v.y, p_v.z };
}

// The point of triangle (a, b, c) closest to p, by the regions of the
// triangle's vertices, edges and face (worked in double).
Point closest_on_triangle(const Point &p, const Point &a, const Point &b, const Point &c) {
	Point ab = b - a, ac = c - a, ap = p - a;
	double d1 = ab.dot(ap), d2 = ac.dot(ap);
	if (d1 <= 0 && d2 <= 0) {
		return a;
	}
	Point bp = p - b;
	double d3 = ab.dot(bp), d4 = ac.dot(bp);
	if (d3 >= 0 && d4 <= d3) {
		return b;
	}
	double vc = d1 * d4 - d3 * d2;
	if (vc <= 0 && d1 >= 0 && d3 <= 0) {
		return a + ab * (d1 / (d1 - d3));
	}
	Point cp = p - c;
	double d5 = ab.dot(cp), d6 = ac.dot(cp);
	if (d6 >= 0 && d5 <= d6) {
		return c;
	}
	double vb = d5 * d2 - d1 * d6;
	if (vb <= 0 && d2 >= 0 && d6 <= 0) {
		return a + ac * (d2 / (d2 - d6));
	}
	double va = d3 * d6 - d5 * d4;
	if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
		return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
	}
	double denominator = 1 / (va + vb + vc);
	return a + ab * (vb * denominator) + ac * (vc * denominator);
}

} // namespace

// The supports of a triangle and a ball are their farthest points, so the
// answer is exact: contacts exactly when the centre is within the radius of
// the triangle.
TEST_F(GJKRandomPlacements, TriangleSpherePairsAgreeWithTheirDistance) {
	std::mt19937 rng(18122026);
	std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f), size(0.1f, 1.2f);
	const double TOUCHING = 1e-4;
	int compared = 0, overlapping = 0;
	for (int i = 0; i < PLACEMENTS; i++) {
		Face3 face(Vector3(coordinate(rng), coordinate(rng), coordinate(rng)), Vector3(coordinate(rng), coordinate(rng), coordinate(rng)),
				Vector3(coordinate(rng), coordinate(rng), coordinate(rng)));
		Vector3 centre(coordinate(rng), coordinate(rng), coordinate(rng));
		float radius = size(rng);
		Point on = closest_on_triangle(point(centre), point(face.vertex[0]), point(face.vertex[1]), point(face.vertex[2]));
		Point apart = point(centre) - on;
		double gap = std::sqrt(apart.dot(apart)) - radius;
		if (std::fabs(gap) < TOUCHING) {
			continue;
		}
		TriangleVolume triangle;
		triangle.set_face(face);
		SphereVolume ball(radius);
		bool contacts = answer(triangle, Matrix4(), ball, collision_test::translation(centre.x, centre.y, centre.z)).contacts;
		EXPECT_EQ(contacts, gap < 0) << "placement " << i << ", gap " << gap;
		compared++;
		overlapping += gap < 0 ? 1 : 0;
	}
	EXPECT_GT(compared, PLACEMENTS * 9 / 10);
	EXPECT_GT(overlapping, compared / 10);
	EXPECT_LT(overlapping, compared * 9 / 10);
}
