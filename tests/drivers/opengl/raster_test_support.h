// Helpers of the replay tests: a window with the OpenGL renderer, matrices built in the test, surfaces and materials from literal values, and frames read back.
#ifndef RASTER_TEST_SUPPORT_H
#define RASTER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <stdint.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "support/test_support.h"
#include "support/variant_arrays.h"

namespace raster_test {

// The viewport every frame is drawn into and read back from.
const int SIZE = 128;

// Matrices written element by element (column-major) from the textbook
// formulas, so the expected pixels do not come through the engine's math.
inline Matrix4 matrix_of(const double (&p_m)[16]) {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		m.elements[i] = (float)p_m[i];
	}
	return m;
}

inline Matrix4 translation(double p_x, double p_y, double p_z) {
	return matrix_of({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p_x, p_y, p_z, 1 });
}

inline Matrix4 ortho(double l, double r, double b, double t, double n, double f) {
	return matrix_of({ 2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0, -(r + l) / (r - l),
			-(t + b) / (t - b), -(f + n) / (f - n), 1 });
}

inline Matrix4 frustum(double l, double r, double b, double t, double n, double f) {
	return matrix_of({ 2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b),
			-(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0 });
}

// Ortho projection in window pixels: world x and y are the viewport's pixels,
// eye depths from 1 to 50 are drawn.
inline Matrix4 pixel_space() {
	return ortho(0, SIZE, 0, SIZE, 1, 50);
}

// The arrays of one test surface; an empty vector leaves the array out.
struct Geometry {
	Surface::PrimitiveType primitive = Surface::PRIMITIVE_TRIANGLES;
	std::vector<double> vertices; // three per vertex
	std::vector<double> normals;
	std::vector<double> uvs; // two per vertex
	std::vector<int> colors; // r | g << 8 | b << 16 | a << 24
	std::vector<uint8_t> weights; // eight per vertex
	std::vector<int> indices;
};

inline int packed_color(int p_r, int p_g, int p_b, int p_a = 255) {
	return (int)((uint32_t)p_r | ((uint32_t)p_g << 8) | ((uint32_t)p_b << 16) | ((uint32_t)p_a << 24));
}

// Two triangles over the rectangle at depth p_z, facing +Z, clockwise seen from +Z.
inline std::vector<double> quad(double p_x0, double p_y0, double p_x1, double p_y1, double p_z) {
	return { p_x0, p_y0, p_z, p_x0, p_y1, p_z, p_x1, p_y1, p_z, p_x0, p_y0, p_z, p_x1, p_y1, p_z, p_x1, p_y0, p_z };
}

inline std::vector<double> repeated(const std::vector<double> &p_item, int p_times) {
	std::vector<double> out;
	for (int i = 0; i < p_times; i++) {
		out.insert(out.end(), p_item.begin(), p_item.end());
	}
	return out;
}

