// Soak: a script game replaces nodes, bodies and GUI frames every frame for minutes; reports the resident memory and the live object count, which must stay flat.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "lua/lua_manager.h"
#include "physics/broad_phase_basic.h"
#include "support/bench_main.h"
#include "support/bench_services.h"
#include "types/iapi/iapi_persist.h"

// Options of this program, taken out before Google Benchmark reads the rest:
//   --soak_minutes=N  how long the game runs (default 0.5; the soak is 3)
// The memory after the first minute (or the first quarter of a shorter run) is
// the baseline; the run fails when the end is more than 10 % above it, or when
// a constructor answered nil.
namespace {

lua_State *L = nullptr;
double soak_minutes = 0.5;

// Resident memory in megabytes, from the kernel's count of the process's pages.
double resident_mb() {
	FILE *f = fopen("/proc/self/statm", "r");
	if (!f) {
		return 0;
	}
	long pages = 0, resident = 0;
	int read = fscanf(f, "%ld %ld", &pages, &resident);
	fclose(f);
	return read == 2 ? resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

int live_objects() {
	return IAPI_Persist::MAX_IAPIREFS - IAPI_Persist::get_singleton()->get_free_slot_count();
}

// Runs one frame of the game; false when the frame raised (a nil from a
// constructor raises in the next call on it).
bool run_frame() {
	lua_getglobal(L, "soak_frame");
	if (lua_pcall(L, 0, 1, 0) != 0) {
		fprintf(stderr, "soak frame failed: %s\n", lua_tostring(L, -1));
		lua_pop(L, 1);
		return false;
	}
	lua_pop(L, 1);
	return true;
}

void BM_Soak(benchmark::State &state) {
	using Clock = std::chrono::steady_clock;
	const double total = soak_minutes * 60.0;
	const double warm_up = std::min(60.0, total / 4);
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		double baseline_rss = 0, peak_rss = 0;
		int baseline_live = 0, peak_live = 0;
		long frames = 0;
		bool failed = false;
		for (;;) {
			double t = std::chrono::duration<double>(Clock::now() - start).count();
			if (t >= total) {
				break;
			}
			if (!run_frame()) {
				failed = true;
				break;
			}
			frames++;
			if (baseline_rss == 0 && t >= warm_up) {
				baseline_rss = resident_mb();
				baseline_live = live_objects();
			}
			if (baseline_rss > 0 && frames % 64 == 0) {
				peak_rss = std::max(peak_rss, resident_mb());
				peak_live = std::max(peak_live, live_objects());
			}
		}
		double end_rss = resident_mb();
		state.counters["frames"] = (double)frames;
		state.counters["rss_mb_baseline"] = baseline_rss;
		state.counters["rss_mb_end"] = end_rss;
		state.counters["rss_mb_peak"] = std::max(peak_rss, end_rss);
		state.counters["live_objects_baseline"] = baseline_live;
		state.counters["live_objects_end"] = live_objects();
		state.counters["live_objects_peak"] = peak_live;
		state.counters["lua_heap_mb"] = lua_gc(L, LUA_GCCOUNT, 0) / 1024.0;
		if (failed) {
			state.SkipWithError("a frame failed (a constructor answered nil?)");
		} else if (baseline_rss > 0 && end_rss > baseline_rss * 1.10) {
			state.SkipWithError("resident memory grew more than 10 % after the warm-up");
		}
	}
}

BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

// Takes --soak_minutes=N out of the arguments.
void take_options(int *r_argc, char **p_argv) {
	const char *prefix = "--soak_minutes=";
	int kept = 1;
	for (int i = 1; i < *r_argc; i++) {
		if (strncmp(p_argv[i], prefix, strlen(prefix)) == 0) {
			double minutes = atof(p_argv[i] + strlen(prefix));
			if (minutes > 0 && minutes < 24 * 60) {
				soak_minutes = minutes;
			}
		} else {
			p_argv[kept++] = p_argv[i];
		}
	}
	*r_argc = kept;
}

} // namespace

// The game's script is bench_soak.lua beside this file; the store and the state
// are the program's.
int main(int argc, char **argv) {
	take_options(&argc, argv);
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	L = test_support::start_script_state();
	BroadPhaseBasic::set_as_default();
	std::string script = std::string(KESTRIN_BENCH_DIR) + "/bench_soak.lua";
	if (luaL_dofile(L, script.c_str()) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		return 1;
	}
	test_support::run_benchmarks();
	return 0;
}
