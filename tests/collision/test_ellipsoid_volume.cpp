// The ellipsoid volume: its type answers, its one property, supports and ranges on placed ellipsoids, the box, inertia, the segment test and the factory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "collision/collision_test_helpers.h"
#include "collision/ellipsoid_volume.h"

using collision_test::near;
using collision_test::placement;
using collision_test::text;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// Checks the ellipsoid against expected values worked by hand and, for random placements, against
// model_support, which computes the same support in double. The segment table is run at the
// identity, and a separate test repeats hits under a turned and moved placement. Where a call must
// be refused, a ReportCapture made just before it collects the report, whose text and source file
// are compared, so rewording a checked condition in the volume also means changing the strings
// here. The factory tests have their own fixture and build from a parameter table instead of the
// constructor.
const char *const SOURCE = "collision/ellipsoid_volume";
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float R2 = 1.41421356f; // sqrt(2)
const float H2 = 0.70710678f; // sqrt(2) / 2

class EllipsoidVolumeTest : public collision_test::CollisionTest {};

class EllipsoidFactory : public collision_test::WithStore {};

// The support the ellipsoid is described to answer, worked in double: the
// direction in local axes, made unit, times the semi-axes, placed.
Vector3 model_support(const Vector3 &p_radius, const Matrix4 &p_at, const Vector3 &p_direction) {
	// Dotting with each placed axis undoes the rotation, which holds while the axes are unit and
	// perpendicular. With a quarter turn about Z and radius (2, 1, 1), direction (0, 1, 0) lies
	// wholly on the local x axis, so the result is the centre plus (0, 2, 0).
	double l[3], len = 0;
	for (int a = 0; a < 3; a++) {
		// Axis a starts at element a * 4 and the translation at element 12.
		const float *axis = &p_at.elements[a * 4];
		l[a] = (double)axis[0] * p_direction.x + (double)axis[1] * p_direction.y + (double)axis[2] * p_direction.z;
		len += l[a] * l[a];
	}
	len = std::sqrt(len);
	double out[3];
	for (int i = 0; i < 3; i++) {
		out[i] = p_at.elements[12 + i];
		for (int a = 0; a < 3; a++) {
			// The radius is read as three consecutive floats starting at x. A zero direction has
			// no unit form, so the guard adds nothing and leaves the centre instead of dividing
			// zero by zero.
			out[i] += (double)p_at.elements[a * 4 + i] * (&p_radius.x)[a] * (len > 0 ? l[a] / len : 0);
		}
	}
	return Vector3((float)out[0], (float)out[1], (float)out[2]);
}

// One row of the segment table. Rows that expect no hit leave point and normal at their defaults,
// and those defaults are not compared.
struct SegmentCase {
	const char *name;
	Vector3 from, to;
	bool hit;
	Vector3 point, normal;
};

// Radius (2, 1, 1) at the identity; the expected points worked by hand.
const SegmentCase SEGMENTS[] = {
	{ "along X from outside", Vector3(-5, 0, 0), Vector3(5, 0, 0), true, Vector3(-2, 0, 0), Vector3(-1, 0, 0) },
	{ "ending before the surface", Vector3(-5, 0, 0), Vector3(-3, 0, 0), false, Vector3(), Vector3() },
	{ "from the centre, leaving", Vector3(0, 0, 0), Vector3(5, 0, 0), true, Vector3(2, 0, 0), Vector3(-1, 0, 0) },
	// Meets the unit-sphere point (0.7071, 0.7071, 0); the normal leans towards the long axis.
	{ "slanting", Vector3(2 * R2, R2, 0), Vector3(0, 0, 0), true, Vector3(R2, H2, 0), Vector3(0.8944272f, 0.4472136f, 0) },
	{ "down Y", Vector3(0, 4, 0), Vector3(0, -4, 0), true, Vector3(0, 1, 0), Vector3(0, 1, 0) },
	{ "touching the top", Vector3(-3, 1, 0), Vector3(3, 1, 0), true, Vector3(0, 1, 0), Vector3(0, 1, 0) },
	{ "passing over", Vector3(-3, 1.01f, 0), Vector3(3, 1.01f, 0), false, Vector3(), Vector3() },
	{ "pointing away", Vector3(-5, 0, 0), Vector3(-7, 0, 0), false, Vector3(), Vector3() },
	{ "without length, outside", Vector3(-5, 0, 0), Vector3(-5, 0, 0), false, Vector3(), Vector3() },
	{ "without length, inside", Vector3(0.5f, 0, 0), Vector3(0.5f, 0, 0), false, Vector3(), Vector3() },
	{ "from a point that is not a number", Vector3(NaN, 0, 0), Vector3(5, 0, 0), false, Vector3(), Vector3() },
};

} // namespace

