// Lights and skeletons seen from Lua scripts: the engine's own objects driven through their classes' functions, and script subclasses that the engine calls through the hook classes.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/skeleton_gl.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;
using test_support::ReportCapture;

// The Lua expression of a matrix whose element i is p_base + i / 4.
std::string lua_matrix(int p_base) {
	// The sums are left for Lua to work out: for the base 3 the text runs from "3 + 0 / 4" to "3 +
	// 15 / 4", which is 6.75. Lua's division keeps the fraction, so no digits are lost in
	// printing.
	std::string code = "Matrix4(";
	for (int i = 0; i < 16; i++) {
		code += std::to_string(p_base) + " + " + std::to_string(i) + " / 4" + (i < 15 ? ", " : ")");
	}
	return code;
}

// The C++ twin of lua_matrix: the same base must give the same elements. Quarters of small numbers
// are exact in a float, so both ways give identical values.
Matrix4 matrix(int p_base) {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		m.elements[i] = (float)p_base + (float)i / 4.0f;
	}
	return m;
}

// Compares byte for byte, with no tolerance, so 0 and -0 would count as different.
bool same(const Matrix4 &p_a, const Matrix4 &p_b) {
	return memcmp(p_a.elements, p_b.elements, sizeof(p_a.elements)) == 0;
}

class ScriptRender : public LuaTest {
protected:
	void TearDown() override {
		// The globals are cleared first, since an object still named by one would survive the
		// collection. Both steps need the Lua state and so come before the base class's teardown.
		lua("light = nil skeleton = nil");
		collect();
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptRender, TheModeConstantsAreTheEnginesValues) {
	// Joining the three numbers pins each one: directional is 0, spot is 1 and point is 2.
	EXPECT_EQ(eval("Light.MODE_DIRECTIONAL .. Light.MODE_SPOT .. Light.MODE_POINT"), "012");
}

TEST_F(ScriptRender, AScriptReadsAndWritesEverySettingOfALight) {
	// The test keeps its own reference, so it can look at the same light from C++ after the script
	// has changed it.
	IRef<Light> light = iref_from_new<Light>(memnew(Light_GL));
	give("light", light, "Light");
	EXPECT_EQ(eval("tolua.type(light)"), "Light");
	// The values of a new light, before the script writes any. Booleans go through tostring
	// because table.concat takes only strings and numbers.
	EXPECT_EQ(eval(R"(table.concat({ light:get_mode(), light:get_ambient().r, light:get_diffuse().g, light:get_specular().a,
  light:get_spot_angle(), light:get_range(), light:get_attenuation(), tostring(light:get_cast_shadows()),
  tostring(light:get_matrix():is_identity()) }, ' '))"),
			"0 20 50 255 45 1 0.5 false true");
	lua(lua_fixture("lua/bindings/script_api_render/a_script_reads_and_writes_every_setting_of_a_light.lua", { { "matrix", lua_matrix(3) } }));
	EXPECT_TRUE(same(light->get_matrix(), matrix(3)));
	EXPECT_EQ(light->get_mode(), Light::MODE_SPOT);
	EXPECT_EQ(light->get_ambient().b, 3);
	EXPECT_EQ(light->get_diffuse().a, 8);
	EXPECT_EQ(light->get_specular().r, 9);
	EXPECT_EQ(light->get_spot_angle(), 22.5f);
	EXPECT_EQ(light->get_range(), 600.0f);
	EXPECT_EQ(light->get_attenuation(), 0.25f);
	EXPECT_TRUE(light->get_cast_shadows());
	// The script reads back what it wrote, the properties included.
	EXPECT_EQ(eval("light:get_mode() .. ' ' .. light:get('mode') .. ' ' .. light:get('color/specular').g .. ' ' .. "
				   "light:get_matrix():get(3, 3)"),
			"1 1 10 6.75");
}

TEST_F(ScriptRender, AScriptSetsTheModeThroughThePropertyOnlyToAMode) {
	IRef<Light> light = iref_from_new<Light>(memnew(Light_GL));
	give("light", light, "Light");
	// The second call asks for a value past the last mode, and the property leaves the 2 from the
	// first call in place.
	lua("light:set('mode', 2) light:set('mode', 3)");
	EXPECT_EQ(light->get_mode(), Light::MODE_POINT);
	lua("light:set_mode(3)");
	// The function stores the 3 as it is given. The cast compares plain numbers, as no mode
	// constant has this value.
	EXPECT_EQ((int)light->get_mode(), 3);
	EXPECT_EQ(eval("light:get_property_hint('mode').hint"), "Directional,Point,Spot");
}

