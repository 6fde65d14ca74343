// GL state after the rasteriser's replay under Xvfb, read back with glGet against what each material, fog setting and light asked for.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/opengl/foreign_resources.h"
#include "drivers/opengl/raster_test_support.h"

using namespace raster_test;
using test_support::ReportCapture;

namespace {

// If GL rejects the enum, glGetIntegerv leaves its output untouched, so the -1 comes back and
// cannot pass for a real enum or flag.
GLint get_int(GLenum p_name) {
	GLint v = -1;
	glGetIntegerv(p_name, &v);
	return v;
}

float get_float(GLenum p_name) {
	GLfloat v = -1;
	glGetFloatv(p_name, &v);
	return v;
}

// Colour queries fill all four floats. GL_SHININESS fills only the first and leaves the others at
// -1, so its caller reads element 0.
std::vector<float> material_value(GLenum p_name) {
	std::vector<float> v(4, -1.0f);
	glGetMaterialfv(GL_FRONT, p_name, v.data());
	return v;
}

// GL_POSITION comes back in eye space, as the modelview matrix of the moment transformed it when
// it was set, not as it was passed in.
std::vector<float> light_value(int p_unit, GLenum p_name) {
	std::vector<float> v(4, -1.0f);
	glGetLightfv(GL_LIGHT0 + p_unit, p_name, v.data());
	return v;
}

::testing::AssertionResult near4(const std::vector<float> &p_got, const std::vector<double> &p_want, double p_tol = 1e-4) {
	// Both vectors need at least four elements. The default tolerance of 1e-4 is far below one
	// colour byte step (1/255 ≈ 0.0039), so a colour that is off by one fails.
	for (int i = 0; i < 4; i++) {
		if (std::fabs(p_got[i] - p_want[i]) > p_tol) {
			return ::testing::AssertionFailure() << "component " << i << ": got " << p_got[i] << ", expected " << p_want[i];
		}
	}
	return ::testing::AssertionSuccess();
}

class RasterState : public RasterWindow {
protected:
	// A frame whose only drawing record applies the material.
	void replay_material(const IRef<Material> &p_material) {
		// Commands are only recorded until frame_end() replays them. With no geometry after the
		// material, the GL state read afterwards is what the material record left.
		renderer->frame_begin();
		renderer->render_primitive_set_material(p_material);
		renderer->frame_end();
	}

	// The tests tell lights apart by the red byte of p_diffuse, which unit_of() searches for, so
	// lights used together need different reds.
	IRef<Light> light(const Color &p_diffuse, Light::Mode p_mode = Light::MODE_DIRECTIONAL,
			const Matrix4 &p_matrix = Matrix4()) {
		IRef<Light> l = renderer->create_light();
		l->set_mode(p_mode);
		l->set_diffuse(p_diffuse);
		l->set_matrix(p_matrix);
		return l;
	}

	// The unit whose diffuse colour is p_diffuse's red byte, or -1; only enabled units count.
	int unit_of(int p_red) {
		// GL keeps the colour as a float, so it is scaled back and rounded: red 11 is held as
		// about 0.0431 and gives 11 again. A disabled unit still holds its last diffuse colour,
		// hence the check that it is enabled. The first match wins.
		for (int i = 0; i < 8; i++) {
			if (glIsEnabled(GL_LIGHT0 + i) && std::lround(light_value(i, GL_DIFFUSE)[0] * 255) == p_red) {
				return i;
			}
		}
		return -1;
	}

	int enabled_units() {
		int n = 0;
		for (int i = 0; i < 8; i++) {
			n += glIsEnabled(GL_LIGHT0 + i) ? 1 : 0;
		}
		return n;
	}
};

} // namespace

