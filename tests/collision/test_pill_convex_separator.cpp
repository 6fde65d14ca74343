// The pill-convex separator: contacts worked out by hand for pills on a cube's face and edge, lying, deep and apart, in either order, pills without length, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/pill_test_support.h"
#include "collision/pill_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_volume.h"

using collision_test::ClaimsPill;
using collision_test::ContactList;
using collision_test::exchanged;
using collision_test::ExpectedContact;
using collision_test::expect_contact_set;
using collision_test::placement;
using collision_test::translation;

namespace {

const char *const SOURCE = "collision/convex_pill_separator";
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float S = 0.70710678f;

class PillConvex : public collision_test::CollisionTest {};

// Local Y turned exactly onto world X.
Matrix4 along_x(float p_x, float p_y, float p_z) {
	return Matrix4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, p_x, p_y, p_z, 1);
}

struct Case {
	const char *name;
	float height, radius;
	Matrix4 pill; // the unit cube (half size 0.5) sits at the origin
	std::vector<ExpectedContact> contacts; // point_A on the cube, point_B on the pill
};

std::vector<Case> cases() {
	// The lower cap's centre 0.45 from the top edge along Z, out along the diagonal.
	float off = 0.5f + 0.45f * S;
	return {
		{ "standing on the top face, 0.05 deep", 1, 0.5f, translation(0, 1.45f, 0), { { Vector3(0, 0.5f, 0), Vector3(0, 0.45f, 0) } } },
		{ "standing on the top face, just touching", 1, 0.5f, translation(0.2f, 1.5f, -0.1f), { { Vector3(0.2f, 0.5f, -0.1f), Vector3(0.2f, 0.5f, -0.1f) } } },
		{ "standing above the top face", 1, 0.5f, translation(0, 1.55f, 0), {} },
		// The lower side line clipped to the face: its part over the face remains.
		{ "lying on the top face", 2, 0.5f, along_x(0, 0.95f, 0),
				{ { Vector3(0.5f, 0.5f, 0), Vector3(0.5f, 0.45f, 0) }, { Vector3(-0.5f, 0.5f, 0), Vector3(-0.5f, 0.45f, 0) } } },
		{ "lying on the top face, within it", 0.5f, 0.5f, along_x(0.1f, 0.95f, 0.2f),
				{ { Vector3(0.35f, 0.5f, 0.2f), Vector3(0.35f, 0.45f, 0.2f) }, { Vector3(-0.15f, 0.5f, 0.2f), Vector3(-0.15f, 0.45f, 0.2f) } } },
		// The lower cap on the top edge along Z: the edge's perpendicular wins.
		{ "cap on the top edge", 1, 0.5f, translation(off, off + 0.5f, 0), { { Vector3(0.5f, 0.5f, 0), Vector3(0.5f - 0.05f * S, 0.5f - 0.05f * S, 0) } } },
		// Along the top edge: the side line and the edge are parallel, so the
		// side line's point nearest the edge's middle meets the edge.
		{ "lying along the top edge", 2, 0.5f, Matrix4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, off, off, 0, 1),
				{ { Vector3(0.5f, 0.5f, 0), Vector3(0.5f - 0.05f * S, 0.5f - 0.05f * S, 0) } } },
		// The lower cap 0.19 out from the +X face, 0.01 above its top edge: the
		// edge's perpendicular u = (0.19, 0.01) / 0.190263 wins, and the cap's
		// point along -u meets the +X face.
		{ "cap beside the top of the +X face", 1, 0.2f, translation(0.69f, 1.01f, 0),
				{ { Vector3(0.5f, 0.51f - 0.2f * 0.052559f, 0), Vector3(0.69f - 0.2f * 0.998618f, 0.51f - 0.2f * 0.052559f, 0) } } },
		{ "cap beyond the top edge", 1, 0.5f, translation(0.5f + 0.55f * S, 0.5f + 0.55f * S + 0.5f, 0), {} },
		// Upright against the +X face, 0.15 deep: the side line against the face.
		{ "deep beside the +X face", 0.5f, 0.25f, translation(0.6f, 0, 0),
				{ { Vector3(0.5f, 0.25f, 0), Vector3(0.35f, 0.25f, 0) }, { Vector3(0.5f, -0.25f, 0), Vector3(0.35f, -0.25f, 0) } } },
	};
}


} // namespace

TEST_F(PillConvex, NamesItselfAndHandlesPillsWithPolyhedraInEitherOrder) {
	PillConvexSeparator separator;
	PillVolume pill;
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	SphereVolume sphere;
	ClaimsPill claims;
	EXPECT_EQ(collision_test::text(separator.get_name()), "PillConvexSeparator");
	EXPECT_TRUE(separator.handles(pill, cube));
	EXPECT_TRUE(separator.handles(cube, pill));
	EXPECT_FALSE(separator.handles(pill, pill));
	EXPECT_FALSE(separator.handles(cube, cube));
	EXPECT_FALSE(separator.handles(sphere, cube));
	EXPECT_FALSE(separator.handles(claims, cube));
	EXPECT_FALSE(separator.handles(cube, claims));
}