TEST_F(ScriptRender, AScriptPosesASkeleton) {
	IRef<Skeleton> skeleton = iref_from_new<Skeleton>(memnew(Skeleton_GL));
	give("skeleton", skeleton, "Skeleton");
	lua(lua_fixture("lua/bindings/script_api_render/a_script_poses_a_skeleton.lua",
			{ { "bone_1", lua_matrix(5) }, { "bone_2", lua_matrix(7) } }));
	// The count is asserted first, because the lines below read bones 0 to 2.
	ASSERT_EQ(skeleton->get_bone_count(), 3);
	// Bone 0 is expected to be still equal to a default matrix, which shows that posing the other
	// two did not touch it.
	EXPECT_TRUE(same(skeleton->get_bone_matrix(0), Matrix4()));
	EXPECT_TRUE(same(skeleton->get_bone_matrix(1), matrix(5)));
	EXPECT_TRUE(same(skeleton->get_bone_matrix(2), matrix(7)));
	// Element (0, 1) is the second of the sixteen: 5 + 1 / 4 = 5.25.
	EXPECT_EQ(eval("skeleton:get_bone_count() .. ' ' .. skeleton:get_bone_matrix(1):get(0, 1) .. ' ' .. "
				   "skeleton:get('bone_count')"),
			"3 5.25 3");
}

// A script mistake on a bone is the engine's report, not a Lua error.
TEST_F(ScriptRender, ABadBoneFromAScriptIsReportedAndChangesNothing) {
	IRef<Skeleton> skeleton = iref_from_new<Skeleton>(memnew(Skeleton_GL));
	give("skeleton", skeleton, "Skeleton");
	ReportCapture capture;
	lua(lua_fixture("lua/bindings/script_api_render/a_bad_bone_from_a_script_is_reported_and_changes_nothing.lua"));
	// The whole list is compared, so the number and the order of the reports matter too: one
	// refused bone count, then two refused bone indexes. A count is accepted from 1 to 4095.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_bone_count<=0 || p_bone_count >0xFFF ' failed.",
										 "Index p_bone_idx out of size (bone_count).",
										 "Index p_bone_idx out of size (bone_count)." }));
	// Reading the script's global and the unchanged count of 2 shows that the script carried on
	// and the refused calls left the skeleton alone.
	EXPECT_EQ(eval("ok"), "true");
	EXPECT_EQ(skeleton->get_bone_count(), 2);
}

// The engine asks a script light through the hook class.
TEST_F(ScriptRender, TheEngineSeesAScriptLight) {
	lua(lua_fixture("lua/bindings/script_api_render/the_engine_sees_a_script_light.lua", { { "matrix", lua_matrix(1) } }));
	// The reference must stay in scope for the whole test, since the light below is a bare pointer
	// taken from it. The cast gives null if the script's object is no light.
	IObjRef ref = lua_test::global_iobj(L, "light");
	Light *light = dynamic_cast<Light *>(ref.ptr());
	ASSERT_NE(light, nullptr);
	EXPECT_TRUE(light->is_type("Light"));
	EXPECT_EQ(light->get_mode(), Light::MODE_POINT);
	// A plain light would give back the 4. The 8 can only come from the script's own functions,
	// and the property read at the end gives the same 8.
	light->set_range(4);
	EXPECT_EQ(light->get_range(), 8.0f);
	EXPECT_EQ(light->get_diffuse().b, 9);
	EXPECT_TRUE(same(light->get_matrix(), matrix(1)));
	EXPECT_EQ(light->get("range").get_real(), 8.0);
}

TEST_F(ScriptRender, TheEngineSeesAScriptSkeleton) {
	lua(lua_fixture("lua/bindings/script_api_render/the_engine_sees_a_script_skeleton.lua", { { "matrix", lua_matrix(2) } }));
	IObjRef ref = lua_test::global_iobj(L, "skeleton");
	Skeleton *skeleton = dynamic_cast<Skeleton *>(ref.ptr());
	ASSERT_NE(skeleton, nullptr);
	// The calls go through the engine's base class, yet bone 4 holds a matrix that no C++ line
	// here has set: the script supplies it.
	skeleton->create(6);
	EXPECT_EQ(skeleton->get_bone_count(), 6);
	EXPECT_TRUE(same(skeleton->get_bone_matrix(4), matrix(2)));
}
