// Convex polyhedra seen from Lua scripts: every constructor, the queries and accessors, the factory, script mistakes, and script subclasses read by the separators.
#include <gtest/gtest.h>

#include <string>

#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/convex_separator.h"
#include "lua/lua_test_support.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;
using test_support::ReportCapture;

// Drives convex polyhedra from Lua and checks them from both sides of the binding. A test runs a
// fixture or a snippet that leaves its results in Lua globals, and eval() then joins them into one
// string to compare. Bad counts and indices are expected as engine reports, wrong argument types
// as Lua errors. The last two tests also fetch the global volume back into C++ and hand it to a
// ConvexSeparator beside a cube made there.
class ScriptConvex : public LuaTest {
protected:
	test_support::FakeTime time{ 1 };

	// The globals are set to nil before collect(), since a volume that a global still names would
	// survive the collection; the base class comes last because both steps need the Lua state.
	void TearDown() override {
		lua("box = nil prism = nil tetra = nil made = nil volume = nil listed = nil flat = nil");
		collect();
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptConvex, AScriptBuildsBoxesPrismsAndPlaneLists) {
	lua(lua_fixture("lua/bindings/script_api_convex/a_script_builds_boxes_prisms_and_plane_lists.lua"));
	// Half sizes 2 along X, 1 along Y, 3 along Z; the first corner (2, 1, 3).
	EXPECT_EQ(eval("box:get_vertex_count() .. ' ' .. box:get_face_count() .. ' ' .. box:get_edge_count() .. ' ' .. "
				   "box:get_vertex(0).x .. ' ' .. box:get_vertex(0).y .. ' ' .. box:get_vertex(0).z"),
			"8 6 12 2 1 3");
	// Three numbers reach the prism: a triangle of sides, top and bottom.
	EXPECT_EQ(eval("prism:get_vertex_count() .. ' ' .. prism:get_face_count() .. ' ' .. tostring(prism:is_valid())"), "6 5 true");
	// Four planes close into a tetrahedron: 4 corners, 4 faces, and 3 indices on the last face,
	// number 3.
	EXPECT_EQ(eval("tetra:get_vertex_count() .. ' ' .. tetra:get_face_count() .. ' ' .. tetra:get_face_index_count(3) .. ' ' .. "
				   "tetra:get_volume_type()"),
			"4 4 3 1");
}

TEST_F(ScriptConvex, AScriptQueriesAPlacedBox) {
	lua(lua_fixture("lua/bindings/script_api_convex/a_script_queries_a_placed_box.lua"));
	// The support is a whole face of the box, so four points come back, and the count agrees with
	// the length of the Lua table.
	EXPECT_EQ(eval("count .. ' ' .. #points .. ' ' .. points[1].y .. ' ' .. points[3].x"), "4 4 0.5 9.5");
	EXPECT_EQ(eval("lo .. ' ' .. hi"), "9.5 10.5");
	// The segment meets the face at x = 10 + 0.5, whose normal points along +X.
	EXPECT_EQ(eval("tostring(hit) .. ' ' .. p.x .. ' ' .. n.x"), "true 10.5 1");
	// A unit cube of mass 6 has an inertia of 6 * (1 + 1) / 12 = 1 about Y. Scaling by 1000 and
	// rounding keeps float noise out of the compared string.
	EXPECT_EQ(eval("box:compute_AABB(m).pos.x .. ' ' .. box:get_center(m).x .. ' ' .. math.floor(box:get_local_inertia(6).y * 1000 + 0.5)"), "9.5 10 1000");
	// Edge 11 is the last of a box's 12 edges, and it ends at corner 7, the last of 8.
	EXPECT_EQ(eval("box:get_face_plane(0).d .. ' ' .. box:get_edge_normal(0).z .. ' ' .. box:get_edge_v2(11)"), "0.5 1 7");
	EXPECT_EQ(eval("tostring(box:call('needs_presave')) .. ' ' .. tostring(box:call('something'))"), "true nil");
	// Properties are read by path, 'verts/7' being a single corner. It is in the box's own space,
	// hence -0.5 and not 9.5.
	EXPECT_EQ(eval("box:get('face_count') .. ' ' .. box:get('verts/7').x"), "6 -0.5");
}

TEST_F(ScriptConvex, AScriptFillsAnIndexListVolume) {
	lua(lua_fixture("lua/bindings/script_api_convex/a_script_fills_an_index_list_volume.lua"));
	EXPECT_EQ(eval("tostring(made:is_valid()) .. ' ' .. made:get_face_count() .. ' ' .. made:get_face_index(0, 2) .. ' ' .. "
				   "made:get_face_plane(0).normal.y .. ' ' .. made:get_edge_normal(0).y .. ' ' .. made:get_edge_v1(0)"),
			"true 4 2 1 1 3");
}

TEST_F(ScriptConvex, TheFactoryNeedsItsParameters) {
	// The capture has to exist before the call, so that the report lands in it. The parameter
	// table is empty: the factory answers with a null reference, which Lua sees as nil, and raises
	// nothing.
	ReportCapture capture;
	EXPECT_EQ(eval("tostring(ConvexPolygonVolume:IAPI_DEFAULT_INSTANCE_FUNC('ConvexPolygonVolume', Table_String_Variant_()))"), "nil");
	EXPECT_EQ(capture.single(), "Condition ' !p_params.has(\"face_count\") ' failed. returned: IRef<IAPI>()");
}

TEST_F(ScriptConvex, CountsTheConstructorRefusesGiveAnEmptyVolume) {
	ReportCapture capture;
	// Two faces are below the minimum of three, and an empty plane list yields no corners.
	lua(R"(flat = ConvexPolygonVolume(2, {}, 3, 3)
listed = ConvexPolygonVolume({}, 0))");
	// Both constructors still hand back an object, so its methods can be called; it is merely not
	// valid.
	EXPECT_EQ(eval("tostring(flat:is_valid()) .. ' ' .. flat:get_face_count() .. ' ' .. tostring(listed:is_valid())"), "false 0 false");
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_face_count<3 ' failed.", "Condition ' valid_vertices.size()==0 ' failed." }));
}

TEST_F(ScriptConvex, ScriptMistakesEndInLuaErrors) {
	// Three of the cases call methods on this global. Were it nil, Lua would fail on indexing it,
	// before any binding could check an argument.
	lua("box = ConvexPolygonVolume(Vector3(1, 1, 1))");
	// The second field is what the error has to mention, and a constructor goes by 'new' there.
	// The call written with a dot passes nil as self.
	const lua_test::ArgumentCase cases[] = {
		// Fewer index counts or planes in the table than the count says.
		{ "ConvexPolygonVolume(5, { 3, 3 }, 9, 8)", "new" },
		{ "ConvexPolygonVolume(4, { 3, 3, 'x', 3 }, 6, 4)", "new" },
		{ "ConvexPolygonVolume({ Plane() }, 3)", "new" },
		{ "ConvexPolygonVolume({ 1, 2 }, 2)", "new" },
		{ "ConvexPolygonVolume('box')", "new" },
		{ "Lua__ConvexPolygonVolume(7, { 4 }, 12, 8)", "new" },
		{ "box:get_support(nil, Matrix4())", "get_support" },
		{ "box:get_vertex()", "get_vertex" },
		{ "box:set_face_index(0, 0)", "set_face_index" },
		{ "ConvexPolygonVolume.get_face_plane(nil, 0)", "get_face_plane" },
	};
	for (const lua_test::ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

TEST_F(ScriptConvex, AccessorsOutOfRangeReportAndGiveNeutralValues) {
	lua("box = ConvexPolygonVolume(Vector3(1, 1, 1))");
	ReportCapture capture;
	// A box has faces 0 to 5 and corners 0 to 7, so 9, -1 and 8 are each outside. An index getter
	// answers -1 and the corner getter a zero vector; three bad reads make three reports.
	EXPECT_EQ(eval("box:get_face_index(9, 0) .. ' ' .. box:get_edge_v1(-1) .. ' ' .. box:get_vertex(8).x"), "-1 -1 0");
	EXPECT_EQ(capture.texts().size(), 3u);
}

// A hook-class polyhedron is a real one: the separator reads its faces, and
// its script override of the support is what the separator asks.
TEST_F(ScriptConvex, TheSeparatorReadsAScriptPolyhedron) {
	lua(lua_fixture("lua/bindings/script_api_convex/the_separator_reads_a_script_polyhedron.lua"));
	// The name prefixed with the class calls the engine's own method, past any override the script
	// has set.
	EXPECT_EQ(eval("count .. ' ' .. points[1].z .. ' ' .. volume:ConvexPolygonVolume__get_volume_type()"), "4 0.5 1");
	// The raw pointer below is borrowed from this reference, which therefore stays in scope until
	// the separator is done.
	IObjRef ref = lua_test::global_iobj(L, "volume");
	ConvexPolygonVolume *volume = dynamic_cast<ConvexPolygonVolume *>(ref.ptr());
	ASSERT_NE(volume, nullptr);
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	ConvexSeparator separator;
	EXPECT_TRUE(separator.handles(*volume, cube));
	Matrix4 at;
	// Two half sizes of 0.5 at a distance of 0.9 overlap by 0.1 along X.
	at.load_translate(0.9f, 0, 0);
	collision_test::ContactList contacts;
	separator.separate(*volume, Matrix4(), cube, at, &contacts);
	EXPECT_EQ(eval("asked"), "1");
	// The script's one point against the other cube's -X face (x = 0.4).
	ASSERT_EQ(contacts.contacts.size(), 1u);
	// 0.5 has an exact float value and can be compared with ==; 0.9 - 0.5 has not, so point B gets
	// a tolerance.
	EXPECT_EQ(contacts.contacts[0].point_A, Vector3(0.5f, 0, 0));
	EXPECT_NEAR(contacts.contacts[0].point_B.x, 0.4f, 1e-6);
}

// A script volume that only answers CONVEX_POLYGON has no faces to read.
TEST_F(ScriptConvex, AScriptVolumeThatAnswersConvexIsNotReadAsOne) {
	lua(R"(volume = Lua__SphereVolume(1)
volume:tolua__set_instance({ get_volume_type = function(self) return Volume.CONVEX_POLYGON end }))");
	IObjRef ref = lua_test::global_iobj(L, "volume");
	Volume *volume = dynamic_cast<Volume *>(ref.ptr());
	ASSERT_NE(volume, nullptr);
	// Makes sure the override is in effect. Without it the volume would be a plain sphere, and the
	// refusals below would prove nothing about the claimed type.
	ASSERT_EQ(volume->get_volume_type(), Volume::CONVEX_POLYGON);
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	ConvexSeparator separator;
	// handles() has to go by the C++ class and not by the type the volume reports. Both orders are
	// tried because the false polyhedron may be either argument.
	EXPECT_FALSE(separator.handles(*volume, cube));
	EXPECT_FALSE(separator.handles(cube, *volume));
}