// The cube [-1, 1]³ as twelve triangles, clockwise seen from outside.
inline Geometry cube() {
	Geometry g;
	const int axes[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
	for (int axis = 0; axis < 3; axis++) {
		for (int sign = -1; sign <= 1; sign += 2) {
			double n[3] = { sign * (double)axes[axis][0], sign * (double)axes[axis][1], sign * (double)axes[axis][2] };
			const int *ua = axes[(axis + 1) % 3];
			const int *va = axes[(axis + 2) % 3];
			// u × v = axis; flipped with the sign so that u × v = n.
			double u[3] = { (double)ua[0] * sign, (double)ua[1] * sign, (double)ua[2] * sign };
			double v[3] = { (double)va[0], (double)va[1], (double)va[2] };
			double q[4][3];
			const double su[4] = { -1, 1, 1, -1 }, sv[4] = { -1, -1, 1, 1 };
			for (int c = 0; c < 4; c++) {
				for (int i = 0; i < 3; i++) {
					q[c][i] = n[i] + su[c] * u[i] + sv[c] * v[i];
				}
			}
			const int order[6] = { 0, 3, 2, 0, 2, 1 };
			for (int o : order) {
				for (int i = 0; i < 3; i++) {
					g.vertices.push_back(q[o][i]);
					g.normals.push_back(n[i]);
				}
			}
		}
	}
	return g;
}

// A surface of the renderer laid out for the geometry's arrays and filled with them.
inline IRef<Surface> build_surface(Renderer *p_renderer, const Geometry &p_g, const IRef<Material> &p_material) {
	int format = Surface::FORMAT_ARRAY_VERTEX;
	format |= p_g.normals.empty() ? 0 : Surface::FORMAT_ARRAY_NORMAL;
	format |= p_g.uvs.empty() ? 0 : Surface::FORMAT_ARRAY_TEX_UV_0;
	format |= p_g.colors.empty() ? 0 : Surface::FORMAT_ARRAY_COLOR;
	format |= p_g.weights.empty() ? 0 : Surface::FORMAT_ARRAY_WEIGHTS;
	format |= p_g.indices.empty() ? 0 : Surface::FORMAT_ARRAY_INDEX;
	IRef<Surface> s = p_renderer->create_surface();
	int count = (int)p_g.vertices.size() / 3;
	s->create(p_g.primitive, format, 0, count, p_g.indices.empty() ? Surface::NO_INDEX_ARRAY : (int)p_g.indices.size());
	s->set_array(Surface::ARRAY_VERTEX, test_support::real_array(p_g.vertices));
	if (!p_g.normals.empty()) {
		s->set_array(Surface::ARRAY_NORMAL, test_support::real_array(p_g.normals));
	}
	if (!p_g.uvs.empty()) {
		s->set_array(Surface::ARRAY_TEX_UV_0, test_support::real_array(p_g.uvs));
	}
	if (!p_g.colors.empty()) {
		s->set_array(Surface::ARRAY_COLOR, test_support::int_array(p_g.colors));
	}
	if (!p_g.weights.empty()) {
		s->set_array(Surface::ARRAY_WEIGHTS, test_support::byte_array(p_g.weights));
	}
	if (!p_g.indices.empty()) {
		s->set_array(Surface::ARRAY_INDEX, test_support::int_array(p_g.indices));
	}
	if (!p_material.is_null()) {
		s->set_material(p_material);
	}
	return s;
}

struct Pixel {
	int r, g, b, a;
};

// A window with the OpenGL renderer, its viewport SIZE × SIZE at the origin.
class RasterWindow : public render_test::RenderStore {
protected:
	TimePosix time;
	Main *main = nullptr;
	Renderer *renderer = nullptr;

	void SetUp() override {
		RenderStore::SetUp();
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
		test_support::ReportCapture capture;
		main = Main::create();
		ASSERT_NE(main, nullptr);
		renderer = Renderer::get_singleton();
		ASSERT_NE(renderer, nullptr);
		ASSERT_TRUE(renderer->can_render()) << " SDL: " << SDL_GetError();
		renderer->set_viewport(0, 0, SIZE, SIZE);
	}
	void TearDown() override {
		if (main) {
			memdelete(main);
		}
		RenderStore::TearDown();
	}

	IRef<Surface> surface(const Geometry &p_g, const IRef<Material> &p_material = IRef<Material>()) {
		return build_surface(renderer, p_g, p_material);
	}

	IRef<Mesh> mesh_of(const IRef<Surface> &p_surface) {
		IRef<Mesh> m = renderer->create_mesh();
		m->add_surface(p_surface);
		return m;
	}

	// A material that draws its diffuse colour as it is: unlit, both sides,
	// depth test LEQUAL.
	IRef<Material> flat(const Color &p_color) {
		IRef<Material> m = renderer->create_material();
		m->set("color/diffuse", p_color);
		m->set("flags/shaded", false);
		m->set("flags/double_sided", true);
		m->set("flags/test_z", (int)Renderer::DEPTH_TEST_LEQUAL);
		return m;
	}

	// Clear to p_background, then the projection and camera of the frame.
	void begin(const Matrix4 &p_projection, const Matrix4 &p_camera, const Color &p_background = Color(0, 0, 0)) {
		renderer->frame_begin();
		renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, p_background, 1.0f);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, p_projection);
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, p_camera);
	}

	void draw(const IRef<Mesh> &p_mesh, const Matrix4 &p_world = Matrix4(), const IRef<Material> &p_override = IRef<Material>(),
			const IRef<Skeleton> &p_skeleton = IRef<Skeleton>()) {
		renderer->render_scene_begin();
		renderer->render_set_matrix(Renderer::MATRIX_WORLD, p_world);
		renderer->render_mesh(p_mesh, p_skeleton, p_override);
		renderer->render_scene_end();
	}

	std::vector<uint8_t> frame() {
		std::vector<uint8_t> px((size_t)SIZE * SIZE * 4);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		return px;
	}

	static Pixel at(const std::vector<uint8_t> &p_frame, int p_x, int p_y) {
		const uint8_t *p = &p_frame[((size_t)p_y * SIZE + p_x) * 4];
		return { p[0], p[1], p[2], p[3] };
	}

	Pixel pixel(int p_x, int p_y) { return at(frame(), p_x, p_y); }
};

// RasterWindow with the octree broad phase that a scene main loop's physics
// world is made with, as start-up installs it.
class SceneRasterWindow : public RasterWindow {
	BroadPhase::CreateFunc saved = nullptr;

protected:
	void SetUp() override {
		RasterWindow::SetUp();
		saved = BroadPhase::create_func;
		BroadPhaseBasic::set_as_default();
	}
	void TearDown() override {
		BroadPhase::create_func = saved;
		RasterWindow::TearDown();
	}
};

inline ::testing::AssertionResult near_color(const Pixel &p_got, int p_r, int p_g, int p_b, int p_tolerance = 2) {
	if (std::abs(p_got.r - p_r) <= p_tolerance && std::abs(p_got.g - p_g) <= p_tolerance &&
			std::abs(p_got.b - p_b) <= p_tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got (" << p_got.r << ", " << p_got.g << ", " << p_got.b << "), expected ("
										 << p_r << ", " << p_g << ", " << p_b << ")";
}

} // namespace raster_test

#endif
