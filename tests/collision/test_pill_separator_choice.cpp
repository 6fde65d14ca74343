// Pills in the registry of the physics order: which separator takes each pair with a pill, and pills against spheres through the support-mapping separator on random placements against libccd.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "collision/ccd_pills.h"
#include "collision/collision_test_helpers.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/convex_separator.h"
#include "collision/gjk_separator.h"
#include "collision/overlap_agreement.h"
#include "collision/pill_pill_separator.h"
#include "collision/pill_test_support.h"
#include "collision/pill_volume.h"
#include "collision/plane_separator.h"
#include "collision/plane_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"
#include "collision/volume_separator_manager.h"

using collision_test::ContactList;
using collision_test::text;
using collision_test::translation;

namespace {

// The separators there are, registered in the physics broad phase's order.
class PillChoice : public collision_test::CollisionTest {
protected:
	PillPillSeparator pill_pill;
	PlaneSeparator plane;
	PillConvexSeparator pill_convex;
	ConvexSeparator convex;
	SphereSeparator sphere;
	SphereConvexSeparator sphere_convex;
	GJK_Separator support_mapping;
	// The registry is handed pointers to the separators above. Being declared last it is destroyed
	// first, so they outlive it.
	VolumeSeparatorManager registry;

	void SetUp() override {
		CollisionTest::SetUp();
		// The order of this list is the order of registration. The element type is spelled out
		// because the addresses have different pointer types, from which a bare braced list could
		// not deduce one.
		for (VolumeSeparator *s : std::initializer_list<VolumeSeparator *>{ &pill_pill, &plane, &pill_convex, &convex, &sphere, &sphere_convex, &support_mapping }) {
			registry.register_volume_separator(s);
		}
	}

	std::string chosen(const Volume &p_A, const Volume &p_B) const {
		const VolumeSeparator *s = registry.find_separator(p_A, p_B);
		// A pair without a separator reads as "none", so a test fails with a readable name instead
		// of following a null pointer.
		return s ? text(s->get_name()) : "none";
	}
};

} // namespace

TEST_F(PillChoice, EachPairWithAPillGoesToItsSeparatorInEitherOrder) {
	PillVolume pill(1, 0.5f);
	SphereVolume ball(0.5f);
	PlaneVolume floor;
	ConvexPolygonVolume box(Vector3(0.5f, 0.5f, 0.5f));
	collision_test::ClaimsPill claims;
	struct Case {
		// A reference keeps the concrete class of the volume, which a copy into the base would
		// slice off.
		const Volume &other;
		const char *separator;
	};
	const Case cases[] = {
		{ pill, "PillPillSeparator" },
		{ floor, "PlaneSeparator" },
		{ box, "PillConvexSeparator" },
		{ ball, "GJK_Separator" },
		// Only claiming to be a pill: read through its queries alone.
		{ claims, "GJK_Separator" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(chosen(pill, c.other), c.separator) << c.separator;
		EXPECT_EQ(chosen(c.other, pill), c.separator) << c.separator;
	}
}

TEST_F(PillChoice, APillStandingOnTheFloorTouchesAtItsLowestPoint) {
	PillVolume pill(1, 0.5f);
	PlaneVolume floor;
	ContactList contacts;
	// Half height 0.5 plus radius 0.5 puts the lowest point 1 below the centre, at y = 0.95 - 1 =
	// -0.05. The second expected point is its projection onto the floor at y = 0.
	registry.separate(pill, translation(0.5f, 0.95f, -1), floor, Matrix4(), &contacts);
	collision_test::expect_contacts(contacts, { { Vector3(0.5f, -0.05f, -1), Vector3(0.5f, 0, -1) } }, "standing");
}

TEST_F(PillChoice, PillSphereThroughTheSupportMappingSeparatorAgreesWithLibccd) {
	const int PLACEMENTS = 2000;
	std::mt19937 rng(5551212);
	std::vector<ccd_pills::Pill> pills = ccd_pills::random_pills(rng, PLACEMENTS, 0);
	std::uniform_real_distribution<float> spot(-2.2f, 2.2f), size(0.1f, 1.0f);
	// The functions for the capsule come first and those for the sphere second, and check() below
	// has to get &capsule and &ball in that same order: libccd's support functions take untyped
	// pointers, so the compiler would not notice an exchange.
	ccd_t ccd = ccd_shapes::setup(ccd_pills::capsule_support, ccd_pills::capsule_centre, ccd_shapes::sphere_support, ccd_shapes::sphere_centre);
	collision_test::Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		Vector3 centre(spot(rng), spot(rng), spot(rng));
		float radius = size(rng);
		ccd_pills::Capsule capsule = ccd_pills::as_ccd(pills[i]);
		ccd_shapes::Sphere ball = { { centre.x, centre.y, centre.z }, radius };
		// The distance from the ball's centre to the core segment less both radii: a distance of
		// 1.2 with radii 0.5 and 0.4 leaves a gap of 0.3. A negative value is an overlap.
		double gap = ccd_pills::point_segment_distance(ball.centre, capsule) - capsule.radius - radius;
		// This close to touching, rounding can tip the answer either way, so such pairs are not
		// judged.
		if (std::fabs(gap) < 1e-3) {
			continue;
		}
		PillVolume pill(pills[i].height, pills[i].radius);
		SphereVolume sphere(radius);
		ContactList contacts;
		registry.separate(pill, pills[i].transform, sphere, translation(centre.x, centre.y, centre.z), &contacts);
		agreement.check(i, gap, contacts.size() > 0, &capsule, &ball, ccd);
	}
	agreement.expect_both_answers(PLACEMENTS);
}
