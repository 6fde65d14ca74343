// The map's far-view bundles: building every bundle of a dense map, and the one rebuild a single changed cell asks for, into meshes of the OpenGL renderer kept in memory.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "drivers/opengl/renderer_gl14.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "support/bench_services.h"
#include "support/dense_map.h"
#include "support/test_support.h"

namespace {

using Quorvel::Cell;
using Quorvel::Map;

const int FLOORS = 8, COLUMNS = 64, ROWS = 64;

Map *dense_map(int p_columns = COLUMNS, int p_rows = ROWS) {
	Map *map = new Map(2, 2, FLOORS, p_columns, p_rows);
	test_support::fill_dense(map);
	return map;
}

Quorvel::MapData *themes() {
	return test_support::dense_map_themes();
}

// Every bundle of a dense map of the given columns and rows built again.
void BM_MapBundlesFullBuild(benchmark::State &state) {
	Quorvel::MapData *data = themes();
	int side = (int)state.range(1);
	Map *map = dense_map(side, side);
	map->set_edit_mode(state.range(0) != 0);
	for (auto _ : state) {
		map->generate_bundles();
		benchmark::DoNotOptimize(map->get_bundles().size());
	}
	state.SetItemsProcessed(state.iterations() * FLOORS * side * side);
	delete map;
	delete data;
}
BENCHMARK(BM_MapBundlesFullBuild)->ArgNames({ "design", "side" })->ArgsProduct({ { 0, 1 }, { COLUMNS / 2, COLUMNS } })->Unit(benchmark::kMillisecond);

using test_support::median;
using test_support::thread_seconds;

// Both sizes built in turn, each pair timed in processor time: "growth" is the
// median of the pairs' ratios, so that a burst of machine load falls on both
// sizes alike instead of on whichever ran its repetitions then.
void BM_MapBundlesFullBuildGrowth(benchmark::State &state) {
	Quorvel::MapData *data = themes();
	Map *small = dense_map(COLUMNS / 2, ROWS / 2);
	Map *large = dense_map(COLUMNS, ROWS);
	small->set_edit_mode(state.range(0) != 0);
	large->set_edit_mode(state.range(0) != 0);
	std::vector<double> ratios;
	for (auto _ : state) {
		double t0 = thread_seconds();
		small->generate_bundles();
		double t1 = thread_seconds();
		large->generate_bundles();
		double t2 = thread_seconds();
		benchmark::DoNotOptimize(small->get_bundles().size() + large->get_bundles().size());
		if (t1 > t0) {
			ratios.push_back((t2 - t1) / (t1 - t0));
		}
	}
	state.counters["growth"] = median(ratios);
	delete large;
	delete small;
	delete data;
}
BENCHMARK(BM_MapBundlesFullBuildGrowth)->ArgName("design")->Arg(0)->Arg(1)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// One cell in the middle turns from a box to empty and back; the refresh
// rebuilds only the bundle that holds it.
void BM_MapBundlesRebuildOneCell(benchmark::State &state) {
	Quorvel::MapData *data = themes();
	Map *map = dense_map();
	map->set_edit_mode(state.range(0) != 0);
	map->generate_bundles();
	Cell box;
	box.floor_theme = 0;
	bool empty = false;
	for (auto _ : state) {
		empty = !empty;
		map->set_cell(4, 33, 27, empty ? nullptr : &box);
		map->refresh_bundles();
	}
	state.SetItemsProcessed(state.iterations());
	delete map;
	delete data;
}
BENCHMARK(BM_MapBundlesRebuildOneCell)->ArgName("design")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A refresh with nothing marked, as every draw makes one.
void BM_MapBundlesIdleRefresh(benchmark::State &state) {
	Quorvel::MapData *data = themes();
	Map *map = dense_map();
	map->set_edit_mode(true);
	map->generate_bundles();
	for (auto _ : state) {
		map->refresh_bundles();
	}
	state.SetItemsProcessed(state.iterations());
	delete map;
	delete data;
}
BENCHMARK(BM_MapBundlesIdleRefresh);

} // namespace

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
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		for (const char *design : { "0", "1" }) {
			std::string d = design;
			// Four times the cells: the build should grow no faster than they do.
			p_checks.growth("full build 32x8x32 to 64x8x64, design " + d, "BM_MapBundlesFullBuild/design:" + d + "/side:32",
					"BM_MapBundlesFullBuild/design:" + d + "/side:64", 4, 4.5 / 4);
			p_checks.counter_at_most("full build 32x8x32 to 64x8x64, design " + d + ", interleaved",
					"BM_MapBundlesFullBuildGrowth/design:" + d + "/min_time:2.000", "growth", 4.5);
		}
	});
	memdelete(renderer);
	memdelete(store);
	return 0;
}
