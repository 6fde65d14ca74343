// Two spheres: contacts for placements worked out by hand, the refusals, and volumes that break their contract.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/plane_volume.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"

using collision_test::ContactList;
using collision_test::expect_contacts;
using collision_test::expect_refused;
using collision_test::ExpectedContact;
using collision_test::placement;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// Runs the two-sphere separator on hand-worked placements in both orders, then on input it must
// turn away. The valid rows check the contact points, the silence of the report channel and the
// relation between the points and the overlap. The refusals cover a wrong volume type, a sphere
// that gives no support point, and a radius or position that yields an unusable range. Each of
// them is matched against the exact condition text and SOURCE, so rewording a condition in the
// separator breaks these tests.
const char *const SOURCE = "collision/sphere_separator";

// Each expected contact holds the point on sphere A first and the point on sphere B second; an
// empty list means no contact.
struct SpherePair {
	const char *name;
	float radius_A;
	Matrix4 transform_A;
	float radius_B;
	Matrix4 transform_B;
	std::vector<ExpectedContact> contacts;
};

const float R2 = 0.70710678f; // 1 / sqrt(2)

std::vector<SpherePair> sphere_pairs() {
	// Each point is a sphere's centre moved one radius along the line between the centres, towards
	// the other sphere. Radii of 2 and 1 with B half a unit above A give y = 2 for A and 0.5 - 1 =
	// -0.5 for B. Touching counts as contact, while one float step beyond 2 does not. In the last
	// row the centres are only 1.5 apart on X and on Y, but 2.12 apart in a straight line, so a
	// test of each axis by itself would wrongly find an overlap.
	return {
		{ "overlapping along X", 1, translation(0, 0, 0), 1, translation(1.5f, 0, 0), { { Vector3(1, 0, 0), Vector3(0.5f, 0, 0) } } },
		{ "touching", 1, translation(0, 0, 0), 1, translation(2, 0, 0), { { Vector3(1, 0, 0), Vector3(1, 0, 0) } } },
		{ "a hair apart", 1, translation(0, 0, 0), 1, translation(std::nextafter(2.0f, 3.0f), 0, 0), {} },
		{ "far apart", 1, translation(0, 0, 0), 2, translation(0, -10, 0), {} },
		{ "one deep inside the other", 2, translation(0, 0, 0), 1, translation(0, 0.5f, 0), { { Vector3(0, 2, 0), Vector3(0, -0.5f, 0) } } },
		{ "same centre", 1, translation(1, 1, 1), 2, translation(1, 1, 1), { { Vector3(1, 1, 1), Vector3(1, 1, 1) } } },
		{ "diagonal", 1, translation(0, 0, 0), 1, translation(1, 1, 0),
				{ { Vector3(R2, R2, 0), Vector3(1 - R2, 1 - R2, 0) } } },
		{ "rotations do not matter", 1, placement(Vector3(1, 0, 1), 2.0f, Vector3(0, 0, 3)), 0.5f,
				placement(Vector3(0, 1, 0), -1.0f, Vector3(0, 0, 4)), { { Vector3(0, 0, 4), Vector3(0, 0, 3.5f) } } },
		{ "just apart off axis", 1, translation(0, 0, 0), 1, translation(1.5f, 1.5f, 0), {} },
	};
}

class SphereSeparatorTest : public collision_test::CollisionTest {
protected:
	SphereSeparator separator;
};

// A sphere that answers no support point at all.
class PointlessSphere : public SphereVolume {
	IOBJ_TYPE(PointlessSphere, SphereVolume);

public:
	// Only the support query is replaced. The range is still that of a normal sphere, so the
	// separation gets as far as the support count.
	void get_support(const Vector3 &, const Matrix4 &, Vector3 *, int &r_count, int) const override { r_count = 0; }
};

} // namespace

