// Frames replayed by the rasteriser under Xvfb and read back: silhouettes, lighting, texels, fog, passes, batches, skinning, wide indices and screen copies against values computed here.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "drivers/opengl/texture_gl.h"
#include "support/outline_2d.h"
#include "types/image/image.h"

using namespace raster_test;
using test_support::ReportCapture;

namespace {

using P2 = test_support::Point2;
using test_support::cross;
using test_support::hull;
using test_support::inside_distance;

// Rotation about Y by a, then X by b (world = Ry · Rx), with a translation; row-major 3×3 plus t.
struct Placement {
	double r[3][3];
	double t[3];
	Matrix4 matrix() const {
		// matrix_of() takes its values column by column, so r is passed transposed and t comes
		// last. This has to agree with apply(), or the drawn cube and the computed outline would
		// part.
		return matrix_of({ r[0][0], r[1][0], r[2][0], 0, r[0][1], r[1][1], r[2][1], 0, r[0][2], r[1][2], r[2][2], 0, t[0], t[1],
				t[2], 1 });
	}
	// Each output component reads all three inputs, so p_in and r_out must be different arrays.
	void apply(const double p_in[3], double r_out[3]) const {
		for (int i = 0; i < 3; i++) {
			r_out[i] = r[i][0] * p_in[0] + r[i][1] * p_in[1] + r[i][2] * p_in[2] + t[i];
		}
	}
};

// The tilt about X acts on a point first and the turn about Y second. With p_a = π/2 and p_b = 0,
// the point (0, 0, 1) goes to (1, 0, 0).
Placement turned(double p_a, double p_b, double tx, double ty, double tz) {
	double ry[3][3] = { { cos(p_a), 0, sin(p_a) }, { 0, 1, 0 }, { -sin(p_a), 0, cos(p_a) } };
	double rx[3][3] = { { 1, 0, 0 }, { 0, cos(p_b), -sin(p_b) }, { 0, sin(p_b), cos(p_b) } };
	Placement p;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			p.r[i][j] = 0;
			for (int k = 0; k < 3; k++) {
				p.r[i][j] += ry[i][k] * rx[k][j];
			}
		}
	}
	p.t[0] = tx;
	p.t[1] = ty;
	p.t[2] = tz;
	return p;
}

} // namespace

TEST_F(RasterWindow, ACubeCoversExactlyItsProjectedSilhouette) {
	// A half width of 0.5 at distance 1 shows ±3 units at the cube's distance of 6. Its corners
	// lie at most √3 ≈ 1.73 from its centre, so with the small offsets used here it stays inside
	// the view.
	const double near = 1, far = 20, half = 0.5, eye_z = 6;
	struct Case {
		const char *name;
		double a, b, tx, ty;
	};
	const Case cases[] = {
		{ "turned", 0.6, 0.4, 0.3, -0.2 },
		{ "edge_on", 0.785398, 0.0, -0.4, 0.1 },
		{ "corner_on", 0.785398, 0.61548, 0.0, 0.0 },
	};
	IRef<Mesh> mesh = mesh_of(surface(cube(), flat(Color(255, 255, 255))));
	for (const Case &c : cases) {
		Placement place = turned(c.a, c.b, c.tx, c.ty, 0);
		begin(frustum(-half, half, -half, half, near, far), translation(0, 0, eye_z));
		draw(mesh, place.matrix());
		renderer->frame_end();
		std::vector<uint8_t> px = frame();

		std::vector<P2> corners;
		for (int i = 0; i < 8; i++) {
			// The three low bits of i choose the signs: i = 5 gives (1, -1, 1).
			double p[3] = { (i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0 }, w[3];
			place.apply(p, w);
			double ez = w[2] - eye_z;
			// The eye looks along -z, so points in front have a negative ez, and -ez is the
			// distance to divide by. A corner at (1, 1, 1) has ez = -5 and nx = 2 × 1 / 5 = 0.4,
			// which falls at 0.7 × SIZE.
			double nx = (near / half) * w[0] / -ez, ny = (near / half) * w[1] / -ez;
			corners.push_back({ (nx + 1) / 2 * SIZE, (ny + 1) / 2 * SIZE });
		}
		// A cube is convex, so its silhouette is the convex hull of its projected corners,
		// whichever faces are turned to the eye.
		std::vector<P2> outline = hull(corners);
		int wrong = 0, covered = 0;
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				// The half steps measure from the pixel's centre, the point that rasterisation
				// tests. The distance is positive inside the outline and negative outside.
				double d = inside_distance(outline, { x + 0.5, y + 0.5 });
				bool lit = at(px, x, y).r > 128;
				covered += lit;
				// Pixels within one pixel of the outline may go either way, which leaves room for
				// rounding along the edges.
				if ((d > 1 && !lit) || (d < -1 && lit)) {
					wrong++;
				}
			}
		}
		EXPECT_EQ(wrong, 0) << c.name;
		// A floor on the lit pixels keeps a case from passing with an outline that has shrunk to
		// almost nothing.
		EXPECT_GT(covered, 500) << c.name;
	}
}

