// A half-space against spheres and boxes: contacts for placements worked out by hand, either order, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/plane_separator.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/test_box_volume.h"

using collision_test::ContactList;
using collision_test::expect_contact_set;
using collision_test::expect_contacts;
using collision_test::expect_refused;
using collision_test::ExpectedContact;
using collision_test::placement;
using collision_test::TestBoxVolume;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

const char *const SOURCE = "collision/plane_separator";

struct PlanePlacement {
	const char *name;
	Plane plane;
	Matrix4 plane_transform;
	const Volume *other;
	Matrix4 other_transform;
	// With the plane as A: point_A on the plane, point_B the other volume's point.
	std::vector<ExpectedContact> contacts;
};

const SphereVolume UNIT_SPHERE(1.0f);
const TestBoxVolume FLAT_BOX(Vector3(1, 0.5f, 1));
const Plane GROUND(Vector3(0, 1, 0), 0.0f);

const double TILT = 0.3;
const float COS_T = (float)std::cos(TILT);
const float SIN_T = (float)std::sin(TILT);
const double SLIGHT = 2e-4;

std::vector<PlanePlacement> plane_placements() {
	// The box rotated by TILT about Z, centred at height 0.7: its lowest edge is
	// its local (-1, -0.5, z), at x = -cos + 0.5 sin and y = 0.7 - sin - 0.5 cos.
	float edge_x = -COS_T + 0.5f * SIN_T;
	float edge_y = 0.7f - SIN_T - 0.5f * COS_T;
	// Turning the ground's normal +Y by 90 degrees about Z makes it -X: solid where x >= 0.
	// Tilted by SLIGHT about Z at height 0.5, the bottom face's x = -1 corners
	// sink to x = -cos + 0.5 sin, y = 0.5 - sin - 0.5 cos.
	float low_x = (float)(-std::cos(SLIGHT) + 0.5 * std::sin(SLIGHT));
	float low_y = (float)(0.5 - std::sin(SLIGHT) - 0.5 * std::cos(SLIGHT));
	Matrix4 wall = placement(Vector3(0, 0, 1), (float)(M_PI / 2), Vector3(0, 0, 0));
	return {
		{ "sphere sunk into the ground", GROUND, Matrix4(), &UNIT_SPHERE, translation(0, 0.5f, 0),
				{ { Vector3(0, 0, 0), Vector3(0, -0.5f, 0) } } },
		{ "sphere resting on the ground", GROUND, Matrix4(), &UNIT_SPHERE, translation(3, 1, -2),
				{ { Vector3(3, 0, -2), Vector3(3, 0, -2) } } },
		{ "sphere above the ground", GROUND, Matrix4(), &UNIT_SPHERE, translation(0, 1.001f, 0), {} },
		{ "sphere below the ground entirely", GROUND, Matrix4(), &UNIT_SPHERE, translation(0, -5, 0),
				{ { Vector3(0, 0, 0), Vector3(0, -6, 0) } } },
		{ "plane raised by its transform", GROUND, translation(0, 2, 0), &UNIT_SPHERE, translation(0, 2.5f, 0),
				{ { Vector3(0, 2, 0), Vector3(0, 1.5f, 0) } } },
		{ "plane stood up as a wall", GROUND, wall, &UNIT_SPHERE, translation(-0.5f, 0, 0),
				{ { Vector3(0, 0, 0), Vector3(0.5f, 0, 0) } } },
		{ "plane with an offset", Plane(Vector3(0, 0, 1), -1.0f), Matrix4(), &UNIT_SPHERE, translation(0, 0, -0.25f),
				{ { Vector3(0, 0, -1), Vector3(0, 0, -1.25f) } } },
		{ "box lying flat, sunk", GROUND, Matrix4(), &FLAT_BOX, translation(0, 0.4f, 0),
				{ { Vector3(-1, 0, -1), Vector3(-1, -0.1f, -1) }, { Vector3(1, 0, -1), Vector3(1, -0.1f, -1) },
						{ Vector3(1, 0, 1), Vector3(1, -0.1f, 1) }, { Vector3(-1, 0, 1), Vector3(-1, -0.1f, 1) } } },
		{ "box lying flat on the ground", GROUND, Matrix4(), &FLAT_BOX, translation(0, 0.5f, 0),
				{ { Vector3(-1, 0, -1), Vector3(-1, 0, -1) }, { Vector3(1, 0, -1), Vector3(1, 0, -1) },
						{ Vector3(1, 0, 1), Vector3(1, 0, 1) }, { Vector3(-1, 0, 1), Vector3(-1, 0, 1) } } },
		{ "box lying flat above the ground", GROUND, Matrix4(), &FLAT_BOX, translation(0, 0.6f, 0), {} },
		{ "box tilted onto an edge", GROUND, Matrix4(), &FLAT_BOX, placement(Vector3(0, 0, 1), (float)TILT, Vector3(0, 0.7f, 0)),
				{ { Vector3(edge_x, 0, -1), Vector3(edge_x, edge_y, -1) }, { Vector3(edge_x, 0, 1), Vector3(edge_x, edge_y, 1) } } },
		// A tilt within the box's own tolerance still gives its bottom face; the
		// corners on the raised side (x = +1) are above the ground.
		{ "box nearly flat, half its face above", GROUND, Matrix4(), &FLAT_BOX,
				placement(Vector3(0, 0, 1), (float)SLIGHT, Vector3(0, 0.5f, 0)),
				{ { Vector3(low_x, 0, -1), Vector3(low_x, low_y, -1) }, { Vector3(low_x, 0, 1), Vector3(low_x, low_y, 1) } } },
	};
}