TEST_F(RasterState, EachMaterialSettingBecomesItsGLState) {
	struct Case {
		const char *name;
		const char *property;
		Variant value;
		GLenum query;
		// A double holds GL enum values exactly, so one column serves switches, modes and widths.
		double expected; // through glGetFloatv, or glIsEnabled for a capability
		bool capability;
	};
	const Case cases[] = {
		{ "one_sided_culls", "flags/double_sided", false, GL_CULL_FACE, 1, true },
		{ "one_sided_culls_the_back", "flags/double_sided", false, GL_CULL_FACE_MODE, GL_BACK, false },
		{ "double_sided_does_not_cull", "flags/double_sided", true, GL_CULL_FACE, 0, true },
		{ "inverted_normals_cull_the_front", "flags/invert_normals", true, GL_CULL_FACE_MODE, GL_FRONT, false },
		{ "shaded_lights", "flags/shaded", true, GL_LIGHTING, 1, true },
		{ "unshaded_does_not_light", "flags/shaded", false, GL_LIGHTING, 0, true },
		{ "depth_written", "flags/draw_z", true, GL_DEPTH_WRITEMASK, 1, false },
		{ "depth_not_written", "flags/draw_z", false, GL_DEPTH_WRITEMASK, 0, false },
		{ "no_alpha_test", "flags/scissor_alpha", false, GL_ALPHA_TEST, 0, true },
		{ "alpha_test", "flags/scissor_alpha", true, GL_ALPHA_TEST, 1, true },
		{ "alpha_test_greater", "flags/scissor_alpha", true, GL_ALPHA_TEST_FUNC, GL_GREATER, false },
		{ "filled", "flags/wireframe", false, GL_POLYGON_MODE, GL_FILL, false },
		{ "wireframe", "flags/wireframe", true, GL_POLYGON_MODE, GL_LINE, false },
		{ "wireframe_line_width", "flags/wireframe", true, GL_LINE_WIDTH, 3, false },
		{ "tracks_the_diffuse", "flags/shaded", true, GL_COLOR_MATERIAL, 1, true },
		{ "tracks_the_diffuse_only", "flags/shaded", true, GL_COLOR_MATERIAL_PARAMETER, GL_DIFFUSE, false },
	};
	for (const Case &c : cases) {
		// A fresh material for each case leaves every other setting at its default. GL state does
		// carry over between cases, so "double_sided_does_not_cull" has to turn off the culling
		// that the cases before it turned on.
		IRef<Material> m = renderer->create_material();
		// Thickness and threshold are given to every case, so the wireframe and alpha test rows
		// need only name their flag.
		m->set("vars/line_thickness", 3.0f);
		m->set("vars/scissor_alpha_treshold", 0.25f);
		m->set(c.property, c.value);
		replay_material(m);
		// Modes such as GL_CULL_FACE_MODE are not capabilities; glIsEnabled would raise an error
		// for them, so they are read as values.
		if (c.capability) {
			EXPECT_EQ(glIsEnabled(c.query) ? 1 : 0, (int)c.expected) << c.name;
		} else {
			EXPECT_FLOAT_EQ(get_float(c.query), (float)c.expected) << c.name;
		}
		if (std::string(c.name) == "alpha_test_greater") {
			EXPECT_FLOAT_EQ(get_float(GL_ALPHA_TEST_REF), 0.25f);
		}
		// A new material is not wireframe: the width is 1 again.
		if (std::string(c.name) == "filled") {
			// This material carries a line_thickness of 3 like the others, so a width of 1 shows
			// that the thickness counts only with the wireframe flag.
			EXPECT_FLOAT_EQ(get_float(GL_LINE_WIDTH), 1.0f);
		}
	}
}

