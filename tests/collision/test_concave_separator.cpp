// The concave separator: spheres against one triangle and spheres and boxes resting on a mesh floor, contacts worked out by hand in either order, and the pairs it leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/concave_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/mesh_test_support.h"
#include "collision/ellipsoid_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "collision/volume_separator_manager.h"

using collision_test::ContactList;
using collision_test::expect_contact_set;
using collision_test::expect_contacts;
using collision_test::expect_refused;
using collision_test::ExpectedContact;
using collision_test::swapped;
using collision_test::translation;
using mesh_test::to_dvector;
using test_support::ReportCapture;

namespace {

const char *const SOURCE = "collision/concave_separator";

struct SpherePlacement {
	const char *name;
	Vector3 centre;
	float radius;
	// With the mesh as A: point_A on the mesh, point_B on the sphere.
	std::vector<ExpectedContact> contacts;
};

// Against the one triangle (0, 0, 0), (0, 1, 0), (1, 0, 0), normal (0, 0, 1).
std::vector<SpherePlacement> triangle_placements() {
	return {
		{ "in front", Vector3(0.25f, 0.25f, 0.5f), 1, { { Vector3(0.25f, 0.25f, 0), Vector3(0.25f, 0.25f, -0.5f) } } },
		{ "behind", Vector3(0.25f, 0.25f, -0.5f), 1, { { Vector3(0.25f, 0.25f, 0), Vector3(0.25f, 0.25f, -1.5f) } } },
		{ "too far in front", Vector3(0.25f, 0.25f, 1.5f), 1, {} },
		{ "beside the edge on the Y axis", Vector3(-0.5f, 0.25f, 0), 1, { { Vector3(0, 0.25f, 0), Vector3(0.5f, 0.25f, 0) } } },
		{ "beyond the corner at the origin", Vector3(-0.5f, -0.5f, 0), 1,
				{ { Vector3(0, 0, 0), Vector3(-0.5f + 0.70710678f, -0.5f + 0.70710678f, 0) } } },
		{ "clear of the corner", Vector3(-0.8f, -0.8f, 0), 1, {} },
		{ "over the long edge", Vector3(1, 1, 0), 1,
				{ { Vector3(0.5f, 0.5f, 0), Vector3(1 - 0.70710678f, 1 - 0.70710678f, 0) } } },
	};
}

// Two triangles facing up cover the square [-10, 10] of y = 0, split along x = z.
std::vector<Face3> floor_faces() {
	return {
		Face3(Vector3(-10, 0, -10), Vector3(10, 0, -10), Vector3(10, 0, 10)),
		Face3(Vector3(-10, 0, -10), Vector3(10, 0, 10), Vector3(-10, 0, 10)),
	};
}

class ConcaveTest : public collision_test::CollisionTest {
protected:
	ConcaveSeparator separator;
	TriangleMeshVolume triangle{ to_dvector({ Face3(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)) }) };
	TriangleMeshVolume floor{ to_dvector(floor_faces()) };
};

Matrix4 at(const Vector3 &p_v) {
	return translation(p_v.x, p_v.y, p_v.z);
}

} // namespace

TEST_F(ConcaveTest, SpheresAgainstOneTriangleGiveTheContactsWorkedOutByHand) {
	for (const SpherePlacement &c : triangle_placements()) {
		SphereVolume sphere(c.radius);
		ContactList mesh_first, sphere_first;
		ReportCapture capture;
		separator.separate(triangle, Matrix4(), sphere, at(c.centre), &mesh_first);
		separator.separate(sphere, at(c.centre), triangle, Matrix4(), &sphere_first);
		expect_contacts(mesh_first, c.contacts, c.name);
		expect_contacts(sphere_first, swapped(c.contacts), std::string(c.name) + ", sphere first");
		EXPECT_TRUE(capture.texts().empty()) << c.name;
	}
}