TEST_F(RasterWindow, AFaceTurnedToTheLightIsLitByTheLightingFormula) {
	IRef<Material> m = renderer->create_material();
	m->set("color/ambient", Color(40, 40, 40));
	m->set("color/diffuse", Color(200, 100, 50));
	m->set("color/specular", Color(0, 0, 0));
	m->set("color/emission", Color(0, 0, 0));
	// Two quads facing the camera whose normals lean towards and away from the light above.
	Geometry g;
	g.vertices = quad(-1, -0.5, -0.1, 0.5, 0);
	std::vector<double> right = quad(0.1, -0.5, 1, 0.5, 0);
	g.vertices.insert(g.vertices.end(), right.begin(), right.end());
	// Both normals have length 1 (0.36 + 0.64). Against a light from +Y their dot products are 0.6
	// and -0.6. There are six normals per quad, in the order in which the vertices were appended.
	g.normals = repeated({ 0, 0.6, 0.8 }, 6);
	std::vector<double> away = repeated({ 0, -0.6, 0.8 }, 6);
	g.normals.insert(g.normals.end(), away.begin(), away.end());
	IRef<Mesh> mesh = mesh_of(surface(g, m));

	IRef<Light> light = renderer->create_light();
	light->set_mode(Light::MODE_DIRECTIONAL);
	light->set_ambient(Color(20, 20, 20));
	light->set_diffuse(Color(255, 255, 255));
	// No specular from the light or the material leaves a colour that does not depend on where the
	// eye is, so the short formula below is enough.
	light->set_specular(Color(0, 0, 0));

	begin(ortho(-1, 1, -1, 1, 1, 50), translation(0, 0, 5));
	renderer->render_set_lights(&light, 1);
	draw(mesh);
	renderer->frame_end();

	// emission + ambient × (model ambient 0.2 + light ambient) + diffuse × light diffuse × max(0, n·l)
	auto expected = [](double p_ambient, double p_diffuse, double p_ndotl) {
		// For red, 40/255 × (0.2 + 20/255) ≈ 0.0437 and 200/255 × 0.6 ≈ 0.4706, together about 131
		// as a byte. Facing away, only the ambient part is left, about 11.
		double v = p_ambient / 255 * (0.2 + 20.0 / 255) + p_diffuse / 255 * std::max(0.0, p_ndotl);
		return (int)std::lround(std::min(1.0, v) * 255);
	};
	// A quarter and three quarters of the width are x = -0.5 and 0.5 in the ortho view, well
	// inside the left and the right quad.
	Pixel toward = pixel(SIZE / 4, SIZE / 2), turned_away = pixel(3 * SIZE / 4, SIZE / 2);
	EXPECT_TRUE(near_color(toward, expected(40, 200, 0.6), expected(40, 100, 0.6), expected(40, 50, 0.6)));
	EXPECT_TRUE(near_color(turned_away, expected(40, 200, -0.6), expected(40, 100, -0.6), expected(40, 50, -0.6)));
	EXPECT_GT(toward.r, turned_away.r);
}

