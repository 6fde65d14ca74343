// The pill-pill separator: contacts worked out by hand for parallel, stacked, crossed, touching, deep and apart pills, pills without length, and placements that are not numbers.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/pill_pill_separator.h"
#include "collision/pill_test_support.h"
#include "collision/pill_volume.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"

using collision_test::ClaimsPill;
using collision_test::ContactList;
using collision_test::exchanged;
using collision_test::ExpectedContact;
using collision_test::expect_contacts;
using collision_test::placement;
using collision_test::translation;

namespace {

// Checks the contact points that PillPillSeparator produces and the input it declines. A table
// pairs placed pills with expected points; one test runs it through separate() in the given order
// and, where a row allows it, with the pills swapped. Another takes SphereSeparator as the
// reference for pills of zero height. The others cover which pairs handles() accepts, and NaN
// values or a volume that is no actual pill, which have to end in a reported condition.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float HALF = 3.1415927f;

class PillPill : public collision_test::CollisionTest {};

struct Pill {
	float height, radius;
	Matrix4 transform;
};

// The core reaches p_height / 2 above and below the centre and the caps add p_radius, so the
// defaults span 1.5 each way.
Pill upright(float p_x, float p_y, float p_z, float p_height = 2, float p_radius = 0.5f) {
	return Pill{ p_height, p_radius, translation(p_x, p_y, p_z) };
}

// Local Y turned exactly onto world X (a quarter turn about -Z) or world Z (a
// quarter turn about X), so that crossing cores meet in one exact point.
Pill along_x(float p_x, float p_y, float p_z, float p_height = 2, float p_radius = 0.5f) {
	// Each group of four is the image of a local axis, the last group the position. Local X goes
	// to -Y and local Y to +X, with exact entries that the sine and cosine of a rounded angle
	// would not give.
	return Pill{ p_height, p_radius, Matrix4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, p_x, p_y, p_z, 1) };
}

Pill along_z(float p_x, float p_y, float p_z, float p_height = 2, float p_radius = 0.5f) {
	return Pill{ p_height, p_radius, Matrix4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, p_x, p_y, p_z, 1) };
}

struct Case {
	const char *name;
	Pill a, b;
	std::vector<ExpectedContact> contacts;
	bool symmetric; // swapping the pills exchanges the points
};

std::vector<Case> cases() {
	// The half turn about X sends local Y to -Y: the cores are parallel but point opposite ways,
	// and the contact must not change for that.
	Pill upside_down{ 2, 0.5f, placement(Vector3(1, 0, 0), HALF, Vector3(0.9f, 0, 0)) };
	return {
		{ "side by side, 0.9 apart", upright(0, 0, 0), upright(0.9f, 0, 0), { { Vector3(0.5f, 0, 0), Vector3(0.4f, 0, 0) } }, true },
		{ "side by side, one upside down", upright(0, 0, 0), upside_down, { { Vector3(0.5f, 0, 0), Vector3(0.4f, 0, 0) } }, true },
		{ "side by side, just touching", upright(0, 0, 0), upright(1, 0, 0), { { Vector3(0.5f, 0, 0), Vector3(0.5f, 0, 0) } }, true },
		{ "side by side, deep", upright(0, 0, 0), upright(0.2f, 0, 0), { { Vector3(0.5f, 0, 0), Vector3(-0.3f, 0, 0) } }, true },
		{ "side by side, apart", upright(0, 0, 0), upright(1.1f, 0, 0), {}, true },
		// Parallel cores overlapping from y = 0.5 to 1: the middle of the overlap on each.
		{ "parallel, partly beside each other", upright(0, 0, 0), upright(0.8f, 1.5f, 0), { { Vector3(0.5f, 0.75f, 0), Vector3(0.3f, 0.75f, 0) } }, true },
		// Caps overlapping by 0.1: the facing ends of the cores.
		{ "stacked", upright(0, 0, 0), upright(0, 2.9f, 0), { { Vector3(0, 1.5f, 0), Vector3(0, 1.4f, 0) } }, true },
		{ "stacked, apart", upright(0, 0, 0), upright(0, 3.1f, 0), {}, true },
		{ "crossed, 0.9 apart", along_x(0, 0, 0), along_z(0, 0.9f, 0), { { Vector3(0, 0.5f, 0), Vector3(0, 0.4f, 0) } }, true },
		{ "crossed, apart", along_x(0, 0, 0), along_z(0, 1.01f, 0), {}, true },
		// Cores through one point: the normal (1, 0, 0) and the whole depth.
		{ "crossed through one point", along_x(0, 0, 0), along_z(0, 0, 0), { { Vector3(-0.5f, 0, 0), Vector3(0.5f, 0, 0) } }, false },
		// An end of the lying pill against the inside of the upright one.
		{ "end against side", upright(0, 0, 0), along_x(1.2f, 0.3f, 0), { { Vector3(0.5f, 0.3f, 0), Vector3(-0.3f, 0.3f, 0) } }, true },
		// A cap of one against a cap of the other, diagonally.
		{ "cap against cap", upright(0, 0, 0), upright(0.54f, 2 + 0.72f, 0), { { Vector3(0.3f, 1.4f, 0), Vector3(0.24f, 1.32f, 0) } }, true },
		{ "different radii", upright(0, 0, 0, 2, 0.3f), upright(0.8f, 0, 0, 2, 0.6f), { { Vector3(0.3f, 0, 0), Vector3(0.2f, 0, 0) } }, true },
		{ "without length, both", upright(0, 0, 0, 0), upright(0.54f, 0.72f, 0, 0), { { Vector3(0.3f, 0.4f, 0), Vector3(0.24f, 0.32f, 0) } }, true },
		{ "without length, beside a pill", upright(0.9f, 0.5f, 0, 0), upright(0, 0, 0), { { Vector3(0.4f, 0.5f, 0), Vector3(0.5f, 0.5f, 0) } }, true },
		{ "without length, beyond a cap", upright(0, 1.9f, 0, 0), upright(0, 0, 0), { { Vector3(0, 1.4f, 0), Vector3(0, 1.5f, 0) } }, true },
		{ "without radius, crossing", along_x(0, 0, 0, 2, 0), along_z(0, 0.3f, 0, 2, 0.5f), { { Vector3(0, 0, 0), Vector3(0, -0.2f, 0) } }, true },
	};
}


} // namespace

