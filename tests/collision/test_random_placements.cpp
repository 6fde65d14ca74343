// Overlap decisions on thousands of random sphere-sphere and sphere-box placements against libccd's GJK and MPR, wherever the pair is not within rounding of touching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "collision/ccd_shapes.h"
#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/overlap_agreement.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"

using collision_test::ContactList;
using collision_test::translation;

namespace {

// Compares the yes-or-no overlap answer of two separators with libccd on random placements. Both
// random tests follow the same path: draw a placement, work out the signed gap directly, skip the
// pair if it is too close to touching, then build the same shapes once as volumes and once as
// libccd shapes and hand both to an Agreement. Only the presence of a contact is compared, not its
// points. The last test guards the half-size order that the box comparison depends on.
const int PLACEMENTS = 5000;
// Pairs whose gap or overlap is below this are left out: either answer is right there.
const double TOUCHING = 1e-4;

class RandomPlacements : public collision_test::CollisionTest {};

} // namespace

TEST_F(RandomPlacements, SphereSphereAgreesWithLibccd) {
	// The fixed seed makes one build draw the same placements on every run, so the index handed to
	// the check names a case that can be repeated.
	std::mt19937 rng(20261215);
	std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
	std::uniform_real_distribution<float> size(0.1f, 2.0f);
	SphereSeparator separator;
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::sphere_support, ccd_shapes::sphere_centre, ccd_shapes::sphere_support,
			ccd_shapes::sphere_centre);
	collision_test::Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		Vector3 ca(coordinate(rng), coordinate(rng), coordinate(rng));
		Vector3 cb(coordinate(rng), coordinate(rng), coordinate(rng));
		float ra = size(rng), rb = size(rng);
		// Negative when the spheres overlap: radii 1 and 1 with centres 1.5 apart give a gap of
		// -0.5.
		double gap = std::sqrt((double)(ca - cb).dot(ca - cb)) - (double)ra - (double)rb;
		if (std::fabs(gap) < TOUCHING) {
			continue;
		}
		ccd_shapes::Sphere sa = { { ca.x, ca.y, ca.z }, ra };
		ccd_shapes::Sphere sb = { { cb.x, cb.y, cb.z }, rb };
		SphereVolume a(ra), b(rb);
		ContactList contacts;
		separator.separate(a, translation(ca.x, ca.y, ca.z), b, translation(cb.x, cb.y, cb.z), &contacts);
		agreement.check(i, gap, contacts.size() > 0, &sa, &sb, ccd);
	}
	agreement.expect_both_answers(PLACEMENTS);
}

namespace {

// The distance from the sphere's centre to the placed box, less the radius,
// worked in double: negative when they overlap (a centre inside counts as overlap).
double sphere_box_gap(const Vector3 &p_centre, float p_radius, const Matrix4 &p_box, const Vector3 &p_half) {
	double local[3];
	Vector3 rel = p_centre - p_box.get_translation();
	double outside = 0;
	bool inside = true;
	double deepest = 1e30;
	for (int i = 0; i < 3; i++) {
		// Four floats on from the last, each group starts with one of the box's axes in world
		// space, so the dot product below gives the centre's coordinate along that axis. The
		// result is a true distance only while those axes have unit length, so the placement must
		// not scale.
		const float *axis = &p_box.elements[i * 4];
		local[i] = (double)rel.x * axis[0] + (double)rel.y * axis[1] + (double)rel.z * axis[2];
		double h = (&p_half.x)[i];
		double beyond = std::fabs(local[i]) - h;
		if (beyond > 0) {
			// Only axes on which the centre lies past a face add to the distance. With half sizes
			// of 1 and a local centre of (4, 5, 0) the excesses are 3 and 4, so the distance is 5,
			// and a radius of 1 leaves a gap of 4.
			outside += beyond * beyond;
			inside = false;
		}
		// Keeps the distance to the nearest face, which matters only for a centre inside. With
		// half sizes of 1, a local centre of (0.8, 0, 0) and radius 0.5, the nearest face is 0.2
		// away and the gap is -0.7.
		deepest = std::min(deepest, -beyond);
	}
	return inside ? -deepest - p_radius : std::sqrt(outside) - p_radius;
}

} // namespace

TEST_F(RandomPlacements, SphereBoxAgreesWithLibccd) {
	std::mt19937 rng(15122026);
	std::uniform_real_distribution<float> coordinate(-2.5f, 2.5f);
	std::uniform_real_distribution<float> size(0.1f, 1.5f);
	std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
	SphereConvexSeparator separator;
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::box_support, ccd_shapes::box_centre, ccd_shapes::sphere_support,
			ccd_shapes::sphere_centre);
	collision_test::Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		Vector3 half(size(rng), size(rng), size(rng));
		Vector3 axis(coordinate(rng), coordinate(rng), coordinate(rng));
		// An axis shorter than 0.1 gives a poorly defined direction, so Y stands in for it.
		if (axis.squared_length() < 0.01f) {
			axis = Vector3(0, 1, 0);
		}
		Matrix4 box_transform = collision_test::placement(axis, angle(rng), Vector3(coordinate(rng), coordinate(rng), coordinate(rng)));
		Vector3 centre(coordinate(rng), coordinate(rng), coordinate(rng));
		float radius = size(rng);
		double gap = sphere_box_gap(centre, radius, box_transform, half);
		if (std::fabs(gap) < TOUCHING) {
			continue;
		}
		ccd_shapes::Box b = ccd_shapes::box_at(box_transform, half);
		ccd_shapes::Sphere s = { { centre.x, centre.y, centre.z }, radius };
		// The box builder takes its first two half sizes the other way round.
		ConvexPolygonVolume box(Vector3(half.y, half.x, half.z));
		SphereVolume sphere(radius);
		ContactList contacts;
		separator.separate(box, box_transform, sphere, translation(centre.x, centre.y, centre.z), &contacts);
		agreement.check(i, gap, contacts.size() > 0, &b, &s, ccd);
	}
	agreement.expect_both_answers(PLACEMENTS);
}

TEST_F(RandomPlacements, TheBoxBuilderGivesTheHalfSizesTheOracleIsGiven) {
	// Three different values make any exchange of axes visible. The expected full sizes (0.6, 0.4,
	// 0.8) show that the first argument is the half size along Y and the second the one along X.
	ConvexPolygonVolume box(Vector3(0.2f, 0.3f, 0.4f));
	Rect3 aabb = box.compute_AABB(Matrix4());
	EXPECT_TRUE(collision_test::near(aabb.size, Vector3(0.6f, 0.4f, 0.8f)));
}
