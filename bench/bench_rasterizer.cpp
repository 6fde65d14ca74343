// Whole frames of 1,000 lit cubes through the OpenGL renderer under Mesa: one shared surface (instanced in batches) beside a surface per cube (no batching). Needs a display: run it through tools/with_xvfb.sh.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <stdio.h>

#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "support/bench_main.h"
#include "types/iapi/iapi_persist.h"

namespace {

using raster_test::Geometry;
using raster_test::frustum;
using raster_test::translation;

const int CUBES = 1000;

Renderer *renderer = nullptr;

// A grid of 10 × 10 × 10 cubes in front of the camera, lit by one light.
struct Scene {
	std::vector<IRef<Mesh> > meshes; // one, or one per cube
	std::vector<Matrix4> placements;
	IRef<Light> light;

	explicit Scene(bool p_shared) {
		IRef<Material> material = renderer->create_material();
		Geometry cube = raster_test::cube();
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

void run_frames(benchmark::State &state, bool p_shared) {
	Scene scene(p_shared);
	for (auto _ : state) {
		scene.draw_frame();
	}
	state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// Real time gives the frame rate; the CPU time per frame is reported beside it.
void BM_ThousandCubesBatched(benchmark::State &state) {
	run_frames(state, true);
}
BENCHMARK(BM_ThousandCubesBatched)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThousandCubesUnbatched(benchmark::State &state) {
	run_frames(state, false);
}
BENCHMARK(BM_ThousandCubesUnbatched)->Unit(benchmark::kMillisecond)->UseRealTime();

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
	test_support::run_benchmarks();
	memdelete(main_object);
	memdelete(store);
	return 0;
}