TEST_F(ConcaveTest, ASphereRestingOnTheFloorTouchesEachTriangleUnderIt) {
	struct {
		const char *name;
		Vector3 centre;
		std::vector<ExpectedContact> contacts;
	} cases[] = {
		// Sunk 0.05 into the first triangle, 0.84 from the second's nearest edge.
		{ "inside one triangle", Vector3(2, 0.45f, 1), { { Vector3(2, 0, 1), Vector3(2, -0.05f, 1) } } },
		// Over the shared edge: on the border of both, so each gives its contact.
		{ "over the shared edge", Vector3(1, 0.45f, 1),
				{ { Vector3(1, 0, 1), Vector3(1, -0.05f, 1) }, { Vector3(1, 0, 1), Vector3(1, -0.05f, 1) } } },
		{ "just above", Vector3(2, 0.51f, 1), {} },
	};
	for (const auto &c : cases) {
		SphereVolume ball(0.5f);
		ContactList mesh_first, ball_first;
		separator.separate(floor, Matrix4(), ball, at(c.centre), &mesh_first);
		separator.separate(ball, at(c.centre), floor, Matrix4(), &ball_first);
		expect_contacts(mesh_first, c.contacts, c.name);
		expect_contacts(ball_first, swapped(c.contacts), std::string(c.name) + ", ball first");
	}
	// The floor moved down by 1 carries its contacts with it.
	SphereVolume ball(0.5f);
	ContactList placed;
	separator.separate(floor, translation(0, -1, 0), ball, at(Vector3(2, -0.55f, 1)), &placed);
	expect_contacts(placed, { { Vector3(2, -1, 1), Vector3(2, -1.05f, 1) } }, "moved floor");
	// Turned a quarter about Z, the floor is a wall at x = 0 facing -X.
	ContactList wall;
	separator.separate(floor, collision_test::placement(Vector3(0, 0, 1), 1.5707963f, Vector3()), ball, at(Vector3(-0.45f, 2, 1)), &wall);
	expect_contacts(wall, { { Vector3(0, 2, 1), Vector3(0.05f, 2, 1) } }, "turned floor");
}

TEST_F(ConcaveTest, ABoxRestingOnTheFloorTouchesAtItsFourLowCorners) {
	// A unit cube sunk 0.05 into the first triangle; the diagonal edge's axis
	// separates it from the second.
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	ASSERT_TRUE(cube.is_valid());
	std::vector<ExpectedContact> corners;
	for (float x : { 2.5f, 3.5f }) {
		for (float z : { -0.5f, 0.5f }) {
			corners.push_back({ Vector3(x, 0, z), Vector3(x, -0.05f, z) });
		}
	}
	ContactList mesh_first, cube_first;
	ReportCapture capture;
	separator.separate(floor, Matrix4(), cube, at(Vector3(3, 0.45f, 0)), &mesh_first);
	separator.separate(cube, at(Vector3(3, 0.45f, 0)), floor, Matrix4(), &cube_first);
	expect_contact_set(mesh_first, corners, "floor first");
	expect_contact_set(cube_first, swapped(corners), "cube first");
	EXPECT_TRUE(capture.texts().empty());

	struct {
		const char *name;
		Vector3 centre;
	} apart[] = {
		{ "lifted", Vector3(3, 0.51f, 0) },
		// Its middle behind the floor: triangles take polyhedra from their front only.
		{ "sunk past its middle", Vector3(3, -0.1f, 0) },
	};
	for (const auto &c : apart) {
		ContactList none;
		separator.separate(floor, Matrix4(), cube, at(c.centre), &none);
		EXPECT_EQ(none.size(), 0u) << c.name;
	}
}

TEST_F(ConcaveTest, HandlesEveryPairWithAConcaveVolumeAfterThePlaneSeparator) {
	SphereVolume ball;
	EXPECT_EQ(collision_test::text(separator.get_name()), "ConcaveSeparator");
	EXPECT_TRUE(separator.handles(floor, ball));
	EXPECT_TRUE(separator.handles(ball, floor));
	EXPECT_TRUE(separator.handles(floor, triangle));
	EXPECT_FALSE(separator.handles(ball, ball));
}

