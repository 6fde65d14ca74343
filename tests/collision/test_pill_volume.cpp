// The pill volume: its type answers, its two properties, the support mapping and range of a placed capsule, its box and inertia, and the factory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "collision/collision_test_helpers.h"
#include "collision/pill_volume.h"

using collision_test::near;
using collision_test::placement;
using collision_test::text;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// Checks what a PillVolume answers about itself and how it is built. The PillVolumeTest cases
// construct pills directly and compare support points, projected ranges, bounds and inertia with
// numbers derived from height and radius; a table supplies the support directions for a core on
// the Y axis. The PillFactory cases pass named parameters instead and expect either a pill with
// those measures or a null reference and one report. Output arguments preset to values such as 7
// or 8 show that a call left them untouched.
const char *const SOURCE = "collision/pill_volume";
const float NaN = std::numeric_limits<float>::quiet_NaN();

class PillVolumeTest : public collision_test::CollisionTest {};

class PillFactory : public collision_test::WithStore {};

struct SupportCase {
	const char *name;
	Vector3 direction; // normalised by the case
	// Room in the output array, which decides whether a sideways direction can return both ends of
	// the side line.
	int max;
	// Compared by index, so the order counts: the top end of the side line comes before the bottom
	// one.
	std::vector<Vector3> points;
};

// Height 2, radius 0.5, identity placement: the core runs from y = -1 to y = 1.
std::vector<SupportCase> support_cases() {
	const float s = 0.70710678f;
	// (1, 0.01, 0) normalises to a y of about 0.01 and gives the side line, its tilt dropped. (1,
	// 0.03, 0) normalises to y = 0.029986511, past 0.02, and gives the top core end plus 0.5 along
	// the direction. With room for one point and y = 0, the bottom end is expected.
	return {
		{ "up", Vector3(0, 1, 0), 32, { Vector3(0, 1.5f, 0) } },
		{ "down", Vector3(0, -1, 0), 32, { Vector3(0, -1.5f, 0) } },
		{ "sideways, room for an edge", Vector3(1, 0, 0), 32, { Vector3(0.5f, 1, 0), Vector3(0.5f, -1, 0) } },
		{ "sideways, room for a point", Vector3(1, 0, 0), 1, { Vector3(0.5f, -1, 0) } },
		{ "sideways along -Z", Vector3(0, 0, -1), 2, { Vector3(0, 1, -0.5f), Vector3(0, -1, -0.5f) } },
		// Within 0.02 of perpendicular: flattened onto the side line.
		{ "slightly up", Vector3(1, 0.01f, 0), 32, { Vector3(0.5f, 1, 0), Vector3(0.5f, -1, 0) } },
		{ "up beyond the side", Vector3(1, 0.03f, 0), 32, { Vector3(0.5f * 0.99955036f, 1 + 0.5f * 0.029986511f, 0) } },
		{ "up at 45 degrees", Vector3(s, s, 0), 32, { Vector3(0.5f * s, 1 + 0.5f * s, 0) } },
		{ "down at 45 degrees", Vector3(0, -s, s), 32, { Vector3(0, -1 - 0.5f * s, 0.5f * s) } },
		// A zero direction has no side: the side line of a zero vector.
		{ "no direction", Vector3(0, 0, 0), 32, { Vector3(0, 1, 0), Vector3(0, -1, 0) } },
	};
}

} // namespace

TEST_F(PillVolumeTest, AnswersItsTypeAndEveryAncestor) {
	PillVolume pill;
	EXPECT_EQ(text(pill.get_type()), "PillVolume");
	for (const char *name : { "PillVolume", "Volume", "IAPI", "IObj" }) {
		EXPECT_TRUE(pill.is_type(name)) << name;
	}
	EXPECT_FALSE(pill.is_type("SphereVolume"));
	EXPECT_EQ(pill.get_volume_type(), Volume::PILL);
	// Pins the number itself, so an enumerator inserted ahead of PILL shows up here.
	EXPECT_EQ((int)Volume::PILL, 4);
	EXPECT_FALSE(pill.is_concave());
}