TEST_F(EllipsoidVolumeTest, AnswersItsTypeAndEveryAncestor) {
	EllipsoidVolume ellipsoid(Vector3(1, 2, 3));
	collision_test::expect_volume_identity(ellipsoid, "EllipsoidVolume", Volume::ELLIPSOID, 5);
}

TEST_F(EllipsoidVolumeTest, TheRadiusIsItsOnlyPropertyAndACreationParameter) {
	EllipsoidVolume ellipsoid(Vector3(1, 2, 3));
	List<IAPI::PropertyInfo> list;
	// An entry already in the list shows that the volume appends to it: the list must grow to two,
	// with the radius second.
	list.push_back(IAPI::PropertyInfo(Variant::INT, "before"));
	ellipsoid.get_property_list(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(text(list[1].path), "radius");
	EXPECT_EQ(list[1].type, Variant::VECTOR3);
	// Pins the number behind the type, so reordering the enumeration fails here.
	EXPECT_EQ((int)Variant::VECTOR3, 40);
	EXPECT_EQ(list[1].usage_flags, (unsigned int)IAPI::PropertyInfo::USAGE_CREATION_PARAM);

	Variant radius = ellipsoid.get("radius");
	EXPECT_EQ(radius.get_type(), Variant::VECTOR3);
	EXPECT_EQ(radius.get_vector3(), Vector3(1, 2, 3));
	// A name the volume does not have reads as NIL.
	EXPECT_EQ(ellipsoid.get("height").get_type(), Variant::NIL);
	// The radius is fixed at creation: setting it by name must leave (1, 2, 3) in place.
	ellipsoid.set("radius", Variant(Vector3(5, 5, 5)));
	EXPECT_EQ(ellipsoid.get_radius(), Vector3(1, 2, 3));
	// Any radius is stored as given; a made one without a radius has semi-axes of 1.
	EXPECT_EQ(EllipsoidVolume(Vector3(0, -1, 2)).get_radius(), Vector3(0, -1, 2));
	EXPECT_EQ(EllipsoidVolume().get_radius(), Vector3(1, 1, 1));
}

TEST_F(EllipsoidVolumeTest, SupportAndRangeOfTheWorkedExamples) {
	struct {
		const char *name;
		Vector3 radius, direction, support;
		float min, max;
	} cases[] = {
		{ "unit, up Z", Vector3(1, 1, 1), Vector3(0, 0, 1), Vector3(0, 0, 1), -1, 1 },
		{ "unit, along X", Vector3(1, 1, 1), Vector3(1, 0, 0), Vector3(1, 0, 0), -1, 1 },
		// The scaled unit direction, not the farthest point: its range is 1.5, not sqrt(2.5).
		{ "long X, diagonal", Vector3(2, 1, 1), Vector3(H2, H2, 0), Vector3(R2, H2, 0), -1.5f, 1.5f },
	};
	for (const auto &c : cases) {
		EllipsoidVolume ellipsoid(c.radius);
		Vector3 support;
		int count = 0;
		ellipsoid.get_support(c.direction, Matrix4(), &support, count, 1);
		EXPECT_EQ(count, 1) << c.name;
		EXPECT_TRUE(near(support, c.support)) << c.name;
		float lo = 0, hi = 0;
		// The range is the direction dotted with the supports both ways. For the diagonal case
		// that is 0.7071 * 1.4142 + 0.7071 * 0.7071 = 1.5, and the opposite support gives -1.5.
		ellipsoid.project_range(c.direction, Matrix4(), lo, hi);
		EXPECT_NEAR(lo, c.min, 1e-5) << c.name;
		EXPECT_NEAR(hi, c.max, 1e-5) << c.name;
	}
}

TEST_F(EllipsoidVolumeTest, SupportsOfPlacedEllipsoidsAreTheScaledLocalDirection) {
	// The seed is fixed, but the order in which constructor arguments draw from it is up to the
	// compiler, so a failing index may mean another placement in another build.
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> unit(-1, 1), size(0.1f, 3.0f), angle(-3.1f, 3.1f);
	for (int i = 0; i < 500; i++) {
		Vector3 radius(size(rng), size(rng), size(rng));
		// The rotation axis keeps z at 1, so it can't have zero length whatever x and y are drawn.
		Matrix4 at = placement(Vector3(unit(rng), unit(rng), 1), angle(rng), Vector3(unit(rng), unit(rng), unit(rng)) * 5);
		Vector3 direction = Vector3(unit(rng), unit(rng), unit(rng)).get_normalized();
		EllipsoidVolume ellipsoid(radius);
		// Room for many: one point is written all the same.
		Vector3 support[Volume::MAX_SUPPORTS];
		int count = 0;
		ellipsoid.get_support(direction, at, support, count, Volume::MAX_SUPPORTS);
		ASSERT_EQ(count, 1) << i;
		EXPECT_TRUE(near(support[0], model_support(radius, at, direction), 2e-5f)) << i;
		float lo = 0, hi = 0;
		ellipsoid.project_range(direction, at, lo, hi);
		EXPECT_NEAR(hi, direction.dot(model_support(radius, at, direction)), 1e-4) << i;
		// The low end comes from the support in the opposite direction, not from negating the high
		// end, since the centre is away from the origin.
		EXPECT_NEAR(lo, direction.dot(model_support(radius, at, -direction)), 1e-4) << i;
	}
}

TEST_F(EllipsoidVolumeTest, AZeroDirectionGivesTheCentre) {
	EllipsoidVolume ellipsoid(Vector3(2, 1, 1));
	Vector3 support;
	int count = 0;
	// Equality is exact here: normalising the zero direction by division would give NaN, which
	// compares unequal to everything.
	ellipsoid.get_support(Vector3(), translation(1, 2, 3), &support, count, 1);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(support, Vector3(1, 2, 3));
}

TEST_F(EllipsoidVolumeTest, ASupportWithoutRoomIsReportedAndLeavesTheCountAlone) {
	EllipsoidVolume ellipsoid(Vector3(2, 1, 1));
	Vector3 untouched(7, 7, 7);
	// Starting at 17 tells an untouched count from one that was reset to 0 or set to 1.
	int count = 17;
	ReportCapture capture;
	ellipsoid.get_support(Vector3(1, 0, 0), Matrix4(), &untouched, count, 0);
	EXPECT_EQ(capture.single(), "Condition ' p_max<1 ' failed.");
	EXPECT_EQ(capture.reports()[0].file, SOURCE);
	EXPECT_EQ(count, 17);
	EXPECT_EQ(untouched, Vector3(7, 7, 7));
}

TEST_F(EllipsoidVolumeTest, TheBoxSpansThePlacedCornersOfTheLocalBox) {
	EllipsoidVolume ellipsoid(Vector3(2, 1, 1));
	// Turned a quarter about Z: the long axis lies along world Y.
	Matrix4 at = placement(Vector3(0, 0, 1), 1.5707963f, Vector3(10, 0, 0));
	// The corners (+-2, +-1, +-1) turn into (+-1, +-2, +-1), so after the move x runs from 9 to 11
	// and y from -2 to 2.
	Rect3 box = ellipsoid.compute_AABB(at);
	EXPECT_TRUE(near(box.pos, Vector3(9, -2, -1)));
	EXPECT_TRUE(near(box.size, Vector3(2, 4, 2)));
	EXPECT_EQ(ellipsoid.get_center(at), Vector3(10, 0, 0));

	// An eighth of a turn about Z: the corners (+-2, +-1) reach 3 / sqrt(2) on both axes.
	Rect3 turned = ellipsoid.compute_AABB(placement(Vector3(0, 0, 1), 0.78539816f, Vector3()));
	// This is looser than the curved surface: the corners reach 2.1213, while the ellipsoid itself
	// reaches only sqrt((4 + 1) / 2), about 1.58.
	EXPECT_TRUE(near(turned.pos, Vector3(-3 * H2, -3 * H2, -1)));
	EXPECT_TRUE(near(turned.size, Vector3(6 * H2, 6 * H2, 2)));
}

TEST_F(EllipsoidVolumeTest, InertiaIsAFifthOfMassTimesTheOtherTwoRadiiSquared) {
	EXPECT_TRUE(near(EllipsoidVolume(Vector3(1, 1, 1)).get_local_inertia(5), Vector3(2, 2, 2)));
	// A fifth of the mass is 2; the sums of squares are 4 + 9, 1 + 9 and 1 + 4.
	EXPECT_TRUE(near(EllipsoidVolume(Vector3(1, 2, 3)).get_local_inertia(10), Vector3(2 * 13, 2 * 10, 2 * 5), 1e-4f));
}

TEST_F(EllipsoidVolumeTest, SegmentsHitAtTheFirstPointOfTheSurface) {
	EllipsoidVolume ellipsoid(Vector3(2, 1, 1));
	for (const SegmentCase &c : SEGMENTS) {
		// Values no row expects, so a write on a miss shows up.
		Vector3 point(9, 9, 9), normal(9, 9, 9);
		bool hit = ellipsoid.intersect_segment(Matrix4(), c.from, c.to, point, normal);
		EXPECT_EQ(hit, c.hit) << c.name;
		// Points are compared only when both sides report a hit; a wrong answer has already failed
		// above.
		if (hit && c.hit) {
			EXPECT_TRUE(near(point, c.point, 1e-4f)) << c.name;
			EXPECT_TRUE(near(normal, c.normal, 1e-4f)) << c.name;
		} else if (!hit) {
			// A miss must leave the caller's point alone; the normal is not checked.
			EXPECT_EQ(point, Vector3(9, 9, 9)) << c.name;
		}
	}
}

TEST_F(EllipsoidVolumeTest, SegmentsFollowThePlacement) {
	EllipsoidVolume ellipsoid(Vector3(2, 1, 1));
	// A quarter turn about Z takes the long axis to Y; then moved to (10, 0, 0).
	Matrix4 at = placement(Vector3(0, 0, 1), 1.5707963f, Vector3(10, 0, 0));
	Vector3 point, normal;
	// Along world Y the segment runs down the long axis and stops 2 from the centre.
	ASSERT_TRUE(ellipsoid.intersect_segment(at, Vector3(10, 5, 0), Vector3(10, -5, 0), point, normal));
	EXPECT_TRUE(near(point, Vector3(10, 2, 0), 1e-4f));
	EXPECT_TRUE(near(normal, Vector3(0, 1, 0), 1e-4f));
	// Along world X it meets a short semi-axis, so the hit is at 10 - 1 = 9.
	ASSERT_TRUE(ellipsoid.intersect_segment(at, Vector3(5, 0, 0), Vector3(15, 0, 0), point, normal));
	EXPECT_TRUE(near(point, Vector3(9, 0, 0), 1e-4f));
	EXPECT_TRUE(near(normal, Vector3(-1, 0, 0), 1e-4f));
}

TEST_F(EllipsoidVolumeTest, FlatAndInvertedEllipsoidsAnswerWithoutPointsThatAreNotNumbers) {
	const Vector3 radii[] = { Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(-1, -1, -1), Vector3(NaN, 1, 1) };
	for (const Vector3 &radius : radii) {
		EllipsoidVolume ellipsoid(radius);
		Vector3 point(9, 9, 9), normal(9, 9, 9);
		// Hit or miss are both accepted for these radii; only a reported hit must carry finite
		// numbers. The line runs off the axis, at y 0.5 and z 0.25, yet still within a unit
		// sphere, as 0.25 + 0.0625 is below 1.
		if (ellipsoid.intersect_segment(Matrix4(), Vector3(-5, 0.5f, 0.25f), Vector3(5, 0.5f, 0.25f), point, normal)) {
			EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << radius.x;
			EXPECT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z)) << radius.x;
		}
	}
	// A zero radius has its every point at the centre.
	EllipsoidVolume point_like(Vector3(0, 0, 0));
	Vector3 support;
	int count = 0;
	point_like.get_support(Vector3(0, 1, 0), translation(1, 2, 3), &support, count, 1);
	EXPECT_EQ(support, Vector3(1, 2, 3));
}