TEST_F(RasterWindow, TextureColoursAppearWhereTheirTexelsMap) {
	const int T = 4;
	// Red and blue change with the column and green with the row, so a swapped or mirrored axis
	// changes the colours. T must stay at 4: a fifth column would need a red of 280, which does
	// not fit in a byte.
	auto texel = [](int p_x, int p_y) { return Color((uint8_t)(40 + 60 * p_x), (uint8_t)(30 + 70 * p_y), (uint8_t)(200 - 40 * p_x)); };
	IRef<Texture> texture = renderer->create_texture();
	ASSERT_EQ(texture->create(T, T, Image::FORMAT_RGB, 0), OK);
	Image image(T, T, Image::FORMAT_RGB);
	for (int y = 0; y < T; y++) {
		for (int x = 0; x < T; x++) {
			image.put_pixel(x, y, texel(x, y));
		}
	}
	ASSERT_EQ(texture->paste_area(0, 0, image), OK);
	IRef<Material> m = flat(Color(255, 255, 255));
	m->set("textures/diffuse", Variant(texture));
	Geometry g;
	g.vertices = quad(0, 0, SIZE, SIZE, 0);
	for (size_t i = 0; i < g.vertices.size(); i += 3) {
		// Dividing the pixel position by SIZE makes u and v run from 0 to 1 across the window,
		// which is what the expected value of each pixel is computed from.
		g.uvs.push_back(g.vertices[i] / SIZE);
		g.uvs.push_back(g.vertices[i + 1] / SIZE);
	}
	begin(pixel_space(), translation(0, 0, 5));
	draw(mesh_of(surface(g, m)));
	renderer->frame_end();
	std::vector<uint8_t> px = frame();
	// The texture is magnified bilinearly between texel centres, clamped at its edges.
	auto sample = [&](double p_u, double p_v, int p_channel) {
		// Texel centres lie half a texel in, hence the -0.5. For u = 0.25, s is 0.5, halfway
		// between columns 0 and 1, so red is (40 + 100) / 2 = 70.
		double s = p_u * T - 0.5, t = p_v * T - 0.5;
		int s0 = (int)std::floor(s), t0 = (int)std::floor(t);
		double a = s - s0, b = t - t0;
		auto value = [&](int p_x, int p_y) {
			// Left of the first centre s0 is -1, and right of the last one s0 + 1 is 4. Clamping
			// repeats the edge texel for both.
			Color c = texel(std::min(T - 1, std::max(0, p_x)), std::min(T - 1, std::max(0, p_y)));
			return (double)(p_channel == 0 ? c.r : p_channel == 1 ? c.g : c.b);
		};
		return (int)std::lround((1 - a) * (1 - b) * value(s0, t0) + a * (1 - b) * value(s0 + 1, t0) +
				(1 - a) * b * value(s0, t0 + 1) + a * b * value(s0 + 1, t0 + 1));
	};
	for (int y = 0; y < SIZE; y++) {
		for (int x = 0; x < SIZE; x++) {
			double u = (x + 0.5) / SIZE, v = (y + 0.5) / SIZE;
			// ASSERT ends the test at the first wrong pixel; a broken mapping would otherwise
			// print a failure for nearly every pixel.
			ASSERT_TRUE(near_color(at(px, x, y), sample(u, v, 0), sample(u, v, 1), sample(u, v, 2))) << x << ", " << y;
		}
	}
}

