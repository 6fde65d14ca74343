// Cell and theme lookups of the game map, as drawing and collision make them for every visited cell.
#include <benchmark/benchmark.h>

#include <random>

#include "game3/map.h"
#include "game3/map_data.h"
#include "support/bench_main.h"

namespace {

using Quorvel::Cell;
using Quorvel::Map;

// A map of 10 floors of 100 x 100 cells, every other cell filled.
Map *half_filled_map() {
	Map *map = new Map(2, 2, 10, 100, 100);
	Cell c;
	for (int f = 0; f < 10; f++) {
		for (int r = 0; r < 100; r++) {
			// The start column follows the parity of floor plus row, so filled cells form a
			// checkerboard in all three directions: row 0 of floor 0 fills columns 0, 2 to 98, row
			// 1 fills 1, 3 to 99. That is 50 cells a row, and a filled cell's direct neighbours
			// are all empty.
			for (int col = (f + r) % 2; col < 100; col += 2) {
				c.floor_theme = (uint16_t)((f * 7 + r + col) % 40);
				map->set_cell(f, col, r, &c);
			}
		}
	}
	// The caller owns the map and must delete it.
	return map;
}

void BM_MapGetCellEveryPlace(benchmark::State &state) {
	Map *map = half_filled_map();
	for (auto _ : state) {
		int filled = 0;
		for (int f = 0; f < 10; f++) {
			for (int r = 0; r < 100; r++) {
				for (int col = 0; col < 100; col++) {
					filled += !map->get_cell(f, col, r).is_empty();
				}
			}
		}
		// Using the sum keeps the compiler from dropping the lookups as dead code.
		benchmark::DoNotOptimize(filled);
	}
	state.SetItemsProcessed(state.iterations() * 10 * 100 * 100);
	delete map;
}
BENCHMARK(BM_MapGetCellEveryPlace);

// The six neighbours of every place, the edges included, as the bundle builder looks at them.
void BM_MapNeighbours(benchmark::State &state) {
	Map *map = half_filled_map();
	const int d[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	for (auto _ : state) {
		int filled = 0;
		for (int f = 0; f < 10; f++) {
			for (int r = 0; r < 100; r++) {
				for (int col = 0; col < 100; col++) {
					for (const auto &n : d) {
						// Offsets are in floor, column, row order. At the edges they step one
						// outside the map: place 0, 0, 0 also asks for floor -1, column -1 and row
						// -1.
						filled += !map->get_cell_or_empty(f + n[0], col + n[1], r + n[2]).is_empty();
					}
				}
			}
		}
		benchmark::DoNotOptimize(filled);
	}
	state.SetItemsProcessed(state.iterations() * 10 * 100 * 100 * 6);
	delete map;
}
BENCHMARK(BM_MapNeighbours);

void BM_MapSetCellRandom(benchmark::State &state) {
	Map *map = half_filled_map();
	// A fixed seed repeats the same sequence of edits in each run.
	std::mt19937 rng(1);
	Cell c;
	for (auto _ : state) {
		// About two edits in three store a theme from 0 to 39 and the rest empty the cell, so a
		// long run drifts from half filled towards two thirds. The four or five random draws per
		// edit are timed too.
		c.floor_theme = rng() % 3 ? (uint16_t)(rng() % 40) : (uint16_t)Cell::FLOOR_EMPTY;
		map->set_cell(rng() % 10, rng() % 100, rng() % 100, &c);
	}
	state.SetItemsProcessed(state.iterations());
	delete map;
}
BENCHMARK(BM_MapSetCellRandom);

void BM_MapDataThemeLookup(benchmark::State &state) {
	Quorvel::MapData *data = new Quorvel::MapData;
	for (int i = 0; i < 1000; i++) {
		data->add_floor(Quorvel::FloorThemeModel());
	}
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(data->get_floor(i).floor_type);
		// Wraps from 999 to 0, within the number of themes added above.
		i = (i + 1) % 1000;
	}
	state.SetItemsProcessed(state.iterations());
	delete data;
}
BENCHMARK(BM_MapDataThemeLookup);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