TEST_F(EllipsoidFactory, BuildsAnEllipsoidFromItsRadius) {
	Table<String, Variant> params;
	params.set("radius", Variant(Vector3(1, 2, 3)));
	ReportCapture capture;
	// The name passed in does not have to be the class name: an ellipsoid is built all the same,
	// and without a report.
	IAPIRef made = EllipsoidVolume::_iapi_default_instance_func("anything", params);
	// Stops the test before the pointer is used below.
	ASSERT_FALSE(made.is_null());
	EXPECT_TRUE(capture.texts().empty());
	ASSERT_NE(dynamic_cast<EllipsoidVolume *>(made.ptr()), nullptr);
	EXPECT_EQ(made->get("radius").get_vector3(), Vector3(1, 2, 3));
}

// The refusals follow the order of the checks: presence, then type, then finite components. Each
// gives a null reference and a report quoting the failed condition.
TEST_F(EllipsoidFactory, RefusesAMissingWrongOrUnusableRadius) {
	struct {
		const char *name;
		bool has;
		Variant radius;
		const char *report;
	} cases[] = {
		{ "missing", false, Variant(), "Condition ' !p_params.has(\"radius\") ' failed. returned: IRef<IAPI>()" },
		{ "a real", true, Variant(2.0), "Condition ' p_params[\"radius\"].get_type()!=Variant::VECTOR3 ' failed. returned: IRef<IAPI>()" },
		{ "a string", true, Variant("1 2 3"), "Condition ' p_params[\"radius\"].get_type()!=Variant::VECTOR3 ' failed. returned: IRef<IAPI>()" },
		{ "not a number", true, Variant(Vector3(1, NaN, 1)), "Condition ' !is_finite(radius) ' failed. returned: IRef<IAPI>()" },
		{ "endless", true, Variant(Vector3(std::numeric_limits<float>::infinity(), 1, 1)), "Condition ' !is_finite(radius) ' failed. returned: IRef<IAPI>()" },
	};
	for (const auto &c : cases) {
		Table<String, Variant> params;
		if (c.has) {
			params.set("radius", c.radius);
		} else {
			// Another parameter stands in, so the refusal is for the absent radius and not for an
			// empty table.
			params.set("size", Variant(Vector3(1, 1, 1)));
		}
		ReportCapture capture;
		EXPECT_TRUE(EllipsoidVolume::_iapi_default_instance_func("EllipsoidVolume", params).is_null()) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_EQ(capture.reports()[0].file, SOURCE) << c.name;
	}
}