TEST_F(PillVolumeTest, TheConstructorTakesHeightThenRadius) {
	PillVolume unit;
	EXPECT_EQ(unit.get_height(), 1.0f);
	EXPECT_EQ(unit.get_radius(), 1.0f);
	// Two different values, so that exchanged parameters would be noticed. Both are exact in
	// binary, which allows EXPECT_EQ.
	PillVolume pill(3.0f, 0.25f);
	EXPECT_EQ(pill.get_height(), 3.0f);
	EXPECT_EQ(pill.get_radius(), 0.25f);
}

TEST_F(PillVolumeTest, TheMeasuresAreCreationParametersThatSetLeavesAlone) {
	PillVolume pill(2.0f, 0.5f);
	List<IAPI::PropertyInfo> list;
	pill.get_property_list(&list);
	ASSERT_EQ(list.size(), 2);
	// The list runs radius then height, the reverse of the constructor's parameters.
	EXPECT_EQ(text(list[0].path), "radius");
	EXPECT_EQ(text(list[1].path), "height");
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(list[i].type, Variant::REAL);
		EXPECT_EQ(list[i].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_CREATION_PARAM);
	}
	EXPECT_EQ(pill.get("radius").get_type(), Variant::REAL);
	EXPECT_EQ(pill.get("radius").get_real(), 0.5);
	EXPECT_EQ(pill.get("height").get_real(), 2.0);
	EXPECT_EQ(pill.get("width").get_type(), Variant::NIL);
	pill.set("radius", Variant(4.0));
	pill.set("height", Variant(4.0));
	EXPECT_EQ(pill.get_radius(), 0.5f);
	EXPECT_EQ(pill.get_height(), 2.0f);
}

TEST_F(PillVolumeTest, SupportIsACapPointOrTheSideLine) {
	PillVolume pill(2.0f, 0.5f);
	for (const SupportCase &c : support_cases()) {
		Vector3 points[Volume::MAX_SUPPORTS];
		// Starts at -1, a count that no case expects, so a call that returns without setting it
		// fails.
		int count = -1;
		pill.get_support(c.direction.get_normalized(), Matrix4(), points, count, c.max);
		ASSERT_EQ(count, (int)c.points.size()) << c.name;
		for (size_t i = 0; i < c.points.size(); i++) {
			EXPECT_TRUE(near(points[i], c.points[i])) << c.name << ", point " << i;
		}
	}
}

TEST_F(PillVolumeTest, SupportFollowsThePlacement) {
	PillVolume pill(2.0f, 0.5f);
	// Turned a quarter about Z: the core runs along -X .. X (local Y is world -X).
	Matrix4 m = placement(Vector3(0, 0, 1), 1.5707963f, Vector3(10, 0, 0));
	Vector3 points[Volume::MAX_SUPPORTS];
	int count = 0;
	// World X is local -Y here, so the bottom core end answers: it lies at x = 11, and the radius
	// takes the point to 11.5.
	pill.get_support(Vector3(1, 0, 0), m, points, count, 32);
	ASSERT_EQ(count, 1);
	EXPECT_TRUE(near(points[0], Vector3(11.5f, 0, 0)));
	// Perpendicular to the core, so both ends come back, the local top first. That one is at x =
	// 9, since local Y points to -X.
	pill.get_support(Vector3(0, 1, 0), m, points, count, 32);
	ASSERT_EQ(count, 2);
	EXPECT_TRUE(near(points[0], Vector3(9, 0.5f, 0)));
	EXPECT_TRUE(near(points[1], Vector3(11, 0.5f, 0)));
}

TEST_F(PillVolumeTest, NoRoomIsReportedAndWritesNothing) {
	PillVolume pill(2.0f, 0.5f);
	Vector3 point(7, 7, 7);
	int count = 5;
	ReportCapture capture;
	pill.get_support(Vector3(0, 1, 0), Matrix4(), &point, count, 0);
	EXPECT_EQ(capture.single(), "Condition ' p_max==0 ' failed.");
	EXPECT_EQ(capture.reports()[0].file, SOURCE);
	EXPECT_EQ(count, 5);
	EXPECT_EQ(point, Vector3(7, 7, 7));
}

