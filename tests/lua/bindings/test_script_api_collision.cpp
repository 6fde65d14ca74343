// The volumes seen from Lua scripts: constants, spheres and planes made and queried by scripts, the factories, and script volumes that the separators read through the hook classes.
#include <gtest/gtest.h>

#include <string>

#include "collision/plane_separator.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"
#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using script_volume_test::Contacts;
using test_support::ReportCapture;

// Spheres and planes are made by scripts and queried from both sides. The first tests read results
// back through Lua; the later ones fetch a script volume as a C++ pointer and hand it to the
// separators, whose contacts or reports show what the script's functions answered. Such a pointer
// comes from a Lua global, so the global has to stay set while C++ uses it. Expected numbers
// follow from the radius, centre and plane used.
class ScriptCollision : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptCollision() :
			ScriptVolumeTest("sphere, plane, volume, made") {}
};

} // namespace

TEST_F(ScriptCollision, TheVolumeConstantsAreTheEnginesValues) {
	// The circle marker is negative, so it cannot be mistaken for a number of points. Later tests
	// print volume types as these numbers, 0 for a sphere and 2 for a plane.
	EXPECT_EQ(eval(R"(table.concat({ Volume.MAX_SUPPORTS, Volume.SUPPORT_TYPE_CIRCLE, Volume.SPHERE, Volume.CONVEX_POLYGON,
  Volume.PLANE, Volume.TRIANGLE, Volume.PILL, Volume.ELLIPSOID, Volume.TRIANGLE_MESH }, ' '))"),
			"32 -1 0 1 2 3 4 5 6");
}

TEST_F(ScriptCollision, AScriptMakesAndReadsASphere) {
	lua(lua_fixture("lua/bindings/script_api_collision/a_script_makes_and_reads_a_sphere.lua"));
	EXPECT_EQ(eval("sphere:get_radius() .. ' ' .. big:get_radius() .. ' ' .. big:get('radius') .. ' ' .. big:get_volume_type()"),
			"1 2.5 2.5 0");
	// With the centre at x = 1 and a radius of 2.5, the range runs from 1 - 2.5 = -1.5 to 1 + 2.5
	// = 3.5.
	EXPECT_EQ(eval("lo .. ' ' .. hi"), "-1.5 3.5");
	// A sphere has one support point, the centre moved by the radius: here y is 2 + 2.5 = 4.5.
	EXPECT_EQ(eval("count .. ' ' .. #points .. ' ' .. points[1].x .. ' ' .. points[1].y .. ' ' .. points[1].z"), "1 1 1 4.5 3");
	EXPECT_EQ(eval("box.pos.x .. ' ' .. box.size.y"), "-1.5 5");
	EXPECT_EQ(eval("tostring(hit) .. ' ' .. p.x .. ' ' .. n.x"), "true -1.5 -1");
	// The inertia is that of a solid sphere, 2/5 of mass times radius squared: 0.4 * 2 * 6.25 = 5.
	EXPECT_EQ(eval("big:get_center(m).z .. ' ' .. big:get_local_inertia(2).x"), "3 5");
	// The negative radius is refused, so the 4 set before it stays.
	lua("big:set_radius(4) big:set_radius(-1)");
	EXPECT_EQ(eval("big:get_radius() .. ' ' .. tostring(big:is_concave())"), "4 false");
}

TEST_F(ScriptCollision, AScriptMakesAndReadsAPlane) {
	lua(lua_fixture("lua/bindings/script_api_collision/a_script_makes_and_reads_a_plane.lua"));
	EXPECT_EQ(eval("ground:get_plane().normal.y .. ' ' .. wall:get_plane().d .. ' ' .. wall:get('plane').d .. ' ' .. "
				   "wall:get_volume_type()"),
			"1 3 3 2");
	// A plane offers no support points, so callers must cope with a count of 0, and its endless
	// extent is given as a finite box.
	EXPECT_EQ(eval("count .. ' ' .. #points .. ' ' .. wall:compute_AABB(Matrix4()).size.x"), "0 0 20000000000");
	lua("wall:set_plane(Plane(Vector3(0, 0, 1), -2))");
	EXPECT_EQ(eval("wall:get_plane().normal.z .. ' ' .. wall:get_plane().d"), "1 -2");
}

TEST_F(ScriptCollision, AScriptBuildsVolumesThroughTheFactories) {
	lua(lua_fixture("lua/bindings/script_api_collision/a_script_builds_volumes_through_the_factories.lua"));
	EXPECT_EQ(eval("made:get_type() .. ' ' .. made:get('radius') .. ' ' .. made_plane:get('plane').d"), "SphereVolume 0.5 7");
	ReportCapture capture;
	// Without a radius the factory answers an empty reference, which the script sees as nil.
	EXPECT_EQ(eval("tostring(SphereVolume:IAPI_DEFAULT_INSTANCE_FUNC('SphereVolume', Table_String_Variant_()))"), "nil");
	// The report is compared whole, so rewording that condition in the engine breaks this test.
	EXPECT_EQ(capture.single(), "Condition ' !p_params.has(\"radius\") ' failed. returned: IRef<IAPI>()");
}