TEST_F(RasterState, MaterialColoursBecomeTheGLMaterial) {
	IRef<Material> m = renderer->create_material();
	// The bytes are multiples of 51, which makes exact fifths: 51 is 0.2, 102 is 0.4, 153 is 0.6,
	// 204 is 0.8. The alpha bytes 10 to 40 are all different and must not reach GL; 10 would show
	// as 0.039 where 1 is expected.
	m->set("color/ambient", Color(51, 102, 153, 10));
	m->set("color/diffuse", Color(255, 0, 51, 20));
	m->set("color/specular", Color(0, 255, 102, 30));
	m->set("color/emission", Color(204, 51, 0, 40));
	m->set("vars/transparency", 0.25f);
	replay_material(m);
	// Every colour opaque but the diffuse, whose alpha is 1 − transparency.
	EXPECT_TRUE(near4(material_value(GL_AMBIENT), { 0.2, 0.4, 0.6, 1 }));
	EXPECT_TRUE(near4(material_value(GL_DIFFUSE), { 1, 0, 0.2, 0.75 }));
	EXPECT_TRUE(near4(material_value(GL_SPECULAR), { 0, 1, 0.4, 1 }));
	EXPECT_TRUE(near4(material_value(GL_EMISSION), { 0.8, 0.2, 0, 1 }));
	// With GL_COLOR_MATERIAL tracking the diffuse, the current colour overwrites the material's
	// diffuse, so it has to carry the same colour and the same alpha of 0.75.
	std::vector<float> current(4);
	glGetFloatv(GL_CURRENT_COLOR, current.data());
	EXPECT_TRUE(near4(current, { 1, 0, 0.2, 0.75 }));
	GLint env = -1;
	glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
	EXPECT_EQ(env, GL_MODULATE);
}

TEST_F(RasterState, ShininessIsScaledTo255AndKeptInGLRange) {
	struct Case {
		float shininess;
		float exponent;
	};
	// A new material's 0.2 gives 51; GL refuses more than 128, so more is 128.
	const Case cases[] = { { 0.2f, 51 }, { 0.0f, 0 }, { 0.5f, 127.5f }, { 1.0f, 128 }, { -1.0f, 0 } };
	// 0.5 × 255 = 127.5 stays just under the limit and must not be rounded. 1.0 × 255 = 255 is cut
	// to 128, and -1.0 gives -255, which is raised to 0.
	for (const Case &c : cases) {
		IRef<Material> m = renderer->create_material();
		m->set("vars/shininess", c.shininess);
		// glGetError hands back one recorded error per call, so it is called until none is left.
		// Otherwise an error from earlier work would be blamed on this replay.
		while (glGetError() != GL_NO_ERROR) {
		}
		replay_material(m);
		EXPECT_FLOAT_EQ(material_value(GL_SHININESS)[0], c.exponent) << c.shininess;
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.shininess;
	}
}

TEST_F(RasterState, DepthTestFollowsTheMaterialsValue) {
	struct Case {
		int test_z;
		bool enabled;
		GLenum func;
	};
	// The material's number picks the function. For 0 the expected LEQUAL is the one preset in the
	// loop, because switching the test off leaves the function alone. Row 4 expects the preset
	// function too, so it cannot tell a set LEQUAL from an untouched one.
	const Case cases[] = {
		{ 0, false, GL_LEQUAL }, { 1, true, GL_NEVER }, { 2, true, GL_LESS }, { 3, true, GL_EQUAL },
		{ 4, true, GL_LEQUAL }, { 5, true, GL_GREATER }, { 6, true, GL_NOTEQUAL }, { 7, true, GL_GEQUAL },
		{ 8, true, GL_ALWAYS },
	};
	for (const Case &c : cases) {
		// Start from a known state: testing on, LEQUAL.
		glEnable(GL_DEPTH_TEST);
		// Without this preset, the function seen after case 0 would depend on what ran before.
		glDepthFunc(GL_LEQUAL);
		IRef<Material> m = renderer->create_material();
		m->set("flags/test_z", c.test_z);
		replay_material(m);
		EXPECT_EQ((bool)glIsEnabled(GL_DEPTH_TEST), c.enabled) << c.test_z;
		EXPECT_EQ(get_int(GL_DEPTH_FUNC), (GLint)c.func) << c.test_z;
	}
	// A value past the table leaves depth testing as the previous record left it.
	for (bool before : { false, true }) {
		IRef<Material> m = renderer->create_material();
		// 7 leaves the test on with GEQUAL and 0 leaves it off. The same material is then changed
		// to 9 and replayed, so both starting states have to survive a value that selects nothing.
		m->set("flags/test_z", before ? 7 : 0);
		replay_material(m);
		m->set("flags/test_z", 9);
		replay_material(m);
		EXPECT_EQ((bool)glIsEnabled(GL_DEPTH_TEST), before);
		if (before) {
			EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_GEQUAL);
		}
	}
}

