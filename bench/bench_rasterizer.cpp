// Whole frames of 1,000 lit textured cubes through the OpenGL renderer under Mesa: one shared surface (instanced in batches) and a surface per cube (no batching), beside a plain OpenGL 1.4 program drawing the same cubes. Needs a display: run it through tools/with_xvfb.sh.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <stdio.h>

#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "types/iapi/iapi_persist.h"

namespace {

using raster_test::Geometry;
using raster_test::frustum;
using raster_test::translation;

const int CUBES = 1000;

Renderer *renderer = nullptr;

const int TEXELS = 16;

// A checker of two colours, TEXELS a side, as RGB bytes.
std::vector<uint8_t> checker_bytes() {
	std::vector<uint8_t> out;
	for (int y = 0; y < TEXELS; y++) {
		for (int x = 0; x < TEXELS; x++) {
			bool dark = ((x / 4) + (y / 4)) % 2 != 0;
			out.push_back(dark ? 60 : 230);
			out.push_back(dark ? 90 : 200);
			out.push_back(dark ? 160 : 120);
		}
	}
	return out;
}

IRef<Texture> checker_texture() {
	IRef<Texture> texture = renderer->create_texture();
	texture->create(TEXELS, TEXELS, Image::FORMAT_RGB, 0);
	Image image(TEXELS, TEXELS, Image::FORMAT_RGB);
	std::vector<uint8_t> bytes = checker_bytes();
	for (int y = 0; y < TEXELS; y++) {
		for (int x = 0; x < TEXELS; x++) {
			const uint8_t *p = &bytes[(size_t)(y * TEXELS + x) * 3];
			image.put_pixel(x, y, Color(p[0], p[1], p[2]));
		}
	}
	texture->paste_area(0, 0, image);
	return texture;
}

// The cube with texture coordinates from its x and y.
Geometry textured_cube() {
	Geometry g = raster_test::cube();
	for (size_t i = 0; i < g.vertices.size(); i += 3) {
		g.uvs.push_back((g.vertices[i] + 1) / 2);
		g.uvs.push_back((g.vertices[i + 1] + 1) / 2);
	}
	return g;
}

// A grid of 10 × 10 × 10 textured cubes in front of the camera, lit by one light.
struct Scene {
	std::vector<IRef<Mesh> > meshes; // one, or one per cube
	std::vector<Matrix4> placements;
	IRef<Light> light;

	explicit Scene(bool p_shared) {
		IRef<Material> material = renderer->create_material();
		material->set("textures/diffuse", Variant(checker_texture()));
		Geometry cube = textured_cube();
		for (int i = 0; i < (p_shared ? 1 : CUBES); i++) {
			IRef<Mesh> mesh = renderer->create_mesh();
			mesh->add_surface(raster_test::build_surface(renderer, cube, material));
			meshes.push_back(mesh);
		}
		for (int i = 0; i < CUBES; i++) {
			placements.push_back(translation((i % 10) * 3 - 13.5, (i / 10 % 10) * 3 - 13.5, -(i / 100) * 3 - 40));
		}
		light = renderer->create_light();
		light->set_diffuse(Color(255, 255, 255));
	}

	void draw_frame() {
		renderer->frame_begin();
		renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(0, 0, 0), 1.0f);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, frustum(-0.5, 0.5, -0.5, 0.5, 1, 200));
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
		renderer->render_set_lights(&light, 1);
		renderer->render_scene_begin();
		for (int i = 0; i < CUBES; i++) {
			renderer->render_set_matrix(Renderer::MATRIX_WORLD, placements[(size_t)i]);
			renderer->render_mesh(meshes[(size_t)i % meshes.size()]);
		}
		renderer->render_scene_end();
		renderer->frame_end();
		// The frame is done only when the GL has drawn it.
		glFinish();
	}
};

// The same cubes drawn by a plain OpenGL 1.4 program: a buffer of positions,
// normals and texture coordinates per cube, the texture and the state of the
// renderer's default material and light set once a frame, and per cube its
// buffer, its pointers, its matrix and the draw.
struct RawScene {
	std::vector<GLuint> buffers;
	std::vector<Matrix4> placements;
	GLuint texture = 0;
	int vertex_count = 0;

