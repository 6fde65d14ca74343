// The sphere volume: its type answers, its one property, the queries on a placed ball, the segment test and the factory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "collision/collision_test_helpers.h"
#include "collision/sphere_volume.h"

using collision_test::near;
using collision_test::placement;
using collision_test::text;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// Checks the ball volume by itself: how a radius gets in, what the geometric queries answer, and
// what the factory accepts. A radius can arrive by three routes with different rules: the
// constructor stores it untested, set_radius() keeps the old value when it refuses, and the
// factory returns a null reference. The query tests place the ball with rotated and scaled
// transforms to show that only the translation counts. Refusals are matched by exact condition
// text, with SOURCE as the reporting file.
const char *const SOURCE = "collision/sphere_volume";
// Has to stay ahead of SEGMENTS, whose last row uses it.
const float NaN = std::numeric_limits<float>::quiet_NaN();

class SphereVolumeTest : public collision_test::CollisionTest {};

class SphereFactory : public collision_test::WithStore {};

// For a hit, the normal faces back towards the start of the segment, even from inside. Going down
// from y = 2.5 the segment leaves the ball at y = 1, where the outward normal is (0, -1, 0), and
// the expected one is (0, 1, 0). Touching counts as a hit: the line at y = 3 meets the ball at its
// top, 2 + 1. The point and normal of a miss are fillers that the test does not read.
struct SegmentCase {
	const char *name;
	Vector3 from, to;
	bool hit;
	Vector3 point, normal;
};

// A unit sphere centred at (1, 2, 3).
const SegmentCase SEGMENTS[] = {
	{ "through from outside", Vector3(-5, 2, 3), Vector3(5, 2, 3), true, Vector3(0, 2, 3), Vector3(-1, 0, 0) },
	{ "from the far side", Vector3(1, 2, 10), Vector3(1, 2, -10), true, Vector3(1, 2, 4), Vector3(0, 0, 1) },
	{ "from the centre, leaving", Vector3(1, 2, 3), Vector3(5, 2, 3), true, Vector3(2, 2, 3), Vector3(-1, 0, 0) },
	{ "from inside off centre", Vector3(1, 2.5f, 3), Vector3(1, -8, 3), true, Vector3(1, 1, 3), Vector3(0, 1, 0) },
	{ "tangent", Vector3(-5, 3, 3), Vector3(5, 3, 3), true, Vector3(1, 3, 3), Vector3(0, 1, 0) },
	{ "ending before the sphere", Vector3(-5, 2, 3), Vector3(-3, 2, 3), false, Vector3(), Vector3() },
	{ "pointing away", Vector3(-5, 2, 3), Vector3(-7, 2, 3), false, Vector3(), Vector3() },
	{ "passing beside", Vector3(-5, 3.5f, 3), Vector3(5, 3.5f, 3), false, Vector3(), Vector3() },
	{ "without length, outside", Vector3(-5, 2, 3), Vector3(-5, 2, 3), false, Vector3(), Vector3() },
	{ "without length, inside", Vector3(1, 2, 3), Vector3(1, 2, 3), false, Vector3(), Vector3() },
	{ "from a point that is not a number", Vector3(NaN, 2, 3), Vector3(5, 2, 3), false, Vector3(), Vector3() },
};

} // namespace

TEST_F(SphereVolumeTest, AnswersItsTypeAndEveryAncestor) {
	SphereVolume sphere;
	collision_test::expect_volume_identity(sphere, "SphereVolume", Volume::SPHERE, 0);
}

TEST_F(SphereVolumeTest, AMadeSphereHasRadiusOneOrTheRadiusGiven) {
	EXPECT_EQ(SphereVolume().get_radius(), 1.0f);
	EXPECT_EQ(SphereVolume(2.5f).get_radius(), 2.5f);
	// The constructor does not test what it is given.
	EXPECT_EQ(SphereVolume(-3.0f).get_radius(), -3.0f);
}

TEST_F(SphereVolumeTest, SetRadiusKeepsTheOldRadiusUnlessTheNewOneIsANumberAboveZero) {
	// NaN needs a condition of its own because NaN <= 0 is false and would pass the sign test.
	struct {
		float radius;
		const char *report;
	} refused[] = {
		{ 0.0f, "Condition ' p_radius <=0.0 ' failed." },
		{ -2.0f, "Condition ' p_radius <=0.0 ' failed." },
		{ NaN, "Condition ' std::isnan(p_radius) || std::isinf(p_radius) ' failed." },
		{ std::numeric_limits<float>::infinity(), "Condition ' std::isnan(p_radius) || std::isinf(p_radius) ' failed." },
	};
	for (const auto &c : refused) {
		// Starts at 2 and not at the default 1, so a refusal that reset the radius would be
		// noticed as well.
		SphereVolume sphere(2.0f);
		ReportCapture capture;
		sphere.set_radius(c.radius);
		EXPECT_EQ(capture.single(), c.report) << c.radius;
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
		EXPECT_EQ(sphere.get_radius(), 2.0f) << c.radius;
	}
	SphereVolume sphere;
	sphere.set_radius(0.25f);
	EXPECT_EQ(sphere.get_radius(), 0.25f);
}