TEST_F(RasterWindow, FogDarkensWithDistanceAsItsModeSays) {
	struct Case {
		const char *name;
		Renderer::FogMode mode;
		float density, start, end;
		Renderer::FogCoordSrc source;
	};
	const Case cases[] = {
		{ "linear", Renderer::FOG_LINEAR, 0.5f, 2, 12, Renderer::SRC_FOG_COORD },
		{ "linear_from_depth", Renderer::FOG_LINEAR, 0.5f, 1, 10, Renderer::SRC_FRAGMENT_DEPTH },
		{ "exp", Renderer::FOG_EXP, 0.15f, 0, 0, Renderer::SRC_FOG_COORD },
		{ "exp2", Renderer::FOG_EXP2, 0.1f, 0, 0, Renderer::SRC_FOG_COORD },
		{ "unknown_mode_is_linear", (Renderer::FogMode)7, 0.5f, 2, 12, Renderer::SRC_FOG_COORD },
	};
	// The camera is the identity, so a quad at z = -6 is exactly 6 away from the eye.
	const double depths[3] = { 3, 6, 9 };
	Geometry g;
	for (int i = 0; i < 3; i++) {
		// Each quad is 32 pixels wide in a 40 pixel column, so the sample at i * 40 + 20, 64 is
		// its centre.
		std::vector<double> q = quad(i * 40 + 4, 40, i * 40 + 36, 88, -depths[i]);
		g.vertices.insert(g.vertices.end(), q.begin(), q.end());
	}
	IRef<Mesh> mesh = mesh_of(surface(g, flat(Color(255, 255, 255))));
	for (const Case &c : cases) {
		begin(pixel_space(), Matrix4());
		// White surfaces in black fog make the pixel equal to the fog factor times 255, so the
		// factor can be read straight from the colour.
		renderer->render_set_fog(c.mode, c.density, c.start, c.end, 0, Color(0, 0, 0), c.source);
		draw(mesh);
		renderer->frame_end();
		std::vector<uint8_t> px = frame();
		// 256 is above any byte, so the nearest quad passes the comparison and each later one must
		// be darker than the one before.
		int previous = 256;
		for (int i = 0; i < 3; i++) {
			double z = depths[i], f;
			if (c.mode == Renderer::FOG_EXP) {
				f = std::exp(-c.density * z);
			} else if (c.mode == Renderer::FOG_EXP2) {
				f = std::exp(-(c.density * z) * (c.density * z));
			} else {
				// For the range 2 to 12, depth 6 gives (12 - 6) / 10 = 0.6, or 153. The density of
				// 0.5 that the linear cases also pass has no part in it. The unknown mode 7 comes
				// through this branch too.
				f = (c.end - z) / (c.end - c.start);
			}
			int v = (int)std::lround(std::min(1.0, std::max(0.0, f)) * 255);
			Pixel p = at(px, i * 40 + 20, 64);
			EXPECT_TRUE(near_color(p, v, v, v, 3)) << c.name << " at depth " << z;
			EXPECT_LT(p.r, previous) << c.name;
			previous = p.r;
		}
	}
}

TEST_F(RasterWindow, AFrameWithoutFogIsNotFogged) {
	Geometry g;
	g.vertices = quad(10, 10, 100, 100, -9);
	IRef<Mesh> mesh = mesh_of(surface(g, flat(Color(255, 255, 255))));
	begin(pixel_space(), Matrix4());
	renderer->render_set_fog(Renderer::FOG_LINEAR, 0, 2, 12, 0, Color(0, 0, 0), Renderer::SRC_FOG_COORD);
	draw(mesh);
	renderer->frame_end();
	// At depth 9 the factor is (12 - 9) / 10 = 0.3, so white drops to about 77. This proves that
	// fog was really on before the next frame is checked.
	EXPECT_LT(pixel(50, 50).r, 128);
	// The next frame starts with fog off; a disabling record keeps it so.
	begin(pixel_space(), Matrix4());
	draw(mesh);
	renderer->frame_end();
	EXPECT_TRUE(near_color(pixel(50, 50), 255, 255, 255));
	begin(pixel_space(), Matrix4());
	// The same range goes with the disabling record, so fog that stayed on would show as about 77
	// instead of 255.
	renderer->render_set_fog(Renderer::FOG_DISABLED, 0, 2, 12, 0, Color(0, 0, 0), Renderer::SRC_FOG_COORD);
	draw(mesh);
	renderer->frame_end();
	EXPECT_TRUE(near_color(pixel(50, 50), 255, 255, 255));
}

TEST_F(RasterWindow, ASurfaceIsDrawnOncePerPassAndOnceMoreWithTheOverride) {
	IRef<Material> first = flat(Color(255, 0, 0));
	IRef<Material> second = flat(Color(0, 255, 0));
	second->set("vars/transparency", 0.5f);
	// The passes form a chain: drawing the surface with first goes on to second by itself.
	first->set("next_pass", Variant(second));
	IRef<Material> over = flat(Color(0, 0, 255));
	over->set("vars/transparency", 0.5f);
	Geometry g;
	g.vertices = quad(0, 0, SIZE, SIZE, 0);
	IRef<Mesh> mesh = mesh_of(surface(g, first));

	// Opaque surface, no override: blending stays off and the last pass covers the first.
	begin(pixel_space(), translation(0, 0, 5));
	// The second pass has a transparency of 0.5 but still covers the red completely, because
	// blending is decided for the whole record by the surface's own material or the override.
	draw(mesh);
	renderer->frame_end();
	EXPECT_TRUE(near_color(pixel(64, 64), 0, 255, 0));

	// A transparent override turns blending on for every pass of the record.
	begin(pixel_space(), translation(0, 0, 5));
	draw(mesh, Matrix4(), over);
	renderer->frame_end();
	// Each pass blends half of its colour over what the passes before left.
	auto over_half = [](double p_under, double p_colour) { return 0.5 * p_colour + 0.5 * p_under; };
	double r = 255, gr = 0, b = 0; // the opaque first pass
	// The second pass brings red and green to 127.5. The override then halves both to 63.75 and
	// adds 127.5 of blue, so the pixel is about (64, 64, 128).
	r = over_half(r, 0), gr = over_half(gr, 255), b = over_half(b, 0);
	r = over_half(r, 0), gr = over_half(gr, 0), b = over_half(b, 255);
	EXPECT_TRUE(near_color(pixel(64, 64), (int)std::lround(r), (int)std::lround(gr), (int)std::lround(b)));
}

