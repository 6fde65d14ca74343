// The map renderer's share of a frame: one draw of a dense 64 x 8 x 64 map seen from inside it, in play and design views (floor culling, clipping, the row scan, near models and far bundles), into a renderer that only counts what it is handed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "drivers/opengl/renderer_gl14.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_render.h"
#include "physics/broad_phase_basic.h"
#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/scene_node.h"
#include "support/bench_main.h"
#include "support/bench_services.h"
#include "support/dense_map.h"
#include "support/fake_time.h"
#include "support/test_support.h"

namespace {

using Quorvel::Map;
using Quorvel::MapRender;

const int FLOORS = 8, COLUMNS = 64, ROWS = 64;

// The OpenGL renderer's resources (kept in memory without a context), with
// the drawing calls only counted, so the numbers are the map's own work.
class CountingGL : public Renderer_GL14 {
public:
	long meshes = 0;
	long primitives = 0;
	void render_set_matrix(MatrixMode, const Matrix4 &) override {}
	void render_mesh(IRef<Mesh>, IRef<Skeleton>, IRef<Material>) override { meshes++; }
	void render_primitive_set_material(IRef<Material>) override {}
	void render_primitive_change_texture(IRef<Texture>) override {}
	void render_primitive(int, const Vector3 *, const Vector3 *, const Vector3 *, const Color *, const float *) override {
		primitives++;
	}
};

CountingGL *gl = nullptr;

void BM_MapRenderDraw(benchmark::State &state) {
	const bool design = state.range(0) != 0;
	Quorvel::MapData *data = test_support::dense_map_themes(gl);
	SceneMainLoop *loop = memnew(SceneMainLoop);
	{
		IRef<Map> map = iref_from_new<Map>(memnew(Map(2, 2, FLOORS, COLUMNS, ROWS)));
		test_support::fill_dense(map.ptr());
		if (design) {
			map->set_edit_mode(true);
			map->edit_set_active_level(3);
			map->edit_set_floors_visible(3, 4);
			map->edit_set_current_cell(3, 30, 30, 3, 3);
			map->edit_set_selection(3, 20, 20, 40, 40);
		}
		IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
		IRef<CameraNode> camera = iref_from_new<CameraNode>(memnew(CameraNode));
		scene->add_child(camera);
		// Inside the map at floor 3, looking across it toward -z and down a little.
		Matrix4 place;
		place.load_translate(64, 7, 110);
		place.rotate_x(-0.3f);
		camera->set_global_matrix(place);
		Matrix4 projection;
		projection.set_frustum(-0.7f, 0.7f, -0.5f, 0.5f, 1, 200);
		camera->set_projection_matrix(projection);
		IRef<MapRender> render = iref_from_new<MapRender>(memnew(MapRender(map, data)));
		scene->add_child(render);
		loop->set_scene_tree(scene);
		loop->set_current_camera(camera);

		SpatialRenderData view;
		view.frustum_planes.create_from_projection(projection * place.inverse());
		render->draw(view); // the bundles are built here, once
		gl->meshes = gl->primitives = 0;
		for (auto _ : state) {
			render->draw(view);
		}
		state.counters["meshes_per_frame"] = (double)gl->meshes / (double)state.iterations();
		state.counters["primitives_per_frame"] = (double)gl->primitives / (double)state.iterations();
		loop->set_scene_tree(IRef<SceneNode>());
	}
	memdelete(loop);
	delete data;
}
BENCHMARK(BM_MapRenderDraw)->ArgName("design")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	IAPI_Persist *store = test_support::start_object_store();
	test_support::FakeTime time(1);
	BroadPhaseBasic::set_as_default();
	{
		test_support::ReportCapture quiet; // the missing context
		gl = memnew(CountingGL);
	}
	test_support::run_benchmarks();
	memdelete(gl);
	memdelete(store);
	return 0;
}