TEST_F(SphereVolumeTest, TheRadiusIsItsOnlyPropertyAndACreationParameter) {
	SphereVolume sphere(1.5f);
	List<IAPI::PropertyInfo> list;
	// An entry already in the list shows that the volume appends its property and does not clear
	// what the caller collected.
	list.push_back(IAPI::PropertyInfo(Variant::INT, "before"));
	sphere.get_property_list(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(text(list[1].path), "radius");
	EXPECT_EQ(list[1].type, Variant::REAL);
	EXPECT_EQ(list[1].usage_flags, (unsigned int)IAPI::PropertyInfo::USAGE_CREATION_PARAM);

	Variant radius = sphere.get("radius");
	EXPECT_EQ(radius.get_type(), Variant::REAL);
	EXPECT_EQ(radius.get_real(), 1.5);
	EXPECT_EQ(sphere.get("height").get_type(), Variant::NIL);
	// A valid real value, yet the radius stays at 1.5: the property can be read by name but not
	// written that way once the volume exists.
	sphere.set("radius", Variant(4.0));
	EXPECT_EQ(sphere.get_radius(), 1.5f);
}

TEST_F(SphereVolumeTest, RangeSupportBoxAndCentreFollowTheTranslationOnly) {
	SphereVolume sphere(2.0f);
	Vector3 c(1, -2, 3);
	Matrix4 transforms[] = { translation(1, -2, 3), placement(Vector3(1, 1, 0), 0.7f, c), placement(Vector3(0, 0, 1), 2.0f, c) };
	// The scale of 3 must not enlarge the ball; the results below still use the radius 2.
	transforms[2].scale(3, 3, 3);
	// Written again after scaling, so all three transforms share the centre c whatever scale()
	// does to the translation.
	transforms[2].set_translation(c);
	Vector3 axis = Vector3(2, 3, 6) / 7.0f; // unit
	for (int i = 0; i < 3; i++) {
		const Matrix4 &m = transforms[i];
		float lo = 0, hi = 0;
		sphere.project_range(axis, m, lo, hi);
		// Here (2 - 6 + 18) / 7 = 2, so a radius of 2 gives a range of about 0 to 4.
		float at = axis.dot(c);
		EXPECT_FLOAT_EQ(lo, at - 2) << i;
		EXPECT_FLOAT_EQ(hi, at + 2) << i;

		Vector3 support[2];
		int count = -1;
		sphere.get_support(axis, m, support, count, Volume::MAX_SUPPORTS);
		EXPECT_EQ(count, 1) << i;
		EXPECT_TRUE(near(support[0], c + axis * 2)) << i;

		Rect3 box = sphere.compute_AABB(m);
		// The corner is the centre (1, -2, 3) less the radius 2 on each axis, and the size is the
		// diameter, 4.
		EXPECT_EQ(box.pos, Vector3(-1, -4, 1)) << i;
		EXPECT_EQ(box.size, Vector3(4, 4, 4)) << i;
		EXPECT_EQ(sphere.get_center(m), c) << i;
	}
}

TEST_F(SphereVolumeTest, TheSupportDirectionIsUsedAsGiven) {
	SphereVolume sphere(2.0f);
	Vector3 support;
	int count = 0;
	// The direction has length 3 and is not normalised, so the point lands at y = 1 + 3 * 2 = 7,
	// outside the ball. A caller that wants a surface point must pass a unit direction.
	sphere.get_support(Vector3(0, 3, 0), translation(1, 1, 1), &support, count, 1);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(support, Vector3(1, 7, 1));
}

TEST_F(SphereVolumeTest, ASupportWithoutRoomIsReportedAndLeavesTheCountAlone) {
	SphereVolume sphere;
	Vector3 support;
	// An arbitrary start value that shows the refusal leaves before it writes the count. A caller
	// therefore has to set its count beforehand, or it would read whatever was there.
	int count = 17;
	ReportCapture capture;
	sphere.get_support(Vector3(1, 0, 0), Matrix4(), &support, count, 0);
	EXPECT_EQ(capture.single(), "Condition ' p_max<1 ' failed.");
	EXPECT_EQ(capture.reports()[0].file, SOURCE);
	EXPECT_EQ(count, 17);
}

TEST_F(SphereVolumeTest, InertiaIsTwoFifthsOfMassTimesRadiusSquaredOnEveryAxis) {
	SphereVolume sphere(3.0f);
	// 0.4 * 5 * 9 = 18 on each axis.
	float want = (float)(0.4 * 5.0 * 9.0);
	EXPECT_EQ(sphere.get_local_inertia(5.0f), Vector3(want, want, want));
	// Worked in double from the float inputs, then rounded once.
	SphereVolume odd(0.3f);
	// The float literals are widened on purpose: 1.7 and 0.3 written as doubles are slightly
	// different numbers, and the comparison below is exact.
	float odd_want = (float)(0.4 * (double)1.7f * (double)0.3f * (double)0.3f);
	EXPECT_EQ(odd.get_local_inertia(1.7f), Vector3(odd_want, odd_want, odd_want));
}

TEST_F(SphereVolumeTest, SegmentsHitAtTheFirstPointOfTheSurface) {
	SphereVolume sphere(1.0f);
	Matrix4 m = placement(Vector3(0, 1, 0), 1.2f, Vector3(1, 2, 3)); // the rotation does not matter
	for (const SegmentCase &c : SEGMENTS) {
		Vector3 point(9, 9, 9), normal(9, 9, 9);
		bool hit = sphere.intersect_segment(m, c.from, c.to, point, normal);
		EXPECT_EQ(hit, c.hit) << c.name;
		// Points are compared only when both sides say hit, so a wrong answer fails once and does
		// not add failures about unset points.
		if (hit && c.hit) {
			EXPECT_TRUE(near(point, c.point)) << c.name;
			EXPECT_TRUE(near(normal, c.normal)) << c.name;
		}
	}
}

TEST_F(SphereFactory, BuildsASphereFromItsStoredRadius) {
	Table<String, Variant> params;
	params.set("radius", Variant(2.5));
	ReportCapture capture;
	IAPIRef made = SphereVolume::_iapi_default_instance_func("SphereVolume", params);
	ASSERT_FALSE(made.is_null());
	EXPECT_TRUE(capture.texts().empty());
	SphereVolume *sphere = dynamic_cast<SphereVolume *>(made.ptr());
	// Stops the test here if the factory made another class, before the pointer is used.
	ASSERT_NE(sphere, nullptr);
	EXPECT_EQ(sphere->get_radius(), 2.5f);
}

TEST_F(SphereFactory, RefusesAMissingWrongOrUnusableRadius) {
	// The order of the factory's tests decides which report appears. The type comes before the
	// value, so the integer 2 is refused and not converted. NaN passes the "<= 0" test, because
	// that comparison is false, and is caught by the finite test. That test looks at the value
	// after narrowing to float: 1e300 is finite as a double but too large for a float.
	struct {
		const char *name;
		bool has;
		Variant radius;
		const char *report;
	} cases[] = {
		{ "missing", false, Variant(), "Condition ' !p_params.has(\"radius\") ' failed. returned: IRef<IAPI>()" },
		{ "an integer", true, Variant(2), "Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()" },
		{ "a string", true, Variant("2"), "Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()" },
		{ "zero", true, Variant(0.0), "Condition ' p_params.get(\"radius\").get_real()<=0.0 ' failed. returned: IRef<IAPI>()" },
		{ "negative", true, Variant(-1.0), "Condition ' p_params.get(\"radius\").get_real()<=0.0 ' failed. returned: IRef<IAPI>()" },
		{ "not a number", true, Variant(std::nan("")), "Condition ' !std::isfinite((float)radius) ' failed. returned: IRef<IAPI>()" },
		{ "beyond a float", true, Variant(1e300), "Condition ' !std::isfinite((float)radius) ' failed. returned: IRef<IAPI>()" },
	};
	for (const auto &c : cases) {
		Table<String, Variant> params;
		if (c.has) {
			params.set("radius", c.radius);
		} else {
			// The table still holds an entry under another name, so the refusal comes from the
			// missing key and not from an empty table.
			params.set("size", Variant(2.0));
		}
		ReportCapture capture;
		EXPECT_TRUE(SphereVolume::_iapi_default_instance_func("SphereVolume", params).is_null()) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_EQ(capture.reports()[0].file, SOURCE) << c.name;
	}
}
