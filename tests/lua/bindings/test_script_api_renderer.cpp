// The renderer seen from Lua scripts: its operations reach the engine's renderer with the script's values, RenderLock brackets a section, and a script subclass answers the engine's calls through the hook class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "render/renderer.h"
#include "support/fake_renderer.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;
using test_support::ReportCapture;

// A renderer that writes down what the script asked of it.
class RecordingRenderer : public test_support::FakeRenderer {
public:
	// Locks and unlocks are counted apart, so a test can see a lock that is still held: 1 and 0.
	int locks = 0;
	int unlocks = 0;
	// Bare pointers that do not keep the lights alive. The tests compare them while the script
	// still holds the lights.
	std::vector<Light *> lights;
	// Stays 0 until a primitive arrives, which is how the test of the wrong arrays knows that none
	// did.
	int points = 0;
	std::vector<Vector3> vertices;
	bool had_normals = false;
	bool had_third = false;
	std::vector<Color> colors;
	std::vector<float> uvs;
	unsigned int clear_flags = 0;
	Color clear_color;
	float clear_depth = 0;
	int meshes = 0;
	bool mesh_had_skeleton = false;
	bool mesh_had_material = false;

	// The factories make objects of the OpenGL driver's classes, a new one per call, so a script
	// gets real lights, meshes and materials although the renderer itself only records.
	IRef<Material> create_material() override { return iref_from_new<Material>(memnew(Material_GL)); }
	IRef<Light> create_light() override { return iref_from_new<Light>(memnew(Light_GL)); }
	IRef<Texture> create_texture() override { return iref_from_new<Texture>(memnew(Texture_GL)); }
	IRef<Surface> create_surface() override { return iref_from_new<Surface>(memnew(Surface_GL14)); }
	IRef<Mesh> create_mesh() override { return iref_from_new<Mesh>(memnew(Mesh_GL14)); }
	void render_lock() override { locks++; }
	void render_unlock() override { unlocks++; }
	void render_set_lights(IRef<Light> *p_lights, int p_count) override {
		// Each call replaces the lights of the one before, so a call with none leaves the list
		// empty.
		lights.clear();
		for (int i = 0; i < p_count; i++) {
			// A null reference is kept as a null entry, so the list has as many entries as the
			// count that was passed.
			lights.push_back(p_lights[i].is_null() ? nullptr : p_lights[i].ptr());
		}
	}
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_third,
			const Color *p_colors, const float *p_uvs) override {
		points = p_points;
		// The arrays are copied because they belong to the caller. Vertices are required, at least
		// as many as the count says; the other arrays may be null.
		vertices.assign(p_vertices, p_vertices + p_points);
		had_normals = p_normals != nullptr;
		had_third = p_third != nullptr;
		// Clearing first keeps the colors of an earlier call from passing for those of this one
		// when the pointer is null.
		colors.clear();
		if (p_colors) {
			colors.assign(p_colors, p_colors + p_points);
		}
		uvs.clear();
		if (p_uvs) {
			// Two numbers per point: 3 points take 6.
			uvs.assign(p_uvs, p_uvs + p_points * 2);
		}
	}
	void render_clear(unsigned int p_flags, const Color &p_color, float p_depth) override {
		clear_flags = p_flags;
		clear_color = p_color;
		clear_depth = p_depth;
	}
	void render_mesh(IRef<Mesh>, IRef<Skeleton> p_skeleton, IRef<Material> p_material) override {
		// The calls are counted, but the two flags describe only the last one.
		meshes++;
		mesh_had_skeleton = !p_skeleton.is_null();
		mesh_had_material = !p_material.is_null();
	}
	void get_viewport(int &r_x, int &r_y, int &r_width, int &r_height) override {
		// Four different numbers, so a mixed-up order would show in the script's result.
		r_x = 1;
		r_y = 2;
		r_width = 640;
		r_height = 480;
	}
};

