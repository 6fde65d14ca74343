// Overlap decisions on thousands of random placements against libccd's GJK and MPR, wherever the pair is not within rounding of touching.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "collision/ccd_shapes.h"
#include "collision/collision_test_helpers.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"

using collision_test::ContactList;
using collision_test::translation;

namespace {

const int PLACEMENTS = 5000;
// Pairs whose gap or overlap is below this are left out: either answer is right there.
const double TOUCHING = 1e-4;

class RandomPlacements : public collision_test::CollisionTest {};

} // namespace

TEST_F(RandomPlacements, SphereSphereAgreesWithLibccd) {
	std::mt19937 rng(20261215);
	std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
	std::uniform_real_distribution<float> size(0.1f, 2.0f);
	SphereSeparator separator;
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::sphere_support, ccd_shapes::sphere_centre, ccd_shapes::sphere_support,
			ccd_shapes::sphere_centre);
	int compared = 0, overlapping = 0;
	for (int i = 0; i < PLACEMENTS; i++) {
		Vector3 ca(coordinate(rng), coordinate(rng), coordinate(rng));
		Vector3 cb(coordinate(rng), coordinate(rng), coordinate(rng));
		float ra = size(rng), rb = size(rng);
		double gap = std::sqrt((double)(ca - cb).dot(ca - cb)) - (double)ra - (double)rb;
		if (std::fabs(gap) < TOUCHING) {
			continue;
		}
		ccd_shapes::Sphere sa = { { ca.x, ca.y, ca.z }, ra };
		ccd_shapes::Sphere sb = { { cb.x, cb.y, cb.z }, rb };
		bool gjk = ccdGJKIntersect(&sa, &sb, &ccd) != 0;
		bool mpr = ccdMPRIntersect(&sa, &sb, &ccd) != 0;

		SphereVolume a(ra), b(rb);
		ContactList contacts;
		separator.separate(a, translation(ca.x, ca.y, ca.z), b, translation(cb.x, cb.y, cb.z), &contacts);
		bool ours = contacts.size() > 0;
		EXPECT_EQ(ours, gjk) << "placement " << i << ", gap " << gap;
		EXPECT_EQ(ours, mpr) << "placement " << i << ", gap " << gap;
		compared++;
		overlapping += ours ? 1 : 0;
	}
	// The placements must exercise both answers.
	EXPECT_GT(compared, PLACEMENTS * 9 / 10);
	EXPECT_GT(overlapping, compared / 10);
	EXPECT_LT(overlapping, compared * 9 / 10);
}