TEST_F(SphereSeparatorTest, PlacementsGiveTheContactsWorkedOutByHand) {
	for (const SpherePair &c : sphere_pairs()) {
		SphereVolume a(c.radius_A), b(c.radius_B);
		ContactList contacts;
		ReportCapture capture;
		separator.separate(a, c.transform_A, b, c.transform_B, &contacts);
		expect_contacts(contacts, c.contacts, c.name);
		EXPECT_TRUE(capture.texts().empty()) << c.name;
		// point_A - point_B is the axis times the overlap.
		if (contacts.size() == 1) {
			// For the first row the overlap is 1 + 1 - 1.5 = 0.5, and the points differ by 1 - 0.5
			// = 0.5 along X. With equal centres this vector is zero and so is the push, so the
			// check needs get_normalized() to give zero for a zero vector.
			Vector3 between = c.transform_B.get_translation() - c.transform_A.get_translation();
			float overlap = c.radius_A + c.radius_B - between.length();
			Vector3 push = contacts.contacts[0].point_A - contacts.contacts[0].point_B;
			EXPECT_TRUE(collision_test::near(push, between.get_normalized() * overlap)) << c.name;
		}
	}
}

TEST_F(SphereSeparatorTest, SwappingTheSpheresSwapsThePoints) {
	for (const SpherePair &c : sphere_pairs()) {
		SphereVolume a(c.radius_A), b(c.radius_B);
		ContactList contacts;
		separator.separate(b, c.transform_B, a, c.transform_A, &contacts);
		std::vector<ExpectedContact> swapped;
		for (const ExpectedContact &e : c.contacts) {
			swapped.push_back({ e.point_B, e.point_A });
		}
		expect_contacts(contacts, swapped, std::string(c.name) + ", swapped");
	}
}

TEST_F(SphereSeparatorTest, HandlesTwoSpheresOnly) {
	SphereVolume a, b;
	PlaneVolume plane;
	EXPECT_EQ(std::string(separator.get_name().utf8().get_data()), "SphereSeparator");
	EXPECT_TRUE(separator.handles(a, b));
	EXPECT_FALSE(separator.handles(a, plane));
	EXPECT_FALSE(separator.handles(plane, a));
	EXPECT_FALSE(separator.handles(plane, plane));

	// handles() has just refused this pair. Calling separate() directly must refuse it too,
	// because a caller can skip the first question.
	expect_refused(separator, a, Matrix4(), plane, Matrix4(),
			"Condition ' p_A.get_volume_type()!=Volume::SPHERE || p_B.get_volume_type()!=Volume::SPHERE ' failed.", SOURCE);
}

TEST_F(SphereSeparatorTest, ASphereWithoutASupportPointStopsTheSeparation) {
	SphereVolume a;
	PointlessSphere b;
	// The centres are 1 apart and both radii are 1, so the spheres overlap and the missing support
	// point is what stops the work. Both orders are tried because each sphere is asked for its own
	// point.
	expect_refused(separator, a, Matrix4(), b, translation(1, 0, 0), "Condition ' c!=1 ' failed.", SOURCE, "sphere second");
	expect_refused(separator, b, Matrix4(), a, translation(1, 0, 0), "Condition ' c!=1 ' failed.", SOURCE, "sphere first");
}

TEST_F(SphereSeparatorTest, ARadiusOrPlacementThatIsNotANumberOrANegativeRadiusGivesNoContact) {
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	struct {
		const char *name;
		float radius;
		Matrix4 transform;
	} cases[] = {
		{ "radius", NaN, translation(0.5f, 0, 0) },
		{ "negative radius", -0.5f, translation(0.5f, 0, 0) },
		{ "placement", 1, translation(NaN, 0, 0) },
		{ "infinite placement", 1, translation(std::numeric_limits<float>::infinity(), 0, 0) },
	};
	for (const auto &c : cases) {
		SphereVolume a(1), b(c.radius);
		// A negative radius turns the range round: radius -0.5 at x = 0.5 runs from 1 down to 0
		// along X, so its minimum lies above its maximum. The other rows put a NaN or an infinity
		// into the range.
		expect_refused(separator, a, Matrix4(), b, c.transform,
				"Condition ' is_bad_range(min_A, max_A) || is_bad_range(min_B, max_B) ' failed.", SOURCE, c.name);
	}
}