TEST_F(RasterWindow, EveryInstanceOfALongRunOfEqualRecordsIsDrawnAtItsPlace) {
	// 65 equal records: a batch of 64 and a batch of 1.
	const int count = 65, cell = 14;
	Geometry g;
	g.vertices = quad(0, 0, 8, 8, 0);
	IRef<Mesh> mesh = mesh_of(surface(g, flat(Color(255, 255, 255))));
	begin(pixel_space(), translation(0, 0, 5));
	renderer->render_scene_begin();
	for (int i = 0; i < count; i++) {
		// Nine places fit in a row, 14 pixels apart. Record 64, the only one in the second batch,
		// goes to column 1 of row 7, at (16, 100). The matrix is set before each mesh so that each
		// record has its own place.
		renderer->render_set_matrix(Renderer::MATRIX_WORLD, translation((i % 9) * cell + 2, (i / 9) * cell + 2, 0));
		renderer->render_mesh(mesh);
	}
	renderer->render_scene_end();
	renderer->frame_end();
	std::vector<uint8_t> px = frame();
	// Counting to 72 fills up the eighth row, so the seven places after the last record are
	// checked to be empty.
	for (int i = 0; i < 72; i++) {
		int x = (i % 9) * cell + 6, y = (i / 9) * cell + 6;
		EXPECT_EQ(at(px, x, y).r > 128, i < count) << "cell " << i;
		// A quad covers 8 of the 14 pixels in its cell. This point lies in the gap, so quads that
		// are too large or misplaced show up.
		EXPECT_LT(at(px, x + 6, y + 6).r, 128) << "between cells after " << i;
	}
}

TEST_F(RasterWindow, SkinnedSurfacesFollowTheirBoneUpTo4095Vertices) {
	IRef<Skeleton> skeleton = renderer->create_skeleton();
	skeleton->create(1);
	// The bone shifts its vertices by 60 in x, which takes the triangle clear of its stored place:
	// (20, 20) lies in the stored one and (80, 20) in the moved one.
	skeleton->set_bone_matrix(0, translation(60, 0, 0));
	struct Case {
		const char *name;
		int vertices;
		uint8_t bone, weight;
		bool moved; // drawn at the bone's place
		bool stored; // drawn at its stored place
		int reports;
	};
	const Case cases[] = {
		{ "skinned", 4095, 0, 255, true, false, 0 },
		{ "too_many_to_skin", 4096, 0, 255, false, true, 0 },
		{ "first_weight_zero", 3, 0, 0, false, false, 0 },
		{ "bone_outside_skeleton", 3, 5, 255, false, false, 3 },
	};
	for (const Case &c : cases) {
		Geometry g;
		g.vertices = { 10, 10, 0, 10, 50, 0, 50, 10, 0 };
		for (int i = 3; i < c.vertices; i++) {
			// The filler vertices all lie on one point, so their triangles have no area and only
			// the first triangle can be seen, whatever the vertex count.
			g.vertices.insert(g.vertices.end(), { 10, 10, 0 });
		}
		for (int i = 0; i < c.vertices; i++) {
			// Each vertex has four pairs of bone and weight. Only the first pair is used here, and
			// 255 is the full weight.
			g.weights.insert(g.weights.end(), { c.bone, c.weight, 0, 0, 0, 0, 0, 0 });
		}
		IRef<Mesh> mesh = mesh_of(surface(g, flat(Color(255, 255, 255))));
		// Capturing starts after the surface is built, so the count covers drawing only. Bone 5 in
		// a skeleton of one bone gives one report for each of the three vertices.
		ReportCapture capture;
		begin(pixel_space(), translation(0, 0, 5));
		draw(mesh, Matrix4(), IRef<Material>(), skeleton);
		renderer->frame_end();
		std::vector<uint8_t> px = frame();
		EXPECT_EQ(at(px, 80, 20).r > 128, c.moved) << c.name;
		EXPECT_EQ(at(px, 20, 20).r > 128, c.stored) << c.name;
		EXPECT_EQ((int)capture.reports().size(), c.reports) << c.name;
		for (const std::string &text : capture.texts()) {
			EXPECT_EQ(text, "Condition ' bone_ptr[0<<1] >= skeleton_size ' failed. Continuing..:") << c.name;
		}
	}
}