TEST_F(ScriptCollision, SupportRoomIsNeverMoreThanTheLargestSupport) {
	lua(lua_fixture("lua/bindings/script_api_collision/support_room_is_never_more_than_the_largest_support.lua"));
	EXPECT_EQ(eval("many .. ' ' .. #points"), "1 1");
	EXPECT_EQ(eval("none .. ' ' .. #empty"), "0 0");
}

TEST_F(ScriptCollision, ScriptMistakesEndInLuaErrors) {
	lua("sphere = SphereVolume(1)");
	// The second string of each case is text expected in the error. Calls written with a dot pass
	// nil as the object itself.
	const lua_test::ArgumentCase cases[] = {
		{ "sphere:get_support(nil, Matrix4())", "get_support" },
		{ "sphere:get_support(Vector3(), 3)", "get_support" },
		{ "sphere.get_support(nil, Vector3(), Matrix4())", "get_support" },
		{ "sphere:project_range(nil, Matrix4(), 0, 0)", "project_range" },
		{ "sphere:intersect_segment(Matrix4(), Vector3(), Vector3(), nil, Vector3())", "intersect_segment" },
		{ "Volume.get_center(nil, Matrix4())", "get_center" },
	};
	for (const lua_test::ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

// The engine reads a script volume only through its queries.
TEST_F(ScriptCollision, TheSphereSeparatorReadsAScriptSphere) {
	lua(lua_fixture("lua/bindings/script_api_collision/the_sphere_separator_reads_a_script_sphere.lua"));
	Volume *volume = global_volume("volume");
	ASSERT_NE(volume, nullptr);
	ASSERT_EQ(volume->get_volume_type(), Volume::SPHERE);
	SphereVolume sphere(1);
	SphereSeparator separator;
	Matrix4 at;
	at.load_translate(1.5f, 0, 0);
	Contacts contacts;
	separator.separate(*volume, Matrix4(), sphere, at, &contacts);
	ASSERT_EQ(contacts.list.size(), 1u);
	// The surfaces face each other across the overlap: the script sphere ends at x = 1 and the
	// other begins at 1.5 - 1 = 0.5.
	EXPECT_EQ(contacts.list[0].point_A, Vector3(1, 0, 0));
	EXPECT_EQ(contacts.list[0].point_B, Vector3(0.5f, 0, 0));
}

TEST_F(ScriptCollision, AScriptSupportCountBeyondItsRoomIsRefused) {
	lua(lua_fixture("lua/bindings/script_api_collision/a_script_support_count_beyond_its_room_is_refused.lua"));
	Volume *volume = global_volume("volume");
	ASSERT_NE(volume, nullptr);
	SphereVolume sphere(1);
	Contacts contacts;
	ReportCapture capture;
	SphereSeparator().separate(*volume, Matrix4(), sphere, Matrix4(), &contacts);
	// The separator needs exactly one support point from a sphere; with another count it reports
	// and makes no contact.
	EXPECT_EQ(capture.single(), "Condition ' c!=1 ' failed.");
	EXPECT_TRUE(contacts.list.empty());
	// The call gives two results, but joining it into a string keeps only the first, the count,
	// which has become 0.
	EXPECT_EQ(eval("select('#', volume:get_support(Vector3(1, 0, 0), Matrix4())) .. ' ' .. "
				   "volume:get_support(Vector3(1, 0, 0), Matrix4())"),
			"2 0");
}

// A script sphere that answers PLANE has no plane to read: the plane separator leaves it alone.
TEST_F(ScriptCollision, AScriptVolumeThatAnswersPlaneIsNotReadAsAPlane) {
	lua(R"(volume = Lua__SphereVolume(1)
volume:tolua__set_instance({ get_volume_type = function(self) return Volume.PLANE end }))");
	Volume *volume = global_volume("volume");
	ASSERT_NE(volume, nullptr);
	// This makes sure the override is in force; otherwise the refusals below would only show that
	// two spheres are not a plane pair.
	ASSERT_EQ(volume->get_volume_type(), Volume::PLANE);
	SphereVolume sphere(1);
	PlaneSeparator separator;
	// Both orders are tried because the plane may be either argument. The type number alone is not
	// enough: this object is a sphere and has no plane data.
	EXPECT_FALSE(separator.handles(*volume, sphere));
	EXPECT_FALSE(separator.handles(sphere, *volume));
}

TEST_F(ScriptCollision, TheHookClassesReachTheEnginesOwnQueries) {
	lua(lua_fixture("lua/bindings/script_api_collision/the_hook_classes_reach_the_engines_own_queries.lua"));
	// The prefixed names call the engine's versions directly, so the type is the sphere's own 0
	// and the radius is the 2 that also places the support point.
	EXPECT_EQ(eval("count .. ' ' .. points[1].z .. ' ' .. sphere:SphereVolume__get_volume_type() .. ' ' .. "
				   "sphere:SphereVolume__get('radius')"),
			"1 2 0 2");
	EXPECT_EQ(eval("plane_count .. ' ' .. plane:PlaneVolume__get('plane').d .. ' ' .. plane:PlaneVolume__get_volume_type()"),
			"0 1 2");
	EXPECT_EQ(eval("tostring(Lua__Volume():Volume__is_concave())"), "false");
}
