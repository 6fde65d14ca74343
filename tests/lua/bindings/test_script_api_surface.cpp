// Surfaces and meshes seen from Lua scripts: the engine's objects built and read through their classes' functions and constants, wrong arguments as Lua errors, and script subclasses the engine calls through the hook classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;
using test_support::ReportCapture;

class ScriptSurface : public LuaTest {
protected:
	void TearDown() override {
		lua("surface = nil mesh = nil other = nil");
		collect();
		LuaTest::TearDown();
	}
	// Lua that makes a Variant array of the kind from a list of numbers.
	static std::string lua_array(const char *p_kind, const char *p_setter, const std::string &p_numbers) {
		return "(function() local t = {" + p_numbers + "} local v = Variant(Variant." + p_kind + ", #t) "
				"for i, x in ipairs(t) do v:" + p_setter + "(i - 1, x) end return v end)()";
	}
};

} // namespace

// The gaps in the array numbers, and each format bit the power of two of its array.
TEST_F(ScriptSurface, TheConstantsAreTheEnginesValues) {
	EXPECT_EQ(eval(R"(table.concat({ Surface.ARRAY_VERTEX, Surface.ARRAY_NORMAL, Surface.ARRAY_COLOR, Surface.ARRAY_TEX_UV_0,
  Surface.ARRAY_WEIGHTS, Surface.ARRAY_CUSTOM_0, Surface.ARRAY_INDEX }, ' '))"),
			"0 2 5 8 16 22 30");
	lua(lua_fixture("lua/bindings/script_api_surface/the_constants_are_the_engines_values.lua"));
	EXPECT_EQ(eval("tostring(ok)"), "true");
	EXPECT_EQ(eval("Surface.NO_INDEX_ARRAY .. ' ' .. Surface.MAX_WEIGHTS .. ' ' .. Surface.PRIMITIVE_TRIANGLE_FAN"), "-1 4 6");
}

TEST_F(ScriptSurface, AScriptBuildsAndReadsASurface) {
	IRef<Surface> surface = iref_from_new<Surface>(memnew(Surface_GL14));
	give("surface", surface, "Surface");
	lua(lua_fixture("lua/bindings/script_api_surface/a_script_builds_and_reads_a_surface.lua",
			{ { "vertices", lua_array("REAL_ARRAY", "array_set_real", "1, 2, 3, -1, 5, 0") },
					{ "colors", lua_array("INT_ARRAY", "array_set_int", "-1, 0x7FFFFFFF") } }));
	EXPECT_EQ(surface->get_array_len(), 2);
	EXPECT_EQ(surface->get_index_array_len(), 0);
	EXPECT_EQ(surface->get_flags(), 2);
	EXPECT_TRUE(surface->has_alpha()); // the second colour's alpha is 127
	EXPECT_EQ(eval(R"(table.concat({ surface:get_array_len(), surface:get_format(), surface:get_flags(),
  surface:get_primitive_type(), tostring(surface:has_alpha()), surface:get_array(Surface.ARRAY_VERTEX):size(),
  surface:get_array(Surface.ARRAY_VERTEX):array_get_real(3), surface:get_array(Surface.ARRAY_COLOR):array_get_int(1),
  surface:get_AABB().pos.x, surface:get_AABB().size.y }, ' '))"),
			"2 33 2 4 true 6 -1 2147483647 -1 3");
	EXPECT_EQ(eval("tostring(surface:get_material())"), "nil");
	// The custom format bytes come back as the script gave them.
	EXPECT_EQ(eval("(function() local t = { 1, 2, 3, 4, 5, 6, 7, 8 } surface:get_custom_array_format_flags(t) "
				   "return table.concat(t, ',') end)()"),
			"1,2,3,4,5,6,7,8");
}

TEST_F(ScriptSurface, AScriptBuildsAMeshAndReadsItsBox) {
	IRef<Surface> surface = iref_from_new<Surface>(memnew(Surface_GL14));
	IRef<Mesh> mesh = iref_from_new<Mesh>(memnew(Mesh_GL14));
	give("surface", surface, "Surface");
	give("mesh", mesh, "Mesh");
	lua(lua_fixture("lua/bindings/script_api_surface/a_script_builds_a_mesh_and_reads_its_box.lua",
			{ { "vertices", lua_array("REAL_ARRAY", "array_set_real", "0, 0, 0, 4, 0, 0, 0, 2, 1") } }));
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_TRUE(mesh->get_surface(0).is_null());
	EXPECT_TRUE(mesh->get_surface(1) == surface);
	EXPECT_EQ(eval(R"(table.concat({ mesh:get_surface_count(), tostring(mesh:get_surface(0)), tolua.type(mesh:get_surface(1)),
  mesh:get_AABB().size.x, mesh:get_AABB().size.z, tolua.type(mesh:get_faces()) }, ' '))"),
			"2 nil Surface 4 1 DVector<Face3>");
	EXPECT_EQ(mesh->get_faces().size(), 1);
}