class ScriptRenderer : public LuaTest {
protected:
	RecordingRenderer *renderer = nullptr;
	void SetUp() override {
		LuaTest::SetUp();
		// Making the renderer also makes it the singleton, so this has to come before the script
		// asks for it.
		renderer = new RecordingRenderer;
		lua("r = Renderer:get_singleton()");
	}
	void TearDown() override {
		// A lock that is still alive calls the renderer when it is collected. The globals are
		// therefore cleared and collected while the renderer exists, and only then is it deleted.
		lua("r = nil light_a = nil light_b = nil lock = nil sub = nil");
		collect();
		delete renderer;
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptRenderer, TheSingletonIsTheEnginesRendererAndCannotBeDeleted) {
	EXPECT_EQ(eval("r:get_name()"), "Fake");
	EXPECT_EQ(eval("tolua.type(r)"), "Renderer");
	// The failed call must also leave the singleton in place, which the next line checks.
	expect_raises({ "r:delete()", "delete" });
	EXPECT_EQ(Renderer::get_singleton(), renderer);
}

TEST_F(ScriptRenderer, ALockIsHeldForTheLifeOfTheObject) {
	lua("lock = RenderLock()");
	EXPECT_EQ(renderer->locks, 1);
	EXPECT_EQ(renderer->unlocks, 0);
	// Clearing the variable does not unlock by itself; the collection that follows destroys the
	// object.
	lua("lock = nil");
	collect();
	EXPECT_EQ(renderer->unlocks, 1);
	// Here delete() unlocks at once, without a collection. Both counters go from 1 to 2, so this
	// lock was taken and released exactly once.
	lua("lock = RenderLock:new() lock:delete() lock = nil");
	EXPECT_EQ(renderer->locks, 2);
	EXPECT_EQ(renderer->unlocks, 2);
}

TEST_F(ScriptRenderer, ALockWithoutARendererDoesNothing) {
	// With the singleton gone, making and deleting a lock must simply go through. A new renderer
	// is put back at the end so that the teardown finds the usual state.
	delete renderer;
	renderer = nullptr;
	lua("r = nil lock = RenderLock() lock:delete() lock = nil");
	renderer = new RecordingRenderer;
}

TEST_F(ScriptRenderer, TheLightsComeAsATableCutToWhatItHolds) {
	lua(R"(light_a = r:create_light() light_b = r:create_light()
r:render_set_lights({ light_a, light_b }, 2))");
	ASSERT_EQ(renderer->lights.size(), 2u);
	// The pointers are compared, not the contents: the engine must receive the very lights that
	// the script made.
	EXPECT_EQ(renderer->lights[0], dynamic_cast<Light *>(lua_test::global_iobj(L, "light_a").ptr()));
	EXPECT_EQ(renderer->lights[1], dynamic_cast<Light *>(lua_test::global_iobj(L, "light_b").ptr()));
	// The count is cut to the table: 100 asked for with one light in the table gives 1, and the
	// empty table with 3 gives none.
	lua("r:render_set_lights({ light_b }, 100)");
	ASSERT_EQ(renderer->lights.size(), 1u);
	EXPECT_EQ(renderer->lights[0], dynamic_cast<Light *>(lua_test::global_iobj(L, "light_b").ptr()));
	lua("r:render_set_lights({}, 3)");
	EXPECT_TRUE(renderer->lights.empty());
}

TEST_F(ScriptRenderer, APrimitiveComesAsTablesOfItsPoints) {
	// The fourth argument is a table holding a string, yet the call succeeds and the renderer gets
	// a null pointer for it: its contents are not read.
	lua(R"(r:render_primitive(3, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) }, nil, { 'ignored' },
  { Color(1, 2, 3, 4), Color(5, 6, 7, 8), Color(9, 10, 11, 12) }, { 0, 0.5, 1, 0.25, 0.75, 1 }))");
	ASSERT_EQ(renderer->points, 3);
	EXPECT_EQ(renderer->vertices[2].y, 8.0f);
	EXPECT_FALSE(renderer->had_normals);
	EXPECT_FALSE(renderer->had_third);
	ASSERT_EQ(renderer->colors.size(), 3u);
	EXPECT_EQ(renderer->colors[1], Color(5, 6, 7, 8));
	ASSERT_EQ(renderer->uvs.size(), 6u);
	// Index 3 is the second number of the second point.
	EXPECT_EQ(renderer->uvs[3], 0.25f);
	// The arrays left out at the end arrive as null pointers, and nothing of the first call's
	// colors or uvs remains.
	lua("r:render_primitive(1, { Vector3(1, 1, 1) }, { Vector3(0, 1, 0) })");
	EXPECT_EQ(renderer->points, 1);
	EXPECT_TRUE(renderer->had_normals);
	EXPECT_TRUE(renderer->colors.empty());
	EXPECT_TRUE(renderer->uvs.empty());
}