TEST_F(PillPill, NamesItselfAndHandlesOnlyPillPairs) {
	PillPillSeparator separator;
	PillVolume a, b;
	SphereVolume sphere;
	ClaimsPill claims;
	EXPECT_EQ(collision_test::text(separator.get_name()), "PillPillSeparator");
	EXPECT_TRUE(separator.handles(a, b));
	EXPECT_FALSE(separator.handles(a, sphere));
	EXPECT_FALSE(separator.handles(sphere, a));
	// Reporting a pill's type is not enough on either side, since separate() needs two actual
	// PillVolume objects.
	EXPECT_FALSE(separator.handles(a, claims));
	EXPECT_FALSE(separator.handles(claims, a));
}

TEST_F(PillPill, ContactsAreThoseWorkedOutByHand) {
	PillPillSeparator separator;
	for (const Case &c : cases()) {
		PillVolume a(c.a.height, c.a.radius), b(c.b.height, c.b.radius);
		ContactList contacts;
		separator.separate(a, c.a.transform, b, c.b.transform, &contacts);
		expect_contacts(contacts, c.contacts, c.name, 2e-5f);
		// Cores that meet in one point leave no direction from one to the other, so the placement
		// does not fix the normal and a swap need not exchange the points. That row skips the
		// second run.
		if (c.symmetric) {
			ContactList swapped;
			separator.separate(b, c.b.transform, a, c.a.transform, &swapped);
			expect_contacts(swapped, exchanged(c.contacts), std::string(c.name) + ", swapped", 2e-5f);
		}
	}
}

TEST_F(PillPill, PillsWithoutLengthMeetAsTheSpheresOfTheirRadii) {
	PillPillSeparator pills;
	SphereSeparator spheres;
	// Each offset is shorter than the radius sum 0.5 + 0.45 = 0.95, the longest being 0.9, so
	// every pair overlaps. With a longer one, two empty lists would compare equal and prove
	// nothing.
	const Vector3 offsets[] = { Vector3(0.3f, 0.4f, 0.5f), Vector3(-0.7f, 0.1f, 0.2f), Vector3(0, -0.9f, 0), Vector3(0.2f, 0.2f, -0.6f) };
	for (const Vector3 &o : offsets) {
		PillVolume a(0, 0.5f), b(0, 0.45f);
		SphereVolume sa(0.5f), sb(0.45f);
		// The pills are turned differently on purpose of the comparison: a core without length has
		// no direction, so the turn must not show in the contact.
		Matrix4 ta = placement(Vector3(1, 2, 3), 0.7f, Vector3(1, 1, 1));
		Matrix4 tb = placement(Vector3(3, 1, 0), -1.1f, Vector3(1, 1, 1) + o);
		ContactList got, want;
		pills.separate(a, ta, b, tb, &got);
		spheres.separate(sa, ta, sb, tb, &want);
		ASSERT_EQ(got.size(), want.size()) << o.x;
		for (size_t i = 0; i < want.size(); i++) {
			EXPECT_TRUE(collision_test::near(got.contacts[i].point_A, want.contacts[i].point_A)) << o.x;
			EXPECT_TRUE(collision_test::near(got.contacts[i].point_B, want.contacts[i].point_B)) << o.x;
		}
	}
}

TEST_F(PillPill, ValuesThatAreNotNumbersGiveNoContactAndAReport) {
	PillPillSeparator separator;
	// The constructor is the way in for these values, as set() leaves the measures alone and the
	// factory refuses numbers that are not finite.
	PillVolume pill(2, 0.5f), bad_radius(2, NaN), bad_height(NaN, 0.5f);
	Matrix4 nowhere = translation(NaN, 0, 0);
	Matrix4 turned = translation(0.5f, 0, 0);
	// Element 5 is the y component of the local Y axis, along which the core runs, so the position
	// stays finite and only the axis is bad.
	turned.elements[5] = NaN;
	struct Bad {
		const char *name;
		const PillVolume &b;
		Matrix4 transform;
	};
	// Two sound pills 0.5 apart would overlap, their radii adding up to 1, so distance alone does
	// not explain a missing contact in the last three rows.
	const Bad cases[] = {
		{ "position", pill, nowhere },
		{ "axis", pill, turned },
		{ "radius", bad_radius, translation(0.5f, 0, 0) },
		{ "height", bad_height, translation(0.5f, 0, 0) },
	};
	for (const Bad &c : cases) {
		collision_test::expect_refused(separator, pill, Matrix4(), c.b, c.transform, "Condition ' !finite ' failed.", "collision/pill_pill_separator", c.name);
		collision_test::expect_refused(separator, c.b, c.transform, pill, Matrix4(), "Condition ' !finite ' failed.", "collision/pill_pill_separator", std::string(c.name) + ", swapped");
	}
}

TEST_F(PillPill, AVolumeThatOnlyClaimsToBeAPillIsRefused) {
	PillPillSeparator separator;
	PillVolume pill;
	ClaimsPill claims;
	collision_test::expect_refused(separator, pill, Matrix4(), claims, Matrix4(), "Condition ' !pill_A || !pill_B ' failed.", "collision/pill_pill_separator");
}