TEST_F(ConcaveTest, TwoMeshesGiveNothingAndSayNothing) {
	ContactList contacts;
	ReportCapture capture;
	separator.separate(floor, Matrix4(), triangle, Matrix4(), &contacts);
	EXPECT_EQ(contacts.size(), 0u);
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(ConcaveTest, RefusedPairs) {
	SphereVolume ball;
	expect_refused(separator, ball, Matrix4(), ball, Matrix4(), "Condition ' !p_A.is_concave() && !p_B.is_concave() ' failed.", SOURCE,
			"no concave volume");
	SphereVolume hollow(-1);
	expect_refused(separator, floor, Matrix4(), hollow, Matrix4(), "Condition ' !(sphere_radius > 0) ' failed.", SOURCE, "negative radius");
}

TEST_F(ConcaveTest, APlacementThatIsNotANumberGivesNoContact) {
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	SphereVolume ball(0.5f);
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	struct {
		const char *name;
		const Volume *other;
		Matrix4 mesh_transform, other_transform;
	} cases[] = {
		{ "sphere", &ball, Matrix4(), translation(NaN, 0.45f, 0) },
		{ "cube", &cube, Matrix4(), translation(3, NaN, 0) },
		{ "mesh", &ball, translation(0, NaN, 0), translation(2, 0.45f, 1) },
	};
	for (const auto &c : cases) {
		ContactList contacts;
		ReportCapture capture;
		separator.separate(floor, c.mesh_transform, *c.other, c.other_transform, &contacts);
		EXPECT_EQ(contacts.size(), 0u) << c.name;
		EXPECT_EQ(capture.single(), "Condition ' !finite ' failed.") << c.name;
	}
}

TEST_F(ConcaveTest, TheRegistryBringsMeshPairsHere) {
	ConcaveSeparator concave;
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&concave);
	SphereVolume ball(0.5f);
	EXPECT_EQ(registry.find_separator(floor, ball), &concave);
	EXPECT_EQ(registry.find_separator(ball, floor), &concave);
	ContactList contacts;
	registry.separate(ball, at(Vector3(2, 0.45f, 1)), floor, Matrix4(), &contacts);
	expect_contacts(contacts, { { Vector3(2, -0.05f, 1), Vector3(2, 0, 1) } }, "through the registry");
}

// Volumes without a test of their own go through the support-mapping
// separator, one scratch triangle at a time.
TEST_F(ConcaveTest, AnEllipsoidOnTheFloorTouchesAtItsLowestPoint) {
	EllipsoidVolume egg(Vector3(0.5f, 0.25f, 0.5f));
	ContactList mesh_first, egg_first;
	ReportCapture capture;
	separator.separate(floor, Matrix4(), egg, at(Vector3(2, 0.2f, 1)), &mesh_first);
	separator.separate(egg, at(Vector3(2, 0.2f, 1)), floor, Matrix4(), &egg_first);
	// Sunk 0.05 into the first triangle only. The support-mapping separator
	// ends on an axis near the vertical, not on it exactly: the contact is a
	// point of the floor and a point of the egg's surface below it, at most
	// 0.05 apart, near the lowest point (2, -0.05, 1).
	auto on_egg = [](const Vector3 &p) {
		double x = (p.x - 2) / 0.5, y = (p.y - 0.2) / 0.25, z = (p.z - 1) / 0.5;
		return std::fabs(x * x + y * y + z * z - 1) < 1e-3;
	};
	for (const ContactList *list : { &mesh_first, &egg_first }) {
		std::string name = list == &mesh_first ? "floor first" : "egg first";
		ASSERT_EQ(list->size(), 1u) << name;
		const Vector3 &floor_point = list == &mesh_first ? list->contacts[0].point_A : list->contacts[0].point_B;
		const Vector3 &egg_point = list == &mesh_first ? list->contacts[0].point_B : list->contacts[0].point_A;
		EXPECT_EQ(floor_point.y, 0) << name;
		EXPECT_TRUE(on_egg(egg_point)) << name;
		EXPECT_GT(floor_point.y - egg_point.y, 0.04f) << name;
		EXPECT_LE(floor_point.y - egg_point.y, 0.0501f) << name;
		EXPECT_TRUE(collision_test::near(egg_point, Vector3(2, -0.05f, 1), 0.1f)) << name;
		EXPECT_NEAR(floor_point.x, egg_point.x, 1e-3) << name;
		EXPECT_NEAR(floor_point.z, egg_point.z, 1e-3) << name;
	}
	EXPECT_TRUE(capture.texts().empty());
	ContactList lifted;
	separator.separate(floor, Matrix4(), egg, at(Vector3(2, 0.3f, 1)), &lifted);
	EXPECT_EQ(lifted.size(), 0u);
}

// A sphere of a script, or any volume that only answers SPHERE, has no radius
// to read: its support points stand in for it.
TEST_F(ConcaveTest, AVolumeThatOnlyAnswersSphereGoesThroughItsSupportPoints) {
	class PretendBall : public EllipsoidVolume {
	public:
		PretendBall() :
				EllipsoidVolume(Vector3(0.5f, 0.5f, 0.5f)) {}
		VolumeType get_volume_type() const override { return SPHERE; }
	} pretend;
	ContactList contacts;
	separator.separate(floor, Matrix4(), pretend, at(Vector3(2, 0.45f, 1)), &contacts);
	expect_contacts(contacts, { { Vector3(2, 0, 1), Vector3(2, -0.05f, 1) } }, "pretend ball", 1e-3f);
}