TEST_F(ScriptRenderer, WrongArraysAreLuaErrorsAndReachNothing) {
	// Each case pairs a call with text its error must contain. Refused are a count of 0 or 5 even
	// with enough vertices, tables shorter than the count needs (one uv number where a point takes
	// two) and elements of the wrong type. The last case has no renderer to call on, so only the
	// function's name is looked for.
	const ArgumentCase cases[] = {
		{ "r:render_set_lights({ Vector3() }, 1)", "error in function 'render_set_lights'" },
		{ "r:render_set_lights(nil, 1)", "error in function 'render_set_lights'" },
		{ "r:render_set_lights({}, 'x')", "error in function 'render_set_lights'" },
		{ "r:render_primitive(0, {})", "error in function 'render_primitive'" },
		{ "r:render_primitive(5, { Vector3(), Vector3(), Vector3(), Vector3(), Vector3() })",
				"error in function 'render_primitive'" },
		{ "r:render_primitive(2, { Vector3() })", "error in function 'render_primitive'" },
		{ "r:render_primitive(1, { 7 })", "error in function 'render_primitive'" },
		{ "r:render_primitive(1, { Vector3() }, { Color() })", "error in function 'render_primitive'" },
		{ "r:render_primitive(1, { Vector3() }, nil, nil, nil, { 1 })", "error in function 'render_primitive'" },
		{ "r:render_primitive(1, { Vector3() }, nil, nil, { Vector3() })", "error in function 'render_primitive'" },
		{ "Renderer.render_primitive(nil, 1, { Vector3() })", "render_primitive" },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
	// The renderer is new for each test, so these are its starting values: no refused call got
	// through, not even in part.
	EXPECT_EQ(renderer->points, 0);
	EXPECT_TRUE(renderer->lights.empty());
}

TEST_F(ScriptRenderer, TheShorterFormsTakeTheDefaults) {
	// Left out, the color is opaque black and the depth 1; the second call gives both and must
	// override them.
	lua("r:render_clear(Renderer.CLEAR_COLOR_DEPTH)");
	EXPECT_EQ(renderer->clear_flags, 3u);
	EXPECT_EQ(renderer->clear_color, Color(0, 0, 0, 255));
	EXPECT_EQ(renderer->clear_depth, 1.0f);
	lua("r:render_clear(Renderer.CLEAR_COLOR, Color(9, 8, 7, 6), 0.5)");
	EXPECT_EQ(renderer->clear_color, Color(9, 8, 7, 6));
	EXPECT_EQ(renderer->clear_depth, 0.5f);
	lua(lua_fixture("lua/bindings/script_api_renderer/the_shorter_forms_take_the_defaults.lua"));
	// The script is expected to draw three meshes. The two flags tell of the last draw, which had
	// a material but no skeleton.
	EXPECT_EQ(renderer->meshes, 3);
	EXPECT_FALSE(renderer->mesh_had_skeleton);
	EXPECT_TRUE(renderer->mesh_had_material);
	// The four zeros only fill the places of the reference parameters; the values come back as
	// four results.
	EXPECT_EQ(eval("table.concat({ r:get_viewport(0, 0, 0, 0) }, ' ')"), "1 2 640 480");
}

TEST_F(ScriptRenderer, ASphereTakesTheDefaultRadiusAndScaleWhereTheScriptLeavesThemOut) {
	// 6 · 3 · 4 − 6 vertices each; the box's top is the north pole, radius times the vertical scale.
	const struct {
		const char *call;
		const char *top;
	} cases[] = {
		{ "r:make_sphere(2, 3)", "1" },
		{ "r:make_sphere(2, 3, 2.5)", "2.5" },
		{ "r:make_sphere(2, 3, 2, Vector3(1, 3, 1))", "6" },
	};
	for (const auto &c : cases) {
		// The box's top is its lowest y plus its height. Left out, the radius and the scale count
		// as 1, so the first two calls give 1 and 2.5; the third gives 2 times 3, which is 6. The
		// function wrapper lets eval take the local variable as part of one expression.
		EXPECT_EQ(eval("(function() local box = " + std::string(c.call) +
						   ":get_AABB() return box.pos.y + box.size.y end)()"),
				c.top)
				<< c.call;
		EXPECT_EQ(eval(std::string(c.call) + ":get_surface(0):get_array_len()"), "66") << c.call;
	}
	// Two calls must give the same cube, so it is not made anew each time.
	EXPECT_EQ(eval("r:get_test_cube() == r:get_test_cube()"), "true");
	EXPECT_EQ(eval("r:get_test_cube():get_surface(0):get_material():get('textures/diffuse') == r:get_error_texture()"),
			"true");
}

TEST_F(ScriptRenderer, TheConstantsReadAsTheEngineDefinesThem) {
	// Both fog defaults share a number with a named setting: FOG_LINEAR is 1 and SRC_FOG_COORD is
	// 0.
	EXPECT_EQ(eval(R"(table.concat({ Renderer.FOG_DEFAULT, Renderer.FOG_LINEAR, Renderer.SRC_FOG_DEFAULT,
  Renderer.SRC_FOG_COORD, Renderer.CLEAR_COLOR_DEPTH, Renderer.DEPTH_TEST_ALWAYS }, ' '))"),
			"1 1 0 0 3 8");
}