TEST_F(RasterWindow, IndicesIntoMoreThan65536VerticesDrawTheVerticesTheyName) {
	struct Case {
		const char *name;
		int vertices;
		int first;
		bool in_memory; // weights keep a surface's stores in memory
	};
	const Case cases[] = {
		{ "short_indices", 300, 200, false },
		{ "wide_indices_few_of_them", 70000, 66000, false },
		{ "short_indices_in_memory", 300, 200, true },
		{ "wide_indices_in_memory", 70000, 66000, true },
	};
	for (const Case &c : cases) {
		Geometry g;
		// All vertices but the three that are named stay at the origin, so an index that picks a
		// wrong vertex spoils the triangle.
		g.vertices.assign((size_t)c.vertices * 3, 0.0);
		const double tri[9] = { 10, 10, 0, 10, 100, 0, 100, 10, 0 };
		std::copy(tri, tri + 9, g.vertices.begin() + (size_t)c.first * 3);
		// An index cut to 16 bits would turn 66000 into 464, a vertex at the origin, and nothing
		// would be drawn.
		g.indices = { c.first, c.first + 1, c.first + 2 };
		if (c.in_memory) {
			g.weights.assign((size_t)c.vertices * 8, 0);
		}
		IRef<Surface> s = surface(g, flat(Color(255, 255, 255)));
		// This makes sure that the case really runs the storage path it is meant for; otherwise
		// the rows in memory could repeat the buffered ones unnoticed.
		ASSERT_EQ(static_cast<Surface_GL14 *>(s.ptr())->uses_buffers(), !c.in_memory) << c.name;
		ReportCapture capture;
		begin(pixel_space(), translation(0, 0, 5));
		draw(mesh_of(s));
		renderer->frame_end();
		EXPECT_TRUE(capture.reports().empty()) << c.name;
		// The long side of the triangle runs along x + y = 110, so (30, 30) is inside and (90, 90)
		// is outside.
		EXPECT_TRUE(near_color(pixel(30, 30), 255, 255, 255)) << c.name;
		EXPECT_TRUE(near_color(pixel(90, 90), 0, 0, 0)) << c.name;
	}
}

TEST_F(RasterWindow, ImmediatePrimitivesDrawTheirColoursOrWhite) {
	Vector3 tri[3] = { Vector3(10, 10, 0), Vector3(10, 60, 0), Vector3(60, 10, 0) };
	Vector3 right[3] = { Vector3(70, 10, 0), Vector3(70, 60, 0), Vector3(120, 10, 0) };
	Color blue[3] = { Color(0, 0, 255), Color(0, 0, 255), Color(0, 0, 255) };
	begin(pixel_space(), translation(0, 0, 5));
	// One material record serves both primitives. Its red appears in neither: the first shows its
	// own blue and the second shows white.
	renderer->render_primitive_set_material(flat(Color(255, 0, 0)));
	renderer->render_primitive(3, tri, nullptr, nullptr, blue, nullptr);
	// Without colours the red of the material is replaced by white.
	renderer->render_primitive(3, right, nullptr, nullptr, nullptr, nullptr);
	renderer->frame_end();
	EXPECT_TRUE(near_color(pixel(20, 20), 0, 0, 255));
	EXPECT_TRUE(near_color(pixel(80, 20), 255, 255, 255));
	EXPECT_TRUE(near_color(pixel(50, 50), 0, 0, 0));
}

