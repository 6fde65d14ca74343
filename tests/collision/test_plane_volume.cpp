// The plane volume: its type answers, its one property, the transform-free queries of a half-space and the factory.
#include <gtest/gtest.h>

#include <string>

#include "collision/collision_test_helpers.h"
#include "collision/plane_volume.h"

using collision_test::placement;
using collision_test::text;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// Checks the half-space volume on its own, with no separator involved. One group of tests makes a
// volume directly and reads back its type, its stored plane, its property and its query answers;
// the other goes through the factory function with a parameter table. Planes are compared exactly
// throughout, so a plane altered on its way in or out would show. SOURCE is the file name that
// each factory refusal must carry in its report.
const char *const SOURCE = "collision/plane_volume";

class PlaneVolumeTest : public collision_test::CollisionTest {};

class PlaneFactory : public collision_test::WithStore {};

// Compares floats exactly, with no tolerance, because storing a plane must not change it: even the
// rounding left by a normalisation has to count as a difference.
bool same_plane(const Plane &p_a, const Plane &p_b) {
	return p_a.normal == p_b.normal && p_a.d == p_b.d;
}

} // namespace

TEST_F(PlaneVolumeTest, AnswersItsTypeAndEveryAncestor) {
	PlaneVolume plane;
	collision_test::expect_volume_identity(plane, "PlaneVolume", Volume::PLANE, 2);
}

TEST_F(PlaneVolumeTest, WithoutAPlaneItIsTheGroundSolidBelow) {
	EXPECT_TRUE(same_plane(PlaneVolume().get_plane(), Plane(Vector3(0, 1, 0), 0.0f)));
}

TEST_F(PlaneVolumeTest, ThePlaneIsStoredAsGivenWithoutNormalisation) {
	// The normal has length 5. Normalising would turn it into (0, 0.6, 0.8), and the exact
	// comparison below would fail.
	Plane given(Vector3(0, 3, 4), 2.0f);
	PlaneVolume plane(given);
	EXPECT_TRUE(same_plane(plane.get_plane(), given));
	Plane other(Vector3(1, 0, 0), -7.0f);
	plane.set_plane(other);
	EXPECT_TRUE(same_plane(plane.get_plane(), other));
}

TEST_F(PlaneVolumeTest, ThePlaneIsItsOnlyPropertyAndACreationParameter) {
	Plane given(Vector3(1, 0, 0), 3.0f);
	PlaneVolume plane(given);
	List<IAPI::PropertyInfo> list;
	plane.get_property_list(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(text(list[0].path), "plane");
	EXPECT_EQ(list[0].type, Variant::PLANE);
	EXPECT_EQ(list[0].usage_flags, (unsigned int)IAPI::PropertyInfo::USAGE_CREATION_PARAM);

	Variant value = plane.get("plane");
	ASSERT_EQ(value.get_type(), Variant::PLANE);
	EXPECT_TRUE(same_plane(value.get_plane(), given));
	EXPECT_EQ(plane.get("normal").get_type(), Variant::NIL);
	// The value is a valid plane of the right type, so the unchanged result below shows that
	// generic set() does not write this property. After creation the plane changes through
	// set_plane().
	plane.set("plane", Variant(Plane(Vector3(0, 0, 1), 1.0f)));
	EXPECT_TRUE(same_plane(plane.get_plane(), given));
}

TEST_F(PlaneVolumeTest, EveryQueryButTheCentreIgnoresTheTransform) {
	PlaneVolume plane(Plane(Vector3(0, 0, 1), 5.0f));
	Matrix4 transforms[] = { Matrix4(), translation(4, 5, 6), placement(Vector3(1, 2, 3), 1.1f, Vector3(-3, 0, 8)) };
	for (int i = 0; i < 3; i++) {
		const Matrix4 &m = transforms[i];
		// The outputs start at 9, so the zeros expected below must have been written by the call.
		// count starts the same way.
		float lo = 9, hi = 9;
		// The axis is the plane's own normal and the plane lies at 5 along it, yet the range is 0
		// to 0: neither the plane nor the transform enters the answer.
		plane.project_range(Vector3(0, 0, 1), m, lo, hi);
		EXPECT_EQ(lo, 0.0f) << i;
		EXPECT_EQ(hi, 0.0f) << i;

		Vector3 support[Volume::MAX_SUPPORTS];
		int count = 9;
		plane.get_support(Vector3(0, 0, -1), m, support, count, Volume::MAX_SUPPORTS);
		EXPECT_EQ(count, 0) << i;

		Vector3 point, normal;
		// This segment runs from z = 10 to z = -10 and so crosses the plane at z = 5. The answer
		// is still false.
		EXPECT_FALSE(plane.intersect_segment(m, Vector3(0, 0, 10), Vector3(0, 0, -10), point, normal)) << i;
		EXPECT_EQ(plane.get_local_inertia(1.0f + i), Vector3(1e8f, 1e8f, 1e8f)) << i;

		Rect3 box = plane.compute_AABB(m);
		// The box reaches from -1e10 to 1e10 on each axis, which is why the size is twice the
		// magnitude of the position.
		EXPECT_EQ(box.pos, Vector3(-1e10f, -1e10f, -1e10f)) << i;
		EXPECT_EQ(box.size, Vector3(2e10f, 2e10f, 2e10f)) << i;
		EXPECT_EQ(plane.get_center(m), m.get_translation()) << i;
	}
}

TEST_F(PlaneFactory, BuildsAPlaneVolumeFromItsStoredPlane) {
	Table<String, Variant> params;
	Plane given(Vector3(0, 0, -1), 4.0f);
	params.set("plane", Variant(given));
	IAPIRef made = PlaneVolume::_iapi_default_instance_func("PlaneVolume", params);
	ASSERT_FALSE(made.is_null());
	PlaneVolume *plane = dynamic_cast<PlaneVolume *>(made.ptr());
	ASSERT_NE(plane, nullptr);
	EXPECT_TRUE(same_plane(plane->get_plane(), given));
}

TEST_F(PlaneFactory, RefusesAMissingPlaneOrAValueOfAnotherType) {
	struct {
		const char *name;
		bool has;
		Variant plane;
		const char *report;
	} cases[] = {
		{ "missing", false, Variant(), "Condition ' !p_params.has(\"plane\") ' failed. returned: IRef<IAPI>()" },
		{ "a vector", true, Variant(Vector3(0, 1, 0)), "Condition ' p_params.get(\"plane\").get_type()!=Variant::PLANE ' failed. returned: IRef<IAPI>()" },
		{ "a number", true, Variant(1.0), "Condition ' p_params.get(\"plane\").get_type()!=Variant::PLANE ' failed. returned: IRef<IAPI>()" },
		{ "nil", true, Variant(), "Condition ' p_params.get(\"plane\").get_type()!=Variant::PLANE ' failed. returned: IRef<IAPI>()" },
	};
	for (const auto &c : cases) {
		Table<String, Variant> params;
		// A missing key and a stored nil both carry Variant() in the table, so the flag keeps them
		// apart: the first must fail the has() condition, the second the type condition.
		if (c.has) {
			params.set("plane", c.plane);
		}
		ReportCapture capture;
		EXPECT_TRUE(PlaneVolume::_iapi_default_instance_func("PlaneVolume", params).is_null()) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_EQ(capture.reports()[0].file, SOURCE) << c.name;
	}
}
