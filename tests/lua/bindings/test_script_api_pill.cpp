// Pills seen from Lua scripts: construction, the queries on a placed pill, the factory, script mistakes, and script subclasses read by the pill separators.
#include <gtest/gtest.h>

#include <string>

#include "collision/collision_test_helpers.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/pill_pill_separator.h"
#include "collision/pill_volume.h"
#include "lua/lua_test_support.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;
using test_support::ReportCapture;

// Pill tests that share one Lua state with the script: most run script text or a fixture file that
// leaves results in globals, then read them back as strings through eval. The last two tests also
// fetch the global volume as a C++ object and hand it to the separators, so script overrides are
// exercised from the engine's side.
class ScriptPill : public LuaTest {
protected:
	test_support::FakeTime time{ 1 };

	// The globals are cleared before collect() so that the script's references no longer keep the
	// volumes alive, and both happen before the base fixture's own teardown.
	void TearDown() override {
		lua("pill = nil unit = nil made = nil volume = nil claims = nil t = nil points = nil point = nil");
		collect();
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptPill, AScriptMakesPillsWithOrWithoutMeasures) {
	lua(R"(pill = PillVolume(2, 0.5)
unit = PillVolume())");
	// Height comes first and radius second; without arguments both are 1.
	EXPECT_EQ(eval("pill:get_height() .. ' ' .. pill:get_radius() .. ' ' .. unit:get_height() .. ' ' .. unit:get_radius()"), "2 0.5 1 1");
	EXPECT_EQ(eval("pill:get_volume_type() .. ' ' .. tostring(pill:get_volume_type() == Volume.PILL) .. ' ' .. tostring(pill:is_concave())"), "4 true false");
	EXPECT_EQ(eval("pill:get('radius') .. ' ' .. pill:get('height') .. ' ' .. tostring(pill:get('other'))"), "0.5 2 nil");
	// Setting the property leaves the pill as constructed: the radius still reads 0.5.
	lua("pill:set('radius', 3)");
	EXPECT_EQ(eval("pill:get_radius()"), "0.5");
}

TEST_F(ScriptPill, AScriptQueriesAPlacedPill) {
	lua(lua_fixture("lua/bindings/script_api_pill/a_script_queries_a_placed_pill.lua"));
	// The figures fit height 2 and radius 0.5 centred at x = 10: the side lies at 10 + 0.5, and
	// its straight part ends at y = 1 and -1.
	EXPECT_EQ(eval("count .. ' ' .. #points .. ' ' .. points[1].x .. ' ' .. points[1].y .. ' ' .. points[2].y"), "2 2 10.5 1 -1");
	EXPECT_EQ(eval("one .. ' ' .. #point .. ' ' .. point[1].y"), "1 1 -1");
	// Half the height plus the radius, 1 + 0.5, gives the range's ends.
	EXPECT_EQ(eval("lo .. ' ' .. hi .. ' ' .. tostring(hit)"), "-1.5 1.5 false");
	// The box has a margin of 0.2 on each side: 10 - 0.5 - 0.2 = 9.3, and 2 + 2 * 0.5 + 2 * 0.2 =
	// 3.4.
	EXPECT_EQ(eval("string.format('%.2f %.2f %g', pill:compute_AABB(m).pos.x, pill:compute_AABB(m).size.y, pill:get_center(m).x)"), "9.30 3.40 10");
	// Mass 12 / 12 times 1.4^2 + 1.4^2 for the margin-grown box.
	EXPECT_EQ(eval("string.format('%.4f', pill:get_local_inertia(12).y)"), "3.9200");
}

TEST_F(ScriptPill, TheFactoryBuildsFromRealsAndRefusesTheRest) {
	lua(R"(t = Table_String_Variant_() t:set('radius', Variant(0.25)) t:set('height', Variant(3))
made = PillVolume:IAPI_DEFAULT_INSTANCE_FUNC('PillVolume', t))");
	EXPECT_EQ(eval("made:get_type() .. ' ' .. made:get('height') .. ' ' .. made:get('radius')"), "PillVolume 3 0.25");
	ReportCapture capture;
	// Both measures are absent, yet the expected report names only the radius; the null reference
	// returned reaches Lua as nil.
	EXPECT_EQ(eval("tostring(PillVolume:IAPI_DEFAULT_INSTANCE_FUNC('PillVolume', Table_String_Variant_()))"), "nil");
	EXPECT_EQ(capture.single(), "Condition ' !p_params.has(\"radius\") ' failed. returned: IRef<IAPI>()");
}

TEST_F(ScriptPill, ScriptMistakesEndInLuaErrors) {
	lua("pill = PillVolume(2, 0.5)");
	// Constructor mistakes are expected under "new", for the hook class too; the dot call passes
	// nil as self.
	const lua_test::ArgumentCase cases[] = {
		{ "PillVolume('tall')", "new" },
		{ "PillVolume(1, {})", "new" },
		{ "pill:get_support(nil, Matrix4())", "get_support" },
		{ "pill:get_support(Vector3(), 'm')", "get_support" },
		{ "PillVolume.get_height(nil)", "get_height" },
		{ "pill:project_range(Matrix4(), Matrix4(), 0, 0)", "project_range" },
		{ "Lua__PillVolume(1, 'x')", "new" },
	};
	for (const lua_test::ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

// A hook-class pill is a real one: the separators read its measures, and the
// pill-convex separator asks its script override for the support.
TEST_F(ScriptPill, TheSeparatorsReadAScriptPill) {
	lua(lua_fixture("lua/bindings/script_api_pill/the_separators_read_a_script_pill.lua"));
	EXPECT_EQ(eval("count .. ' ' .. points[1].y .. ' ' .. volume:PillVolume__get_volume_type()"), "1 -1 4");
	// The raw pointer below borrows from ref, which stays in scope through both separations.
	IObjRef ref = lua_test::global_iobj(L, "volume");
	PillVolume *volume = dynamic_cast<PillVolume *>(ref.ptr());
	ASSERT_NE(volume, nullptr);
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	PillConvexSeparator separator;
	ASSERT_TRUE(separator.handles(*volume, cube));
	Matrix4 above;
	// The pill reaches 1 below its centre, so its bottom is at 1.45 - 1 = 0.45, overlapping the
	// cube's top at 0.5 by 0.05.
	above.load_translate(0, 1.45f, 0);
	collision_test::ContactList contacts;
	separator.separate(cube, Matrix4(), *volume, above, &contacts);
	// Read before the pill pair is separated, so that second call cannot affect the answer.
	EXPECT_EQ(eval("asked"), "1");
	ASSERT_EQ(contacts.size(), 1u);
	// Point B belongs to the second volume passed, the pill, and point A to the cube.
	EXPECT_TRUE(collision_test::near(contacts.contacts[0].point_B, Vector3(0, 0.45f, 0)));
	EXPECT_TRUE(collision_test::near(contacts.contacts[0].point_A, Vector3(0, 0.5f, 0)));

	PillPillSeparator pills;
	PillVolume other(1, 0.5f);
	Matrix4 beside;
	// Two radii of 0.5 reach 1, so a distance of 0.9 overlaps by 0.1.
	beside.load_translate(0.9f, 0, 0);
	collision_test::ContactList pair;
	pills.separate(*volume, Matrix4(), other, beside, &pair);
	ASSERT_EQ(pair.size(), 1u);
	EXPECT_TRUE(collision_test::near(pair.contacts[0].point_A, Vector3(0.5f, 0, 0)));
}

// A script volume that only answers PILL has no measures to read: the pill
// separators leave it to a later separator.
TEST_F(ScriptPill, AScriptVolumeThatAnswersPillIsNotReadAsOne) {
	lua(R"(claims = Lua__SphereVolume(1)
claims:tolua__set_instance({ get_volume_type = function(self) return Volume.PILL end }))");
	IObjRef ref = lua_test::global_iobj(L, "claims");
	Volume *volume = dynamic_cast<Volume *>(ref.ptr());
	ASSERT_NE(volume, nullptr);
	// Without this the refusals below would prove nothing: the override must really answer PILL to
	// C++ callers.
	ASSERT_EQ(volume->get_volume_type(), Volume::PILL);
	PillVolume pill;
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	// Each separator is tried with the volume on either side, since a check of one argument alone
	// would let the other order through.
	EXPECT_FALSE(PillPillSeparator().handles(*volume, pill));
	EXPECT_FALSE(PillPillSeparator().handles(pill, *volume));
	EXPECT_FALSE(PillConvexSeparator().handles(*volume, cube));
	EXPECT_FALSE(PillConvexSeparator().handles(cube, *volume));
}