class PlaneSeparatorTest : public collision_test::CollisionTest {
protected:
	PlaneSeparator separator;
};

// A volume of its own making that answers PLANE without being a plane volume.
class PretendPlane : public SphereVolume {
	IOBJ_TYPE(PretendPlane, SphereVolume);

public:
	VolumeType get_volume_type() const override { return PLANE; }
};

// A volume that hands back more support points than it was given room for.
class Overflowing : public SphereVolume {
	IOBJ_TYPE(Overflowing, SphereVolume);

public:
	void get_support(const Vector3 &, const Matrix4 &, Vector3 *, int &r_count, int p_max) const override { r_count = p_max + 1; }
};

} // namespace

TEST_F(PlaneSeparatorTest, PlacementsGiveTheContactsWorkedOutByHand) {
	for (const PlanePlacement &c : plane_placements()) {
		PlaneVolume plane(c.plane);
		ContactList contacts;
		ReportCapture capture;
		separator.separate(plane, c.plane_transform, *c.other, c.other_transform, &contacts);
		expect_contact_set(contacts, c.contacts, c.name, 2e-5f);
		EXPECT_TRUE(capture.texts().empty()) << c.name;
	}
}

TEST_F(PlaneSeparatorTest, WithThePlaneSecondThePointsAreSwapped) {
	for (const PlanePlacement &c : plane_placements()) {
		PlaneVolume plane(c.plane);
		ContactList first, second;
		separator.separate(plane, c.plane_transform, *c.other, c.other_transform, &first);
		separator.separate(*c.other, c.other_transform, plane, c.plane_transform, &second);
		ASSERT_EQ(first.size(), second.size()) << c.name;
		for (size_t i = 0; i < first.size(); i++) {
			EXPECT_EQ(first.contacts[i].point_A, second.contacts[i].point_B) << c.name << ", contact " << i;
			EXPECT_EQ(first.contacts[i].point_B, second.contacts[i].point_A) << c.name << ", contact " << i;
		}
	}
}

TEST_F(PlaneSeparatorTest, HandlesAPlaneVolumeAgainstAnyOtherType) {
	PlaneVolume plane, other_plane;
	SphereVolume sphere;
	PretendPlane pretend;
	EXPECT_EQ(std::string(separator.get_name().utf8().get_data()), "PlaneSeparator");
	EXPECT_TRUE(separator.handles(plane, sphere));
	EXPECT_TRUE(separator.handles(sphere, plane));
	EXPECT_TRUE(separator.handles(plane, FLAT_BOX));
	EXPECT_FALSE(separator.handles(plane, other_plane));
	EXPECT_FALSE(separator.handles(sphere, sphere));
	// A volume that only answers PLANE has no plane to read.
	EXPECT_FALSE(separator.handles(pretend, sphere));
	EXPECT_FALSE(separator.handles(sphere, pretend));
	// Two plane types are refused before the class is looked at.
	EXPECT_FALSE(separator.handles(pretend, plane));
}

TEST_F(PlaneSeparatorTest, APairItDoesNotHandleIsReported) {
	PlaneVolume plane, other_plane;
	SphereVolume a, b;
	const char *const REFUSED = "Condition ' !(( p_A.get_volume_type()==Volume::PLANE || p_B.get_volume_type()==Volume::PLANE ) && p_A.get_volume_type()!=p_B.get_volume_type()) ' failed.";
	struct {
		const Volume *A;
		const Volume *B;
	} cases[] = { { &plane, &other_plane }, { &a, &b } };
	for (const auto &c : cases) {
		expect_refused(separator, *c.A, Matrix4(), *c.B, Matrix4(), REFUSED, SOURCE);
	}
}

TEST_F(PlaneSeparatorTest, AVolumeThatOnlyAnswersPlaneIsNotReadAsOne) {
	PretendPlane pretend;
	SphereVolume sphere;
	expect_refused(separator, pretend, Matrix4(), sphere, Matrix4(), "Condition ' !plane_volume ' failed.", SOURCE);
}

TEST_F(PlaneSeparatorTest, APlaneWithoutADirectionGivesNoContact) {
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	for (const Plane &p : { Plane(Vector3(0, 0, 0), 0.0f), Plane(Vector3(NaN, 1, 0), 0.0f) }) {
		PlaneVolume plane(p);
		SphereVolume sphere;
		expect_refused(separator, plane, Matrix4(), sphere, Matrix4(), "Condition ' !(plane.normal.squared_length() > 0) ' failed.", SOURCE);
	}
}

TEST_F(PlaneSeparatorTest, ASupportCountBeyondTheArrayIsRefused) {
	PlaneVolume plane;
	Overflowing other;
	expect_refused(separator, plane, Matrix4(), other, Matrix4(), "Condition ' is_bad_count(count, Volume::MAX_SUPPORTS) ' failed.", SOURCE);
}
