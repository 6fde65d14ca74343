// A sphere against a convex polyhedron: contacts for placements worked out by hand, either order, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_volume.h"
#include "collision/volume_separator_manager.h"

using collision_test::ContactList;
using collision_test::expect_contacts;
using collision_test::expect_refused;
using collision_test::ExpectedContact;
using collision_test::placement;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// Runs the sphere and hull separator on one table of hand-worked placements, first with the hull
// as A and then with the sphere as A. The table is written for the hull first, so the second run
// swaps the points of each expected contact. The remaining tests cover which pairs are accepted,
// how a refused pair passes on to a later separator in the manager, and which input is reported
// and yields no contact.
const char *const SOURCE = "collision/sphere_convex_separator";
const float S3 = 0.57735027f; // 1 / sqrt(3)
const float S2 = 0.70710678f; // 1 / sqrt(2)

// An empty contact list means the shapes are apart, which is an ordinary answer and must not
// produce a report.
struct HullPlacement {
	const char *name;
	Matrix4 hull_transform;
	float radius;
	Vector3 centre;
	// With the hull as A: point_A on the hull, point_B on the sphere.
	std::vector<ExpectedContact> contacts;
};

// The unit cube (half size 0.5) and a sphere about it.
std::vector<HullPlacement> hull_placements() {
	// The sphere's point is its centre moved one radius towards the hull. Off the top corner, the
	// centre (1, 1, 1) is 0.866 from (0.5, 0.5, 0.5), so a radius of 1 reaches it and ends at 1 -
	// 0.577 = 0.423 on each axis; from (1.2, 1.2, 1.2) the distance is 1.212 and there is no
	// contact. With the centre inside at y = 0.3 the nearest face is the top one, so the hull's
	// point is at y = 0.5 and the sphere's at 0.3 - 1 = -0.7.
	return {
		{ "over the top face", Matrix4(), 1, Vector3(0, 1.4f, 0), { { Vector3(0, 0.5f, 0), Vector3(0, 0.4f, 0) } } },
		{ "touching the top face", Matrix4(), 1, Vector3(0.2f, 1.5f, -0.1f), { { Vector3(0.2f, 0.5f, -0.1f), Vector3(0.2f, 0.5f, -0.1f) } } },
		{ "above the top face", Matrix4(), 1, Vector3(0, 2, 0), {} },
		{ "off the top corner", Matrix4(), 1, Vector3(1, 1, 1), { { Vector3(0.5f, 0.5f, 0.5f), Vector3(1 - S3, 1 - S3, 1 - S3) } } },
		{ "clear of the corner", Matrix4(), 1, Vector3(1.2f, 1.2f, 1.2f), {} },
		{ "off an edge", Matrix4(), 1, Vector3(1, 1, 0), { { Vector3(0.5f, 0.5f, 0), Vector3(1 - S2, 1 - S2, 0) } } },
		{ "clear of an edge", Matrix4(), 1, Vector3(1.3f, 1.3f, 0), {} },
		{ "centre on an edge's line", Matrix4(), 1, Vector3(0.5f, 0.5f, 1.2f), { { Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.2f) } } },
		{ "centre inside the cube", Matrix4(), 1, Vector3(0, 0.3f, 0), { { Vector3(0, 0.5f, 0), Vector3(0, -0.7f, 0) } } },
		{ "cube turned about Y", placement(Vector3(0, 1, 0), 0.7853982f, Vector3(0, 0, 0)), 1, Vector3(0, 1.4f, 0),
				{ { Vector3(0, 0.5f, 0), Vector3(0, 0.4f, 0) } } },
		{ "cube moved", translation(5, -2, 3), 0.5f, Vector3(5, -2, 3.8f), { { Vector3(5, -2, 3.5f), Vector3(5, -2, 3.3f) } } },
	};
}

class SphereConvexTest : public collision_test::CollisionTest {
protected:
	SphereConvexSeparator separator;
	// All three half sizes are equal, so the order in which the box constructor takes them has no
	// effect on the table.
	ConvexPolygonVolume cube{ Vector3(0.5f, 0.5f, 0.5f) };
};

// A sphere that answers CONVEX_POLYGON, as a script volume may.
class PretendHull : public SphereVolume {
	IOBJ_TYPE(PretendHull, SphereVolume);

public:
	VolumeType get_volume_type() const override { return CONVEX_POLYGON; }
};

} // namespace