TEST_F(RasterState, BlendingAndDepthWritesFollowEachRecordsTransparency) {
	IRef<Material> solid = renderer->create_material();
	IRef<Material> glass = renderer->create_material();
	glass->set("vars/transparency", 0.5f);
	Vector3 points[3] = { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0) };
	// An alpha of 100 out of 255 is what makes these colours see-through; the material used with
	// them stays opaque.
	Color see_through[3] = { Color(9, 9, 9, 100), Color(9, 9, 9, 100), Color(9, 9, 9, 100) };
	struct Case {
		const char *name;
		IRef<Material> material;
		// Null means the record brings no colours, so only the material can make it transparent.
		const Color *colors;
		bool blend;
	};
	const Case cases[] = {
		{ "opaque", solid, nullptr, false },
		{ "transparent_material", glass, nullptr, true },
		{ "transparent_colours", solid, see_through, true },
	};
	for (const Case &c : cases) {
		renderer->frame_begin();
		renderer->render_primitive_set_material(c.material);
		renderer->render_primitive(3, points, nullptr, nullptr, c.colors, nullptr);
		renderer->frame_end();
		// Here glass still has its default draw_z, so the closed depth mask expected below comes
		// from the record's transparency alone.
		EXPECT_EQ((bool)glIsEnabled(GL_BLEND), c.blend) << c.name;
		// The record's transparency decides the depth mask over the material's draw_z.
		EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), c.blend ? GL_FALSE : GL_TRUE) << c.name;
		// The blend function is expected for the opaque record as well, where blending itself is
		// off.
		EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA) << c.name;
		EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA) << c.name;
	}

	// A surface under a transparent override blends; its depth mask is the last pass's draw_z.
	Geometry g;
	g.vertices = quad(0, 0, 1, 1, 0);
	IRef<Mesh> mesh = mesh_of(surface(g, solid));
	// The override is drawn after the surface's own solid pass, so its draw_z is the value left in
	// GL. Set to false, it can be told apart from the solid material's.
	glass->set("flags/draw_z", false);
	begin(pixel_space(), Matrix4());
	draw(mesh, Matrix4(), glass);
	renderer->frame_end();
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
	// The same mesh without the override has to undo both settings that the frame before left:
	// blending on and depth writes off.
	begin(pixel_space(), Matrix4());
	draw(mesh);
	renderer->frame_end();
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
	// The surface's arrays and buffers are let go after drawing.
	EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
	// A buffer left bound would make GL read later client memory pointers as offsets into it, and
	// an active unit other than 0 would catch the next texture call.
	EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING_ARB), 0);
	EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
	EXPECT_EQ(get_int(GL_CLIENT_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
}

TEST_F(RasterState, FogSettingsBecomeGLFog) {
	struct Case {
		const char *name;
		int mode;
		GLenum gl_mode;
		Renderer::FogCoordSrc source;
	};
	const Case cases[] = {
		{ "linear", Renderer::FOG_LINEAR, GL_LINEAR, Renderer::SRC_FOG_COORD },
		{ "exp", Renderer::FOG_EXP, GL_EXP, Renderer::SRC_FRAGMENT_DEPTH },
		{ "exp2", Renderer::FOG_EXP2, GL_EXP2, Renderer::SRC_FOG_COORD },
		{ "other_is_linear", 12, GL_LINEAR, Renderer::SRC_FOG_COORD },
	};
	for (const Case &c : cases) {
		renderer->frame_begin();
		// The colour 51, 102, 204 must arrive as 0.2, 0.4, 0.8. The 3.0 after the end distance is
		// not read back here.
		renderer->render_set_fog((Renderer::FogMode)c.mode, 0.125f, 2.5f, 40.0f, 3.0f, Color(51, 102, 204, 255), c.source);
		renderer->frame_end();
		EXPECT_TRUE(glIsEnabled(GL_FOG)) << c.name;
		EXPECT_EQ(get_int(GL_FOG_MODE), (GLint)c.gl_mode) << c.name;
		EXPECT_FLOAT_EQ(get_float(GL_FOG_DENSITY), 0.125f) << c.name;
		EXPECT_FLOAT_EQ(get_float(GL_FOG_START), 2.5f) << c.name;
		EXPECT_FLOAT_EQ(get_float(GL_FOG_END), 40.0f) << c.name;
		std::vector<float> color(4);
		glGetFloatv(GL_FOG_COLOR, color.data());
		EXPECT_TRUE(near4(color, { 0.2, 0.4, 0.8, 1 })) << c.name;
		// Both coordinate sources are asked for among the cases, and GL is expected to use the
		// fragment depth for either.
		EXPECT_EQ(get_int(GL_FOG_COORDINATE_SOURCE), GL_FRAGMENT_DEPTH) << c.name;
	}
	// The last case ended with GL_FOG enabled, so finding it off has to be the work of this frame.
	renderer->frame_begin();
	renderer->render_set_fog(Renderer::FOG_DISABLED, 0, 0, 0, 0, Color(), Renderer::SRC_FOG_COORD);
	renderer->frame_end();
	EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(RasterState, LightsTakeUnitsInOrderAndAtMostEight) {
	std::vector<IRef<Light> > lights;
	for (int i = 0; i < 9; i++) {
		// Reds 10 to 18 mark the lights by position: light i should sit on unit i, and 18 marks
		// the one left without a unit.
		lights.push_back(light(Color((uint8_t)(10 + i), 0, 0)));
	}
	renderer->frame_begin();
	renderer->render_set_lights(lights.data(), 9);
	renderer->frame_end();
	EXPECT_EQ(enabled_units(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(unit_of(10 + i), i) << "light " << i;
	}
	EXPECT_EQ(unit_of(18), -1) << "the ninth light";

	// Light values as GL holds them.
	IRef<Light> one = renderer->create_light();
	one->set_ambient(Color(51, 0, 0, 255));
	one->set_diffuse(Color(0, 102, 0, 255));
	// The alpha of 51 has to survive as 0.2; light colours keep their alpha, unlike the material's
	// ambient, specular and emission.
	one->set_specular(Color(0, 0, 153, 51));
	renderer->frame_begin();
	renderer->render_set_lights(&one, 1);
	renderer->frame_end();
	// Eight units were on after the frame before, so a count of one also shows that the other
	// seven were switched off.
	EXPECT_EQ(enabled_units(), 1);
	EXPECT_TRUE(near4(light_value(0, GL_AMBIENT), { 0.2, 0, 0, 1 }));
	EXPECT_TRUE(near4(light_value(0, GL_DIFFUSE), { 0, 0.4, 0, 1 }));
	EXPECT_TRUE(near4(light_value(0, GL_SPECULAR), { 0, 0, 0.6, 0.2 }));

	// An empty light array disables every unit.
	renderer->frame_begin();
	renderer->render_set_lights(nullptr, 0);
	renderer->frame_end();
	EXPECT_EQ(enabled_units(), 0);
}

TEST_F(RasterState, ALightAskedForAgainKeepsItsUnitUntouched) {
	// All three lights have the same default matrix, so a difference in their GL positions can
	// only come from the camera in force when each was configured.
	IRef<Light> a = light(Color(11, 0, 0)), b = light(Color(12, 0, 0)), c = light(Color(13, 0, 0));
	IRef<Light> first[2] = { a, b };
	IRef<Light> second[2] = { b, c };
	Matrix4 turned = matrix_of({ 1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1 }); // +Y becomes +Z
	renderer->frame_begin();
	renderer->render_set_lights(first, 2);
	// A new camera: a light configured after it would get another direction.
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, turned);
	// A is no longer asked for and frees unit 0. B stays on unit 1 and C takes the freed unit, so
	// the order of the array does not decide the units here. Both light records must be in one
	// frame with the camera change between them.
	renderer->render_set_lights(second, 2);
	renderer->frame_end();
	EXPECT_EQ(unit_of(11), -1);
	EXPECT_EQ(unit_of(12), 1);
	EXPECT_EQ(unit_of(13), 0);
	// B's direction is still the one of the first camera (the identity).
	EXPECT_TRUE(near4(light_value(1, GL_POSITION), { 0, 1, 0, 0 }));
	// C's is that of the light's +Y seen from the turned camera: view = its inverse, turning +Y to −Z.
	EXPECT_TRUE(near4(light_value(0, GL_POSITION), { 0, 0, -1, 0 }));
}

TEST_F(RasterState, DirectionalLightsShineFromTheirYAxisAndOthersKeepTheUnitsPosition) {
	double s = std::sqrt(0.5);
	// A light turned 45° about Z: its +Y axis points to (−s, s, 0).
	Matrix4 tilted = matrix_of({ s, s, 0, 0, -s, s, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1 });
	IRef<Light> identity = light(Color(21, 0, 0));
	IRef<Light> directional = light(Color(22, 0, 0), Light::MODE_DIRECTIONAL, tilted);
	IRef<Light> spot = light(Color(23, 0, 0), Light::MODE_SPOT, translation(1, 2, 3));
	IRef<Light> point = light(Color(24, 0, 0), Light::MODE_POINT, translation(4, 5, 6));

	renderer->frame_begin();
	renderer->render_set_lights(&identity, 1);
	renderer->frame_end();
	EXPECT_TRUE(near4(light_value(0, GL_POSITION), { 0, 1, 0, 0 }));

	renderer->frame_begin();
	renderer->render_set_lights(&directional, 1);
	// The spot light takes over unit 0 from the directional one. Its own translation of 1, 2, 3 is
	// not sent, so the unit still shows the tilted direction.
	renderer->render_set_lights(&spot, 1);
	renderer->frame_end();
	EXPECT_EQ(unit_of(23), 0);
	EXPECT_TRUE(near4(light_value(0, GL_POSITION), { -s, s, 0, 0 }));

	// Whatever position a unit holds stays for a point light.
	const GLfloat held[4] = { 0.6f, 0.0f, 0.8f, 0.0f };
	// glLightfv multiplies a position by the current modelview matrix. Loading the identity first
	// makes GL store these numbers exactly as given.
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glLightfv(GL_LIGHT1, GL_POSITION, held);
	// The spot light holds unit 0 from the frame before, which sends the point light to unit 1,
	// the one prepared above.
	IRef<Light> pair[2] = { spot, point };
	renderer->frame_begin();
	renderer->render_set_lights(pair, 2);
	renderer->frame_end();
	EXPECT_EQ(unit_of(24), 1);
	EXPECT_TRUE(near4(light_value(1, GL_POSITION), { 0.6, 0, 0.8, 0 }));
}

TEST_F(RasterState, AListWithoutLightsKeepsThoseThePreviousListEnabled) {
	IRef<Light> a = light(Color(31, 0, 0));
	renderer->frame_begin();
	renderer->render_set_lights(&a, 1);
	renderer->frame_end();
	renderer->frame_begin();
	// This list holds a clear but no light record. That differs from an empty light array, which
	// switches every unit off.
	renderer->render_clear(Renderer::CLEAR_COLOR);
	renderer->frame_end();
	EXPECT_EQ(unit_of(31), 0);
	EXPECT_EQ(enabled_units(), 1);
}

TEST_F(RasterState, LightsOfAnotherClassAreSkipped) {
	// The foreign light stands between two usable ones to show that it uses up no unit: the lights
	// around it land on units 0 and 1.
	IRef<Light> lights[3] = { light(Color(41, 0, 0)), IRef<Light>(memnew(render_test::ForeignLight)), light(Color(42, 0, 0)) };
	ReportCapture capture;
	renderer->frame_begin();
	renderer->render_set_lights(lights, 3);
	renderer->frame_end();
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_EQ(enabled_units(), 2);
	EXPECT_EQ(unit_of(41), 0);
	EXPECT_EQ(unit_of(42), 1);
}