TEST_F(PillConvex, ContactsAreThoseWorkedOutByHandInEitherOrder) {
	PillConvexSeparator separator;
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	for (const Case &c : cases()) {
		PillVolume pill(c.height, c.radius);
		ContactList hull_first, pill_first;
		separator.separate(cube, Matrix4(), pill, c.pill, &hull_first);
		expect_contact_set(hull_first, c.contacts, c.name, 2e-5f);
		separator.separate(pill, c.pill, cube, Matrix4(), &pill_first);
		expect_contact_set(pill_first, exchanged(c.contacts), std::string(c.name) + ", pill first", 2e-5f);
	}
}

TEST_F(PillConvex, ATurnedAndMovedPairGivesTheSameContactsTurnedAndMoved) {
	PillConvexSeparator separator;
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	Matrix4 frame = placement(Vector3(0.3f, 1, -0.4f), 0.8f, Vector3(3, -2, 5));
	for (const Case &c : cases()) {
		// Touching within rounding may go either way once turned.
		if (std::string(c.name).find("touching") != std::string::npos) {
			continue;
		}
		PillVolume pill(c.height, c.radius);
		ContactList contacts;
		separator.separate(cube, frame, pill, frame * c.pill, &contacts);
		std::vector<ExpectedContact> moved;
		for (const ExpectedContact &e : c.contacts) {
			Vector3 a = e.point_A, b = e.point_B;
			moved.push_back({ frame.transform(a), frame.transform(b) });
		}
		expect_contact_set(contacts, moved, c.name, 1e-4f);
	}
}

TEST_F(PillConvex, APillWithoutLengthMeetsAPolyhedronAsASphere) {
	PillConvexSeparator pills;
	SphereConvexSeparator spheres;
	ConvexPolygonVolume box(Vector3(0.4f, 0.7f, 0.5f));
	PillVolume pill(0, 0.6f);
	SphereVolume sphere(0.6f);
	Matrix4 box_at = placement(Vector3(1, 1, 0), 0.5f, Vector3(0, 0, 0));
	const Vector3 centres[] = { Vector3(0, 1.2f, 0), Vector3(0.9f, 0.9f, 0.2f), Vector3(-0.6f, 0.1f, 0.8f), Vector3(1, 1, 1), Vector3(0.1f, 0.1f, 0) };
	for (const Vector3 &c : centres) {
		Matrix4 at = placement(Vector3(0, 0, 1), 1.1f, c);
		ContactList got, want;
		pills.separate(box, box_at, pill, at, &got);
		spheres.separate(box, box_at, sphere, at, &want);
		ASSERT_EQ(got.size(), want.size()) << c.x << " " << c.y << " " << c.z;
		for (size_t i = 0; i < want.size(); i++) {
			EXPECT_TRUE(collision_test::near(got.contacts[i].point_A, want.contacts[i].point_A)) << c.x << " " << c.y << " " << c.z;
			EXPECT_TRUE(collision_test::near(got.contacts[i].point_B, want.contacts[i].point_B)) << c.x << " " << c.y << " " << c.z;
		}
	}
}

TEST_F(PillConvex, ValuesThatAreNotNumbersGiveNoContactAndAReport) {
	PillConvexSeparator separator;
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	PillVolume pill(1, 0.5f), bad_radius(1, NaN), bad_height(NaN, 0.5f);
	struct Bad {
		const char *name;
		const PillVolume &pill;
		Matrix4 transform;
	};
	const Bad cases[] = {
		{ "position", pill, translation(NaN, 1, 0) },
		{ "radius", bad_radius, translation(0, 1, 0) },
		{ "height", bad_height, translation(0, 1, 0) },
	};
	for (const Bad &c : cases) {
		collision_test::expect_refused(separator, cube, Matrix4(), c.pill, c.transform, "Condition ' bad ' failed.", SOURCE, c.name);
		collision_test::expect_refused(separator, c.pill, c.transform, cube, Matrix4(), "Condition ' bad ' failed.", SOURCE, std::string(c.name) + ", pill first");
	}
}

TEST_F(PillConvex, AVolumeThatOnlyClaimsToBeAPillIsRefused) {
	PillConvexSeparator separator;
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	ClaimsPill claims;
	collision_test::expect_refused(separator, claims, Matrix4(), cube, Matrix4(), "Condition ' !handles(p_A, p_B) ' failed.", SOURCE);
}

TEST_F(PillConvex, AHullWithNothingToTestIsReported) {
	PillConvexSeparator separator;
	ConvexPolygonVolume empty;
	PillVolume pill;
	collision_test::expect_refused(separator, empty, Matrix4(), pill, Matrix4(), "Condition ' best_depth==1e15 ' failed.", SOURCE);
}