// Wrong arguments end in a Lua error; the engine object stays as it was.
TEST_F(ScriptSurface, WrongArgumentsAreLuaErrors) {
	IRef<Surface> surface = iref_from_new<Surface>(memnew(Surface_GL14));
	IRef<Mesh> mesh = iref_from_new<Mesh>(memnew(Mesh_GL14));
	give("surface", surface, "Surface");
	give("mesh", mesh, "Mesh");
	const std::vector<ArgumentCase> cases = {
		{ "surface:create('triangles', 1, 0, 3)", "create" },
		{ "surface:create(4)", "create" },
		{ "surface:set_array(Surface.ARRAY_VERTEX)", "set_array" },
		{ "surface:get_custom_array_format_flags()", "get_custom_array_format_flags" },
		{ "surface:get_custom_array_format_flags({ 1, 2 })", "get_custom_array_format_flags" },
		{ "mesh:add_surface(Variant(1))", "add_surface" },
		{ "mesh:set_surface('first', surface)", "set_surface" },
		{ "Mesh.get_surface_count(surface)", "get_surface_count" },
		{ "Surface.get_format(mesh)", "get_format" },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
	EXPECT_FALSE(static_cast<Surface_GL14 *>(surface.ptr())->is_configured());
	EXPECT_EQ(mesh->get_surface_count(), 0);
}

// A script mistake the engine can tell (a second create, an index past the
// vertices) is the engine's report, not a Lua error.
TEST_F(ScriptSurface, AnEngineRefusalIsAReport) {
	IRef<Surface> surface = iref_from_new<Surface>(memnew(Surface_GL14));
	give("surface", surface, "Surface");
	ReportCapture capture;
	lua(lua_fixture("lua/bindings/script_api_surface/an_engine_refusal_is_a_report.lua",
			{ { "indices", lua_array("INT_ARRAY", "array_set_int", "0, 2") } }));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' configured ' failed.", "Condition ' !in_range ' failed.",
									   "Condition ' !a.configured ' failed. returned: Variant()" }));
	EXPECT_EQ(eval("tostring(gone)"), "nil");
	EXPECT_EQ(surface->get_array_len(), 2);
}

// The engine asks a script surface through the hook class; the custom
// formats reach the script as bytes and the flags it fills come back.
TEST_F(ScriptSurface, TheEngineSeesAScriptSurface) {
	lua(lua_fixture("lua/bindings/script_api_surface/the_engine_sees_a_script_surface.lua"));
	IObjRef ref = lua_test::global_iobj(L, "surface");
	Surface *surface = dynamic_cast<Surface *>(ref.ptr());
	ASSERT_NE(surface, nullptr);
	EXPECT_TRUE(surface->has_alpha());
	EXPECT_EQ(surface->get_AABB(), Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	const Uint8 custom[Surface::MAX_CUSTOM_ARRAYS] = { 1, 2, 3, 4, 5, 6, 7, 42 };
	surface->create(Surface::PRIMITIVE_LINES, 1, 0, 12, 6, custom);
	EXPECT_EQ(eval("got"), "1 1 12 6 8 42");
	Uint8 flags[Surface::MAX_CUSTOM_ARRAYS] = { 1, 1, 1, 1, 1, 1, 1, 1 };
	surface->get_custom_array_format_flags(flags);
	EXPECT_EQ(std::vector<int>(flags, flags + 8), (std::vector<int>{ 9, 8, 7, 0, 0, 0, 0, 0 }));
	// An engine mesh takes only surfaces it can draw.
	IRef<Mesh> mesh = iref_from_new<Mesh>(memnew(Mesh_GL14));
	ReportCapture capture;
	mesh->add_surface(IRef<Surface>(ref));
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_TRUE(mesh->get_surface(0).is_null());
}

// A script mesh: its slots come from the script, and the engine's box and
// faces are built from them; the base box is reachable as Mesh__get_AABB.
TEST_F(ScriptSurface, TheEngineSeesAScriptMesh) {
	IRef<Surface> surface = iref_from_new<Surface>(memnew(Surface_GL14));
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, 0, 3);
	give("surface", surface, "Surface");
	lua(lua_fixture("lua/bindings/script_api_surface/the_engine_sees_a_script_mesh.lua",
			{ { "vertices", lua_array("REAL_ARRAY", "array_set_real", "0, 0, 0, 2, 0, 0, 0, 3, 0") } }));
	IObjRef ref = lua_test::global_iobj(L, "mesh");
	Mesh *mesh = dynamic_cast<Mesh *>(ref.ptr());
	ASSERT_NE(mesh, nullptr);
	EXPECT_EQ(mesh->get_AABB(), Rect3(Vector3(0, 0, 0), Vector3(2, 3, 0)));
	ASSERT_EQ(mesh->get_faces().size(), 1);
	EXPECT_EQ(eval("base_box.size.y"), "3");
	// An override of the box wins over the engine's.
	lua(R"(mesh:tolua__set_instance({ get_surface_count = function() return 0 end,
  get_AABB = function(self) return Rect3(Vector3(9, 9, 9), Vector3(1, 1, 1)) end }))");
	EXPECT_EQ(mesh->get_AABB(), Rect3(Vector3(9, 9, 9), Vector3(1, 1, 1)));
	EXPECT_EQ(eval("mesh:Mesh__get_AABB().size.x"), "0");
}
