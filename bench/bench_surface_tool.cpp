// The surface builder: adding vertices, merging them into indexed form (quadratic in the unique ones), and committing them into a surface of the OpenGL renderer kept in memory.
#include <benchmark/benchmark.h>

#include "drivers/opengl/renderer_gl14.h"
#include "render/surface_tool.h"
#include "support/bench_main.h"
#include "support/bench_services.h"
#include "support/test_support.h"

namespace {

const int FORMAT = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR |
		Surface::FORMAT_ARRAY_TEX_UV_0;

// A grid of quads, two triangles each, corners repeated as a triangle list has them.
void add_grid(SurfaceTool &r_tool, int p_quads) {
	const int corners[6][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 0 }, { 1, 1 }, { 0, 1 } };
	for (int q = 0; q < p_quads; q++) {
		for (const auto &c : corners) {
			float x = (float)(q % 64 + c[0]);
			float y = (float)(q / 64 + c[1]);
			r_tool.add_normal(Vector3(0, 0, 1));
			r_tool.add_uv(0, Vector3(x / 64, y / 64, 0));
			r_tool.add_color(Color(255, 255, 255, 255));
			r_tool.add_vertex(Vector3(x, y, 0));
		}
	}
}

SurfaceTool new_tool() {
	return SurfaceTool(Surface::PRIMITIVE_TRIANGLES, FORMAT, nullptr, DVector<SurfaceTool::Vertex>());
}

void BM_SurfaceTool_AddVertices(benchmark::State &state) {
	for (auto _ : state) {
		SurfaceTool tool = new_tool();
		add_grid(tool, (int)state.range(0));
		benchmark::DoNotOptimize(tool.get_vertex_array().size());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * 6);
}

void BM_SurfaceTool_Index(benchmark::State &state) {
	SurfaceTool filled = new_tool();
	add_grid(filled, (int)state.range(0));
	for (auto _ : state) {
		SurfaceTool tool(Surface::PRIMITIVE_TRIANGLES, FORMAT, nullptr, filled.get_vertex_array());
		tool.index();
		benchmark::DoNotOptimize(tool.get_index_array().size());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * 6);
}

void BM_SurfaceTool_Commit(benchmark::State &state) {
	SurfaceTool tool = new_tool();
	add_grid(tool, (int)state.range(0));
	for (auto _ : state) {
		IRef<Surface> surface = tool.commit();
		benchmark::DoNotOptimize(surface.ptr());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * 6);
}

BENCHMARK(BM_SurfaceTool_AddVertices)->Arg(64)->Arg(1024);
BENCHMARK(BM_SurfaceTool_Index)->Arg(64)->Arg(1024);
BENCHMARK(BM_SurfaceTool_Commit)->Arg(64)->Arg(1024);

} // namespace

// Surfaces need the object store and a renderer; without a GL context the
// OpenGL renderer keeps them in memory.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	IAPI_Persist *store = test_support::start_object_store();
	Renderer *renderer = nullptr;
	{
		test_support::ReportCapture quiet; // the missing context
		renderer = memnew(Renderer_GL14);
	}
	test_support::run_benchmarks();
	memdelete(renderer);
	memdelete(store);
	return 0;
}