// The side line of a pill without length would be two equal points: an edge
// that the contact solver can match with no other edge.
TEST_F(PillVolumeTest, APillWithoutLengthHasOneSupportPointLikeASphere) {
	PillVolume pill(0.0f, 0.5f);
	Matrix4 m = translation(1, 2, 3);
	for (const Vector3 &d : { Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0.6f, 0.8f, 0), Vector3(0, -1, 0) }) {
		Vector3 points[Volume::MAX_SUPPORTS];
		int count = 0;
		pill.get_support(d, m, points, count, 32);
		// On a pill with length the directions across the core would give two points. Here each
		// direction gives one, the centre plus the radius along d.
		ASSERT_EQ(count, 1) << d.x << " " << d.y << " " << d.z;
		EXPECT_TRUE(near(points[0], Vector3(1, 2, 3) + d * 0.5f));
	}
}

TEST_F(PillVolumeTest, ANegativeHeightIsTheSameSegment) {
	// A height of -2 taken literally would exchange the core ends, and with them the order of the
	// side line's points. The sign must have no effect on which end comes first, as the points are
	// compared exactly and in order.
	PillVolume down(-2.0f, 0.5f), up(2.0f, 0.5f);
	for (const Vector3 &d : { Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0.6f, 0.8f, 0) }) {
		Vector3 a[Volume::MAX_SUPPORTS], b[Volume::MAX_SUPPORTS];
		int count_a = 0, count_b = 0;
		down.get_support(d, Matrix4(), a, count_a, 32);
		up.get_support(d, Matrix4(), b, count_b, 32);
		ASSERT_EQ(count_a, count_b);
		for (int i = 0; i < count_a; i++) {
			EXPECT_EQ(a[i], b[i]);
		}
	}
	EXPECT_EQ(down.compute_AABB(Matrix4()).size, up.compute_AABB(Matrix4()).size);
}

TEST_F(PillVolumeTest, TheRangeRunsFromCapToCap) {
	PillVolume pill(2.0f, 0.5f);
	float lo = 0, hi = 0;
	pill.project_range(Vector3(0, 1, 0), Matrix4(), lo, hi);
	EXPECT_FLOAT_EQ(lo, -1.5f);
	EXPECT_FLOAT_EQ(hi, 1.5f);
	// Across the core its length adds nothing: the range is the centre's 3 plus and minus the
	// radius.
	pill.project_range(Vector3(1, 0, 0), translation(3, 0, 0), lo, hi);
	EXPECT_FLOAT_EQ(lo, 2.5f);
	EXPECT_FLOAT_EQ(hi, 3.5f);
	// Along a diagonal: the centre's projection plus and minus (half height . |u.y| + radius).
	const float s = 0.70710678f;
	pill.project_range(Vector3(s, s, 0), Matrix4(), lo, hi);
	EXPECT_NEAR(lo, -(s + 0.5f), 1e-6);
	EXPECT_NEAR(hi, s + 0.5f, 1e-6);
	// An axis that is not unit is normalised first.
	pill.project_range(Vector3(0, 4, 0), Matrix4(), lo, hi);
	EXPECT_FLOAT_EQ(hi, 1.5f);
}

TEST_F(PillVolumeTest, TheBoxHasAMarginOfAFifthOnEverySide) {
	PillVolume pill(2.0f, 0.5f);
	Rect3 box = pill.compute_AABB(Matrix4());
	// The half sizes 0.5 and 1.5 grow by 0.2 to 0.7 and 1.7, so each full size grows by 0.4.
	EXPECT_TRUE(near(box.pos, Vector3(-0.7f, -1.7f, -0.7f)));
	EXPECT_TRUE(near(box.size, Vector3(1.4f, 3.4f, 1.4f)));
	// Lying along X and moved: the box turns with it.
	Rect3 lying = pill.compute_AABB(placement(Vector3(0, 0, 1), 1.5707963f, Vector3(5, 0, 0)));
	// The long half size is now on X: 5 - 1.7 = 3.3.
	EXPECT_TRUE(near(lying.pos, Vector3(3.3f, -0.7f, -0.7f)));
	EXPECT_TRUE(near(lying.size, Vector3(3.4f, 1.4f, 1.4f)));
	EXPECT_EQ(pill.get_center(translation(1, 2, 3)), Vector3(1, 2, 3));
}

