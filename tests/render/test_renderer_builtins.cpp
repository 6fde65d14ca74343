// The renderer's built-in resources made by the OpenGL driver's factories (no GL context needed): the three materials, the error texture, the test cube and generated spheres.
#include <gtest/gtest.h>

#include <math.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "os/memory.h"
#include "render/error_texture_pixels.h"
#include "support/fake_renderer.h"
#include "support/test_support.h"
#include "types/image/image.h"

using test_support::ReportCapture;

namespace {

struct Vec {
	double x, y, z;
};

Vec sub(const Vec &a, const Vec &b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
Vec cross(const Vec &a, const Vec &b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
double dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A texture that also keeps the last image it was loaded from, so the test
// can read the pixels without a GL context.
class KeepingTexture : public Texture_GL {
public:
	Image loaded;
	unsigned int loaded_flags = 0;
	Error load(const Image &p_image, unsigned int p_flags) override {
		loaded = p_image;
		loaded_flags = p_flags;
		return Texture_GL::load(p_image, p_flags);
	}
	using Texture_GL::load;
};

// The OpenGL renderer without a context (it stops at the entry points but
// makes its resources), with textures that keep their image.
class KeepingRenderer : public Renderer_GL14 {
public:
	IRef<Texture> create_texture() override { return iref_from_new<Texture>(memnew(KeepingTexture)); }
};

class RendererBuiltins : public render_test::ContextlessRendererStore<KeepingRenderer> {
protected:

	// The positions (or normals) of a surface's array, three numbers each.
	static std::vector<Vec> points(const IRef<Surface> &p_surface, Surface::ArrayType p_type) {
		DVector<double> values = p_surface->get_array(p_type).get_real_array();
		std::vector<Vec> out;
		for (int i = 0; i + 2 < values.size(); i += 3) {
			out.push_back({ values.get(i), values.get(i + 1), values.get(i + 2) });
		}
		return out;
	}
};

// What each built-in material holds after its getter: the value given, or
// "unset", which must be what a fresh material holds.
struct MaterialRow {
	const char *property;
	Variant default_value;
	Variant gui_value;
	Variant indicator_value;
};

const Variant UNSET;

void expect_same(const Variant &p_expected, const Variant &p_actual, const std::string &p_case) {
	ASSERT_EQ(p_actual.get_type(), p_expected.get_type()) << p_case;
	switch (p_expected.get_type()) {
		case Variant::COLOR:
			EXPECT_EQ(p_actual.get_color(), p_expected.get_color()) << p_case;
			break;
		case Variant::REAL:
			EXPECT_EQ((float)p_actual.get_real(), (float)p_expected.get_real()) << p_case;
			break;
		default:
			EXPECT_EQ(p_actual.get_int(), p_expected.get_int()) << p_case;
	}
}

} // namespace

TEST_F(RendererBuiltins, EachMaterialHoldsItsSettingsAndTheMaterialDefaultsElsewhere) {
	const MaterialRow rows[] = {
		{ "color/ambient", Color(50, 50, 50, 255), Color(255, 255, 255, 255), UNSET },
		{ "color/diffuse", Color(190, 190, 190, 255), Color(255, 255, 255, 255), UNSET },
		{ "color/specular", Color(255, 255, 255, 255), Color(255, 255, 255, 255), UNSET },
		{ "color/emission", Color(0, 0, 0, 255), Color(0, 0, 0, 255), UNSET },
		{ "flags/visible", true, true, true },
		{ "flags/double_sided", false, true, true },
		{ "flags/invert_normals", false, false, false },
		{ "flags/shaded", true, false, false },
		{ "flags/draw_z", true, false, true },
		{ "flags/test_z", (int)Renderer::DEPTH_TEST_LESS, (int)Renderer::DEPTH_TEST_NONE, UNSET },
		{ "flags/wireframe", false, false, false },
		{ "vars/transparency", 0.0f, 0.0f, 0.0f },
		{ "vars/shininess", 0.2f, 0.2f, 0.0f },
		{ "vars/line_thickness", 1.0f, 1.0f, 1.0f },
		{ "vars/normalmap_depth", 0.5f, 0.5f, UNSET },
	};
	ReportCapture capture;
	IRef<Material> fresh = renderer->create_material();
	IRef<Material> materials[3] = { renderer->get_default_material(), renderer->get_gui_material(),
		renderer->get_indicator_material() };
	const char *names[3] = { "default", "gui", "indicator" };
	for (const MaterialRow &row : rows) {
		const Variant *expected[3] = { &row.default_value, &row.gui_value, &row.indicator_value };
		for (int m = 0; m < 3; m++) {
			ASSERT_FALSE(materials[m].is_null());
			std::string name = std::string(names[m]) + " " + row.property;
			const Variant &want = expected[m]->is_nil() ? fresh->get(row.property) : *expected[m];
			expect_same(want, materials[m]->get(row.property), name);
		}
	}
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_FALSE(materials[0]->has_alpha());
	EXPECT_EQ(materials[0]->get_type(), "Material_GL");
}

TEST_F(RendererBuiltins, EveryCachedGetterSharesOneObjectChangesIncluded) {
	IRef<Material> a = renderer->get_default_material();
	a->set("vars/shininess", 0.75f);
	IRef<Material> b = renderer->get_default_material();
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ((float)b->get("vars/shininess").get_real(), 0.75f);
	EXPECT_EQ(renderer->get_gui_material().ptr(), renderer->get_gui_material().ptr());
	EXPECT_EQ(renderer->get_indicator_material().ptr(), renderer->get_indicator_material().ptr());
	EXPECT_EQ(renderer->get_error_texture().ptr(), renderer->get_error_texture().ptr());
	EXPECT_EQ(renderer->get_test_cube().ptr(), renderer->get_test_cube().ptr());
	// Three materials, three objects.
	EXPECT_NE(a.ptr(), renderer->get_gui_material().ptr());
	EXPECT_NE(renderer->get_gui_material().ptr(), renderer->get_indicator_material().ptr());
}

TEST_F(RendererBuiltins, TheErrorTextureIsAGriddedRampWithItsChannelsRotatedOnTheLines) {
	IRef<Texture> texture = renderer->get_error_texture();
	KeepingTexture *kept = dynamic_cast<KeepingTexture *>(texture.ptr());
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(kept->loaded_flags, (unsigned int)Texture::FLAGS_DEFAULT);
	EXPECT_EQ(texture->get_width(), 256);
	EXPECT_EQ(texture->get_height(), 256);
	const Image &image = kept->loaded;
	ASSERT_EQ(image.get_format(), Image::FORMAT_RGB);
	// The points the picture is known by.
	const struct {
		int x, y;
		Color color;
	} known[] = {
		{ 0, 0, Color(0, 255, 0) },
		{ 2, 2, Color(253, 2, 2) },
		{ 255, 255, Color(0, 255, 255) },
		{ 40, 10, Color(230, 40, 10) },
		{ 33, 40, Color(40, 219, 33) },
	};
	for (const auto &k : known) {
		EXPECT_EQ(image.get_pixel(k.x, k.y), k.color) << k.x << "," << k.y;
	}
	// Every pixel: the ramp value, and which channel holds what.
	EXPECT_EQ(render_test::error_texture_mismatches(image), 0);
}

TEST_F(RendererBuiltins, TheTestCubeMakesTheErrorTextureFirstAndWearsIt) {
	IRef<Mesh> cube = renderer->get_test_cube();
	ASSERT_FALSE(cube.is_null());
	ASSERT_EQ(cube->get_surface_count(), 1);
	IRef<Surface> surface = cube->get_surface(0);
	IRef<Material> material = surface->get_material();
	ASSERT_FALSE(material.is_null());
	IObjRef diffuse = material->get("textures/diffuse").get_IOBJ();
	EXPECT_EQ(diffuse.ptr(), static_cast<IObj *>(renderer->get_error_texture().ptr()));
	// Its own material, not a shared built-in one.
	EXPECT_NE(material.ptr(), renderer->get_default_material().ptr());
}

TEST_F(RendererBuiltins, TheTestCubeIsAClosedCubeOfVolumeEightWoundClockwiseFromOutside) {
	IRef<Surface> surface = renderer->get_test_cube()->get_surface(0);
	EXPECT_EQ(surface->get_primitive_type(), Surface::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(surface->get_format(), Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL |
			Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_INDEX);
	ASSERT_EQ(surface->get_array_len(), 36);
	ASSERT_EQ(surface->get_index_array_len(), 36);
	DVector<int> indices = surface->get_array(Surface::ARRAY_INDEX).get_int_array();
	ASSERT_EQ(indices.size(), 36);
	for (int i = 0; i < 36; i++) {
		EXPECT_EQ(indices.get(i), i);
	}
	std::vector<Vec> v = points(surface, Surface::ARRAY_VERTEX);
	std::vector<Vec> n = points(surface, Surface::ARRAY_NORMAL);
	DVector<double> uv = surface->get_array(Surface::ARRAY_TEX_UV_0).get_real_array();
	ASSERT_EQ(v.size(), 36u);
	ASSERT_EQ(n.size(), 36u);
	ASSERT_EQ(uv.size(), 72);

	// The first triangle as the face table starts.
	const double first[3][3] = { { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 } };
	const double first_uv[3][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 } };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(v[i].x, first[i][0]);
		EXPECT_EQ(v[i].y, first[i][1]);
		EXPECT_EQ(v[i].z, first[i][2]);
		EXPECT_EQ(n[i].x, 1);
		EXPECT_EQ(n[i].y, 0);
		EXPECT_EQ(n[i].z, 0);
		EXPECT_EQ(uv.get(i * 2), first_uv[i][0]);
		EXPECT_EQ(uv.get(i * 2 + 1), first_uv[i][1]);
	}

	// Corners as keys, so shared edges are found by position.
	auto key = [](const Vec &p) { return std::make_tuple(p.x, p.y, p.z); };
	std::map<std::pair<std::tuple<double, double, double>, std::tuple<double, double, double>>, int> edges;
	double volume = 0;
	for (int t = 0; t < 12; t++) {
		const Vec &a = v[t * 3], &b = v[t * 3 + 1], &c = v[t * 3 + 2];
		// Divergence theorem: the signed volumes of the tetrahedra from the
		// origin; clockwise seen from outside makes each one negative.
		volume += dot(a, cross(b, c)) / 6.0;
		edges[{ key(a), key(b) }]++;
		edges[{ key(b), key(c) }]++;
		edges[{ key(c), key(a) }]++;
		// The clockwise rule's normal is the vertices' normal, pointing out.
		Vec normal = cross(sub(a, c), sub(a, b));
		double len = sqrt(dot(normal, normal));
		for (int i = 0; i < 3; i++) {
			const Vec &vn = n[t * 3 + i];
			EXPECT_NEAR(normal.x / len, vn.x, 1e-12) << "triangle " << t;
			EXPECT_NEAR(normal.y / len, vn.y, 1e-12) << "triangle " << t;
			EXPECT_NEAR(normal.z / len, vn.z, 1e-12) << "triangle " << t;
		}
		Vec centre = { (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3 };
		EXPECT_GT(dot(normal, centre), 0) << "triangle " << t;
	}
	EXPECT_DOUBLE_EQ(volume, -8.0);
	// Closed and consistently wound: every directed edge once, and its reverse once.
	for (const auto &e : edges) {
		EXPECT_EQ(e.second, 1);
		auto reverse = edges.find({ e.first.second, e.first.first });
		ASSERT_NE(reverse, edges.end());
		EXPECT_EQ(reverse->second, 1);
	}
	EXPECT_EQ(edges.size(), 36u);
	// Every corner lies on the cube from -1 to 1.
	for (const Vec &p : v) {
		EXPECT_EQ(fabs(p.x) + fabs(p.y) + fabs(p.z), 3.0);
	}
}

TEST_F(RendererBuiltins, ASphereHasItsVertexCountAndEveryVertexOnTheScaledSphere) {
	const struct {
		int lats, lons;
		float radius;
		Vector3 scale;
	} cases[] = {
		{ 4, 6, 1.0f, Vector3(1, 1, 1) },
		{ 1, 1, 1.0f, Vector3(1, 1, 1) },
		{ 8, 12, 2.5f, Vector3(1, 1, 1) },
		{ 5, 7, 0.5f, Vector3(2, 3, 0.25f) },
	};
	for (const auto &c : cases) {
		std::string name = std::to_string(c.lats) + "x" + std::to_string(c.lons);
		IRef<Mesh> sphere = renderer->make_sphere(c.lats, c.lons, c.radius, c.scale);
		ASSERT_FALSE(sphere.is_null()) << name;
		ASSERT_EQ(sphere->get_surface_count(), 1) << name;
		IRef<Surface> surface = sphere->get_surface(0);
		int count = 6 * (c.lats + 1) * (c.lons + 1) - 6;
		EXPECT_EQ(surface->get_array_len(), count) << name;
		EXPECT_EQ(surface->get_format(), Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL) << name;
		EXPECT_EQ(surface->get_index_array_len(), 0) << name;
		EXPECT_TRUE(surface->get_material().is_null()) << name;
		std::vector<Vec> v = points(surface, Surface::ARRAY_VERTEX);
		std::vector<Vec> n = points(surface, Surface::ARRAY_NORMAL);
		ASSERT_EQ((int)v.size(), count) << name;
		ASSERT_EQ(n.size(), v.size()) << name;
		double ax = (double)c.radius * c.scale.x, ay = (double)c.radius * c.scale.y, az = (double)c.radius * c.scale.z;
		for (size_t i = 0; i < v.size(); i++) {
			double on = (v[i].x / ax) * (v[i].x / ax) + (v[i].y / ay) * (v[i].y / ay) + (v[i].z / az) * (v[i].z / az);
			EXPECT_NEAR(on, 1.0, 1e-5) << name << " vertex " << i;
			EXPECT_EQ(n[i].x, v[i].x) << name;
			EXPECT_EQ(n[i].y, v[i].y) << name;
			EXPECT_EQ(n[i].z, v[i].z) << name;
			EXPECT_LE(fabs(v[i].y), ay * (1 + 1e-6)) << name;
		}
	}
}

TEST_F(RendererBuiltins, ASpheresBandsAfterTheFirstAreClockwiseSeenFromOutside) {
	const int lats = 6, lons = 8;
	IRef<Mesh> sphere = renderer->make_sphere(lats, lons);
	std::vector<Vec> v = points(sphere->get_surface(0), Surface::ARRAY_VERTEX);
	// Band 0 has lons columns; every later band lons + 1.
	size_t first_band_end = 6 * lons;
	int outward = 0, inward = 0;
	for (size_t t = 0; t + 2 < v.size(); t += 3) {
		const Vec &a = v[t], &b = v[t + 1], &c = v[t + 2];
		Vec normal = cross(sub(a, c), sub(a, b));
		double area = sqrt(dot(normal, normal));
		if (area < 1e-9) {
			continue; // the seam's and the poles' empty triangles
		}
		Vec centre = { (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3 };
		bool out = dot(normal, centre) > 0;
		if (t < first_band_end) {
			inward += !out;
			EXPECT_FALSE(out) << "band 0 triangle " << t / 3;
		} else {
			outward += out;
			EXPECT_TRUE(out) << "triangle " << t / 3;
		}
	}
	EXPECT_GT(outward, 0);
	EXPECT_GT(inward, 0);
}

TEST_F(RendererBuiltins, EverySphereIsANewMeshOnlyTheCallerHolds) {
	IRef<Mesh> a = renderer->make_sphere(3, 4);
	IRef<Mesh> b = renderer->make_sphere(3, 4);
	ASSERT_FALSE(a.is_null());
	EXPECT_NE(a.ptr(), b.ptr());
	WeakRef<Mesh> watch;
	watch = a;
	a.clear();
	EXPECT_TRUE(watch.is_null());
}

TEST_F(RendererBuiltins, ASphereWithoutBandsOrColumnsOrTooManyVerticesIsRefused) {
	const struct {
		int lats, lons;
	} cases[] = { { 0, 4 }, { 4, 0 }, { -3, 5 }, { 1 << 20, 1 << 20 }, { 2000, 2000 } };
	for (const auto &c : cases) {
		ReportCapture capture;
		EXPECT_TRUE(renderer->make_sphere(c.lats, c.lons).is_null()) << c.lats << "x" << c.lons;
		EXPECT_EQ(capture.reports().size(), 1u) << c.lats << "x" << c.lons;
		EXPECT_EQ(capture.reports()[0].file, "render/renderer");
	}
}

TEST_F(RendererBuiltins, DestroyingTheRendererReleasesWhatOnlyItHeld) {
	IRef<Material> kept = renderer->get_gui_material();
	WeakRef<Material> default_material;
	default_material = renderer->get_default_material();
	WeakRef<Texture> error_texture;
	error_texture = renderer->get_error_texture();
	WeakRef<Mesh> cube;
	cube = renderer->get_test_cube();
	ASSERT_FALSE(cube.is_null());
	memdelete(renderer);
	renderer = nullptr;
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	EXPECT_TRUE(default_material.is_null());
	EXPECT_TRUE(error_texture.is_null());
	EXPECT_TRUE(cube.is_null());
	// The caller's own reference keeps its material working.
	ASSERT_FALSE(kept.is_null());
	kept->set("vars/shininess", 0.5f);
	EXPECT_EQ((float)kept->get("vars/shininess").get_real(), 0.5f);
	EXPECT_FALSE(kept->get("flags/shaded").get_bool());
}

TEST(RendererBuiltinsWithoutFactories, EachGetterReportsTheEmptyResourceAndGivesNothing) {
	test_support::ensure_memory_pools();
	test_support::FakeRenderer renderer;
	const struct {
		const char *name;
		bool (*made)(Renderer &);
	} getters[] = {
		{ "default material", [](Renderer &r) { return !r.get_default_material().is_null(); } },
		{ "gui material", [](Renderer &r) { return !r.get_gui_material().is_null(); } },
		{ "indicator material", [](Renderer &r) { return !r.get_indicator_material().is_null(); } },
		{ "error texture", [](Renderer &r) { return !r.get_error_texture().is_null(); } },
		{ "test cube", [](Renderer &r) { return !r.get_test_cube().is_null(); } },
		{ "sphere", [](Renderer &r) { return !r.make_sphere(2, 3).is_null(); } },
	};
	for (const auto &g : getters) {
		ReportCapture capture;
		EXPECT_FALSE(g.made(renderer)) << g.name;
		EXPECT_EQ(capture.reports().size(), 1u) << g.name;
		// Asked again, it tries again.
		capture.clear();
		EXPECT_FALSE(g.made(renderer)) << g.name;
		EXPECT_EQ(capture.reports().size(), 1u) << g.name;
	}
}