TEST_F(ScriptRenderer, AScriptSubclassAnswersTheEnginesCalls) {
	// A renderer exists: the subclass is made but does not take over.
	ReportCapture capture;
	lua(lua_fixture("lua/bindings/script_api_renderer/a_script_subclass_answers_the_engines_calls.lua"));
	// Exactly one report is expected, from the check that refuses a second singleton.
	EXPECT_EQ(capture.single(), "Condition ' singleton && singleton!=this ' failed.");
	EXPECT_EQ(Renderer::get_singleton(), renderer);
	lua_getglobal(L, "sub");
	// The pointer is only borrowed: the global still holds the object after the pop, so it stays
	// valid as long as the script does not clear that name.
	Renderer *sub = static_cast<Renderer *>(tolua_tousertype(L, -1, nullptr));
	lua_pop(L, 1);
	ASSERT_NE(sub, nullptr);

	// From here the calls go through the engine's base class, so the answers show that its virtual
	// functions reach the script.
	EXPECT_EQ(sub->get_name(), "Script");
	EXPECT_TRUE(sub->can_render());
	EXPECT_EQ(sub->render_get_matrix(Renderer::MATRIX_WORLD).get_translation().x, 2.0f);
	int x = 0, y = 0, w = 0, h = 0;
	sub->get_viewport(x, y, w, h);
	// All four start at 0, so the sum comes only from what the script returned.
	EXPECT_EQ(x + y + w + h, 26);

	IRef<Light> lights[3] = { renderer->create_light(), renderer->create_light(), renderer->create_light() };
	sub->render_set_lights(lights, 3);
	EXPECT_EQ(global("seen_lights"), "3 3");
	Vector3 v[2] = { Vector3(1, 0, 0), Vector3(4, 0, 0) };
	float uv[4] = { 0, 0, 1, 1 };
	// Two points bring two vertices and four uv numbers; the three null arrays must reach the
	// script without an error.
	sub->render_primitive(2, v, nullptr, nullptr, nullptr, uv);
	EXPECT_EQ(global("seen_points"), "2 2 4 0 0 4");

	// The engine's built-in getter runs on the script's own factory.
	IRef<Material> material = sub->get_default_material();
	ASSERT_FALSE(material.is_null());
	EXPECT_EQ(material->get("color/diffuse").get_color(), Color(190, 190, 190, 255));
	// Both names must lead to one and the same material, so the getter does not make a new one on
	// each call.
	EXPECT_EQ(eval("sub:Renderer__get_default_material() == sub:get_default_material()"), "true");
	// An abstract operation the script left out is a Lua error.
	EXPECT_NE(lua_test::run(L, "sub:frame_begin()").find("pure-virtual method Renderer::frame_begin not implemented."),
			std::string::npos);
}

TEST_F(ScriptRenderer, AScriptSubclassMadeAloneIsTheRendererUntilItGoes) {
	// The script's handle goes first, so that nothing in Lua points to the renderer when it is
	// deleted.
	lua("r = nil");
	collect();
	delete renderer;
	renderer = nullptr;
	ReportCapture capture;
	lua(R"(sub = Lua__Renderer()
sub:tolua__set_instance({ get_name = function(self) return 'Alone' end }))");
	// Unlike in the test above, no renderer exists when the subclass is made, so it becomes the
	// singleton without a report.
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(eval("Renderer:get_singleton():get_name()"), "Alone");
	lua("sub:delete() sub = nil");
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	// The teardown's usual renderer is made only after the script's one is gone, as a second one
	// would be refused as singleton.
	renderer = new RecordingRenderer;
}
