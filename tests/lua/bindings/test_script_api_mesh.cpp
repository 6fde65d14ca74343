// Triangle meshes seen from Lua scripts: made empty and filled, queried, built by the factory, script mistakes, and a script subclass the concave separator reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/concave_separator.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "lua/lua_test_support.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;
using test_support::ReportCapture;

class ScriptMesh : public LuaTest {
protected:
	test_support::FakeTime time{ 1 };

	void TearDown() override {
		lua("mesh = nil made = nil volume = nil");
		collect();
		LuaTest::TearDown();
	}
};

// Two triangles of the square [0, 2] x [0, 2] at z = 1, facing +Z.
const char *const FILL = R"(mesh = TriangleMeshVolume()
mesh:set('triangles', { 0, 0, 1, 0, 2, 1, 2, 0, 1,   2, 0, 1, 0, 2, 1, 2, 2, 1 }))";

} // namespace

TEST_F(ScriptMesh, AScriptFillsAndQueriesAMesh) {
	lua(FILL);
	lua(lua_fixture("lua/bindings/script_api_mesh/a_script_fills_and_queries_a_mesh.lua"));
	EXPECT_EQ(eval("mesh:get_volume_type() .. ' ' .. tostring(mesh:is_concave()) .. ' ' .. mesh:get('triangles'):size() .. ' ' .. mesh:get('triangles'):array_get_real(16)"), "6 true 18 2");
	EXPECT_EQ(eval("tostring(hit) .. ' ' .. p.x .. ' ' .. p.y .. ' ' .. p.z .. ' ' .. n.z"), "true 11 0.5 1 1");
	EXPECT_EQ(eval("count .. ' ' .. #points .. ' ' .. points[1].x .. ' ' .. points[1].y"), "1 1 12 2");
	EXPECT_EQ(eval("lo .. ' ' .. hi"), "10 12");
	EXPECT_EQ(eval("mesh:compute_AABB(m).pos.x .. ' ' .. mesh:compute_AABB(m).size.y .. ' ' .. mesh:get_center(m).x"), "10 2 10");
	// A box 2 x 2 x 0 of mass 3: (4 x 3 x 0.0833333) about X and Y, (8 x 3 x 0.0833333) about Z.
	EXPECT_EQ(eval("math.floor(mesh:get_local_inertia(3).x * 1000 + 0.5) .. ' ' .. math.floor(mesh:get_local_inertia(3).z * 1000 + 0.5)"),
			"1000 2000");
}

TEST_F(ScriptMesh, TheFactoryMakesAnEmptyMeshThatReportsItsQueries) {
	lua("made = TriangleMeshVolume:IAPI_DEFAULT_INSTANCE_FUNC('TriangleMeshVolume', Table_String_Variant_())");
	ReportCapture capture;
	EXPECT_EQ(eval("tostring(made:get('triangles')) .. ' ' .. made:get_volume_type()"), "nil 6");
	EXPECT_EQ(eval("tostring(made:intersect_segment(Matrix4(), Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(), Vector3()))"), "false");
	EXPECT_EQ(capture.single(), "Condition ' !configured ' failed. returned: false");
}

TEST_F(ScriptMesh, ScriptMistakesEndInLuaErrors) {
	lua(FILL);
	const lua_test::ArgumentCase cases[] = {
		{ "TriangleMeshVolume('ground')", "new" },
		{ "mesh:get_support(nil, Matrix4())", "get_support" },
		{ "mesh:intersect_segment(Matrix4(), Vector3(), 3, Vector3(), Vector3())", "intersect_segment" },
		{ "TriangleMeshVolume.compute_AABB(nil, Matrix4())", "compute_AABB" },
		{ "Lua__TriangleMeshVolume(4)", "new" },
	};
	for (const lua_test::ArgumentCase &c : cases) {
		expect_raises(c);
	}
}

// A hook-class mesh is a real one: the separator asks it for the triangles
// under a ball and reports their contacts.
TEST_F(ScriptMesh, TheSeparatorReadsAScriptMesh) {
	lua(lua_fixture("lua/bindings/script_api_mesh/the_separator_reads_a_script_mesh.lua"));
	EXPECT_EQ(eval("count .. ' ' .. points[1].z .. ' ' .. volume:TriangleMeshVolume__get_volume_type() .. ' ' .. "
				   "tostring(volume:TriangleMeshVolume__is_concave())"),
			"1 1 6 true");
	IObjRef ref = lua_test::global_iobj(L, "volume");
	const Volume *volume = dynamic_cast<const Volume *>(ref.ptr());
	ASSERT_NE(volume, nullptr);
	SphereVolume ball(0.5f);
	Matrix4 at;
	at.load_translate(0.5f, 0.5f, 1.25f);
	ConcaveSeparator separator;
	collision_test::ContactList contacts;
	separator.separate(*volume, Matrix4(), ball, at, &contacts);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_EQ(contacts.contacts[0].point_A, Vector3(0.5f, 0.5f, 1));
	EXPECT_EQ(contacts.contacts[0].point_B, Vector3(0.5f, 0.5f, 0.75f));
}