	RawScene() {
		Geometry cube = textured_cube();
		vertex_count = (int)cube.vertices.size() / 3;
		std::vector<float> interleaved;
		for (int v = 0; v < vertex_count; v++) {
			for (int i = 0; i < 3; i++) {
				interleaved.push_back((float)cube.vertices[(size_t)v * 3 + i]);
			}
			for (int i = 0; i < 3; i++) {
				interleaved.push_back((float)cube.normals[(size_t)v * 3 + i]);
			}
			for (int i = 0; i < 2; i++) {
				interleaved.push_back((float)cube.uvs[(size_t)v * 2 + i]);
			}
		}
		std::vector<uint8_t> texels = checker_bytes();
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TEXELS, TEXELS, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
		buffers.resize(CUBES);
		glGenBuffersARB(CUBES, buffers.data());
		for (int i = 0; i < CUBES; i++) {
			glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[(size_t)i]);
			glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW_ARB);
			placements.push_back(translation((i % 10) * 3 - 13.5, (i / 10 % 10) * 3 - 13.5, -(i / 100) * 3 - 40));
		}
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	}

	~RawScene() {
		glDeleteBuffersARB(CUBES, buffers.data());
		glDeleteTextures(1, &texture);
	}

	void draw_frame() {
		glDepthMask(GL_TRUE);
		glClearColor(0, 0, 0, 0);
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glMatrixMode(GL_PROJECTION);
		glLoadMatrixf(frustum(-0.5, 0.5, -0.5, 0.5, 1, 200).elements);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		GLfloat white[4] = { 1, 1, 1, 1 };
		GLfloat up[4] = { 0, 1, 0, 0 };
		glEnable(GL_LIGHT0);
		glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
		glLightfv(GL_LIGHT0, GL_POSITION, up);
		glEnable(GL_LIGHTING);
		glEnable(GL_COLOR_MATERIAL);
		glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
		glColor4f(1, 1, 1, 1);
		glEnable(GL_CULL_FACE);
		glCullFace(GL_BACK);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LEQUAL);
		glDisable(GL_BLEND);
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, texture);
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
		glEnableClientState(GL_VERTEX_ARRAY);
		glEnableClientState(GL_NORMAL_ARRAY);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		const GLsizei stride = 8 * sizeof(float);
		for (int i = 0; i < CUBES; i++) {
			glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[(size_t)i]);
			glVertexPointer(3, GL_FLOAT, stride, nullptr);
			glNormalPointer(GL_FLOAT, stride, (const void *)(3 * sizeof(float)));
			glTexCoordPointer(2, GL_FLOAT, stride, (const void *)(6 * sizeof(float)));
			glLoadMatrixf(placements[(size_t)i].elements);
			glDrawArrays(GL_TRIANGLES, 0, vertex_count);
		}
		glDisableClientState(GL_VERTEX_ARRAY);
		glDisableClientState(GL_NORMAL_ARRAY);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
		glDisable(GL_TEXTURE_2D);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glFinish();
	}
};

void run_frames(benchmark::State &state, bool p_shared) {
	Scene scene(p_shared);
	for (auto _ : state) {
		scene.draw_frame();
	}
	state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// Real time gives the frame rate; the processor time of the whole process
// (Mesa's drawing threads too) is reported beside it and makes the ratios.
void BM_ThousandCubesBatched(benchmark::State &state) {
	run_frames(state, true);
}
BENCHMARK(BM_ThousandCubesBatched)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ThousandCubesUnbatched(benchmark::State &state) {
	run_frames(state, false);
}
BENCHMARK(BM_ThousandCubesUnbatched)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ThousandCubesRawGL(benchmark::State &state) {
	RawScene scene;
	for (auto _ : state) {
		scene.draw_frame();
	}
	state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandCubesRawGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	Mutex_SDL::set_as_default();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
	Renderer_GL14::register_persistent_types();
	TimePosix time;
	Main_SDL::set_as_default();
	Renderer_GL14::set_as_default();
	Main *main_object = Main::create();
	renderer = Renderer::get_singleton();
	if (!main_object || !renderer || !renderer->can_render()) {
		fprintf(stderr, "bench_rasterizer: no window with an OpenGL context (is a display set?)\n");
		return 1;
	}
	renderer->set_viewport(0, 0, 640, 480);
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		checks.at_most("1,000 cubes batched / raw OpenGL", "BM_ThousandCubesBatched/process_time/real_time", "BM_ThousandCubesRawGL/process_time/real_time", 1.3);
		checks.at_most("1,000 cubes, a surface each / raw OpenGL", "BM_ThousandCubesUnbatched/process_time/real_time", "BM_ThousandCubesRawGL/process_time/real_time", 1.3);
	});
	memdelete(main_object);
	memdelete(store);
	return 0;
}