TEST_F(RasterWindow, ATexturedPrimitiveShowsItsTexels) {
	IRef<Texture> texture = renderer->create_texture();
	ASSERT_EQ(texture->create(2, 1, Image::FORMAT_RGB, 0), OK);
	Image image(2, 1, Image::FORMAT_RGB);
	image.put_pixel(0, 0, Color(250, 10, 10));
	image.put_pixel(1, 0, Color(10, 250, 10));
	ASSERT_EQ(texture->paste_area(0, 0, image), OK);
	// The corners go round the square, and uvs lists its pairs in the same order.
	Vector3 square[4] = { Vector3(0, 0, 0), Vector3(0, SIZE, 0), Vector3(SIZE, SIZE, 0), Vector3(SIZE, 0, 0) };
	float uvs[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	begin(pixel_space(), translation(0, 0, 5));
	renderer->render_primitive_set_material(flat(Color(255, 255, 255)));
	// The material has no texture; this record supplies the one used by the primitive after it.
	renderer->render_primitive_change_texture(texture);
	renderer->render_primitive(4, square, nullptr, nullptr, nullptr, uvs);
	renderer->frame_end();
	// The texel centres lie at a quarter and three quarters of the width, and the colours may mix
	// between them. The samples are taken well to the left and right of the middle.
	EXPECT_TRUE(near_color(pixel(30, 64), 250, 10, 10));
	EXPECT_TRUE(near_color(pixel(98, 64), 10, 250, 10));
}

TEST_F(RasterWindow, ASurfaceWithoutMaterialUsesTheDefaultOne) {
	Geometry g;
	g.vertices = quad(0, 0, SIZE, SIZE, 0);
	g.normals = repeated({ 0, 0, 1 }, 6);
	begin(pixel_space(), translation(0, 0, 5));
	// Lights stay on from one list to the next, so the empty array is needed to keep earlier ones
	// out of the result.
	renderer->render_set_lights(nullptr, 0);
	draw(mesh_of(surface(g)));
	renderer->frame_end();
	// Lit by nothing but the model's ambient 0.2 on the default ambient 50.
	EXPECT_TRUE(near_color(pixel(64, 64), 10, 10, 10));
}

TEST_F(RasterWindow, SurfacesThatCannotBeDrawnAreReportedAndSkipped) {
	struct Case {
		const char *name;
		bool create;
		bool vertices;
		bool normals;
		std::vector<std::string> reports;
		bool drawn;
	};
	// Missing vertices stop the surface from being drawn. A missing normal array is only reported
	// and passed over, and the surface still appears.
	const Case cases[] = {
		{ "not_laid_out", false, false, false, { "Condition ' !surf->configured ' failed." }, false },
		{ "vertices_never_written", true, false, true, { "Condition ' a.type==Surface::ARRAY_VERTEX ' failed." }, false },
		{ "normals_never_written", true, true, false, { "Condition ' !a.configured ' failed. Continuing..:" }, true },
	};
	Geometry g;
	g.vertices = quad(0, 0, SIZE, SIZE, 0);
	for (const Case &c : cases) {
		IRef<Surface> s = renderer->create_surface();
		if (c.create) {
			// The format promises both arrays for six vertices. Leaving out a set_array() call
			// below gives an array that is declared but never written.
			s->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0, 6);
		}
		if (c.vertices) {
			s->set_array(Surface::ARRAY_VERTEX, test_support::real_array(g.vertices));
		}
		if (c.normals) {
			s->set_array(Surface::ARRAY_NORMAL, test_support::real_array(repeated({ 0, 0, 1 }, 6)));
		}
		s->set_material(flat(Color(255, 255, 255)));
		IRef<Mesh> mesh = mesh_of(s);
		begin(pixel_space(), translation(0, 0, 5));
		draw(mesh);
		// Capturing starts after recording, so the expected texts have to come from the replay in
		// frame_end().
		ReportCapture capture;
		renderer->frame_end();
		EXPECT_EQ(capture.texts(), c.reports) << c.name;
		EXPECT_EQ(pixel(64, 64).r > 128, c.drawn) << c.name;
		// Nothing that the failed record enabled is left behind.
		EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << c.name;
		// An array left enabled would make the next draw call read through a pointer that no
		// longer belongs to it.
		EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << c.name;
		GLint buffer = -1;
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &buffer);
		EXPECT_EQ(buffer, 0) << c.name;
	}
}

