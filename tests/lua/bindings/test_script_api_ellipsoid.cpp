// Ellipsoids seen from Lua scripts: made and queried by scripts, built by the factory, subclassed through their hook class, and separated by the support-mapping separator.
#include <gtest/gtest.h>

#include "collision/gjk_separator.h"
#include "collision/sphere_volume.h"
#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using script_volume_test::Contacts;
using test_support::ReportCapture;

// Checks ellipsoids made by Lua scripts against values that can be worked out by hand from their
// radii and their place. Scripts leave volumes and query results in globals, which eval() reads
// back as text. The factory is tried with a good and a wrong parameter table, and the hook class
// through its prefixed calls. The last two tests fetch the volume with global_volume() and pass it
// to GJK_Separator against a sphere, first as the engine answers and then with a script override.
class ScriptEllipsoid : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptEllipsoid() :
			ScriptVolumeTest("ellipsoid, unit, made, volume") {}
};

} // namespace

TEST_F(ScriptEllipsoid, AScriptMakesAndReadsAnEllipsoid) {
	lua(lua_fixture("lua/bindings/script_api_ellipsoid/a_script_makes_and_reads_an_ellipsoid.lua"));
	EXPECT_EQ(eval("unit:get('radius').x .. ' ' .. ellipsoid:get('radius').x .. ' ' .. ellipsoid:get_volume_type()"), "1 2 5");
	// The centre is at x = 10 and the X radius is 2, so the projection runs from 8 to 12.
	EXPECT_EQ(eval("lo .. ' ' .. hi"), "8 12");
	// A curved surface has a single furthest point, here the top at (10, 1), where a box would
	// give a face of four.
	EXPECT_EQ(eval("count .. ' ' .. #points .. ' ' .. points[1].x .. ' ' .. points[1].y"), "1 1 10 1");
	// The bounds are twice the radii: 2 * 2 wide and 2 * 1 high.
	EXPECT_EQ(eval("box.pos.x .. ' ' .. box.size.x .. ' ' .. box.size.y"), "8 4 2");
	// The segment enters from the -X side, at 10 - 2, so the normal points back along -X.
	EXPECT_EQ(eval("tostring(hit) .. ' ' .. p.x .. ' ' .. n.x"), "true 8 -1");
	// An ellipsoid's inertia about Y is m * (x * x + z * z) / 5, which for unit radii and a mass
	// of 5 gives 2.
	EXPECT_EQ(eval("ellipsoid:get_center(m).x .. ' ' .. unit:get_local_inertia(5).y .. ' ' .. tostring(ellipsoid:is_concave())"),
			"10 2 false");
	// The radius is fixed at creation.
	lua("ellipsoid:set('radius', Variant(Vector3(7, 7, 7)))");
	EXPECT_EQ(eval("ellipsoid:get('radius').x"), "2");
}

TEST_F(ScriptEllipsoid, AScriptBuildsEllipsoidsThroughTheFactory) {
	lua(lua_fixture("lua/bindings/script_api_ellipsoid/a_script_builds_ellipsoids_through_the_factory.lua"));
	// Y and Z differ, so components swapped on the way through the Variant would show.
	EXPECT_EQ(eval("made:get_type() .. ' ' .. made:get('radius').y .. ' ' .. made:get('radius').z"), "EllipsoidVolume 2 3");
	// Starts after the successful build, so single() sees the refused one alone.
	ReportCapture capture;
	// The key is present but holds a number, which gets past a check for presence and is stopped
	// by the check of its type.
	lua("wrong = Table_String_Variant_() wrong:set('radius', Variant(2.0))");
	EXPECT_EQ(eval("tostring(EllipsoidVolume:IAPI_DEFAULT_INSTANCE_FUNC('EllipsoidVolume', wrong))"), "nil");
	EXPECT_EQ(capture.single(), "Condition ' p_params[\"radius\"].get_type()!=Variant::VECTOR3 ' failed. returned: IRef<IAPI>()");
}

TEST_F(ScriptEllipsoid, ScriptMistakesEndInLuaErrors) {
	// Needed by the cases that call a method on it; on a nil global Lua would raise an error of
	// its own that names no binding.
	lua("ellipsoid = EllipsoidVolume(Vector3(1, 1, 1))");
	const lua_test::ArgumentCase cases[] = {
		{ "EllipsoidVolume(3)", "new" },
		{ "ellipsoid:get_support(nil, Matrix4())", "get_support" },
		{ "ellipsoid:get_support(Vector3(), 3)", "get_support" },
		{ "EllipsoidVolume.get_center(nil, Matrix4())", "get_center" },
		{ "ellipsoid:intersect_segment(Matrix4(), Vector3(), nil, Vector3(), Vector3())", "intersect_segment" },
		{ "Lua__EllipsoidVolume('big')", "new" },
	};
	for (const lua_test::ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

TEST_F(ScriptEllipsoid, TheHookClassReachesTheEnginesOwnQueries) {
	lua(R"(ellipsoid = Lua__EllipsoidVolume(Vector3(2, 1, 1))
count, points = ellipsoid:EllipsoidVolume__get_support(Vector3(1, 0, 0), Matrix4()))");
	// The prefixed calls run the engine's versions. Built without arguments, the volume has radii
	// of 1, hence the last number.
	EXPECT_EQ(eval("count .. ' ' .. points[1].x .. ' ' .. ellipsoid:EllipsoidVolume__get_volume_type() .. ' ' .. "
				   "ellipsoid:EllipsoidVolume__get('radius').x .. ' ' .. Lua__EllipsoidVolume():EllipsoidVolume__get('radius').y"),
			"1 2 5 2 1");
}

TEST_F(ScriptEllipsoid, TheSeparatorReadsAScriptEllipsoidThroughItsQueries) {
	lua("volume = Lua__EllipsoidVolume(Vector3(1, 1, 1))");
	Volume *volume = global_volume("volume");
	ASSERT_NE(volume, nullptr);
	SphereVolume sphere(1);
	Matrix4 at;
	// Radii of 1 and 1 at a distance of 1.5 overlap by 0.5: the ellipsoid ends at x = 1 and the
	// sphere begins at 1.5 - 1 = 0.5, the two contact points below.
	at.load_translate(1.5f, 0, 0);
	Contacts contacts;
	GJK_Separator().separate(*volume, Matrix4(), sphere, at, &contacts);
	ASSERT_EQ(contacts.list.size(), 1u);
	EXPECT_EQ(contacts.list[0].point_A, Vector3(1, 0, 0));
	EXPECT_EQ(contacts.list[0].point_B, Vector3(0.5f, 0, 0));
}

// A script whose centre is not a number gives no contact, a report, and no Lua error.
TEST_F(ScriptEllipsoid, AScriptCentreThatIsNotANumberGivesNoContact) {
	// In Lua 0 / 0 is NaN. It compares false with any number, so a test of distances alone could
	// let it through.
	lua(R"(volume = Lua__EllipsoidVolume(Vector3(1, 1, 1))
volume:tolua__set_instance({ get_center = function(self, m) return Vector3(0 / 0, 0, 0) end }))");
	Volume *volume = global_volume("volume");
	ASSERT_NE(volume, nullptr);
	SphereVolume sphere(1);
	Contacts contacts;
	ReportCapture capture;
	// Both volumes sit at the origin and would overlap fully, so an empty list can only come from
	// the refused centre.
	GJK_Separator().separate(*volume, Matrix4(), sphere, Matrix4(), &contacts);
	EXPECT_TRUE(contacts.list.empty());
	EXPECT_EQ(capture.single(), "Condition ' !is_finite(p0) ' failed. returned: false");
}