TEST_F(PillVolumeTest, InertiaIsThatOfTheBox) {
	PillVolume pill(2.0f, 0.5f);
	Vector3 i = pill.get_local_inertia(6.0f);
	// Sizes 1.4, 3.4, 1.4 of the box with its margins; mass / 12 times the sums of squares.
	const double k = 6.0 * 0.0833333;
	// Each axis takes the two sizes across it. With k close to 0.5 this gives (11.56 + 1.96) * 0.5
	// = 6.76 for X and Z, and 1.96 for Y. A change to the box's margin changes these values too.
	EXPECT_NEAR(i.x, (3.4 * 3.4 + 1.4 * 1.4) * k, 1e-4);
	EXPECT_NEAR(i.y, (1.4 * 1.4 + 1.4 * 1.4) * k, 1e-4);
	EXPECT_NEAR(i.z, (1.4 * 1.4 + 3.4 * 3.4) * k, 1e-4);
}

TEST_F(PillVolumeTest, SegmentsNeverHitAPill) {
	PillVolume pill(2.0f, 0.5f);
	Vector3 point(7, 7, 7), normal(8, 8, 8);
	// The segment passes straight through the middle of the pill, so the false answer is no
	// ordinary miss.
	EXPECT_FALSE(pill.intersect_segment(Matrix4(), Vector3(-5, 0, 0), Vector3(5, 0, 0), point, normal));
	EXPECT_EQ(point, Vector3(7, 7, 7));
	EXPECT_EQ(normal, Vector3(8, 8, 8));
}

TEST_F(PillFactory, BuildsAPillFromItsStoredMeasures) {
	Table<String, Variant> params;
	params.set("radius", Variant(0.25));
	params.set("height", Variant(1.5));
	IAPIRef made = PillVolume::_iapi_default_instance_func("PillVolume", params);
	// The cast gives null for an object of another class. The raw pointer owns nothing, so made
	// has to stay in scope while pill is used.
	const PillVolume *pill = dynamic_cast<const PillVolume *>(made.ptr());
	ASSERT_NE(pill, nullptr);
	EXPECT_EQ(pill->get_radius(), 0.25f);
	EXPECT_EQ(pill->get_height(), 1.5f);
}

TEST_F(PillFactory, RefusesMissingAndMistypedMeasures) {
	struct Case {
		const char *name;
		Variant radius, height;
		// An absent key differs from a key that holds NIL, so these flags, and not the empty
		// Variant, decide what goes into the table.
		bool has_radius, has_height;
		std::string report;
	};
	// Each row breaks one rule, so one report is expected. 1e300 is finite as a double and stops
	// being so only as a float, so the finite check has to follow the narrowing. An integer is
	// refused just as text is, without conversion to REAL.
	const Case cases[] = {
		{ "no radius", Variant(), Variant(1.0), false, true, "Condition ' !p_params.has(\"radius\") ' failed. returned: IRef<IAPI>()" },
		{ "no height", Variant(1.0), Variant(), true, false, "Condition ' !p_params.has(\"height\") ' failed. returned: IRef<IAPI>()" },
		{ "integer radius", Variant(1), Variant(1.0), true, true, "Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()" },
		{ "text height", Variant(1.0), Variant(String("2")), true, true, "Condition ' p_params[\"height\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()" },
		{ "radius not a number", Variant((double)NaN), Variant(1.0), true, true, "Condition ' !std::isfinite(radius) || !std::isfinite(height) ' failed. returned: IRef<IAPI>()" },
		{ "height beyond a float", Variant(1.0), Variant(1e300), true, true, "Condition ' !std::isfinite(radius) || !std::isfinite(height) ' failed. returned: IRef<IAPI>()" },
	};
	for (const Case &c : cases) {
		Table<String, Variant> params;
		if (c.has_radius) {
			params.set("radius", c.radius);
		}
		if (c.has_height) {
			params.set("height", c.height);
		}
		// A new capture for each case, so that single() judges the reports of one call.
		ReportCapture capture;
		IAPIRef made = PillVolume::_iapi_default_instance_func("PillVolume", params);
		EXPECT_TRUE(made.is_null()) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		// EXPECT_EQ does not end the test when it fails, so the list may still be empty here and
		// must not be indexed unchecked.
		if (!capture.reports().empty()) {
			EXPECT_EQ(capture.reports()[0].file, SOURCE) << c.name;
		}
	}
}