TEST_F(SphereConvexTest, PlacementsGiveTheContactsWorkedOutByHand) {
	// Stops here if the cube could not be built, since every row below would then fail for a
	// reason unrelated to the separator.
	ASSERT_TRUE(cube.is_valid());
	for (const HullPlacement &c : hull_placements()) {
		SphereVolume sphere(c.radius);
		ContactList contacts;
		// Has to exist before the separation runs, so that a report made during it is caught.
		ReportCapture capture;
		separator.separate(cube, c.hull_transform, sphere, translation(c.centre.x, c.centre.y, c.centre.z), &contacts);
		expect_contacts(contacts, c.contacts, c.name);
		EXPECT_TRUE(capture.texts().empty()) << c.name;
	}
}

TEST_F(SphereConvexTest, WithTheSphereFirstThePointsAreSwapped) {
	for (const HullPlacement &c : hull_placements()) {
		SphereVolume sphere(c.radius);
		ContactList contacts;
		separator.separate(sphere, translation(c.centre.x, c.centre.y, c.centre.z), cube, c.hull_transform, &contacts);
		expect_contacts(contacts, collision_test::swapped(c.contacts), std::string(c.name) + ", sphere first");
	}
}

TEST_F(SphereConvexTest, HandlesASphereAndARealHullInEitherOrder) {
	SphereVolume sphere;
	PretendHull pretend;
	EXPECT_EQ(collision_test::text(separator.get_name()), "SphereConvexSeparator");
	EXPECT_TRUE(separator.handles(sphere, cube));
	EXPECT_TRUE(separator.handles(cube, sphere));
	// One sphere and one hull are needed; two of the same kind are refused.
	EXPECT_FALSE(separator.handles(sphere, sphere));
	EXPECT_FALSE(separator.handles(cube, cube));
	// A volume that only answers CONVEX_POLYGON has no faces to read.
	EXPECT_FALSE(separator.handles(sphere, pretend));
	EXPECT_FALSE(separator.handles(pretend, sphere));
}

TEST_F(SphereConvexTest, APretendHullFallsToTheSeparatorsAfter) {
	SphereConvexSeparator first;
	struct Fallback : VolumeSeparator {
		// Mutable because separate() is const in the interface and still has to count its calls.
		mutable int calls = 0;
		String get_name() const override { return "Fallback"; }
		bool handles(const Volume &, const Volume &) const override { return true; }
		void separate(const Volume &, const Matrix4 &, const Volume &, const Matrix4 &, VolumeContactHandler *) const override { calls++; }
	} fallback;
	// Declared after the two separators it is given by address, so it is destroyed before them.
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&first);
	// The fallback accepts any pair, so it goes in last. The lookup at the end of the test shows
	// that the earlier entry wins when both accept.
	registry.register_volume_separator(&fallback);
	SphereVolume sphere;
	PretendHull pretend;
	ContactList contacts;
	ReportCapture capture;
	registry.separate(pretend, Matrix4(), sphere, Matrix4(), &contacts);
	EXPECT_EQ(fallback.calls, 1);
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(registry.find_separator(sphere, cube), &first);
}

TEST_F(SphereConvexTest, APairItDoesNotHandleIsReported) {
	SphereVolume a, b;
	expect_refused(separator, a, Matrix4(), b, Matrix4(), "Condition ' !handles(p_A, p_B) ' failed.", SOURCE);
}

TEST_F(SphereConvexTest, AHullWithoutGeometryTestsNoAxisAndIsReported) {
	// A hull made without arguments is still a real hull by class, so it passes the pair test and
	// fails later: with no axis to try, the best depth still has the 1e15 that the condition looks
	// for.
	ConvexPolygonVolume empty;
	SphereVolume sphere;
	expect_refused(separator, sphere, Matrix4(), empty, Matrix4(), "Condition ' best_depth==1e15 ' failed.", SOURCE);
}

TEST_F(SphereConvexTest, ARadiusOrPlacementThatIsNotANumberOrANegativeRadiusGivesNoContact) {
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	struct {
		const char *name;
		float radius;
		Matrix4 hull_transform;
	} cases[] = {
		{ "radius", NaN, Matrix4() },
		{ "negative radius", -1, Matrix4() },
		{ "hull placement", 1, translation(NaN, 0, 0) },
	};
	for (const auto &c : cases) {
		SphereVolume sphere(c.radius);
		// With sound values a unit sphere at (0, 1, 0) reaches down to y = 0 and would overlap the
		// cube, whose top is at 0.5. The lack of a contact therefore comes from the bad input and
		// not from distance.
		expect_refused(separator, cube, c.hull_transform, sphere, translation(0, 1, 0), "Condition ' bad ' failed.", SOURCE, c.name);
	}
}