TEST_F(RasterWindow, TheScreenIsCopiedIntoATextureTopRowFirst) {
	IRef<Texture> texture = renderer->create_texture();
	ASSERT_EQ(texture->create(16, 16, Image::FORMAT_RGB, 0), OK);
	Geometry g;
	// Only the half with the larger y is drawn. The other half keeps the red of the clear, so the
	// two halves tell which way up the copy is.
	g.vertices = quad(0, SIZE / 2, SIZE, SIZE, 0);
	begin(pixel_space(), translation(0, 0, 5), Color(200, 0, 0));
	draw(mesh_of(surface(g, flat(Color(0, 200, 0)))));
	renderer->render_to_texture(texture);
	renderer->frame_end();
	Image copy;
	// The texture can be read only after frame_end(), since the copy itself takes place during the
	// replay.
	ASSERT_EQ(texture->copy_area(0, 0, 16, 16, copy), OK);
	for (int y = 0; y < 16; y++) {
		// The window shrinks to 16 rows, and its middle falls between rows 7 and 8, so these two
		// may hold a mix of red and green.
		if (y == 7 || y == 8) {
			continue; // where the bilinear resize mixes both halves
		}
		for (int x = 0; x < 16; x++) {
			Color c = copy.get_pixel(x, y);
			// GL counts rows from the bottom and the image from the top, so the copy has to be
			// flipped for green to come first.
			Pixel p = { c.r, c.g, c.b, 255 };
			// The screen's upper half (drawn green) is the image's first rows.
			ASSERT_TRUE(y < 8 ? near_color(p, 0, 200, 0) : near_color(p, 200, 0, 0)) << x << ", " << y;
		}
	}
}

TEST_F(RasterWindow, ACopyIntoATextureWithoutGLStorageIsPassedOver) {
	// create() is not called on this texture, so there is nothing in GL to copy into. Recording
	// the copy is still accepted, and the report comes from the replay.
	IRef<Texture> texture = renderer->create_texture();
	renderer->frame_begin();
	renderer->render_to_texture(texture);
	ReportCapture capture;
	renderer->frame_end();
	EXPECT_EQ(capture.single(), "Condition ' !t->is_active() ' failed. Continuing..:");
}

namespace {

// A texture whose paste records a command: the replay's only way back into the renderer.
class RecordingTexture : public Texture_GL {
	IOBJ_TYPE(RecordingTexture, Texture_GL);

public:
	int pastes = 0;
	Error paste_area(int p_x, int p_y, const Image &p_image) override {
		pastes++;
		// Both calls arrive while the list is being replayed. Accepting them would change the list
		// under the loop that walks it, so each is refused with one report.
		Renderer::get_singleton()->render_clear(Renderer::CLEAR_COLOR, Color(255, 255, 255), 1.0f);
		Renderer::get_singleton()->render_scene_begin();
		// The base class still does the real paste, so the screen copy goes through as it would
		// for an ordinary texture.
		return Texture_GL::paste_area(p_x, p_y, p_image);
	}
};

} // namespace

TEST_F(RasterWindow, CommandsMadeDuringTheReplayAreRefused) {
	// The raw pointer is kept to read the paste counter; the reference made from it holds the
	// texture for the whole test.
	RecordingTexture *recording = memnew(RecordingTexture);
	IRef<Texture> texture(recording);
	ASSERT_EQ(texture->create(8, 8, Image::FORMAT_RGB, 0), OK);
	renderer->frame_begin();
	renderer->render_clear(Renderer::CLEAR_COLOR, Color(0, 0, 90), 1.0f);
	renderer->render_to_texture(texture);
	// The count is taken when everything is recorded but not yet replayed, so an unchanged count
	// after frame_end() shows that nothing was added.
	int before = static_cast<Renderer_GL14 *>(renderer)->get_render_list().get_element_count();
	ReportCapture capture;
	renderer->frame_end();
	EXPECT_EQ(recording->pastes, 1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' rasterizer_active ' failed."));
	EXPECT_EQ(static_cast<Renderer_GL14 *>(renderer)->get_render_list().get_element_count(), before);
	// The blue of the recorded clear is still there; the white clear asked for during the replay
	// would have covered it.
	EXPECT_TRUE(near_color(pixel(5, 5), 0, 0, 90));
	// After the replay commands are taken again.
	renderer->frame_begin();
	// A new colour shows that this clear was accepted and carried out, so the refusal lasts no
	// longer than the replay.
	renderer->render_clear(Renderer::CLEAR_COLOR, Color(0, 90, 0), 1.0f);
	renderer->frame_end();
	EXPECT_TRUE(near_color(pixel(5, 5), 0, 90, 0));
}
